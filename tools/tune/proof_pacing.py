"""The proof on the shipped pacing tune (heavy: the default build runs it, as TunePacingProof): a
grid of `gamesim batch` variants every 5 s gives the best feasible interval on the tune's panel,
and `gamesim tune` with 15 trials finds one whose objective is within 1 % of it; three workers
side by side on one journal tell every trial once."""

import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import tune  # noqa: E402
import tuning  # noqa: E402

GAMESIM = os.environ.get("GAMESIM", "")
PACING = os.path.join(HERE, "..", "..", "scenarios", "tunes", "pacing.json")


def grid_best(gamesim, tune_file, work):
    """The best feasible interval of a grid every 5 s on the tune's panel, by the tune's own
    rules (each guarded figure by its one-sided 95 % bound), and its objective."""
    study = dict(tune_file.study, name="pacing grid")
    study["variants"] = [{"name": "control"}] + [{"name": f"interval_{v}", "remote_config": {"interstitialAd_Interval": v}}
                                                 for v in range(10, 181, 5)]
    path = os.path.join(work, "grid.json")
    with open(path, "w") as f:
        json.dump(study, f)
    summary_path = os.path.join(work, "grid-summary.json")
    subprocess.run([gamesim, "batch", path, "--out", os.path.join(work, "grid.db"), "--quiet", "--summary-json", summary_path],
                   check=True, stdout=subprocess.DEVNULL)
    with open(summary_path) as f:
        summary = json.load(f)
    metric = tune_file.objectives[0][0]
    feasible = []
    for variant in summary["variants"][1:]:
        # Each grid variant read as a trial: itself as "setting", paired against the control.
        one = dict(summary, variants=[summary["variants"][0], dict(variant, name="setting")],
                   paired=[dict(p, variant="setting") for p in summary["paired"] if p["variant"] == variant["name"]])
        evaluation = tune.evaluation_of(one)
        if all(c.excess(evaluation) <= 0 for c in tune_file.constraints):
            feasible.append((evaluation.variant(metric).mean, variant["settings"]["interstitialAd_Interval"]))
    return max(feasible)


@unittest.skipUnless(GAMESIM, "GAMESIM names the build's gamesim (ctest sets it)")
class PacingProof(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tune-proof-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_fifteen_trials_come_within_one_percent_of_the_grids_best(self):
        tune_file = tune.read_tune_file(PACING)
        best, at = grid_best(GAMESIM, tune_file, self.dir)
        out = os.path.join(self.dir, "tune")
        done = subprocess.run([GAMESIM, "tune", PACING, "--out", out, "--quiet"], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        search = tuning.Search(tune_file, out)
        self.assertEqual(search.counts()[0], 15)
        found = search.ranked_feasible()[0]
        print(f"\ngrid every 5 s: best feasible interval {at}, revenue_per_install {best:.6f}; "
              f"tune: {found['settings']['interstitialAd_Interval']}, {found['objective'][0]:.6f}", file=sys.stderr)
        self.assertGreaterEqual(found["objective"][0], 0.99 * best, (at, found["settings"]))
        self.assertIn("confirmed", done.stdout)

    def test_three_workers_tell_every_trial_once(self):
        out = os.path.join(self.dir, "workers")
        done = subprocess.run([GAMESIM, "tune", PACING, "--out", out, "--quiet", "--workers", "3", "--trials", "9"],
                              capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        db = sqlite3.connect(os.path.join(out, "trials.db"))
        self.assertEqual([r[0] for r in db.execute("SELECT number FROM trials ORDER BY number")], list(range(9)))
        played = [r[0] for r in db.execute("SELECT settings FROM trials WHERE played = 1")]
        self.assertEqual(len(played), len(set(played)))
        search = tuning.Search(tune.read_tune_file(PACING), out)
        complete = search.study.get_trials(states=(tuning.optuna.trial.TrialState.COMPLETE,))
        self.assertEqual(sorted(t.number for t in complete), list(range(9)))


if __name__ == "__main__":
    unittest.main()
