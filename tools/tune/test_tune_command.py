"""Tests of `gamesim tune` with the build's gamesim (GAMESIM) on a tiny panel: the control is
played once per panel and each setting alone, every metric lands in the trial table, best.json
and the page are written, the summary prints both panels' figures, the sensitivity ends are
played, and each worker has its progress line on a terminal (none with --quiet)."""

import json
import os
import pty
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
GAMESIM = os.environ.get("GAMESIM", "")

TINY = {
    "name": "tiny", "seed": 3, "devices": 4, "sessions_per_device": 1,
    "population": {"duration": {"uniform": [150, 300]}, "mediation.interstitial.fill": {"uniform": [0.5, 1.0]}},
    "search": {"interstitialAd_Interval": {"low": 10, "high": 60, "step": 10}},
    "objective": "revenue_per_install",
    "constraints": {"forced_ads_per_play_hour": {"max": 200}},
    "trials": 4, "startup_trials": 2, "tune_seed": 1,
    "confirm": {"devices": 3, "seed": 8, "candidates": 2},
    "sensitivity": {"mediation.interstitial.fill": [0.3, 0.9]},
}


@unittest.skipUnless(GAMESIM, "GAMESIM names the build's gamesim (ctest sets it)")
class TuneCommandTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tune-command-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        # gamesim behind a wrapper that notes each command it is given.
        self.calls = os.path.join(self.dir, "calls.txt")
        self.wrapper = os.path.join(self.dir, "gamesim")
        with open(self.wrapper, "w") as f:
            f.write(f"#!/bin/sh\nif [ \"$1\" = batch ]; then echo \"batch $(cat \"$2\")\"; else echo \"$@\"; fi >> '{self.calls}'\n"
                    f"exec '{GAMESIM}' \"$@\"\n")
        os.chmod(self.wrapper, 0o755)

    def write_tune(self, data):
        path = os.path.join(self.dir, "tune.json")
        data = dict(data, scenario=os.path.join(HERE, "..", "..", "scenarios", "long_session.json"))
        with open(path, "w") as f:
            json.dump(data, f)
        return path

    def tune(self, args, terminal=False):
        command = [sys.executable, os.path.join(HERE, "tune.py"), "--gamesim", self.wrapper] + args
        if not terminal:
            done = subprocess.run(command, capture_output=True, text=True, cwd=self.dir, timeout=900)
            return done.returncode, done.stdout, done.stderr
        # Standard error on a terminal of its own, as a person running it would have.
        leader, follower = pty.openpty()
        with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=follower, text=True, cwd=self.dir) as p:
            os.close(follower)
            err = b""
            while True:
                try:
                    chunk = os.read(leader, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                err += chunk
            out = p.stdout.read()
            p.wait(timeout=900)
        os.close(leader)
        return p.returncode, out, err.decode(errors="replace")

    def batches(self):
        with open(self.calls) as f:
            lines = [line.split(" ", 1) for line in f]
        return lines, [json.loads(rest) for command, rest in lines if command == "batch"]

    def test_a_tune_plays_each_control_once_and_writes_its_files(self):
        code, out, err = self.tune([self.write_tune(TINY), "--workers", "2", "--sensitivity-retune"], terminal=True)
        self.assertEqual(code, 0, out + err)
        out_dir = os.path.join(self.dir, "tune-tune")
        self.assertIn(f"files in {out_dir}: trials.db, journal.log, best.json, tune.html", out)

        # One control per panel (the search's, the confirmation's, each sensitivity end's), and
        # every trial's batch plays its setting alone, on the same devices as its control.
        lines, studies = self.batches()
        controls = [s for s in studies if [v["name"] for v in s["variants"]] == ["control"]]
        settings = [s for s in studies if [v["name"] for v in s["variants"]] == ["setting"]]
        self.assertEqual(len(controls), 4, [s["name"] for s in controls])
        self.assertEqual(len(controls) + len(settings), len(studies))
        self.assertEqual(sorted((s["devices"], s["seed"]) for s in controls), [(3, 8), (4, 3), (4, 3), (4, 3)])
        self.assertEqual(sum(1 for command, rest in lines if command == "summary" and rest.count(".db") == 2), len(settings))

        db = sqlite3.connect(os.path.join(out_dir, "trials.db"))
        trials = db.execute("SELECT number, settings, feasible, played FROM trials ORDER BY number").fetchall()
        self.assertEqual([t[0] for t in trials], [0, 1, 2, 3])
        played = [json.loads(t[1]) for t in trials if t[3]]
        on_search_panel = [s["variants"][0]["remote_config"] for s in settings if s["devices"] == 4
                           and s["population"]["mediation.interstitial.fill"] == {"uniform": [0.5, 1.0]}]
        self.assertEqual(on_search_panel, played)
        # Every metric of the summary, for every trial: the setting's value and the paired difference.
        summary = json.loads(subprocess.run([GAMESIM, "summary", os.path.join(out_dir, "panels", "search", "control.db"), "--json"],
                                            capture_output=True, text=True, check=True).stdout)
        names = sorted(summary["variants"][0]["metrics"])
        for number, *_ in trials:
            rows = db.execute("SELECT metric, mean, paired_mean FROM trial_metrics WHERE number = ? ORDER BY metric", (number,)).fetchall()
            self.assertEqual([r[0] for r in rows], [n for n in names if summary["variants"][0]["metrics"][n] is not None])
            self.assertTrue(all(r[1] is not None and r[2] is not None for r in rows))

        with open(os.path.join(out_dir, "best.json")) as f:
            best = json.load(f)
        (key, value), = best["parameters"].items()
        self.assertEqual(key, "interstitialAd_Interval")
        self.assertIn(value["defaultValue"]["value"], {str(v) for v in range(10, 61, 10)})

        # The summary: both panels' figures with intervals, then the sensitivity ends.
        self.assertRegex(out, r"best feasible on the panel: interstitialAd_Interval \d+ \(trial \d\)")
        self.assertRegex(out, r"on the panel \(4 devices\): revenue_per_install [-+]\d\.\d+ \[[-+]\d\.\d+, [-+]\d\.\d+\]")
        self.assertRegex(out, r"on a fresh panel \(3 devices, seed 8\): revenue_per_install [-+]\d\.\d+ \[")
        self.assertRegex(out, r"forced_ads_per_play_hour \d+\.\d+ \[\d+\.\d+, \d+\.\d+\]: at most 200, one-sided 95 % bound")
        self.assertIn("  confirmed: every guarded figure", out)
        self.assertIn("mediation.interstitial.fill 0.3 (low): revenue_per_install", out)
        self.assertIn("mediation.interstitial.fill 0.9 (high): revenue_per_install", out)
        self.assertEqual(out.count("tuned again there: best interstitialAd_Interval"), 2, out)

        # Each worker's line on the terminal.
        self.assertRegex(err, r"tune: worker 1: \d trials told \(\d of 4 in all\), best [\d.e-]+ at interstitialAd_Interval")
        self.assertIn("tune: worker 2:", err)
        self.assertIn("(4 of 4 in all)", err)

        # The page, written with the trials' data.
        with open(os.path.join(out_dir, "tune.html")) as f:
            page = f.read()
        data = json.loads(page.split("var TUNE = ", 1)[1].split(";\n</script>", 1)[0])
        self.assertEqual([t["number"] for t in data["trials"]], [0, 1, 2, 3])
        self.assertEqual(data["guards"][0]["metric"], "forced_ads_per_play_hour")
        self.assertTrue(data["guards"][0]["frontier"])
        chromium = shutil.which("chromium") or shutil.which("chromium-browser")
        if chromium:
            dom = subprocess.run([chromium, "--headless", "--disable-gpu", "--no-first-run", "--proxy-server=127.0.0.1:9",
                                  "--host-resolver-rules=MAP * ~NOTFOUND", f"--user-data-dir={self.dir}/profile",
                                  "--virtual-time-budget=5000", "--dump-dom"] + (["--no-sandbox"] if os.geteuid() == 0 else [])
                                 + ["file://" + os.path.join(out_dir, "tune.html")],
                                 capture_output=True, text=True, timeout=120).stdout
            self.assertIn('data-status="rendered"', dom)
            # Each trial on the search chart, on each guard's chart and on the knob's.
            self.assertEqual(dom.count('class="trial mark'), 4 * 3)

    def test_quiet_draws_no_progress_and_a_tune_folder_is_not_overwritten(self):
        tune = self.write_tune(dict(TINY, trials=2, startup_trials=2, sensitivity={}, confirm={}))
        code, out, err = self.tune([tune, "--quiet", "--out", "here"], terminal=True)
        self.assertEqual(code, 0, out + err)
        self.assertEqual(err.strip(), "")
        self.assertIn("not confirmed: the tune file names no confirm panel", out)
        code, out, err = self.tune([tune, "--out", "here"])
        self.assertEqual(code, 2)
        self.assertIn("holds a tune already; --resume goes on with it", err)
        # --resume on a finished tune plays nothing more and reports again.
        played = len(self.batches()[1])
        code, out, err = self.tune([tune, "--out", "here", "--resume", "--quiet"])
        self.assertEqual(code, 0, err)
        self.assertEqual(len(self.batches()[1]), played)
        self.assertIn("tune \"tiny\": 2 trials", out)

    def test_a_tune_whose_study_or_metrics_cannot_be_used_is_one_line_and_leaves_no_tune(self):
        cases = [({"devices": 0}, "tune.json: devices: expected a number from 1 to 10000000, got 0"),
                 ({"objective": "revenue"}, "tune.json: objective: the study summary has no metric revenue (it has "),
                 ({"constraints": {"retention_d7": {"max_drop": 0.01}}}, "tune.json: constraints.retention_d7: "
                                                                        "retention_d7 is unknown on this panel")]
        for i, (change, text) in enumerate(cases):
            code, out, err = self.tune([self.write_tune(dict(TINY, **change)), "--out", f"bad{i}"])
            self.assertEqual(code, 2, err)
            self.assertIn(text, err)
            self.assertEqual(len(err.strip().splitlines()), 1, err)
            self.assertFalse(os.path.exists(os.path.join(self.dir, f"bad{i}", "journal.log")))

    def test_a_killed_tune_goes_on_with_resume_and_loses_no_trial(self):
        tune = self.write_tune(dict(TINY, trials=6, sensitivity={}))
        command = [sys.executable, os.path.join(HERE, "tune.py"), "--gamesim", self.wrapper, tune, "--out", "k", "--quiet"]
        table = os.path.join(self.dir, "k", "trials.db")
        with subprocess.Popen(command, cwd=self.dir, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              start_new_session=True) as p:
            deadline = time.monotonic() + 300
            while time.monotonic() < deadline and p.poll() is None:
                try:
                    with sqlite3.connect(table) as db:
                        if db.execute("SELECT count(*) FROM trials WHERE metrics IS NOT NULL").fetchone()[0] >= 1:
                            break
                except sqlite3.Error:
                    pass
                time.sleep(0.02)
            os.killpg(p.pid, signal.SIGKILL)  # the tune and the batch it was playing
        code, out, err = self.tune([tune, "--out", "k", "--resume", "--quiet"])
        self.assertEqual(code, 0, err)
        sys.path.insert(0, HERE)
        import tune as driver
        import tuning
        search = tuning.Search(driver.read_tune_file(tune), os.path.join(self.dir, "k"))
        states = tuning.optuna.trial.TrialState
        complete = sorted(t.number for t in search.study.get_trials(states=(states.COMPLETE,)))
        self.assertEqual(len(complete), 6)
        self.assertEqual([r["number"] for r in search.table.rows()], complete)
        self.assertFalse(search.study.get_trials(states=(states.RUNNING, states.WAITING)))
        self.assertIn("best feasible on the panel", out)


if __name__ == "__main__":
    unittest.main()
