"""gamesim calibrate on a small hand-written export: everything the reader counted reaches the
printed report and the study's calibration object, no id of the export reaches either, and
bad arguments or a file of another shape end with exit code 2 and one line."""

import contextlib
import io
import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import calibrate  # noqa: E402
import test_export_reader  # noqa: E402

DEVICE_IDS = {"a": "pid-7f3a9c", "b": "pid-0be41d"}
USER_ID = "uid-secret-77"


def rows():
    out = []
    for line in test_export_reader.ROWS:
        for short, long_ in DEVICE_IDS.items():
            line = line.replace(f'"user_pseudo_id": "{short}"', f'"user_pseudo_id": "{long_}"')
        out.append(line.replace('"u1"', f'"{USER_ID}"'))
    return out


class CalibrateCommandTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="calibrate-test-")
        self.export = os.path.join(self.dir, "events_20270101.json")
        with open(self.export, "w") as f:
            f.write("\n".join(rows()) + "\n")
        self.base = os.path.join(self.dir, "base.json")
        with open(self.base, "w") as f:
            json.dump({"name": "base", "seed": 3, "devices": 10, "horizon_days": 7,
                       "scenario": {"player": {"model": "agent"}},
                       "population": {"banner.fill": {"beta": [8, 2]}, "player.return": {"base": 0.5}},
                       "variants": [{"name": "today"}]}, f)
        self.out = os.path.join(self.dir, "calibrated.json")

    def calibrate(self, *args):
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            try:
                code = calibrate.main(list(args))
            except calibrate.Refused as e:
                print(f"gamesim calibrate: {e}", file=sys.stderr)
                code = 2
        return code, out.getvalue(), err.getvalue()

    def test_every_count_is_reported_and_no_id_leaves(self):
        for segment in ([], ["--segment", "geo.country"]):
            code, out, err = self.calibrate(self.export, "--study", self.base, "--out", self.out, *segment)
            self.assertEqual(code, 0, err)
            for words in ("16 rows, 2 devices", "2 damaged rows", "events_20270101.json:9: not JSON",
                          "events_20270101.json:10: no event_timestamp", "1 ad_paid without value",
                          "1 user_engagement without ga_session_id", "1 first_open (the first app start stands in)",
                          "1 ad impressions paid in EUR", "1 ad_impr rows repeat an ad_paid: counted once",
                          "events out of time order", "1 users on more than one device", "1 rows of 1 other events"):
                self.assertIn(words, out)
            with open(self.out) as f:
                text = f.read()
            study = json.loads(text)
            counts = study["calibration"]["counts"]
            self.assertEqual((counts["rows"], counts["damaged_rows"], counts["other_currency"]), (16, 2, {"EUR": 1}))
            self.assertEqual(counts["banner_ad_impr_rows_counted_once"], 1)
            # The fitted fields replace what the base drew of them; the rest of its population stays.
            self.assertEqual(study["population"]["banner.fill"], {"beta": [8, 2]})
            self.assertNotIn("player.return", study["population"])
            if segment:
                # One segment, FR: its devices draw the country they had, and the fitted player.
                (fr,) = study["population"]["segments"]
                self.assertEqual((fr["name"], fr["share"], fr["population"]["device.country"]), ("FR", 1.0, "FR"))
                self.assertIn("player.session.median", fr["population"])
            for secret in [USER_ID, *DEVICE_IDS.values()]:
                self.assertNotIn(secret, text + out + err)

    def test_bad_arguments_and_other_files_end_with_two_and_one_line(self):
        other = os.path.join(self.dir, "other.json")
        with open(other, "w") as f:
            f.write('{"name": "x", "time": 1}\n')
        cases = [
            ((other, "--study", self.base, "--out", self.out), "not an analytics export"),
            ((self.export, "--study", self.base, "--out", self.out, "--segment", "user_id"), "--segment user_id"),
            ((self.export, "--out", self.out), "--study"),
            ((os.path.join(self.dir, "nowhere.json"), "--study", self.base, "--out", self.out), "cannot be read"),
            ((self.export, "--study", self.export, "--out", self.out), "not valid JSON"),
        ]
        for args, words in cases:
            code, out, err = self.calibrate(*args, "--quiet")
            self.assertEqual(code, 2, args)
            self.assertEqual(len(err.strip().splitlines()), 1, err)
            self.assertIn(words, err)


if __name__ == "__main__":
    unittest.main()
