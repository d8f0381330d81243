"""gamesim tune: searches the remote settings that earn most per install within the player cost
the tune file accepts, each trial a `gamesim batch` of the setting alone on the tune's fixed
device panel, paired by device against the control played once, and confirms the best on a
fresh panel.

    tune.py TUNE.json --gamesim PATH [--out DIR] [--trials N] [--workers N] [--resume] [--quiet]
            [--sensitivity-retune] [--join]

`gamesim tune` runs it with the system's Python. Exit codes: 0 done (whether or not a setting was
confirmed: the summary says), 1 a batch failed, 2 a tune file or output that cannot be used.
"""

import argparse
import contextlib
import copy
import fcntl
import json
import multiprocessing
import os
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tuning  # noqa: E402
import tune_page  # noqa: E402

MAX_INPUT_BYTES = 16 * 1024 * 1024


class BatchFailed(Exception):
    """A batch that failed: exit code 1, or 2 when gamesim refused the tune's study (its line
    names the tune file's field)."""

    def __init__(self, text, code=1):
        super().__init__(text)
        self.code = code


class Panel:
    """A set of devices that settings are played on: the tune's study, or it with other devices
    and seed (the confirmation), or with a prior of the player model held at a value (the
    sensitivity). Its control is played once, into the panel's folder; each setting is then
    played alone and paired by device against the stored control rows by `gamesim summary`."""

    def __init__(self, gamesim, tune, root, name, jobs, changes=None, population=None):
        self.gamesim = gamesim
        self.tune = tune
        self.name = name
        self.dir = os.path.join(root, "panels", name)
        self.jobs = max(1, jobs)
        self.changes = changes or {}
        self.population = population or {}
        os.makedirs(self.dir, exist_ok=True)
        self.control_path = os.path.join(self.dir, "control.db")

    @property
    def devices(self):
        return self.changes.get("devices", self.tune.study.get("devices"))

    def study(self, name, variants):
        study = copy.deepcopy(self.tune.study)
        study.update(self.changes)
        if self.population:
            study["population"] = dict(study.get("population", {}), **self.population)
        study["name"] = name
        study["variants"] = variants
        return study

    def _batch(self, study, out, quiet_dir):
        study_path = os.path.join(quiet_dir, "study.json")
        with open(study_path, "w") as f:
            json.dump(study, f)
        command = [self.gamesim, "batch", study_path, "--out", out, "--jobs", str(self.jobs), "--quiet", "--force"]
        done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if done.returncode == 2:
            # The study is the tune file's: its line names the tune file.
            line = done.stderr.strip().splitlines()[-1] if done.stderr.strip() else "gamesim batch refused the study"
            raise BatchFailed(line.replace(study_path, self.tune.source).removeprefix("gamesim: "), 2)
        if done.returncode != 0:
            raise BatchFailed(f"gamesim batch exited with {done.returncode}: {done.stderr.strip()[-500:]}")

    def ensure_control(self):
        """Plays the control unless the panel holds it; workers that start together wait for
        the one that plays it."""
        with open(os.path.join(self.dir, "control.lock"), "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            if os.path.exists(self.control_path):
                return self.control_path
            with tempfile.TemporaryDirectory(dir=self.dir) as tmp:
                playing = os.path.join(tmp, "control.db")
                self._batch(self.study(self.tune.study.get("name", "tune") + " control", [{"name": "control"}]), playing, tmp)
                os.replace(playing, self.control_path)
        return self.control_path

    def __call__(self, settings):
        control = self.ensure_control()
        with tempfile.TemporaryDirectory(dir=self.dir) as tmp:
            results = os.path.join(tmp, "setting.db")
            self._batch(self.study("trial " + tuning.canonical(settings),
                                   [{"name": "setting", "remote_config": dict(settings)}]), results, tmp)
            done = subprocess.run([self.gamesim, "summary", control, results, "--json"],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            if done.returncode != 0:
                raise BatchFailed(f"gamesim summary exited with {done.returncode}: {done.stderr.strip()[-500:]}")
            return evaluation_of(json.loads(done.stdout))

    def metric_names(self):
        """The metrics the control's summary gives: name -> whether the panel knows it (a
        retention day past the horizon it does not)."""
        done = subprocess.run([self.gamesim, "summary", self.ensure_control(), "--json"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            raise BatchFailed(f"gamesim summary exited with {done.returncode}: {done.stderr.strip()[-500:]}")
        return {k: v is not None for k, v in json.loads(done.stdout)["variants"][0]["metrics"].items()}

    def describe(self):
        what = [f"{self.devices} devices"]
        if "seed" in self.changes:
            what.append(f"seed {self.changes['seed']}")
        what += [f"{k} {v}" for k, v in self.population.items()]
        return ", ".join(what)


def evaluation_of(summary):
    """The setting's metrics, the control's, and the setting's paired differences against the
    control, from a study summary's JSON."""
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
        estimate.n = paired.get("pairs") or n
    control = table(variants.get(paired.get("against"), {}).get("metrics", {}))
    return tuning.Evaluation(table(setting["metrics"]), paired_table, n, control)


def check_metrics(tune, names):
    """Every objective and constraint names a metric of the study summary."""
    named = [("objective", m) for m, _ in tune.objectives] + [(f"constraints.{c.metric}", c.metric) for c in tune.constraints]
    for field, metric in named:
        if metric not in names:
            raise tuning.TuneError(f"{tune.source}: {field}: the study summary has no metric {metric} "
                                   f"(it has {', '.join(sorted(names))})")
        if not names[metric]:
            raise tuning.TuneError(f"{tune.source}: {field}: {metric} is unknown on this panel (a retention day needs "
                                   "horizon_days past it)")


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


def default_out(tune_path):
    stem = os.path.splitext(os.path.basename(tune_path))[0]
    return os.path.abspath("tune-" + "".join(c if c.isalnum() or c in "-_" else "_" for c in stem))


# --- progress ------------------------------------------------------------------------------------

def best_text(tune, search):
    if tune.multi:
        return f"{len(search.frontier())} on the frontier"
    ranked = search.ranked_feasible()
    if not ranked:
        return "no feasible setting yet"
    return f"best {ranked[0]['objective'][0]:.5g} at {settings_text(ranked[0]['settings'])}"


class Progress:
    """One line per worker on standard error (trials it told, the tune's best so far), drawn
    again every half second from the trial table while the workers play."""

    def __init__(self, tune, search, pids):
        self.tune, self.search = tune, search
        self.index = {pid: i + 1 for i, pid in enumerate(pids)}
        self.stop = threading.Event()
        self.drawn = 0
        self.thread = threading.Thread(target=self._run, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join()
        self._draw()

    def _run(self):
        while not self.stop.wait(0.5):
            self._draw()

    def _draw(self):
        try:
            rows = self.search.table.rows()
            best = best_text(self.tune, self.search)
        except Exception:  # the table is being made; the next tick draws
            return
        done = {i: 0 for i in self.index.values()}
        for r in rows:
            pid = int((r["worker"] or ":0").rsplit(":", 1)[1])
            if pid in self.index:
                done[self.index[pid]] += 1
        lines = [f"tune: worker {i}: {done[i]} trials told ({len(rows)} of {self.search.trials} in all), {best}"
                 for i in sorted(done)]
        text = (f"\x1b[{self.drawn}F" if self.drawn else "") + "".join(line + "\x1b[K\n" for line in lines)
        sys.stderr.write(text)
        sys.stderr.flush()
        self.drawn = len(lines)


# --- the workers ---------------------------------------------------------------------------------

def search_panel(args, tune, jobs):
    return Panel(args.gamesim, tune, args.out, "search", jobs)


def worker_main(args, tune, jobs):
    search = tuning.Search(tune, args.out, args.trials)
    search.run_worker(search_panel(args, tune, jobs))


def run_workers(args, tune, search, cores):
    """Plays the search's trials on `args.workers` workers; False when one failed."""
    jobs = max(1, cores // args.workers)
    show = not args.quiet and sys.stderr.isatty()
    if args.workers == 1:
        with Progress(tune, search, [os.getpid()]) if show else contextlib.nullcontext():
            search.run_worker(search_panel(args, tune, jobs))
        return True
    procs = [multiprocessing.Process(target=worker_main, args=(args, tune, jobs)) for _ in range(args.workers)]
    for p in procs:
        p.start()
    with Progress(tune, search, [p.pid for p in procs]) if show else contextlib.nullcontext():
        for p in procs:
            p.join()
    return all(p.exitcode == 0 for p in procs)


# --- the summary ---------------------------------------------------------------------------------

def settings_text(settings):
    return ", ".join(f"{k} {tuning._text(v)}" for k, v in settings.items())


def interval(estimate, digits=6):
    if estimate is None or estimate.mean is None:
        return "unknown"
    if estimate.low is None or estimate.high is None:
        return f"{estimate.mean:+.{digits}f}"
    return f"{estimate.mean:+.{digits}f} [{estimate.low:+.{digits}f}, {estimate.high:+.{digits}f}]"


def print_figures(tune, evaluation, where):
    metric = tune.objectives[0][0]
    relative = evaluation.relative(metric)
    rel = f" ({relative:+.1f} %)" if relative is not None else ""
    print(f"  {where}: {metric} {interval(evaluation.paired(metric))}{rel} against the control")
    for c in tune.constraints:
        print(f"    {constraint_text(c, evaluation)}")


def constraint_text(c, evaluation):
    if c.kind == "max_drop":
        paired = evaluation.paired(c.metric)
        return (f"{c.metric} {interval(paired, 4)} against the control: drop at most {c.limit:g}, "
                f"one-sided 95 % bound of the drop {-paired.lower_one_sided():+.4f}: "
                + ("within" if c.excess(evaluation) <= 0 else "past the limit"))
    value = evaluation.variant(c.metric)
    return (f"{c.metric} {value.mean:.2f} [{value.low:.2f}, {value.high:.2f}]: at most {c.limit:g}, one-sided 95 % bound "
            f"{value.upper_one_sided():.2f}: " + ("within" if c.excess(evaluation) <= 0 else "past the limit"))


def main(argv):
    parser = argparse.ArgumentParser(prog="gamesim tune", description=__doc__.split("\n\n")[0])
    parser.add_argument("tune", help="tune file (JSON): a study plus search, objective, constraints, confirm")
    parser.add_argument("--gamesim", required=True, help=argparse.SUPPRESS)  # gamesim tune passes itself
    parser.add_argument("--out", default=None, help="folder of the journal, the trial table, best.json and the page "
                                                    "(default: ./tune-NAME, NAME the tune file's)")
    parser.add_argument("--trials", type=int, default=None, help="trials to ask in all (default: the tune file's, else 30)")
    parser.add_argument("--workers", type=int, default=1, help="workers side by side on the journal (1 to 64)")
    parser.add_argument("--resume", action="store_true", help="go on with the journal in --out after a stop")
    parser.add_argument("--quiet", action="store_true", help="no progress lines")
    parser.add_argument("--sensitivity-retune", action="store_true",
                        help="tune again at each end of every prior the tune file's sensitivity names")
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
        args.out = os.path.abspath(args.out) if args.out else default_out(args.tune)
        journal = os.path.join(args.out, "journal.log")
        if args.join and args.workers != 1:
            raise tuning.TuneError("--join is one worker: --workers goes with the tune that is not joined")
        if os.path.exists(journal) and not (args.resume or args.join):
            raise tuning.TuneError(f"{args.out} holds a tune already; --resume goes on with it")
        if os.path.exists(args.out) and not os.path.isdir(args.out):
            raise tuning.TuneError(f"{args.out}: not a folder")
        os.makedirs(args.out, exist_ok=True)
        if not os.access(args.out, os.W_OK):
            raise tuning.TuneError(f"{args.out}: cannot be written")
    except tuning.TuneError as e:
        print(f"gamesim: {e}", file=sys.stderr)
        return 2
    except OSError as e:
        print(f"gamesim: {e.filename or args.out}: {e.strerror}", file=sys.stderr)
        return 2

    cores = len(os.sched_getaffinity(0)) if hasattr(os, "sched_getaffinity") else (os.cpu_count() or 1)
    start = time.monotonic()
    try:
        if args.join:
            worker_main(args, tune, cores)
            return 0
        # The control is played once, on every core, before the workers share them (and before
        # the journal is made, so a study gamesim refuses leaves no tune behind).
        panel = search_panel(args, tune, cores)
        panel.ensure_control()
        check_metrics(tune, panel.metric_names())
        search = tuning.Search(tune, args.out, args.trials)
        if args.resume:
            reopened = search.reopen_unfinished()
            if reopened and not args.quiet:
                print(f"tune: {reopened} trial(s) that were running when the tune stopped are played again", file=sys.stderr)
        if not run_workers(args, tune, search, cores):
            print("gamesim: a tune worker failed; --resume goes on from what was told", file=sys.stderr)
            return 1
        return report(args, tune, search, cores, time.monotonic() - start)
    except BatchFailed as e:
        print(f"gamesim: {e}", file=sys.stderr)
        return e.code
    except tuning.TuneError as e:
        print(f"gamesim: {e}", file=sys.stderr)
        return 2


def confirm(args, tune, search, cores):
    """Plays the best feasible settings, in turn, on the fresh panel until one is confirmed.
    Returns (settings, panel evaluation, fresh evaluation or None, confirmed) per candidate tried."""
    ranked = search.ranked_feasible()
    tried = []
    fresh_panel = None
    if tune.confirm_devices:
        fresh_panel = Panel(args.gamesim, tune, args.out, "confirm", cores,
                            changes={"devices": tune.confirm_devices, "seed": tune.confirm_seed})
    for candidate in ranked[:tune.confirm_candidates if fresh_panel else 1]:
        fresh = fresh_panel(candidate["settings"]) if fresh_panel else None
        ok = fresh is not None and tuning.confirmed(tune, fresh)
        tried.append({"number": candidate["number"], "settings": candidate["settings"],
                      "panel": candidate["evaluation"], "fresh": fresh, "confirmed": ok})
        if ok:
            break
    return tried, fresh_panel


def sensitivity(args, tune, best, cores):
    """The best setting at each end of every prior the tune file names, and with
    --sensitivity-retune the best setting of a tune at each end."""
    metric = tune.objectives[0][0]
    found = []
    for prior, ends in tune.sensitivity.items():
        for end_name, value in zip(("low", "high"), ends):
            name = f"{prior}={tuning._text(value)}"
            panel = Panel(args.gamesim, tune, args.out, "sensitivity-" + name, cores, population={prior: value})
            entry = {"prior": prior, "end": end_name, "value": value, "at_best": panel(best), "retuned": None}
            if args.sensitivity_retune:
                again = tuning.Search(tune, os.path.join(args.out, "sensitivity", name), args.trials)
                again.run_worker(panel)
                ranked = again.ranked_feasible()
                if ranked:
                    entry["retuned"] = {"settings": ranked[0]["settings"], "evaluation": ranked[0]["evaluation"]}
            found.append(entry)
    if found:
        print(f"sensitivity: the best setting on the search's panel with each prior held at each end ({metric} "
              "against the control" + ("" if args.sensitivity_retune else "; --sensitivity-retune tunes again there") + "):")
    for e in found:
        line = f"  {e['prior']} {tuning._text(e['value'])} ({e['end']}): {metric} {interval(e['at_best'].paired(metric))}"
        rel = e["at_best"].relative(metric)
        if rel is not None:
            line += f" ({rel:+.1f} %)"
        past = [c.metric for c in tune.constraints if c.excess(e["at_best"]) > 0]
        print(line + (f"; past its limit there: {', '.join(past)}" if past else ""))
        if e["retuned"]:
            moved = ", ".join(f"{k} {tuning._text(v)} ({v - best[k]:+g})" for k, v in e["retuned"]["settings"].items())
            gain = e["retuned"]["evaluation"].paired(metric)
            print(f"    tuned again there: best {moved}: {metric} {interval(gain)}, "
                  f"{gain.mean - e['at_best'].paired(metric).mean:+.6f} more than the best setting there")
        elif args.sensitivity_retune:
            print("    tuned again there: no feasible setting")
    return found


def report(args, tune, search, cores, seconds):
    done, feasible = search.counts()
    name = tune.study.get("name", "tune")
    print(f"tune \"{name}\": {done} trials ({feasible} feasible) on {tune.study.get('devices')} devices in {seconds:.0f} s")
    tried, fresh_panel, found = [], None, []
    for answer in ("best.json", "frontier.json"):  # a resumed tune writes them anew, or not
        with contextlib.suppress(FileNotFoundError):
            os.remove(os.path.join(args.out, answer))
    if tune.multi:
        metric, direction = tune.objectives[0]
        frontier = sorted(search.frontier(), key=lambda r: r["objective"][0], reverse=(direction == "maximize"))
        print(f"the frontier of the feasible trials: {len(frontier)} settings, by {metric}")
        write_json(os.path.join(args.out, "frontier.json"),
                   [{"settings": r["settings"], "objectives": dict(zip((m for m, _ in tune.objectives), r["objective"])),
                     "configuration": tuning.served_config(r["settings"])} for r in frontier])
        for r in frontier:
            print(f"  {settings_text(r['settings'])}: " + ", ".join(f"{m} {v:.6g}" for (m, _), v in zip(tune.objectives, r["objective"])))
    elif not search.ranked_feasible():
        print("no setting met the constraints on the panel: " + "; ".join(c.describe() for c in tune.constraints))
    else:
        tried, fresh_panel = confirm(args, tune, search, cores)
        for t in tried:
            print(f"best feasible on the panel: {settings_text(t['settings'])} (trial {t['number']})")
            print_figures(tune, t["panel"], f"on the panel ({tune.study.get('devices')} devices)")
            if t["fresh"] is not None:
                print_figures(tune, t["fresh"], f"on a fresh panel ({fresh_panel.describe()})")
                print("  confirmed: every guarded figure holds by its one-sided 95 % bound on the fresh panel" if t["confirmed"]
                      else "  not confirmed on the fresh panel")
        chosen = next((t for t in tried if t["confirmed"]), None)
        if chosen is None and fresh_panel is None:
            chosen = tried[0]
            print("not confirmed: the tune file names no confirm panel")
        elif chosen is None:
            print(f"no setting was confirmed ({len(tried)} tried); best.json is not written")
        if chosen is not None:
            write_best(args.out, chosen["settings"])
            if tune.sensitivity:
                found = sensitivity(args, tune, chosen["settings"], cores)
    page = tune_page.write(os.path.join(args.out, "tune.html"), tune, search, tried, found)
    files = ["trials.db", "journal.log"] + [f for f in ("best.json", "frontier.json") if os.path.exists(os.path.join(args.out, f))]
    print(f"files in {args.out}: " + ", ".join(files + ([os.path.basename(page)] if page else [])))
    return 0


def write_best(out_dir, settings):
    write_json(os.path.join(out_dir, "best.json"), tuning.served_config(settings))


def write_json(path, value):
    with open(path + ".part", "w") as f:
        json.dump(value, f, indent=2)
        f.write("\n")
    os.replace(path + ".part", path)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
