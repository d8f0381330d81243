"""An export drawn from the player model itself, with known parameters: devices that all first
open at one time, play app starts whose lengths come from the quit hazard with interstitials
shown at exponential gaps, and come back (or not) by a beta-drawn base, until a horizon. What
the tests calibrate against when the truth must be known and the simulator is not needed."""

import json
import math

import numpy as np

import fit

T0_US = 1_798_761_600 * 10**6  # 2027-01-01, midnight UTC


def _param(key, value):
    if isinstance(value, str):
        return {"key": key, "value": {"string_value": value}}
    if isinstance(value, int):
        return {"key": key, "value": {"int_value": str(value)}}
    return {"key": key, "value": {"double_value": value}}


def _row(name, ts_us, device, params, country):
    day = T0_US // 10**6 + (ts_us - T0_US) // 10**6
    return {"event_date": _date(day), "event_timestamp": str(ts_us), "event_name": name,
            "event_params": [_param(k, v) for k, v in params.items()], "user_pseudo_id": device,
            "device": {"category": "mobile"}, "geo": {"country": country}, "app_info": {"id": "game", "version": "1.0"},
            "platform": "ANDROID"}


def _date(seconds):
    import datetime
    return datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc).strftime("%Y%m%d")


def _session_length(rng, median, sigma, ads, fatigue):
    """Real seconds until the accumulated hazard reaches a unit exponential."""
    threshold = rng.exponential()
    t = np.linspace(0.05, 6 * 3600.0, 43200)
    base = fit.stats.lognorm(s=sigma, scale=median)
    h = np.exp(base.logpdf(t) - base.logsf(t))
    if ads:
        times = [a for a, _ in ads]
        weights = [fatigue[f] for _, f in ads]
        h = h * np.exp(fatigue["hazard"] * fit.annoyance(times, weights, t, fatigue["half_life"]))
    cumulative = -base.logsf(t[0]) + np.concatenate([[0.0], np.cumsum((h[1:] + h[:-1]) / 2 * np.diff(t))])
    i = int(np.searchsorted(cumulative, threshold))
    return float(t[min(i, len(t) - 1)])


def draw(devices, seed=1, median=400.0, sigma=0.8, alpha=2.9, beta=2.1, hours_mean=20.0, horizon_days=14,
         ad_gap=120.0, ad_seconds=5.0, elasticity=0.0036, fatigue=None, countries=(("FR", 1.0),)):
    """The export's rows, one dict a row, in time order per device."""
    fatigue = fatigue or {"interstitial": 1.0, "app_open": 0.7, "rewarded": 0.0, "half_life": 180.0, "hazard": 0.15}
    rng = np.random.default_rng(seed)
    names = [c for c, _ in countries]
    shares = np.array([s for _, s in countries], dtype=float)
    rows = []
    horizon_us = T0_US + horizon_days * 86400 * 10**6
    for d in range(devices):
        device = f"dev{d:05d}"
        country = names[rng.choice(len(names), p=shares / shares.sum())]
        p = rng.beta(alpha, beta)
        start = T0_US
        rows.append(_row("first_open", start, device, {}, country))
        number = 0
        ads_w = hours_w = 0.0
        decay = 2.0 ** (-1.0 / 3.0)
        while True:
            number += 1
            ads = []
            t = rng.exponential(ad_gap)
            while t < 6 * 3600:
                ads.append((t, "interstitial"))
                t += rng.exponential(ad_gap)
            length = _session_length(rng, median, sigma, ads, fatigue)
            end = start + int(length * 1e6)
            cut = end >= horizon_us
            if cut:
                end = horizon_us
                length = (end - start) / 1e6
            shown = [a for a in ads if a[0] < length]
            sid = int(start // 10**6)
            rows.append(_row("session_start", start, device, {"ga_session_id": sid, "ga_session_number": number}, country))
            for at, fmt in shown:
                rows.append(_row("ad_paid", start + int(at * 1e6), device,
                                 {"ga_session_id": sid, "ad_format": fmt, "position": "pause", "value": 0.01,
                                  "currency": "USD"}, country))
            # Behind a full-screen ad the app is paused: its seconds are not engagement.
            engaged = max(0.0, length - ad_seconds * len(shown))
            rows.append(_row("user_engagement", end, device,
                             {"ga_session_id": sid, "engagement_time_msec": int(engaged * 1000)}, country))
            ads_w = ads_w * decay + len(shown)
            hours_w = hours_w * decay + length / 3600.0
            load = ads_w / hours_w if hours_w > 0 else 0.0
            if cut or rng.uniform() >= min(1.0, p * math.exp(-elasticity * (load - 43.0))):
                break
            start = end + int(rng.exponential(hours_mean) * 3600e6)
            if start >= horizon_us:
                break
    return rows


def write(path, rows):
    with open(path, "w", encoding="utf-8") as f:
        for row in rows:
            f.write(json.dumps(row) + "\n")
    return path


if __name__ == "__main__":
    import sys
    write(sys.argv[1], draw(int(sys.argv[2]) if len(sys.argv) > 2 else 500))
