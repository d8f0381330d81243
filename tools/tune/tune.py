"""gamesim tune: searches the remote settings that earn most per install within the player cost
the tune file accepts, each trial a paired `gamesim batch` on the tune's fixed device panel, and
confirms the best on a fresh panel.

    tune.py TUNE.json --gamesim PATH [--out DIR] [--trials N] [--workers N] [--resume] [--quiet]

`gamesim tune` runs it with the system's Python. Exit codes: 0 done (whether or not a setting was
confirmed: the summary says), 1 a batch failed, 2 a tune file or output that cannot be used.
"""

import argparse
import json
import multiprocessing
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tuning  # noqa: E402

MAX_INPUT_BYTES = 16 * 1024 * 1024


class BatchFailed(Exception):
    pass


class GamesimEvaluator:
    """Plays a setting as a study of two variants, the control and the setting, on a panel (the
    tune's study, or the confirmation's devices and seed), and reads the paired summary."""

    def __init__(self, gamesim, tune, work_dir, jobs, panel=None):
        self.gamesim = gamesim
        self.tune = tune
        self.work_dir = work_dir
        self.jobs = max(1, jobs)
        self.panel = panel or {}
        os.makedirs(work_dir, exist_ok=True)

    def study_for(self, settings, name):
        study = json.loads(json.dumps(self.tune.study))
        study.update(self.panel)
        study["name"] = name
        study["variants"] = [{"name": "control"}, {"name": "setting", "remote_config": dict(settings)}]
        return study

    def __call__(self, settings, name=None):
        name = name or "trial " + tuning.canonical(settings)
        with tempfile.TemporaryDirectory(dir=self.work_dir) as tmp:
            study_path = os.path.join(tmp, "study.json")
            with open(study_path, "w") as f:
                json.dump(self.study_for(settings, name), f)
            summary_path = os.path.join(tmp, "summary.json")
            command = [self.gamesim, "batch", study_path, "--out", os.path.join(tmp, "results.db"),
                       "--summary-json", summary_path, "--jobs", str(self.jobs), "--quiet"]
            done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            if done.returncode != 0:
                raise BatchFailed(f"gamesim batch exited with {done.returncode}: {done.stderr.strip()[-500:]}")
            with open(summary_path) as f:
                return evaluation_of(json.load(f))


def evaluation_of(summary):
    """The setting's metrics and its paired differences against the control, from a study
    summary's JSON."""
    variants = {v["name"]: v for v in summary.get("variants", [])}
    if "setting" not in variants:
        raise tuning.TuneError("the study summary has no variant 'setting'")

    def table(metrics):
        return {k: tuning.Estimate(v.get("mean"), v.get("low"), v.get("high"), v.get("n"))
                for k, v in metrics.items() if isinstance(v, dict)}
    setting = variants["setting"]
    n = max((m.get("n") or 0 for m in setting["metrics"].values() if isinstance(m, dict)), default=0)
    paired = next((p for p in summary.get("paired", []) if p.get("variant") == "setting"), {"metrics": {}})
    paired_table = table(paired["metrics"])
    for estimate in paired_table.values():
        estimate.n = n
    return tuning.Evaluation(table(setting["metrics"]), paired_table, n)


def read_tune_file(path):
    try:
        if not os.path.isfile(path):
            raise tuning.TuneError(f"{path}: no such file" if not os.path.exists(path) else f"{path}: not a regular file")
        if os.path.getsize(path) > MAX_INPUT_BYTES:
            raise tuning.TuneError(f"{path}: larger than 16 MiB")
        with open(path) as f:
            data = json.load(f)
    except json.JSONDecodeError as e:
        # Never quoted: a tune file's study may hold the ad account's key.
        raise tuning.TuneError(f"{path}: line {e.lineno}, column {e.colno}: not JSON")
    tune = tuning.TuneFile(data, path)
    scenario = tune.study.get("scenario")
    if isinstance(scenario, str) and not os.path.isabs(scenario):
        tune.study["scenario"] = os.path.join(os.path.dirname(os.path.abspath(path)), scenario)
    return tune


def worker_main(args, tune, jobs, index):
    search = tuning.Search(tune, args.out, args.trials)
    evaluate = GamesimEvaluator(args.gamesim, tune, os.path.join(args.out, "work"), jobs)

    def progress(s):
        if not args.quiet and sys.stderr.isatty():
            done, feasible = s.counts()
            ranked = s.ranked_feasible() if not tune.multi else []
            best = f"best {ranked[0]['objective'][0]:.5g} at {tuning.canonical(ranked[0]['settings'])}" if ranked else "no feasible setting yet"
            sys.stderr.write(f"\rtune: worker {index}: {done} of {s.trials} trials, {feasible} feasible, {best}\x1b[K")
            sys.stderr.flush()
    search.run_worker(evaluate, progress)


def describe(estimate):
    if estimate.low is None or estimate.high is None:
        return f"{estimate.mean:+.6g} (no interval)"
    return f"{estimate.mean:+.6g} [{estimate.low:+.6g}, {estimate.high:+.6g}]"


def main(argv):
    parser = argparse.ArgumentParser(prog="gamesim tune", description=__doc__.split("\n\n")[0])
    parser.add_argument("tune", help="tune file (JSON): a study plus search, objective, constraints, confirm")
    parser.add_argument("--gamesim", required=True, help=argparse.SUPPRESS)  # gamesim tune passes itself
    parser.add_argument("--out", default=None, help="folder of the journal, the trial table, best.json (default: ./NAME.tune)")
    parser.add_argument("--trials", type=int, default=None, help="trials to ask in all (default: the tune file's, else 30)")
    parser.add_argument("--workers", type=int, default=1, help="workers side by side on the journal (1 to 64)")
    parser.add_argument("--resume", action="store_true", help="go on with the journal in --out after a stop")
    parser.add_argument("--quiet", action="store_true", help="no progress lines")
    parser.add_argument("--join", action="store_true",
                        help="one worker of several started apart (a job array): play trials on the journal in --out, "
                             "then stop without the summary")
    try:
        args = parser.parse_args(argv)
    except SystemExit as e:
        return 0 if e.code == 0 else 2
    try:
        tune = read_tune_file(args.tune)
        if args.trials is not None and not 1 <= args.trials <= 10000:
            raise tuning.TuneError("--trials: from 1 to 10,000")
        if not 1 <= args.workers <= 64:
            raise tuning.TuneError("--workers: from 1 to 64")
        args.trials = args.trials or tune.trials
        if args.join and args.out is None:
            raise tuning.TuneError("--join needs the --out folder the other workers share")
        args.out = os.path.abspath(args.out or (tune.study.get("name", "tune").replace(" ", "_") + ".tune"))
        journal = os.path.join(args.out, "journal.log")
        if args.join and args.workers != 1:
            raise tuning.TuneError("--join is one worker: --workers goes with the tune that is not joined")
        if os.path.exists(journal) and not (args.resume or args.join):
            raise tuning.TuneError(f"{args.out} holds a tune already; --resume goes on with it")
        os.makedirs(args.out, exist_ok=True)
        if not os.access(args.out, os.W_OK):
            raise tuning.TuneError(f"{args.out}: cannot be written")
    except tuning.TuneError as e:
        print(f"gamesim: {e}", file=sys.stderr)
        return 2
    except OSError as e:
        print(f"gamesim: {e.filename or args.out}: {e.strerror}", file=sys.stderr)
        return 2

    search = tuning.Search(tune, args.out, args.trials)
    if args.resume:
        reopened = search.reopen_unfinished()
        if reopened and not args.quiet:
            print(f"tune: {reopened} trial(s) that were running when the tune stopped are played again", file=sys.stderr)
    cores = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else (os.cpu_count() or 1)
    jobs = max(1, cores // args.workers)
    start = time.monotonic()
    try:
        if args.workers == 1:
            worker_main(args, tune, jobs, 1)
        else:
            procs = [multiprocessing.Process(target=worker_main, args=(args, tune, jobs, i + 1)) for i in range(args.workers)]
            for p in procs:
                p.start()
            for p in procs:
                p.join()
            if any(p.exitcode != 0 for p in procs):
                print("gamesim: a tune worker failed; --resume goes on from what was told", file=sys.stderr)
                return 1
    except BatchFailed as e:
        print(f"gamesim: {e}", file=sys.stderr)
        return 1
    if not args.quiet and sys.stderr.isatty():
        sys.stderr.write("\n")
    if args.join:
        return 0
    return report(args, tune, search, jobs * args.workers, time.monotonic() - start)


def report(args, tune, search, jobs, seconds):
    done, feasible = search.counts()
    print(f"tune: {done} trials ({feasible} feasible) in {seconds:.0f} s; files in {args.out}")
    if tune.multi:
        frontier = search.frontier()
        print(f"frontier: {len(frontier)} settings")
        for r in frontier:
            print(f"  {tuning.canonical(r['settings'])}: " + ", ".join(f"{m} {v:.6g}" for (m, _), v in zip(tune.objectives, r["objective"])))
        return 0
    ranked = search.ranked_feasible()
    if not ranked:
        print("no setting met the constraints on the panel: " + "; ".join(c.describe() for c in tune.constraints))
        return 0
    metric = tune.objectives[0][0]
    confirmer = None
    if tune.confirm_devices:
        confirmer = GamesimEvaluator(args.gamesim, tune, os.path.join(args.out, "work"), jobs,
                                     panel={"devices": tune.confirm_devices, "seed": tune.confirm_seed})
    for candidate in ranked[:max(1, tune.confirm_candidates)]:
        settings = candidate["settings"]
        panel = candidate["evaluation"]
        print(f"best on the panel: {tuning.canonical(settings)}: {metric} {describe(panel.paired(metric))} against the control")
        for c in tune.constraints:
            print(f"  {c.describe()}: excess {c.excess(panel):+.4g} by the one-sided 95 % bound")
        if confirmer is None:
            write_best(args.out, settings)
            print(f"not confirmed (the tune file names no confirm panel); best.json written to {args.out}")
            return 0
        fresh = confirmer(settings, name="confirm " + tuning.canonical(settings))
        ok = tuning.confirmed(tune, fresh)
        print(f"  on a fresh panel ({tune.confirm_devices} devices, seed {tune.confirm_seed}): {metric} {describe(fresh.paired(metric))}")
        for c in tune.constraints:
            print(f"  {c.describe()}: excess {c.excess(fresh):+.4g} by the one-sided 95 % bound")
        if ok:
            write_best(args.out, settings)
            print(f"confirmed; the configuration to serve is {os.path.join(args.out, 'best.json')}")
            return 0
        print("  not confirmed: the next best feasible setting is tried")
    print("no setting was confirmed on the fresh panel")
    return 0


def write_best(out_dir, settings):
    path = os.path.join(out_dir, "best.json")
    with open(path + ".part", "w") as f:
        json.dump(tuning.served_config(settings), f, indent=2)
        f.write("\n")
    os.replace(path + ".part", path)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
