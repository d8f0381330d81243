"""A small study's analytics export, read back through the calibration's export reader, holds
per device what the study's own results rows say it played: its app starts, its sessions, its ad
impressions and revenue by format, its day-k retention. Played twice (two worker counts), the
export is the same byte for byte.

Usage: export_reads_back.py GAMESIM CALIBRATE_DIR [DEVICES]
"""

import collections
import glob
import json
import os
import sqlite3
import subprocess
import sys
import tempfile
import unittest

GAMESIM = sys.argv[1] if len(sys.argv) > 1 else "gamesim"
sys.path.insert(0, sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "../../../../tools/calibrate"))
import export_reader  # noqa: E402

# Agents over ten days with ads of every format; at least an hour between app starts, so that
# every app start is a session of the analytics service of its own (a start within 30 minutes of
# the last would go on with its session).
STUDY = {
    "name": "export reads back", "seed": 11, "devices": 40, "horizon_days": 10,
    "scenario": {"player": {"model": "agent", "rewarded_propensity": 0.6}},
    "population": {
        "hours_between_sessions": {"exponential": {"mean": 20}, "min": 1},
        "internet_offline_share": 0.1,
        "mediation.interstitial.fill": {"uniform": [0.6, 1.0]},
        "player.return.base": {"beta": [4, 2]},
    },
    "variants": [{"name": "control"}],
}
if len(sys.argv) > 3:
    STUDY["devices"] = int(sys.argv[3])
FORMATS = ("interstitial", "rewarded", "app_open", "banner")


def play(folder, jobs):
    study = os.path.join(folder, "study.json")
    with open(study, "w") as f:
        json.dump(STUDY, f)
    out, export = os.path.join(folder, f"results-{jobs}.db"), os.path.join(folder, f"export-{jobs}")
    subprocess.run([GAMESIM, "batch", study, "--out", out, "--jobs", str(jobs), "--quiet", "--export-analytics", export],
                   check=True, stdout=subprocess.DEVNULL)
    return out, export


def truth(results):
    """Per device, from the results rows: (app starts, shows by format, revenue by format, start days)."""
    db = sqlite3.connect(results)
    devices = collections.defaultdict(lambda: [0, collections.Counter(), collections.Counter(), set()])
    rows = db.execute("SELECT device, interstitial_shown, rewarded_shown, app_open_shown, banner_impressions,"
                      " revenue_interstitial, revenue_rewarded, revenue_app_open, revenue_banner, start_day FROM sessions")
    for device, *values in rows:
        d = devices[device]
        d[0] += 1
        for i, fmt in enumerate(FORMATS):
            d[1][fmt] += values[i]
            d[2][fmt] += values[4 + i]
        d[3].add(values[8])
    return devices


def summary(app_starts, shows, revenue, days):
    return (app_starts, tuple(shows[f] for f in FORMATS), tuple(round(revenue[f], 9) for f in FORMATS), tuple(sorted(days)))


class ExportReadsBack(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory(prefix="export-reads-back-")
        cls.results, cls.export = play(cls.dir.name, 1)
        _, cls.export_again = play(cls.dir.name, 3)
        cls.files = sorted(glob.glob(os.path.join(cls.export, "events_*.json")))
        reader = export_reader.Export()
        for path in cls.files:
            reader.read(path)
        cls.read = reader.gather()

    @classmethod
    def tearDownClass(cls):
        cls.dir.cleanup()

    def test_every_row_reads_and_nothing_is_missing(self):
        self.assertGreater(self.read.rows, 0)
        self.assertEqual(self.read.damaged_count, 0)
        self.assertEqual(dict(self.read.missing), {})
        self.assertEqual(dict(self.read.other_currency), {})
        self.assertEqual(self.read.out_of_order, 0)
        self.assertEqual(len(self.read.devices), STUDY["devices"])

    def test_each_device_holds_what_its_results_rows_say(self):
        expected = sorted(summary(*d) for d in truth(self.results).values())
        got = []
        for device in self.read.devices.values():
            shows, revenue, days = collections.Counter(), collections.Counter(), set()
            for session in device.sessions.values():
                days.add((session.start_us - device.first_open_us) // 86400000000)
                for _, fmt, value in session.ads:
                    shows[fmt] += 1
                    revenue[fmt] += value or 0.0
            got.append(summary(len(device.sessions), shows, revenue, days))
        # Devices are told apart by the export's own ids only: the two sides match as multisets.
        self.assertEqual(sorted(got), expected)
        self.assertTrue(any(s[1][1] > 0 for s in got) and any(s[1][0] > 0 for s in got), "ads of several formats are shown")

    def test_sessions_are_numbered_and_engagement_is_time_in_front_of_the_player(self):
        for device in self.read.devices.values():
            sessions = list(device.sessions.values())
            self.assertEqual([s.number for s in sessions], list(range(1, len(sessions) + 1)))
            for s in sessions:
                self.assertGreater(s.play_seconds, 0)
                self.assertLessEqual(s.play_seconds, s.real_seconds + 1e-3)

    def test_each_file_is_one_day_in_time_order(self):
        for path in self.files:
            day = os.path.basename(path)[len("events_"):-len(".json")]
            with open(path) as f:
                rows = [json.loads(line) for line in f]
            self.assertTrue(all(r["event_date"] == day for r in rows), path)
            stamps = [int(r["event_timestamp"]) for r in rows]
            self.assertEqual(stamps, sorted(stamps), path)

    def test_the_export_does_not_depend_on_the_number_of_workers(self):
        names = sorted(os.listdir(self.export))
        self.assertEqual(names, sorted(os.listdir(self.export_again)))
        for name in names:
            with open(os.path.join(self.export, name), "rb") as a, open(os.path.join(self.export_again, name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
