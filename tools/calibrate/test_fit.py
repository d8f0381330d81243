"""The fits recover known parameters from data drawn from the model itself (fixed seeds), and
the annoyance and censoring rules behave as the model says."""

import math
import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fit  # noqa: E402

# The recoveries draw thousands of sessions or devices: the sanitizer presets skip them (their
# numbers do not depend on the build).
heavy = unittest.skipIf(os.environ.get("CALIBRATE_LIGHT"), "heavy: the default preset runs it")

FATIGUE = {"interstitial": 1.0, "app_open": 0.7, "rewarded": 0.0, "half_life": 180.0, "hazard": 0.6}


def draw_session(rng, median, sigma, ads, fatigue=FATIGUE, points=200000):
    """A session's real length under the model: the cumulative hazard on a fine grid, inverted at
    an exponential threshold."""
    threshold = rng.exponential()
    t = np.linspace(0.01, 20000.0, points)
    base = fit.stats.lognorm(s=sigma, scale=median)
    times = [a for a, f in ads]
    weights = [fatigue[f] for a, f in ads]
    h = np.exp(base.logpdf(t) - base.logsf(t)) * np.exp(fatigue["hazard"] * fit.annoyance(times, weights, t, fatigue["half_life"]))
    cumulative = np.concatenate([[0.0], np.cumsum((h[1:] + h[:-1]) / 2 * np.diff(t))])
    i = np.searchsorted(cumulative, threshold)
    return float(t[min(i, len(t) - 1)])


class SessionFitTest(unittest.TestCase):
    @heavy
    def test_the_baseline_is_recovered_through_the_ads_that_shortened_the_sessions(self):
        rng = np.random.default_rng(5)
        sessions = []
        for _ in range(800):
            ads = [(float(x), "interstitial") for x in np.cumsum(rng.exponential(90.0, size=12))]
            length = draw_session(rng, 420.0, 0.8, ads)
            sessions.append((length, [a for a in ads if a[0] < length], True))
        observed = float(np.median([s[0] for s in sessions]))
        self.assertLess(observed, 400.0, "the ads should shorten the sessions")
        median, sigma, hazard = fit.fit_session_length(sessions, FATIGUE)
        self.assertIsNone(hazard, "every session has ads: the fatigue's hazard cannot be told from the baseline")
        self.assertLess(abs(median.estimate / 420.0 - 1), 0.08)
        self.assertLess(abs(sigma.estimate - 0.8), 0.08)
        low, high = median.interval()
        self.assertLess(low, median.estimate)
        self.assertGreater(high, median.estimate)

    @heavy
    def test_the_fatigue_hazard_is_fitted_only_where_sessions_with_and_without_ads_pin_it_down(self):
        rng = np.random.default_rng(21)
        truth = dict(FATIGUE, hazard=0.6)
        sessions = []
        for i in range(700):
            ads = [(float(x), "interstitial") for x in np.cumsum(rng.exponential(60.0, size=40))] if i % 2 else []
            length = draw_session(rng, 420.0, 0.8, ads, truth, points=40000)
            sessions.append((length, [a for a in ads if a[0] < length], True))
        median, _, hazard = fit.fit_session_length(sessions, FATIGUE)
        self.assertIsNotNone(hazard)
        self.assertLess(abs(hazard.estimate - 0.6), 0.2)
        self.assertLess(abs(median.estimate / 420.0 - 1), 0.08)
        # The same sessions, too few of them without ads: the hazard stays at its prior.
        _, _, held = fit.fit_session_length([s for i, s in enumerate(sessions) if s[1] or i < 40], FATIGUE)
        self.assertIsNone(held)

    def test_without_fatigue_the_fit_is_the_lognormal_fit(self):
        rng = np.random.default_rng(9)
        lengths = rng.lognormal(math.log(300.0), 0.5, size=2000)
        sessions = [(float(x), [(10.0, "interstitial")], True) for x in lengths]
        median, sigma, _ = fit.fit_session_length(sessions, dict(FATIGUE, hazard=0.0), fit_fatigue=False)
        self.assertAlmostEqual(median.estimate, float(np.exp(np.mean(np.log(lengths)))), delta=0.5)
        self.assertAlmostEqual(sigma.estimate, float(np.std(np.log(lengths))), places=3)

    def test_annoyance_halves_every_half_life(self):
        s = fit.annoyance([10.0, 100.0], [1.0, 0.5], [5.0, 10.0, 190.0, 280.0], 180.0)
        np.testing.assert_allclose(s, [0.0, 1.0, 0.5 + 0.5 * 2 ** -0.5, 2 ** -1.5 + 0.5 * 0.5], rtol=1e-12)


class ReturnFitTest(unittest.TestCase):
    @heavy
    def test_base_spread_and_wait_are_recovered_with_pending_returns_censored(self):
        rng = np.random.default_rng(11)
        a, b, mean, horizon = 2.0, 4.0, 30.0, 24.0 * 30
        devices = []
        for _ in range(3000):
            p = rng.beta(a, b)
            clock = rng.uniform(0, horizon)  # installs spread over the export's month
            gaps = []
            while True:
                if rng.uniform() >= p:
                    break
                gap = rng.exponential(mean)
                if clock + gap > horizon:
                    break
                gaps.append(gap)
                clock += gap
            devices.append(fit.DeviceReturns(gaps, [1.0] * (len(gaps) + 1), horizon - clock))
        fitted = fit.fit_returns(devices)
        self.assertLess(abs(fitted["base_mean"].estimate - a / (a + b)), 0.02)
        self.assertLess(abs(fitted["hours_between_sessions"].estimate / mean - 1), 0.05)
        # Taking every pending device for a churn would make the base look lower.
        naive = fit.fit_returns([fit.DeviceReturns(d.gaps, d.factors, math.inf) for d in devices])
        self.assertLess(naive["base_mean"].estimate, fitted["base_mean"].estimate)

    @heavy
    def test_the_elasticity_is_fitted_only_over_a_spread_of_ad_loads(self):
        rng = np.random.default_rng(13)
        e, reference, horizon = 0.02, 43.0, 24.0 * 14

        def devices(load_of):
            out = []
            for _ in range(2000):
                p, load, clock, gaps = rng.beta(3.0, 2.0), load_of(), 0.0, []
                while rng.uniform() < min(1.0, p * math.exp(-e * (load - reference))):
                    gap = rng.exponential(20.0)
                    if clock + gap > horizon:
                        break
                    gaps.append(gap)
                    clock += gap
                out.append(fit.DeviceReturns(gaps, [1.0] * (len(gaps) + 1), horizon - clock, [load] * (len(gaps) + 1)))
            return out
        spread = fit.fit_returns(devices(lambda: rng.uniform(0.0, 100.0)), (0.0036, reference))
        self.assertIsNotNone(spread["elasticity"])
        self.assertLess(abs(spread["elasticity"].estimate - e), 0.006)
        self.assertLess(abs(spread["base_mean"].estimate - 0.6), 0.03)
        self.assertIsNone(fit.fit_returns(devices(lambda: 30.0), (0.0036, reference))["elasticity"])

    def test_a_uniform_range_keeps_the_mean_and_stays_at_zero_or_above(self):
        low, high = fit.uniform_range([0.01, 0.02, 0.03])
        self.assertAlmostEqual((low + high) / 2, 0.02)
        self.assertGreaterEqual(fit.uniform_range([0.0, 0.0, 1.0])[0], 0.0)


if __name__ == "__main__":
    unittest.main()
