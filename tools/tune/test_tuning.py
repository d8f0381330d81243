"""Tests of the tuner's search on known functions, with no gamesim: the optimum is found, the
same seed gives the same trials, a repeated setting is not played again, workers side by side
lose no trial and number none twice, and a killed trial is played again on resume."""

import math
import multiprocessing
import os
import signal
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tuning  # noqa: E402

# Revenue falls as the interval grows, as in the shipped pacing tune's panel; the day-7 drop
# against the control grows as it shrinks. The best feasible interval is the smallest whose drop
# is within 0.01: 10 ln 5 = 16.09, so 17.


def revenue(x):
    return 0.22 - 0.02 * (1.0 - math.exp(-(x - 10) / 40.0))


def drop(x):
    return 0.05 * math.exp(-x / 10.0)


def known(settings):
    x = settings["interstitialAd_Interval"]
    exact = tuning.Estimate
    return tuning.Evaluation({"revenue_per_install": exact(revenue(x), revenue(x), revenue(x)),
                              "forced_ads_per_play_hour": exact(3600.0 / x, 3600.0 / x, 3600.0 / x)},
                             {"retention_d7": exact(-drop(x), -drop(x), -drop(x))}, devices=100)


ONE_KNOB = {"search": {"interstitialAd_Interval": {"low": 10, "high": 180, "step": 1, "log": True}},
            "objective": "revenue_per_install",
            "constraints": {"retention_d7": {"max_drop": 0.01}}, "tune_seed": 3, "startup_trials": 5}


def tune_of(data):
    return tuning.TuneFile(dict(data), "test.json")


def worker(out_dir, data, trials, calls_path, started):
    search = tuning.Search(tune_of(data), out_dir, trials)
    first = [True]

    def evaluate(settings):
        with open(calls_path, "a") as f:
            f.write(f"{os.getpid()} {tuning.canonical(settings)}\n")
        if first[0]:
            # Every worker holds a trial before any tells one, however the machine schedules
            # them: the trials cannot all go to whichever worker started first.
            first[0] = False
            started.wait(timeout=120)
        return known(settings)
    search.run_worker(evaluate)


class SearchTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="tune-test-")

    def test_finds_the_constrained_optimum_within_fifteen_trials(self):
        # Within 0.5 % of the best feasible objective (the interval within 2 s of it), at each
        # of five seeds.
        for seed in range(5):
            search = tuning.Search(tune_of(dict(ONE_KNOB, tune_seed=seed)), os.path.join(self.dir, str(seed)), trials=15)
            search.run_worker(known)
            best = search.ranked_feasible()[0]
            self.assertLessEqual((revenue(17) - best["objective"][0]) / revenue(17), 0.005, (seed, best["settings"]))
        # The margin: nothing infeasible is ranked.
        self.assertTrue(all(drop(r["settings"]["interstitialAd_Interval"]) <= 0.01 for r in search.ranked_feasible()))

    def test_the_same_seed_gives_the_same_trials(self):
        sequences = []
        for run in ("a", "b"):
            search = tuning.Search(tune_of(ONE_KNOB), os.path.join(self.dir, run), trials=15)
            search.run_worker(known)
            sequences.append([r["settings"] for r in search.table.rows()])
        self.assertEqual(sequences[0], sequences[1])

    def test_a_setting_proposed_again_is_answered_from_the_table(self):
        tiny = dict(ONE_KNOB, search={"interstitialAd_Interval": {"low": 30, "high": 32, "step": 1}})
        calls = []
        search = tuning.Search(tune_of(tiny), self.dir, trials=12)
        search.run_worker(lambda s: calls.append(tuning.canonical(s)) or known(s))
        self.assertEqual(len(calls), len(set(calls)))
        self.assertLessEqual(len(calls), 3)
        rows = search.table.rows()
        self.assertEqual(len(rows), 12)
        self.assertEqual(sum(r["played"] for r in rows), len(calls))

    def test_workers_side_by_side_lose_no_trial_and_number_none_twice(self):
        calls = os.path.join(self.dir, "calls.txt")
        started = multiprocessing.Barrier(3)
        procs = [multiprocessing.Process(target=worker, args=(self.dir, ONE_KNOB, 16, calls, started)) for _ in range(3)]
        for p in procs:
            p.start()
        for p in procs:
            p.join(300)
            self.assertEqual(p.exitcode, 0)
        search = tuning.Search(tune_of(ONE_KNOB), self.dir, trials=16)
        numbers = [r["number"] for r in search.table.rows()]
        self.assertEqual(numbers, list(range(16)))
        complete = search.study.get_trials(states=(tuning.optuna.trial.TrialState.COMPLETE,))
        self.assertEqual(sorted(t.number for t in complete), numbers)
        with open(calls) as f:
            played = [line.split() for line in f]
        self.assertEqual(len({pid for pid, _ in played}), 3, "every worker played")
        # A setting is played once; a repeat is answered from the table.
        self.assertEqual(len(played), len({settings for _, settings in played}))
        self.assertEqual(sum(r["played"] for r in search.table.rows()), len(played))

    def test_a_trial_running_at_a_kill_is_played_again_on_resume(self):
        search = tuning.Search(tune_of(ONE_KNOB), self.dir, trials=5)
        search.run_worker(known)
        search.trials = 6
        _, lost, _ = search._ask()  # asked, then the worker was killed before it told
        resumed = tuning.Search(tune_of(ONE_KNOB), self.dir, trials=7)
        self.assertEqual(resumed.reopen_unfinished(), 1)
        resumed.run_worker(known)
        # The killed trial (5) failed; its setting is asked again as trial 6.
        self.assertEqual([r["settings"] for r in resumed.table.rows() if r["number"] == 6], [lost])
        self.assertNotIn(5, [r["number"] for r in resumed.table.rows()])
        states = [t.state for t in resumed.study.get_trials()]
        self.assertEqual(states.count(tuning.optuna.trial.TrialState.COMPLETE), 7)
        self.assertEqual(states.count(tuning.optuna.trial.TrialState.FAIL), 1)

    def test_a_worker_killed_while_writing_the_journal_holds_no_one_up(self):
        search = tuning.Search(tune_of(ONE_KNOB), self.dir, trials=2)
        search.run_worker(known)

        def killed_while_writing():
            lock = tuning.FlockJournalLock(search.journal_path)
            lock.acquire()
            os.kill(os.getpid(), signal.SIGKILL)
        p = multiprocessing.Process(target=killed_while_writing)
        p.start()
        p.join(60)
        self.assertEqual(p.exitcode, -signal.SIGKILL)
        resumed = tuning.Search(tune_of(ONE_KNOB), self.dir, trials=3)
        resumed.run_worker(known)
        self.assertEqual(len(resumed.table.rows()), 3)

    def test_two_objectives_give_a_frontier_of_feasible_trials(self):
        data = dict(ONE_KNOB, objectives=["revenue_per_install",
                                           {"metric": "forced_ads_per_play_hour", "direction": "minimize"}])
        search = tuning.Search(tune_of(data), self.dir, trials=20)
        search.run_worker(known)
        frontier = search.frontier()
        self.assertTrue(frontier)
        # More revenue comes with more forced ads here, so every feasible setting is on it, once.
        feasible = {tuning.canonical(r["settings"]) for r in search.table.rows() if r["feasible"]}
        self.assertEqual(sorted(tuning.canonical(r["settings"]) for r in frontier), sorted(feasible))


class MarginTest(unittest.TestCase):
    def test_a_drop_counts_by_its_one_sided_bound(self):
        c = tuning.Constraint("retention_d7", {"max_drop": 0.01})
        # Paired (setting - control) = -0.008 with a 95 % interval [-0.012, -0.004] over 1,000 devices:
        # the drop's point estimate 0.008 is within 0.01, its one-sided bound (about 0.0114) is not.
        e = tuning.Evaluation({}, {"retention_d7": tuning.Estimate(-0.008, -0.012, -0.004, 1000)}, 1000)
        self.assertLess(c.excess(e, bound=False), 0)
        self.assertAlmostEqual(c.excess(e), 0.008 + 0.004 * 1.6464 / 1.9623 - 0.01, places=4)
        self.assertGreater(c.excess(e), 0)

    def test_bad_tune_files_are_named(self):
        cases = [({"search": {}}, "search"),
                 ({"search": {"k": {"low": 5, "high": 1}}}, "low must be below high"),
                 ({"search": {"k": {"low": 1, "high": 5, "stride": 1}}}, "unknown field stride"),
                 ({"search": {"k": {"low": 1, "high": 50, "step": 5, "log": True}}}, "search.k.log"),
                 ({"search": {"k": {"low": 1, "high": 5}}, "constraint": {}}, "unknown field constraint"),
                 ({"search": {"k": {"low": 1, "high": 5}}, "variants": []}, "variants: a tune plays its own"),
                 ({"search": {"k": {"low": 1, "high": 5}}, "sensitivity": {"p": [2, 1]}}, "sensitivity.p"),
                 ({"search": {"k": {"low": 1, "high": 5}}, "trials": 2.5}, "trials: must be a whole number"),
                 ({"search": {"k": {"low": 1, "high": 5}}, "constraints": {"m": {"min": 1}}}, "constraints.m"),
                 ({"search": {"k": {"low": 1, "high": 5}}, "objectives": ["a"]}, "objectives")]
        for data, text in cases:
            with self.assertRaises(tuning.TuneError) as caught:
                tuning.TuneFile(data, "t.json")
            self.assertIn(text, str(caught.exception))

    def test_the_served_configuration_holds_every_value_as_text(self):
        self.assertEqual(tuning.served_config({"b": 30.0, "a": 7.25}),
                         {"parameters": {"a": {"defaultValue": {"value": "7.25"}}, "b": {"defaultValue": {"value": "30"}}}})


if __name__ == "__main__":
    unittest.main()
