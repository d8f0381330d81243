"""The search of `gamesim tune`: which remote settings earn most within the player cost the game
accepts.

The search is Optuna's (Debian's python3-optuna, 3.1), driven through its ask-and-tell interface
on a journal file that several workers may share. A trial is one evaluation of a setting: the
caller's evaluator plays it (for gamesim, a batch on the tune's fixed device panel, paired by
device against the control) and returns the summary's metrics. This module knows nothing of
gamesim; tune.py plugs gamesim in, the tests plug in a known function.

Feasibility keeps a margin: a guarded metric counts against its limit by its one-sided 95 %
bound on the panel, not by its point estimate, so a setting whose estimate sits just inside the
limit is not taken for feasible on the panel's luck. The same rule confirms the winner on a
fresh panel.
"""

import contextlib
import fcntl
import json
import math
import os
import socket
import sqlite3
import time
import warnings

import optuna
from scipy import stats

optuna.logging.set_verbosity(optuna.logging.WARNING)


class TuneError(Exception):
    """A tune file or an output that cannot be used: one line, exit code 2."""


# --- the tune file -------------------------------------------------------------------------

class Knob:
    """One searched remote-configuration key: integers when low, high and step are whole."""

    def __init__(self, name, bounds):
        if not isinstance(bounds, dict):
            raise TuneError(f"search.{name}: must be an object with low and high")
        unknown = set(bounds) - {"low", "high", "step", "log"}
        if unknown:
            raise TuneError(f"search.{name}: unknown field {sorted(unknown)[0]}")
        for field in ("low", "high"):
            if not _is_number(bounds.get(field)):
                raise TuneError(f"search.{name}.{field}: must be a number")
        self.name = name
        self.low = bounds["low"]
        self.high = bounds["high"]
        self.step = bounds.get("step")
        self.log = bool(bounds.get("log", False))
        if not self.low < self.high:
            raise TuneError(f"search.{name}: low must be below high")
        if self.step is not None and (not _is_number(self.step) or self.step <= 0):
            raise TuneError(f"search.{name}.step: must be a number above 0")
        self.integer = all(float(v).is_integer() for v in (self.low, self.high, self.step or 1))
        if self.log and (self.low <= 0 or self.step not in (None, 1)):
            raise TuneError(f"search.{name}.log: a log scale needs low above 0 and no step but 1")

    def suggest(self, trial):
        if self.integer:
            return trial.suggest_int(self.name, int(self.low), int(self.high), step=int(self.step or 1), log=self.log)
        return trial.suggest_float(self.name, float(self.low), float(self.high), step=self.step, log=self.log)


class Constraint:
    """`max_drop`: the control's value minus the setting's may be at most this (in the metric's own
    unit); `max`: the setting's value may be at most this."""

    def __init__(self, metric, limit):
        if not isinstance(limit, dict) or len(limit) != 1 or next(iter(limit)) not in ("max_drop", "max"):
            raise TuneError(f"constraints.{metric}: must be {{\"max_drop\": X}} or {{\"max\": X}}")
        self.metric = metric
        self.kind, self.limit = next(iter(limit.items()))
        if not _is_number(self.limit):
            raise TuneError(f"constraints.{metric}.{self.kind}: must be a number")

    def excess(self, evaluation, bound=True):
        """How far the setting lies past the limit (<= 0: within it), by the one-sided 95 % bound
        when `bound`, else by the point estimate."""
        if self.kind == "max_drop":
            paired = evaluation.paired(self.metric)
            # The drop is control minus setting: its upper bound is minus the paired lower bound.
            drop = -(paired.lower_one_sided() if bound else paired.mean)
            return drop - self.limit
        value = evaluation.variant(self.metric)
        return (value.upper_one_sided() if bound else value.mean) - self.limit

    def describe(self):
        return f"{self.metric} drop at most {self.limit}" if self.kind == "max_drop" else f"{self.metric} at most {self.limit}"


# A tune file's fields: the study's (checked by gamesim batch as a study's) and the search's.
STUDY_FIELDS = {"name", "seed", "devices", "sessions_per_device", "horizon_days", "scenario", "population", "guard",
                "detect"}
TUNE_FIELDS = {"search", "objective", "objectives", "constraints", "confirm", "trials", "tune_seed", "startup_trials",
               "sensitivity"}


class TuneFile:
    def __init__(self, data, source=""):
        if not isinstance(data, dict):
            raise TuneError(f"{source}: a tune file is a JSON object")
        self.source = source
        search = data.get("search")
        if not isinstance(search, dict) or not search:
            raise TuneError(f"{source}: search: must name at least one remote-configuration key")
        self.knobs = [Knob(name, bounds) for name, bounds in search.items()]
        if "objectives" in data:
            objectives = data["objectives"]
            if not isinstance(objectives, list) or len(objectives) != 2:
                raise TuneError(f"{source}: objectives: must name two metrics")
        else:
            objectives = [data.get("objective", "revenue_per_install")]
        self.objectives = [_objective(o, source) for o in objectives]
        constraints = data.get("constraints", {})
        if not isinstance(constraints, dict):
            raise TuneError(f"{source}: constraints: must be an object")
        self.constraints = [Constraint(metric, limit) for metric, limit in constraints.items()]
        confirm = data.get("confirm", {})
        if not isinstance(confirm, dict) or set(confirm) - {"devices", "seed", "candidates"}:
            raise TuneError(f"{source}: confirm: an object of devices, seed and candidates")
        self.confirm_devices = _whole(confirm.get("devices", 0), "confirm.devices", source, 0)
        self.confirm_seed = _whole(confirm.get("seed", 0), "confirm.seed", source, 0)
        self.confirm_candidates = _whole(confirm.get("candidates", 3), "confirm.candidates", source, 1)
        self.trials = _whole(data.get("trials", 30), "trials", source, 1)
        self.seed = _whole(data.get("tune_seed", data.get("seed", 1)), "tune_seed", source, 0)
        # The spread start before the sampler models the objective: a third of the trials, from
        # 3 to 10 (Optuna's default of 10 random trials would leave a tune of 15 with 5 modelled).
        self.startup_trials = _whole(data.get("startup_trials", min(10, max(3, self.trials // 3))), "startup_trials", source, 1)
        sensitivity = data.get("sensitivity", {})
        if not isinstance(sensitivity, dict):
            raise TuneError(f"{source}: sensitivity: an object of prior: [low, high]")
        for prior, ends in sensitivity.items():
            if not (isinstance(ends, list) and len(ends) == 2 and all(_is_number(e) for e in ends) and ends[0] < ends[1]):
                raise TuneError(f"{source}: sensitivity.{prior}: must be [low, high], two numbers, low below high")
        self.sensitivity = sensitivity
        unknown = set(data) - STUDY_FIELDS - TUNE_FIELDS
        if "variants" in data:
            raise TuneError(f"{source}: variants: a tune plays its own (the control and each setting); "
                            "the remote values to search go in search")
        if unknown:
            raise TuneError(f"{source}: unknown field {sorted(unknown)[0]}")
        # The study itself: everything that is not the search's.
        self.study = {k: v for k, v in data.items() if k in STUDY_FIELDS}

    @property
    def multi(self):
        return len(self.objectives) > 1


def _objective(given, source):
    if isinstance(given, str):
        return (given, "maximize")
    if isinstance(given, dict) and isinstance(given.get("metric"), str) and given.get("direction", "maximize") in ("maximize", "minimize"):
        return (given["metric"], given.get("direction", "maximize"))
    raise TuneError(f"{source}: objective: a metric name, or {{\"metric\": NAME, \"direction\": \"maximize\"|\"minimize\"}}")


def _whole(v, field, source, least):
    if not _is_number(v) or not float(v).is_integer() or v < least:
        raise TuneError(f"{source}: {field}: must be a whole number of at least {least}")
    return int(v)


def _is_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool) and math.isfinite(v)


# --- what an evaluation gives ----------------------------------------------------------------

class Estimate:
    """A mean with its two-sided 95 % interval over `n` devices (Student's t at n - 1 degrees of
    freedom, as the study summary computes it)."""

    def __init__(self, mean, low=None, high=None, n=None):
        self.mean, self.low, self.high, self.n = mean, low, high, n

    def _one_sided_half_width(self):
        if self.low is None or self.high is None:
            return 0.0
        half = (self.high - self.low) / 2.0
        if not self.n or self.n < 2:
            return half
        df = self.n - 1
        return half * stats.t.ppf(0.95, df) / stats.t.ppf(0.975, df)

    def upper_one_sided(self):
        return self.mean + self._one_sided_half_width()

    def lower_one_sided(self):
        return self.mean - self._one_sided_half_width()

    def to_json(self):
        return {"mean": self.mean, "low": self.low, "high": self.high, "n": self.n}


class Evaluation:
    """The metrics of one setting on one panel: the setting's own and its paired differences
    against the control (setting minus control)."""

    def __init__(self, variant_metrics, paired_metrics, devices, control_metrics=None):
        self.variant_metrics = variant_metrics
        self.paired_metrics = paired_metrics
        self.devices = devices
        self.control_metrics = control_metrics or {}

    def relative(self, name):
        """The paired difference relative to the control's own value, in %; None when unknown."""
        control = self.control_metrics.get(name)
        paired = self.paired_metrics.get(name)
        if control is None or paired is None or not control.mean or paired.mean is None:
            return None
        return 100.0 * paired.mean / control.mean

    def variant(self, name):
        return self._get(self.variant_metrics, name)

    def paired(self, name):
        return self._get(self.paired_metrics, name)

    @staticmethod
    def _get(table, name):
        if name not in table or table[name] is None or table[name].mean is None:
            raise TuneError(f"the study summary has no metric {name}")
        return table[name]

    def to_json(self):
        return {"devices": self.devices,
                "variant": {k: v.to_json() for k, v in self.variant_metrics.items()},
                "paired": {k: v.to_json() for k, v in self.paired_metrics.items()},
                "control": {k: v.to_json() for k, v in self.control_metrics.items()}}

    @staticmethod
    def from_json(data):
        def table(t):
            return {k: Estimate(v.get("mean"), v.get("low"), v.get("high"), v.get("n")) for k, v in t.items()}
        return Evaluation(table(data["variant"]), table(data["paired"]), data.get("devices"), table(data.get("control", {})))


# --- the trial table ---------------------------------------------------------------------------

class TrialTable:
    """Every trial, its setting and metrics, in a SQLite file beside the journal; a setting that
    has been played is answered from here instead of being played again."""

    def __init__(self, path):
        self.path = path
        with self._connect() as db:
            db.execute("CREATE TABLE IF NOT EXISTS trials (number INTEGER PRIMARY KEY, settings TEXT NOT NULL,"
                       " metrics TEXT, objective TEXT, feasible INTEGER, excess TEXT, played INTEGER NOT NULL,"
                       " worker TEXT, seconds REAL)")
            # Every metric of the trial's summary, one row each: the setting's value and its
            # paired difference against the control, with their 95 % intervals (NULL: unknown).
            db.execute("CREATE TABLE IF NOT EXISTS trial_metrics (number INTEGER NOT NULL, metric TEXT NOT NULL,"
                       " mean REAL, low REAL, high REAL, n INTEGER, paired_mean REAL, paired_low REAL, paired_high REAL,"
                       " PRIMARY KEY (number, metric))")

    def _connect(self):
        db = sqlite3.connect(self.path, timeout=60)
        db.execute("PRAGMA busy_timeout = 60000")
        return db

    def claim(self, number, settings):
        """Under the ask lock: the trial takes its setting to play, unless another trial has
        played it or is playing it. Returns None when this trial plays it, else the number of
        the trial whose answer it takes."""
        with contextlib.closing(self._connect()) as db, db:
            row = db.execute("SELECT number FROM trials WHERE settings = ? AND number != ? AND played = 1"
                             " ORDER BY metrics IS NULL LIMIT 1", (canonical(settings), number)).fetchone()
            if row:
                return row[0]
            # A row without metrics is a trial being played; it is replaced when it is told.
            db.execute("INSERT OR REPLACE INTO trials (number, settings, played, worker) VALUES (?, ?, 1, ?)",
                       (number, canonical(settings), worker_name()))
            return None

    def answer_of(self, number, wait=0.2):
        """The evaluation trial `number` played, once it is told; None when its claim went (its
        worker was stopped and the trial is to be played again)."""
        while True:
            with contextlib.closing(self._connect()) as db:
                row = db.execute("SELECT metrics FROM trials WHERE number = ?", (number,)).fetchone()
            if row is None:
                return None
            if row[0] is not None:
                return Evaluation.from_json(json.loads(row[0]))
            time.sleep(wait)

    def forget_unfinished(self, numbers):
        """Drops the claims of trials that were being played when the tune stopped, and the rows
        of `numbers` (trials the journal never saw told: stopped after they were written here)."""
        with contextlib.closing(self._connect()) as db, db:
            db.execute("DELETE FROM trials WHERE metrics IS NULL")
            db.executemany("DELETE FROM trials WHERE number = ?", [(n,) for n in numbers])
            db.executemany("DELETE FROM trial_metrics WHERE number = ?", [(n,) for n in numbers])

    def record(self, number, settings, evaluation, objective, feasible, excess, played, seconds):
        with contextlib.closing(self._connect()) as db, db:
            db.execute("INSERT OR REPLACE INTO trials VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       (number, canonical(settings), json.dumps(evaluation.to_json()), json.dumps(objective),
                        1 if feasible else 0, json.dumps(excess), 1 if played else 0, worker_name(), seconds))
            db.execute("DELETE FROM trial_metrics WHERE number = ?", (number,))
            none = Estimate(None)
            for metric in sorted(set(evaluation.variant_metrics) | set(evaluation.paired_metrics)):
                v = evaluation.variant_metrics.get(metric) or none
                d = evaluation.paired_metrics.get(metric) or none
                db.execute("INSERT INTO trial_metrics VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                           (number, metric, v.mean, v.low, v.high, v.n, d.mean, d.low, d.high))

    def rows(self):
        with contextlib.closing(self._connect()) as db:
            rows = db.execute("SELECT number, settings, metrics, objective, feasible, excess, played, worker FROM trials"
                              " WHERE metrics IS NOT NULL ORDER BY number").fetchall()
        return [{"number": r[0], "settings": json.loads(r[1]), "evaluation": Evaluation.from_json(json.loads(r[2])),
                 "objective": json.loads(r[3]), "feasible": bool(r[4]), "excess": json.loads(r[5]), "played": bool(r[6]),
                 "worker": r[7]}
                for r in rows]


def canonical(settings):
    return json.dumps(settings, sort_keys=True, separators=(",", ":"))


def worker_name():
    return f"{socket.gethostname()}:{os.getpid()}"


# --- the search --------------------------------------------------------------------------------

class FlockJournalLock(optuna.storages.JournalFileOpenLock):
    """The journal's write lock as an flock on a file beside it. Optuna 3.1's own locks are a
    file that exists while a writer holds it: a worker killed while writing leaves it behind,
    and every other worker, and --resume, wait for it for ever. The kernel drops an flock with
    the process that held it (on NFS too, where Linux takes it as a lock of the whole file)."""

    def __init__(self, journal_path):
        self._path = journal_path + ".flock"
        self._file = None

    def acquire(self, mode=fcntl.LOCK_EX):
        self._file = open(self._path, "a")
        fcntl.flock(self._file, mode)
        return True

    def release(self):
        if self._file is not None:
            fcntl.flock(self._file, fcntl.LOCK_UN)
            self._file.close()
            self._file = None


class LockedJournalFile(optuna.storages.JournalFileStorage):
    """Optuna 3.1's journal file, read under the lock too (shared; writers take it alone). 3.1
    reads without it, and a reader that meets a line another worker is still appending can take
    it for a damaged one and fail (seen with three workers on one machine)."""

    def __init__(self, journal_path):
        super().__init__(journal_path, lock_obj=FlockJournalLock(journal_path))
        self._journal_path = journal_path

    def read_logs(self, log_number_from):
        lock = FlockJournalLock(self._journal_path)
        lock.acquire(fcntl.LOCK_SH)
        try:
            return super().read_logs(log_number_from)
        finally:
            lock.release()


class Search:
    """One tune's search on its journal: workers open it side by side, each asking, playing and
    telling trials until the tune's number of trials has been asked."""

    def __init__(self, tune, out_dir, trials=None):
        self.tune = tune
        self.out_dir = out_dir
        self.trials = trials if trials is not None else tune.trials
        os.makedirs(out_dir, exist_ok=True)
        self.journal_path = os.path.join(out_dir, "journal.log")
        self.lock_path = os.path.join(out_dir, "ask.lock")
        self.table = TrialTable(os.path.join(out_dir, "trials.db"))
        directions = [d for _, d in tune.objectives]
        with self._ask_lock():  # workers started together create the study once
            self.study = self._open(tune, directions)

    def _open(self, tune, directions):
        # Optuna 3.1 marks the journal storage and constraints_func as experimental; what this
        # module relies on of them is tested in test_tuning.py.
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", optuna.exceptions.ExperimentalWarning)
            storage = optuna.storages.JournalStorage(
                LockedJournalFile(self.journal_path))
            if tune.multi:
                sampler = optuna.samplers.NSGAIISampler(seed=tune.seed, constraints_func=_constraints_of)
            else:
                # TPE models the objective once the spread start is told; with several workers
                # a trial still being played counts as a poor one (constant liar), so two
                # workers do not ask for the same neighbourhood at once.
                sampler = optuna.samplers.TPESampler(seed=tune.seed, n_startup_trials=tune.startup_trials,
                                                     multivariate=len(tune.knobs) > 1, constant_liar=True,
                                                     warn_independent_sampling=False, constraints_func=_constraints_of)
            study = optuna.create_study(study_name="tune", storage=storage, sampler=sampler,
                                        directions=directions, load_if_exists=True)
            if not study.get_trials(deepcopy=False) and not tune.multi:
                for params in spread_start(tune.knobs, tune.startup_trials, tune.seed):
                    study.enqueue_trial(params)
            return study

    @contextlib.contextmanager
    def _ask_lock(self):
        with open(self.lock_path, "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            try:
                yield
            finally:
                fcntl.flock(lock, fcntl.LOCK_UN)

    def reopen_unfinished(self):
        """After a kill: each trial that was running is failed in the journal and asked again
        with the same setting, so it is played again and no trial is lost."""
        reopened = 0
        with self._ask_lock():
            running = self.study.get_trials(deepcopy=False, states=(optuna.trial.TrialState.RUNNING,))
            self.table.forget_unfinished([t.number for t in running])
            for t in running:
                self.study.tell(t.number, state=optuna.trial.TrialState.FAIL)
                self.study.enqueue_trial(t.params, skip_if_exists=False)
                reopened += 1
        return reopened

    def _ask(self):
        """The next trial, its setting, and the trial whose answer it takes (None: it is to be
        played); None when the tune's number of trials has been asked."""
        with self._ask_lock():
            # Asked: told, or being played. A failed trial is asked again; an enqueued one
            # (the spread start, a setting to play again) waits to be asked.
            asked = self.study.get_trials(deepcopy=False, states=(optuna.trial.TrialState.COMPLETE,
                                                                  optuna.trial.TrialState.RUNNING))
            if len(asked) >= self.trials:
                return None
            trial = self.study.ask()
            trial.set_user_attr("worker", worker_name())
            settings = {k.name: k.suggest(trial) for k in self.tune.knobs}
            return trial, settings, self.table.claim(trial.number, settings)

    def run_worker(self, evaluate, progress=None):
        """Asks and plays trials until the tune's number is reached; `evaluate(settings)` gives an
        Evaluation. Returns the numbers of the trials this worker told."""
        told = []
        while True:
            asked = self._ask()
            if asked is None:
                return told
            trial, settings, answered_by = asked
            start = time.monotonic()
            # A setting asked again is answered by the trial that played it (waiting for it
            # while another worker plays it), not played again.
            evaluation = None
            while answered_by is not None:
                evaluation = self.table.answer_of(answered_by)
                if evaluation is not None:
                    break
                with self._ask_lock():  # the trial that played it was stopped: this one plays it
                    answered_by = self.table.claim(trial.number, settings)
            played = evaluation is None
            if played:
                evaluation = evaluate(settings)
            values = [self._objective_value(evaluation, metric) for metric, _ in self.tune.objectives]
            excess = [c.excess(evaluation) for c in self.tune.constraints]
            feasible = all(e <= 0 for e in excess)
            trial.set_user_attr("constraints", excess)
            self.table.record(trial.number, settings, evaluation, values, feasible, excess, played,
                              time.monotonic() - start)
            self.study.tell(trial, values if self.tune.multi else values[0])
            told.append(trial.number)
            if progress:
                progress(self)

    @staticmethod
    def _objective_value(evaluation, metric):
        return evaluation.variant(metric).mean

    def ranked_feasible(self):
        """The feasible trials, best first (single objective), one per setting."""
        metric, direction = self.tune.objectives[0]
        seen, ranked = set(), []
        rows = [r for r in self.table.rows() if r["feasible"]]
        rows.sort(key=lambda r: r["objective"][0], reverse=(direction == "maximize"))
        for r in rows:
            key = canonical(r["settings"])
            if key not in seen:
                seen.add(key)
                ranked.append(r)
        return ranked

    def frontier(self):
        """The feasible trials no other feasible trial beats on both objectives."""
        rows = [r for r in self.table.rows() if r["feasible"]]
        signs = [1 if d == "maximize" else -1 for _, d in self.tune.objectives]

        def dominates(a, b):
            av = [s * v for s, v in zip(signs, a["objective"])]
            bv = [s * v for s, v in zip(signs, b["objective"])]
            return all(x >= y for x, y in zip(av, bv)) and any(x > y for x, y in zip(av, bv))
        seen, front = set(), []
        for r in rows:
            if canonical(r["settings"]) not in seen and not any(dominates(o, r) for o in rows if o is not r):
                seen.add(canonical(r["settings"]))
                front.append(r)
        return front

    def counts(self):
        rows = self.table.rows()
        return len(rows), sum(1 for r in rows if r["feasible"])


def spread_start(knobs, count, seed):
    """The first `count` settings: a Latin hypercube over the knobs (one knob: one setting in each
    of `count` equal slices of its range, each at a drawn place in its slice), on each knob's
    steps. Random starts of a few trials often leave a third of a range unseen."""
    if count < 1:
        return []
    from scipy.stats import qmc
    points = qmc.LatinHypercube(d=len(knobs), seed=seed).random(count)
    settings = []
    for point in points:
        params = {}
        for knob, u in zip(knobs, point):
            if knob.log:
                value = math.exp(math.log(knob.low) + u * (math.log(knob.high) - math.log(knob.low)))
            else:
                value = knob.low + u * (knob.high - knob.low)
            if knob.step:
                steps = min(round((value - knob.low) / knob.step), math.floor((knob.high - knob.low) / knob.step))
                value = knob.low + steps * knob.step
            params[knob.name] = int(round(value)) if knob.integer else float(value)
        settings.append(params)
    return settings


def _constraints_of(frozen_trial):
    return frozen_trial.user_attrs.get("constraints", [0.0])


def confirmed(tune, evaluation):
    """Whether every guarded drop and bound holds by its one-sided 95 % bound on a fresh panel."""
    return all(c.excess(evaluation) <= 0 for c in tune.constraints)


def served_config(settings):
    """The remote configuration to serve, as the remote configuration service takes a template:
    every value as text."""
    return {"parameters": {k: {"defaultValue": {"value": _text(v)}} for k, v in sorted(settings.items())}}


def _text(v):
    if isinstance(v, float) and v.is_integer():
        v = int(v)
    return str(v)
