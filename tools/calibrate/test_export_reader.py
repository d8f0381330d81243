"""The export reader on a small hand-written export: damaged rows, missing parameters, other
currencies, events out of order and one user on two devices are each counted and reported,
nothing is dropped in silence or counted twice."""

import gzip
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import export_reader  # noqa: E402

DAY = 86400 * 10**6


def event(name, ts, device, params=(), user=None):
    row = {"event_date": "20270101", "event_timestamp": str(ts), "event_name": name,
           "event_params": [{"key": k, "value": v} for k, v in params], "user_pseudo_id": device,
           "device": {"category": "mobile"}, "geo": {"country": "FR"}, "app_info": {"id": "game", "version": "1.0"},
           "platform": "ANDROID", "some_new_column": 1}
    if user:
        row["user_id"] = user
    return json.dumps(row)


def sid(n):
    return ("ga_session_id", {"int_value": str(n)})


def paid(fmt, value, currency="USD"):
    return [("ad_format", {"string_value": fmt}), ("position", {"string_value": "p"}),
            ("value", {"double_value": value}), ("currency", {"string_value": currency})]


T0 = 1_800_000_000 * 10**6
ROWS = [
    event("first_open", T0, "a", user="u1"),
    event("session_start", T0 + 1, "a", [sid(1), ("ga_session_number", {"int_value": "1"})], user="u1"),
    # Out of order: the engagement is written before the ad that came earlier.
    event("user_engagement", T0 + 300 * 10**6, "a", [sid(1), ("engagement_time_msec", {"int_value": "270000"})]),
    event("ad_paid", T0 + 60 * 10**6, "a", [sid(1)] + paid("interstitial", 0.01)),
    event("ad_paid", T0 + 90 * 10**6, "a", [sid(1)] + paid("banner", 0.001)),
    event("ad_impr", T0 + 90 * 10**6, "a", [sid(1)] + paid("banner", 0.001)),
    event("ad_paid", T0 + 120 * 10**6, "a", [sid(1)] + paid("rewarded", 0.02, currency="EUR")),
    event("ad_paid", T0 + 130 * 10**6, "a", [sid(1), ("ad_format", {"string_value": "interstitial"})]),  # no value
    "{this is not json",
    json.dumps({"event_name": "session_start"}),  # no timestamp, no device
    event("session_start", T0 + DAY + 5, "a", [sid(2)]),
    event("user_engagement", T0 + DAY + 65 * 10**6, "a", [sid(2), ("engagement_time_msec", {"int_value": "60000"})]),
    event("user_engagement", T0 + DAY + 70 * 10**6, "a", [("engagement_time_msec", {"int_value": "1000"})]),  # no session
    # The same user on a second device, which has no first_open in the export.
    event("session_start", T0 + 2 * DAY, "b", [sid(7)], user="u1"),
    event("user_engagement", T0 + 2 * DAY + 10**6, "b", [sid(7), ("engagement_time_msec", {"int_value": "1000"})]),
    event("screen_view", T0 + 2 * DAY + 2, "b", [sid(7)]),
]


class ExportReaderTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="export-test-")

    def write(self, name, rows, compress=False):
        path = os.path.join(self.dir, name)
        text = "\n".join(rows) + "\n"
        if compress:
            with gzip.open(path, "wt") as f:
                f.write(text)
        else:
            with open(path, "w") as f:
                f.write(text)
        return path

    def test_every_row_is_used_counted_or_named(self):
        for compress in (False, True):
            export = export_reader.Export().read(self.write("e.json", ROWS, compress)).gather()
            self.assertEqual(export.rows, len(ROWS))
            self.assertEqual(export.damaged_count, 2)
            self.assertRegex(export.damaged[0], r"e\.json:9: not JSON")
            self.assertRegex(export.damaged[1], r"e\.json:10: no event_timestamp")
            self.assertEqual(export.other_events, {"screen_view": 1})
            self.assertEqual(export.other_currency, {"EUR": 1})
            self.assertEqual(export.missing["ad_paid without value"], 1)
            self.assertEqual(export.missing["user_engagement without ga_session_id"], 1)
            self.assertEqual(export.missing["first_open (the first app start stands in)"], 1)
            self.assertEqual(export.banner_impr_rows, 1)
            self.assertGreaterEqual(export.out_of_order, 1)
            self.assertEqual(export.users_on_several_devices(), 1)
            self.assertEqual(len(export.devices), 2)

    def test_a_session_gathers_its_events_in_time_order_and_counts_each_impression_once(self):
        export = export_reader.Export().read(self.write("e.json", ROWS)).gather()
        first, second = export.devices["a"].sessions.values()
        self.assertAlmostEqual(first.play_seconds, 270.0)
        self.assertAlmostEqual(first.real_seconds, 300.0 - 1e-6)
        self.assertEqual([f for _, f, _ in first.ads], ["interstitial", "banner", "rewarded", "interstitial"])
        # The banner's ad_impr is not a second impression; the EUR reward and the value-less one count
        # as impressions without revenue.
        self.assertEqual([v for _, _, v in first.ads], [0.01, 0.001, None, None])
        self.assertAlmostEqual(second.play_seconds, 60.0)

    def test_a_file_of_another_shape_is_refused(self):
        for rows in (["[1, 2, 3]"], ["a,b,c", "1,2,3"], [json.dumps({"name": "x", "time": 1})]):
            with self.assertRaises(export_reader.ExportError):
                export_reader.Export().read(self.write("other.json", rows))


if __name__ == "__main__":
    unittest.main()
