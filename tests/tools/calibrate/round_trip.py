"""The calibration's round trip: a study with a known population and player plays and writes its
analytics export; the calibration fits that export; the fitted no-ad session median and return
base must be the truth's, and the calibrated study, played with the truth's seed and devices
(paired: the same draws of everything not fitted), must give back its retention and play.

    round_trip.py GAMESIM CALIBRATE_DIR
"""

import json
import os
import subprocess
import sys
import tempfile

MEDIAN, SIGMA, ALPHA, BETA = 360.0, 0.7, 3.0, 2.0
TRUTH = {
    "name": "calibration truth", "seed": 29, "devices": 3000, "horizon_days": 14,
    "scenario": {"player": {"model": "agent", "session": {"median": MEDIAN, "sigma": SIGMA}}},
    "population": {"hours_between_sessions": {"exponential": {"mean": 20}},
                   "mediation.interstitial.fill": {"uniform": [0.6, 1.0]},
                   "player.return.base": {"beta": [ALPHA, BETA]}},
    "variants": [{"name": "today"}],
}


def run(command):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        sys.exit(f"{' '.join(command)} failed ({done.returncode}):\n{done.stdout[-3000:]}")
    return done.stdout


def metrics(gamesim, results):
    summary = json.loads(run([gamesim, "summary", results, "--json"]))
    return {k: v["mean"] for k, v in summary["variants"][0]["metrics"].items() if v}


def main(gamesim, calibrate_dir):
    failures = []
    with tempfile.TemporaryDirectory(prefix="round-trip-") as work:
        truth = os.path.join(work, "truth.json")
        with open(truth, "w") as f:
            json.dump(TRUTH, f)
        export = os.path.join(work, "export")
        run([gamesim, "batch", truth, "--out", os.path.join(work, "truth.db"), "--export-analytics", export, "--quiet",
             "--jobs", "4"])
        calibrated = os.path.join(work, "calibrated.json")
        files = sorted(os.path.join(export, n) for n in os.listdir(export))
        run(["/usr/bin/python3", os.path.join(calibrate_dir, "calibrate.py"), *files, "--study", truth, "--out", calibrated,
             "--quiet"])
        with open(calibrated) as f:
            study = json.load(f)
        fields = study["calibration"]["fields"]
        median = fields["player.session.median"]["estimate"]
        base = fields["player.return.base"]["estimate"]
        print(f"no-ad session median {median:.1f} s (truth {MEDIAN:.0f}), return base {base:.4f} "
              f"(truth {ALPHA / (ALPHA + BETA):.4f})")
        if abs(median / MEDIAN - 1) > 0.05:
            failures.append(f"the fitted session median {median:.1f} is not within 5 % of {MEDIAN}")
        if abs(base - ALPHA / (ALPHA + BETA)) > 0.02:
            failures.append(f"the fitted return base {base:.4f} is not within 0.02 of {ALPHA / (ALPHA + BETA)}")
        if study["seed"] != TRUTH["seed"] or study["devices"] != TRUTH["devices"]:
            failures.append("the calibrated study does not keep the base's seed and devices")

        replayed = os.path.join(work, "calibrated.db")
        run([gamesim, "batch", calibrated, "--out", replayed, "--quiet", "--jobs", "4"])
        want, got = metrics(gamesim, os.path.join(work, "truth.db")), metrics(gamesim, replayed)
        for name in ("retention_d1", "retention_d7"):
            print(f"{name}: truth {want[name]:.4f}, calibrated {got[name]:.4f}")
            if abs(want[name] - got[name]) > 0.01:
                failures.append(f"{name} {got[name]:.4f} is not within 1 point of the truth's {want[name]:.4f}")
        play_want, play_got = want["play_minutes_per_install"], got["play_minutes_per_install"]
        print(f"play minutes per install: truth {play_want:.2f}, calibrated {play_got:.2f}")
        if abs(play_got / play_want - 1) > 0.05:
            failures.append(f"play minutes per install {play_got:.2f} is not within 5 % of the truth's {play_want:.2f}")
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
