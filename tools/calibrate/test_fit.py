"""The fits recover known parameters from data drawn from the model itself (fixed seeds), and
the annoyance and censoring rules behave as the model says."""

import math
import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fit  # noqa: E402

FATIGUE = {"interstitial": 1.0, "app_open": 0.7, "rewarded": 0.0, "half_life": 180.0, "hazard": 0.6}


def draw_session(rng, median, sigma, ads):
    """A session's real length under the model: the cumulative hazard on a fine grid, inverted at
    an exponential threshold."""
    threshold = rng.exponential()
    t = np.linspace(0.01, 20000.0, 200000)
    base = fit.stats.lognorm(s=sigma, scale=median)
    times = [a for a, f in ads]
    weights = [FATIGUE[f] for a, f in ads]
    h = np.exp(base.logpdf(t) - base.logsf(t)) * np.exp(FATIGUE["hazard"] * fit.annoyance(times, weights, t, FATIGUE["half_life"]))
    cumulative = np.concatenate([[0.0], np.cumsum((h[1:] + h[:-1]) / 2 * np.diff(t))])
    i = np.searchsorted(cumulative, threshold)
    return float(t[min(i, len(t) - 1)])


class SessionFitTest(unittest.TestCase):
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

    def test_a_uniform_range_keeps_the_mean_and_stays_at_zero_or_above(self):
        low, high = fit.uniform_range([0.01, 0.02, 0.03])
        self.assertAlmostEqual((low + high) / 2, 0.02)
        self.assertGreaterEqual(fit.uniform_range([0.0, 0.0, 1.0])[0], 0.0)


if __name__ == "__main__":
    unittest.main()
