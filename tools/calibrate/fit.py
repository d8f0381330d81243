"""Maximum-likelihood fits of the player model to what an analytics export shows, on SciPy's
optimisers and distributions (statsmodels for the numerical Hessian behind the standard errors).

The model is the simulator's: a player leaves when the accumulated quit hazard reaches an
exponential threshold; the hazard is the baseline lognormal's, times exp(hazard x S(t)), where the
annoyance S rises by a format's fatigue weight at each full-screen ad and halves every half_life
seconds. Between app starts the device comes back with probability min(1, base x g), g the ad-load
factor, after an exponential wait; base varies between players as a beta distribution.
"""

import math

import numpy as np
from scipy import optimize, sparse, special, stats
from statsmodels.tools.numdiff import approx_hess

# Gauss-Legendre nodes for the hazard integral over each stretch between two ads.
_NODES, _WEIGHTS = np.polynomial.legendre.leggauss(16)


class Fitted:
    """An estimate with its standard error and 95 % interval (from the observed information)."""

    def __init__(self, estimate, se, n, source, how, positive=False):
        self.estimate, self.se, self.n, self.source, self.how = estimate, se, n, source, how
        self.positive = positive  # fitted on the log scale: the interval is too, and stays above 0

    def interval(self):
        if self.se is None or not math.isfinite(self.se):
            return None
        if self.positive and self.estimate > 0:
            spread = math.exp(1.959964 * self.se / self.estimate)
            return [self.estimate / spread, self.estimate * spread]
        return [self.estimate - 1.959964 * self.se, self.estimate + 1.959964 * self.se]

    def to_json(self):
        return {"source_events": self.source, "n": self.n, "estimate": self.estimate, "interval": self.interval(),
                "how": self.how}


def annoyance(ad_times, ad_weights, at, half_life):
    """S at the times `at` (seconds into the session): each earlier ad's weight, halved every
    half_life seconds since it was shown."""
    at = np.asarray(at, dtype=float)
    s = np.zeros_like(at)
    for t, w in zip(ad_times, ad_weights):
        if w:
            dt = at - t
            s += np.where(dt >= 0, w * np.exp2(-np.maximum(dt, 0) / half_life), 0.0)
    return s


class SessionData:
    """The sessions' real lengths and, for the hazard integral, quadrature nodes with the
    annoyance there: the nodes do not depend on the fitted baseline, so they are laid once."""

    def __init__(self, sessions, fatigue):
        # sessions: [(real seconds, [(seconds into the session, format), ...], ended_by_player)]
        self.lengths = np.array([max(s[0], 1e-3) for s in sessions])
        self.quit = np.array([bool(s[2]) for s in sessions])
        self.coefficient = fatigue["hazard"]
        half_life = fatigue["half_life"]
        nodes, weights, owner, s_at_nodes = [], [], [], []
        s_end = np.zeros(len(sessions))
        for i, (length, ads, _) in enumerate(sessions):
            length = max(length, 1e-3)
            times = [t for t, f in ads if 0 <= t < length and fatigue.get(f, 0.0)]
            ws = [fatigue.get(f, 0.0) for t, f in ads if 0 <= t < length and fatigue.get(f, 0.0)]
            s_end[i] = annoyance(times, ws, [length], half_life)[0] if times else 0.0
            if not times:
                continue
            # Before the first ad, S is 0 and the integral is the baseline's in closed form; it is
            # taken there through `first_ad`. The nodes cover the first ad to the end.
            edges = sorted(times) + [length]
            for a, b in zip(edges[:-1], edges[1:]):
                if b <= a:
                    continue
                x = (b - a) / 2 * _NODES + (a + b) / 2
                nodes.append(x)
                weights.append((b - a) / 2 * _WEIGHTS)
                owner.append(np.full(len(x), i))
                s_at_nodes.append(annoyance(times, ws, x, half_life))
        self.first_ad = np.array([min([t for t, f in s[1] if 0 <= t < max(s[0], 1e-3) and fatigue.get(f, 0.0)] or [np.inf])
                                  for s in sessions])
        self.s_end = s_end
        if nodes:
            self.nodes = np.concatenate(nodes)
            self.weights = np.concatenate(weights)
            self.owner = np.concatenate(owner)
            self.s_at_nodes = np.concatenate(s_at_nodes)
        else:
            self.nodes = self.weights = self.owner = self.s_at_nodes = np.zeros(0)

    def log_likelihood(self, median, sigma, coefficient=None):
        """With `coefficient` (the fatigue's hazard) None, the one the data were laid with."""
        k = self.coefficient if coefficient is None else coefficient
        base = stats.lognorm(s=sigma, scale=median)
        # H(T) = H0(T) + integral of h0(t) (exp(k S(t)) - 1) dt, the second part only after an ad.
        cumulative = -base.logsf(self.lengths)
        if len(self.nodes):
            h0 = np.exp(base.logpdf(self.nodes) - base.logsf(self.nodes))
            factor = np.expm1(k * self.s_at_nodes)
            extra = np.bincount(self.owner, weights=self.weights * h0 * factor, minlength=len(self.lengths))
            cumulative = cumulative + extra
        log_h = base.logpdf(self.lengths) - base.logsf(self.lengths) + k * self.s_end
        return float(np.sum(np.where(self.quit, log_h, 0.0) - cumulative))


# The fatigue's hazard is fitted only when the export pins it down: a relative standard error
# below this, with sessions both with and without forced ads.
FATIGUE_FIT_RELATIVE_ERROR = 0.2
FATIGUE_FIT_LEAST_SESSIONS = 200


def fit_session_length(sessions, fatigue, prior_median=400.0, prior_sigma=0.8, fit_fatigue=True):
    """The no-ad session length (median and sigma of the baseline lognormal) from sessions'
    real lengths and their ads' times. The fatigue's weights and half-life are held at `fatigue`;
    its hazard too, unless `fit_fatigue` and the sessions spread enough (with and without ads)
    to fit it: then it is fitted jointly, and a third Fitted comes back for it, else None."""
    data = SessionData(sessions, fatigue)
    hazard = None
    with_ads = int(np.sum(np.isfinite(data.first_ad)))
    if fit_fatigue and with_ads >= FATIGUE_FIT_LEAST_SESSIONS and len(sessions) - with_ads >= FATIGUE_FIT_LEAST_SESSIONS:
        hazard = _fit_with_fatigue(data, fatigue, len(sessions))
        if hazard is not None:
            data.coefficient = hazard.estimate
    observed = data.lengths[data.quit] if data.quit.any() else data.lengths

    def negative(theta):
        return -data.log_likelihood(math.exp(theta[0]), math.exp(theta[1]))
    start = np.array([math.log(float(np.median(observed))) if len(observed) else math.log(prior_median),
                      math.log(max(float(np.std(np.log(observed))), 0.05)) if len(observed) > 1 else math.log(prior_sigma)])
    result = optimize.minimize(negative, start, method="Nelder-Mead", options={"xatol": 1e-6, "fatol": 1e-6, "maxiter": 2000})
    theta = result.x
    se = _standard_errors(negative, theta)
    median, sigma = math.exp(theta[0]), math.exp(theta[1])
    n = len(sessions)
    how = "maximum likelihood of the quit hazard, the annoyance rebuilt from each session's ad times"
    if hazard is not None:
        how += ", the fatigue's hazard fitted with it"
    return (Fitted(median, median * se[0], n, ["session_start", "user_engagement", "ad_paid"], how, positive=True),
            Fitted(sigma, sigma * se[1], n, ["session_start", "user_engagement", "ad_paid"], how, positive=True), hazard)


def _fit_with_fatigue(data, fatigue, n):
    """The baseline and the fatigue's hazard jointly; None when the hazard's relative standard
    error is too wide to replace the prior."""
    observed = data.lengths[data.quit] if data.quit.any() else data.lengths

    def negative(theta):
        return -data.log_likelihood(math.exp(theta[0]), math.exp(theta[1]), theta[2])
    start = np.array([math.log(float(np.median(observed))), math.log(max(float(np.std(np.log(observed))), 0.05)),
                      fatigue["hazard"]])
    result = optimize.minimize(negative, start, method="Nelder-Mead", options={"xatol": 1e-6, "fatol": 1e-6, "maxiter": 3000})
    k = float(result.x[2])
    se = _standard_errors(negative, result.x)[2]
    if k <= 0 or not math.isfinite(se) or se > FATIGUE_FIT_RELATIVE_ERROR * k:
        return None
    return Fitted(k, se, n, ["session_start", "user_engagement", "ad_paid"],
                  "maximum likelihood of the quit hazard, jointly with the no-ad session length")


def _standard_errors(negative, theta):
    """Delta-method standard errors of the fitted log-parameters from the observed information."""
    try:
        hessian = approx_hess(theta, negative)
        covariance = np.linalg.inv(hessian)
        return [math.sqrt(v) if v > 0 else float("nan") for v in np.diag(covariance)]
    except (np.linalg.LinAlgError, ValueError):
        return [float("nan")] * len(theta)


class DeviceReturns:
    """One device's app starts as the return fit sees them."""

    def __init__(self, gaps_hours, factors, pending_hours, loads=None):
        self.gaps = list(gaps_hours)  # hours between consecutive app starts (each a return)
        self.factors = list(factors)  # the ad-load factor g after each app start, one more than gaps
        self.pending = pending_hours  # hours from the end of the last start to the export's end
        # The weighted forced ads per play-hour after each app start (what g is made of), when
        # the elasticity is to be fitted.
        self.loads = None if loads is None else list(loads)


_GRID = np.linspace(0.0025, 0.9975, 200)

# The elasticity is fitted only with a spread of ad loads (their standard deviation across app
# starts, in forced ads per play-hour) and when its standard error is below half its prior.
ELASTICITY_LEAST_SPREAD = 5.0
# The largest beta shape a return fit gives.
SHAPE_MOST = 1000.0


def fit_returns(devices, elasticity=None):
    """The beta distribution of `return.base` across players and the mean hours between app
    starts, jointly: a device that has not come back by the export's end may still be waiting
    (censored), so its last start counts (1 - p) + p exp(-pending / mean), not a churn.

    With `elasticity` = (prior, reference), the devices' `loads` and a spread of them, the ad
    load's elasticity is fitted too (g = exp(-e (A - reference))); the result's "elasticity" is
    then a Fitted, or None where the export cannot pin it down (the prior stays)."""
    n = len(devices)
    gaps = np.array([g for d in devices for g in d.gaps])
    pending = np.array([d.pending for d in devices])
    fit_e = False
    if elasticity is not None and devices and all(d.loads is not None for d in devices):
        loads_all = np.array([a for d in devices for a in d.loads])
        fit_e = len(loads_all) > 1 and float(np.std(loads_all)) >= ELASTICITY_LEAST_SPREAD
    if fit_e:
        prior_e, reference = elasticity
        returned = np.array([a for d in devices for a in d.loads[:-1]])
        owner = np.array([i for i, d in enumerate(devices) for _ in d.loads[:-1]], dtype=int)
        last_load = np.array([d.loads[-1] for d in devices])
        sums = sparse.csr_matrix((np.ones(len(owner)), (owner, np.arange(len(owner)))), shape=(n, len(owner)))
    else:
        returned = np.array([g for d in devices for g in d.factors[:-1]])
        owner = np.array([i for i, d in enumerate(devices) for _ in d.factors[:-1]], dtype=int)
        last_factor = np.array([d.factors[-1] for d in devices])
        sums = sparse.csr_matrix((np.ones(len(owner)), (owner, np.arange(len(owner)))), shape=(n, len(owner)))
        returns_log = sums @ np.log(np.minimum(1.0, np.outer(returned, _GRID))) if len(owner) else np.zeros((n, len(_GRID)))
        p_last_fixed = np.minimum(1.0, np.outer(last_factor, _GRID))

    def negative(theta):
        a, b, mean = np.exp(theta[:3])
        if fit_e:
            e = theta[3]
            g_returned = np.exp(-e * (returned - reference))
            r_log = sums @ np.log(np.minimum(1.0, np.outer(g_returned, _GRID))) if len(owner) else np.zeros((n, len(_GRID)))
            p_last = np.minimum(1.0, np.outer(np.exp(-e * (last_load - reference)), _GRID))
        else:
            r_log, p_last = returns_log, p_last_fixed
        prior = stats.beta.logpdf(_GRID, a, b) + math.log(_GRID[1] - _GRID[0])
        waiting = np.exp(-pending / mean)[:, None]
        last = np.log(np.maximum(1.0 - p_last + p_last * waiting, 1e-300))
        per_device = special.logsumexp(r_log + last + prior[None, :], axis=1)
        gap_part = np.sum(stats.expon.logpdf(gaps, scale=mean)) if len(gaps) else 0.0
        return -(float(np.sum(per_device)) + gap_part)

    mean_gap = float(np.mean(gaps)) if len(gaps) else 24.0
    start = list(np.log([2.0, 2.0, mean_gap])) + ([elasticity[0]] if fit_e else [])
    # The elasticity is 0 or more: a study reads no other. Shapes above the bound are players all alike (a study can hold that as it is); a few
    # devices that all came back would otherwise drive them without end.
    bounds = [(math.log(0.05), math.log(SHAPE_MOST))] * 2 + [(math.log(0.01), math.log(1e5))] + ([(0.0, 0.2)] if fit_e else [])
    result = optimize.minimize(negative, np.array(start), method="Nelder-Mead", bounds=bounds,
                               options={"xatol": 1e-6, "fatol": 1e-6, "maxiter": 6000})
    a, b, mean = np.exp(result.x[:3])
    try:
        covariance = np.linalg.inv(approx_hess(result.x, negative))
        se = [math.sqrt(v) if v > 0 else float("nan") for v in np.diag(covariance)]
        # The mean's standard error through the delta method on (log a, log b).
        grad = np.array([a * b / (a + b) ** 2, -a * b / (a + b) ** 2])
        base_se = math.sqrt(float(grad @ covariance[:2, :2] @ grad))
    except (np.linalg.LinAlgError, ValueError):
        se, base_se = [float("nan")] * len(result.x), float("nan")
    base_mean = a / (a + b)
    sources = ["first_open", "session_start"]
    how = "maximum likelihood, beta across players, returns pending at the export's end censored"
    fitted = {"alpha": Fitted(a, a * se[0], n, sources, how, positive=True), "beta": Fitted(b, b * se[1], n, sources, how, positive=True),
              "base_mean": Fitted(base_mean, base_se, n, sources, how),
              "hours_between_sessions": Fitted(mean, mean * se[2], len(gaps), ["session_start", "user_engagement"],
                                               "maximum likelihood of an exponential wait, jointly with the returns",
                                               positive=True),
              "elasticity": None}
    if fit_e:
        e, e_se = float(result.x[3]), se[3]
        if math.isfinite(e_se) and e_se < abs(elasticity[0]) / 2:
            fitted["elasticity"] = Fitted(e, e_se, n, ["session_start", "user_engagement", "ad_paid"],
                                          "maximum likelihood of the returns, jointly with the base, over the spread of ad loads")
    return fitted


def uniform_range(values):
    """The range of a uniform draw with the values' mean and spread (method of moments), held at 0
    and above."""
    values = np.asarray(values, dtype=float)
    mean = float(np.mean(values))
    half = math.sqrt(3.0) * float(np.std(values))
    return [max(0.0, mean - half), mean + half]
