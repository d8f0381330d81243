"""gamesim calibrate: fits a study's population and player model to the game's analytics export
and writes the study with its population replaced, every fitted field accounted for in its
`calibration` object, and optionally a page that sets the export's distributions beside the
calibrated study's own (played and exported through the same reader).

    calibrate.py EXPORT... --study BASE.json --out CALIBRATED.json [--report PATH.html]
                 [--segment FIELD] [--currency CODE] [--jobs N] --gamesim PATH

`gamesim calibrate` runs it with the system's Python. Exit codes: 0 written, 1 the calibrated
study could not be played for its page, 2 bad arguments or a file that is not an export.
No user or device id of the export reaches the study, the page or a log line.
"""

import argparse
import collections
import copy
import json
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import export_reader  # noqa: E402
import fit  # noqa: E402
import calibration_page  # noqa: E402

# The simulator's player settings when a study does not give them (its player settings header).
DEFAULT_PLAYER = {
    "session": {"median": 400.0, "sigma": 0.8},
    "rewarded_propensity": 0.35,
    "fatigue": {"interstitial": 1.0, "app_open": 0.7, "rewarded": 0.0, "half_life": 180.0, "hazard": 0.15},
    "return": {"base": 0.58, "ad_load_elasticity": 0.0036, "reference_ads_per_hour": 43.0, "half_life_sessions": 3.0},
}
# Revenue per impression is written where the export holds this many paid impressions of a format.
LEAST_PAID_IMPRESSIONS = 30
# A segment with fewer devices than this is pooled with the others of its kind.
LEAST_SEGMENT_DEVICES = 30
OTHER_SEGMENT = "(other)"
NO_SEGMENT = "(none)"
# The export's columns that come from a scenario field of the device: a segment of one of them
# draws that field as its devices had it.
SEGMENT_SCENARIO_FIELDS = {"geo.country": "device.country", "device.language": "device.language",
                           "device.mobile_brand_name": "device.brand", "device.operating_system_version": "device.os_version"}
# What an analytics export cannot hold: the study keeps its own values for these.
NOT_CALIBRATED = {
    "mediation.*.fill, banner.fill": "fill rates: an export logs the ads shown, not the requests that found none",
    "mediation.*.latency, banner.latency": "load latencies: an export does not time ad loads",
    "mediation.*.display_failure": "display failures: an export logs no show that failed",
}
# Revenue per impression: the mediation's full-screen formats in currency units, the banner
# network's banners in micros.
REVENUE_FIELDS = {"interstitial": ("mediation.interstitial.revenue", 1.0), "rewarded": ("mediation.rewarded.revenue", 1.0),
                  "app_open": ("mediation.app_open.revenue", 1.0), "banner": ("banner.revenue_micros", 1e6)}
PLAYER_FIELDS = ("player.session.median", "player.session.sigma", "player.return.base", "player.fatigue.hazard",
                 "player.return.ad_load_elasticity", "hours_between_sessions")


class Refused(Exception):
    """Bad arguments or input: one line, exit code 2."""


class ArgumentParser(argparse.ArgumentParser):
    def error(self, message):
        raise Refused(message)


def say(text):
    print(f"gamesim calibrate: {text}", file=sys.stderr, flush=True)


# -- the base study --

def read_json(path, what):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except OSError as e:
        raise Refused(f"{path}: cannot read the {what}: {e.strerror}")
    except json.JSONDecodeError as e:
        raise Refused(f"{path}: the {what} is not valid JSON (line {e.lineno}, column {e.colno})")


def merge(into, fields):
    for key, value in fields.items():
        if isinstance(value, dict) and isinstance(into.get(key), dict):
            merge(into[key], value)
        else:
            into[key] = value


def study_player(study, study_path):
    """The player settings the base study plays with, as far as they hold one value for all:
    the defaults, the scenario's player section, then the population's constants."""
    player = copy.deepcopy(DEFAULT_PLAYER)
    scenario = study.get("scenario")
    if isinstance(scenario, str):
        scenario = read_json(os.path.join(os.path.dirname(study_path) or ".", scenario), "study's scenario")
    if isinstance(scenario, dict) and isinstance(scenario.get("player"), dict):
        merge(player, scenario["player"])
    for key, value in (study.get("population") or {}).items():
        if not key.startswith("player.") or isinstance(value, dict):
            continue
        at = player
        names = key.split(".")[1:]
        for name in names[:-1]:
            at = at.setdefault(name, {})
        at[names[-1]] = value
    player.setdefault("model", "script")
    return player


# -- what the export shows, per device --

class Observed:
    """The aggregates of a set of devices: what the fits take and what the page draws."""

    def __init__(self):
        self.sessions = []  # (real seconds, [(seconds into it, format)], ended by the player)
        self.returns = []  # fit.DeviceReturns
        self.engagement = []  # seconds of engagement per app start
        self.starts = []  # app starts per device
        self.gaps = []  # hours between an app start's end and the next start
        self.start_days = []  # per device, the days (since its first open) it started the app on
        self.days_observable = []  # per device, the whole days from its first open to the export's end
        self.impressions = collections.Counter()  # format -> impressions
        self.revenue = collections.defaultdict(list)  # format -> values of impressions paid in the currency
        self.play_hours = 0.0  # engagement hours
        self.forced_sessions = 0

    def devices(self):
        return len(self.starts)

    def retention(self, days=31):
        """Day-k retention: the share of the devices that can show day k which started on it."""
        curve = []
        for k in range(days):
            n = sum(1 for d in self.days_observable if d >= k + 1)
            if n == 0:
                break
            hit = sum(1 for days_, d in zip(self.start_days, self.days_observable) if d >= k + 1 and k in days_)
            curve.append({"day": k, "share": hit / n, "n": n})
        return curve

    def summary(self):
        """What the export shows of its players, before any fit."""
        engagement = sorted(self.engagement)
        curve = self.retention(8)
        forced = sum(self.impressions[f] for f in export_reader.FORCED_FORMATS)
        return {
            "app_starts_per_device": sum(self.starts) / max(1, self.devices()),
            "median_engagement_seconds": engagement[len(engagement) // 2] if engagement else 0.0,
            "median_hours_between_starts": sorted(self.gaps)[len(self.gaps) // 2] if self.gaps else None,
            "retention_d1": curve[1]["share"] if len(curve) > 1 else None,
            "retention_d7": curve[7]["share"] if len(curve) > 7 else None,
            "forced_per_play_hour": forced / self.play_hours if self.play_hours > 0 else 0.0,
            "rewarded_per_play_hour": self.per_play_hour()["rewarded"],
            "revenue_per_impression": {f: sum(v) / len(v) for f, v in self.revenue.items() if v},
        }

    def per_play_hour(self):
        hours = self.play_hours
        return {f: (self.impressions[f] / hours if hours > 0 else 0.0) for f in export_reader.FORMATS}


def observe(devices, end_us, half_life_sessions):
    """Each device's app starts as the model sees them: real lengths, ad times, waits, loads."""
    seen = Observed()
    decay = 2.0 ** (-1.0 / half_life_sessions) if half_life_sessions > 0 else 0.0
    for device in devices:
        sessions = list(device.sessions.values())
        if not sessions:
            continue
        ads_w = hours_w = 0.0
        loads, gaps, ends = [], [], []
        days = set()
        for s in sessions:
            real = max(s.real_seconds, s.play_seconds)
            ended_by_player = s.last_us < end_us - 1_000_000  # else the export ended in it
            ads = [(t / 1e6, f) for t, f, _ in s.ads]
            seen.sessions.append((real, [a for a in ads if a[1] != "banner"], ended_by_player))
            forced = sum(1 for _, f in ads if f in export_reader.FORCED_FORMATS)
            seen.forced_sessions += forced > 0
            # The player's ad load: forced ads over real play, each app start's weight halving
            # every half_life_sessions app starts after it.
            ads_w = ads_w * decay + forced
            hours_w = hours_w * decay + real / 3600.0
            loads.append(ads_w / hours_w if hours_w > 0 else 0.0)
            ends.append(s.start_us + real * 1e6)
            seen.engagement.append(s.play_seconds)
            seen.play_hours += s.play_seconds / 3600.0
            for _, f, value in s.ads:
                seen.impressions[f] += 1
                if value is not None:
                    seen.revenue[f].append(value)
            days.add(int(math.floor((s.start_us - device.first_open_us) / 86400e6)))
        for previous_end, s in zip(ends[:-1], sessions[1:]):
            gaps.append(max(0.0, (s.start_us - previous_end) / 3600e6))
        seen.gaps.extend(gaps)
        pending = max(0.0, (end_us - ends[-1]) / 3600e6)
        seen.returns.append(fit.DeviceReturns(gaps, [1.0] * len(sessions), pending, loads))
        seen.starts.append(len(sessions))
        seen.start_days.append(days)
        seen.days_observable.append(int(math.floor((end_us - device.first_open_us) / 86400e6)))
    return seen


def read_exports(paths, currency, segment_field, progress=True):
    export = export_reader.Export(currency=currency, segment_field=segment_field)
    for path in paths:
        if progress:
            say(f"reading {path}")
        try:
            export.read(path)
        except export_reader.ExportError as e:
            raise Refused(str(e))
        except (OSError, EOFError) as e:
            raise Refused(f"{path}: cannot be read as an export: {getattr(e, 'strerror', None) or e}")
    if not export.rows:
        raise Refused("the export holds no rows")
    return export.gather()


# -- the fits --

def return_factors(seen, player):
    r = player["return"]
    for d in seen.returns:
        d.factors = [math.exp(-r["ad_load_elasticity"] * (a - r["reference_ads_per_hour"])) for a in d.loads]


def fit_population(seen, player, progress=True, label=""):
    """The fitted fields of one population, with what was held at its prior and why."""
    fatigue = {"interstitial": player["fatigue"]["interstitial"], "app_open": player["fatigue"]["app_open"],
               "rewarded": player["fatigue"]["rewarded"], "half_life": player["fatigue"]["half_life"],
               "hazard": player["fatigue"]["hazard"]}
    fields, kept = {}, {}
    if not seen.sessions or not seen.returns:
        raise Refused(f"the export{label} holds no app start with its session_start: nothing to fit")
    if progress:
        say(f"fitting the session length{label} over {len(seen.sessions)} app starts")
    median, sigma, hazard = fit.fit_session_length(seen.sessions, fatigue, DEFAULT_PLAYER["session"]["median"],
                                                   DEFAULT_PLAYER["session"]["sigma"])
    fields["player.session.median"] = median
    fields["player.session.sigma"] = sigma
    if hazard is not None:
        fields["player.fatigue.hazard"] = hazard
    else:
        kept["player.fatigue.hazard"] = (fatigue["hazard"], "the export's sessions with and without forced ads do not "
                                                             "pin it down")
    for name in ("interstitial", "app_open", "rewarded", "half_life"):
        kept[f"player.fatigue.{name}"] = (fatigue[name], "an export shows only their common scale, the fatigue's "
                                                         "hazard, not the weights apart")

    if progress:
        say(f"fitting the returns{label} over {len(seen.returns)} devices")
    r = player["return"]
    return_factors(seen, player)
    returns = fit.fit_returns(seen.returns, (r["ad_load_elasticity"], r["reference_ads_per_hour"]))
    if returns["elasticity"] is not None:
        fields["player.return.ad_load_elasticity"] = returns["elasticity"]
    else:
        kept["player.return.ad_load_elasticity"] = (r["ad_load_elasticity"], "the export's ad loads do not spread "
                                                                              "enough to fit it")
    kept["player.return.reference_ads_per_hour"] = (r["reference_ads_per_hour"], "the load the base is measured at")
    kept["player.return.half_life_sessions"] = (r["half_life_sessions"], "too few app starts a device to tell it")
    kept["player.rewarded_propensity"] = (player["rewarded_propensity"], "the game logs no rewarded offer, only the "
                                                                        "videos watched")
    fields["player.return.base"] = returns["base_mean"]
    fields["player.return.base.alpha"] = returns["alpha"]
    fields["player.return.base.beta"] = returns["beta"]
    fields["hours_between_sessions"] = returns["hours_between_sessions"]
    return fields, kept


def revenue_fields(seen):
    """Revenue per impression by format, as the uniform range with the values' mean and spread."""
    out = {}
    for fmt_, (path, scale) in REVENUE_FIELDS.items():
        values = seen.revenue.get(fmt_, [])
        if len(values) < LEAST_PAID_IMPRESSIONS:
            continue
        low, high = fit.uniform_range(values)
        mean = sum(values) / len(values)
        sd = math.sqrt(sum((v - mean) ** 2 for v in values) / max(1, len(values) - 1))
        estimate = fit.Fitted(mean * scale, sd * scale / math.sqrt(len(values)), len(values), ["ad_paid"],
                              "the mean and spread of the impressions' value (a uniform range by their moments)")
        bounds = [round(low, 9), round(high, 9)] if scale == 1.0 else [int(round(low * scale)), int(round(high * scale))]
        out[path] = (estimate, bounds)
    return out


def population_of(fields):
    """The fitted player fields as population draws."""
    return {
        "hours_between_sessions": {"exponential": {"mean": fields["hours_between_sessions"].estimate}},
        "player.session.median": fields["player.session.median"].estimate,
        "player.session.sigma": fields["player.session.sigma"].estimate,
        "player.return.base": {"beta": [fields["player.return.base.alpha"].estimate,
                                        fields["player.return.base.beta"].estimate]},
        **({"player.fatigue.hazard": fields["player.fatigue.hazard"].estimate} if "player.fatigue.hazard" in fields else {}),
        **({"player.return.ad_load_elasticity": fields["player.return.ad_load_elasticity"].estimate}
           if "player.return.ad_load_elasticity" in fields else {}),
    }


def overlaps(a, b):
    return a == b or a.startswith(b + ".") or b.startswith(a + ".")


def described(fields, kept):
    return {"fields": {k: v.to_json() for k, v in fields.items()},
            "priors_kept": {k: {"value": v, "why": why} for k, (v, why) in kept.items()}}


# -- the study --

def calibrated_study(base, base_player, population, written, calibration):
    study = copy.deepcopy(base)
    kept = {k: v for k, v in (base.get("population") or {}).items()
            if not any(overlaps(k, w) for w in written) and k != "segments"}
    if base_player.get("model") != "agent":
        kept["player.model"] = "agent"  # the fitted model is the agent's
    study["population"] = {**kept, **population}
    study["calibration"] = calibration
    return study


def play(gamesim, study_path, work, jobs):
    """Plays the calibrated study with its export, and reads that back."""
    export_dir = os.path.join(work, "export")
    command = [gamesim, "batch", study_path, "--out", os.path.join(work, "results.db"), "--quiet",
               "--export-analytics", export_dir]
    if jobs:
        command += ["--jobs", str(jobs)]
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        last = (done.stdout.strip().splitlines() or ["(no output)"])[-1]
        raise RuntimeError(f"the calibrated study could not be played: {last}")
    # A study of several variants exports each into a folder of its own: the first variant's is
    # the study as it plays today.
    folders = sorted(n for n in os.listdir(export_dir) if os.path.isdir(os.path.join(export_dir, n)))
    if folders:
        with open(study_path, encoding="utf-8") as f:
            first = json.load(f)["variants"][0]["name"]
        export_dir = os.path.join(export_dir, first if first in folders else folders[0])
    return sorted(os.path.join(export_dir, n) for n in os.listdir(export_dir) if n.startswith("events_"))


def counts_of(export):
    return {
        "rows": export.rows,
        "devices": len(export.devices),
        "span_days": round(export.span_days(), 3),
        "damaged_rows": export.damaged_count,
        "damaged_first": export.damaged,
        "events_not_used": dict(export.other_events),
        "missing": dict(export.missing),
        "other_currency": dict(export.other_currency),
        "banner_ad_impr_rows_counted_once": export.banner_impr_rows,
        "events_out_of_order": export.out_of_order,
        "users_on_several_devices": export.users_on_several_devices(),
    }


def print_counts(counts, out):
    print(f"export: {counts['rows']} rows, {counts['devices']} devices over {counts['span_days']:.1f} days", file=out)
    if counts["damaged_rows"]:
        print(f"  {counts['damaged_rows']} damaged rows, not read:", file=out)
        for line in counts["damaged_first"]:
            print(f"    {line}", file=out)
    for what, n in sorted(counts["missing"].items()):
        print(f"  {n} {what}", file=out)
    for currency, n in sorted(counts["other_currency"].items()):
        print(f"  {n} ad impressions paid in {currency}: counted, their revenue not added up", file=out)
    if counts["banner_ad_impr_rows_counted_once"]:
        print(f"  {counts['banner_ad_impr_rows_counted_once']} ad_impr rows repeat an ad_paid: counted once", file=out)
    if counts["events_out_of_order"]:
        print(f"  {counts['events_out_of_order']} events out of time order: put in order", file=out)
    if counts["users_on_several_devices"]:
        print(f"  {counts['users_on_several_devices']} users on more than one device: each device counted as one "
              f"player", file=out)
    if counts["events_not_used"]:
        total = sum(counts["events_not_used"].values())
        print(f"  {total} rows of {len(counts['events_not_used'])} other events, not used", file=out)


def print_observed(o, out):
    def share(x):
        return "-" if x is None else f"{x:.3f}"
    hours = o["median_hours_between_starts"]
    print(f"observed: {o['app_starts_per_device']:.2f} app starts per device, median engagement "
          f"{o['median_engagement_seconds']:.0f} s, median wait {'-' if hours is None else f'{hours:.1f}'} h, "
          f"day-1 retention {share(o['retention_d1'])}, day-7 {share(o['retention_d7'])}", file=out)
    revenue = ", ".join(f"{f} {v:.4g}" for f, v in sorted(o["revenue_per_impression"].items()))
    print(f"  per play-hour: {o['forced_per_play_hour']:.1f} forced ads, {o['rewarded_per_play_hour']:.1f} rewarded; "
          f"revenue per impression: {revenue or '-'}", file=out)


def print_fields(title, fields, kept, out):
    print(title, file=out)
    for name, f in fields.items():
        interval = f.interval()
        around = f" [{interval[0]:.4g}, {interval[1]:.4g}]" if interval else ""
        print(f"  {name} = {f.estimate:.4g}{around} (n {f.n})", file=out)
    # Priors kept for one reason share a line.
    reasons = collections.OrderedDict()
    for name, (value, why) in kept.items():
        reasons.setdefault(why, []).append((name, value))
    for why, held in reasons.items():
        names = ", ".join(n for n, _ in held)
        values = ", ".join(f"{v:g}" for _, v in held)
        print(f"  kept {names} = {values}: {why}", file=out)


def segment_groups(export):
    """The devices by segment, largest first, and the values pooled into OTHER_SEGMENT with
    their devices."""
    groups = collections.defaultdict(list)
    for device in export.devices.values():
        groups[device.segment if device.segment is not None else NO_SEGMENT].append(device)
    small = {k: len(v) for k, v in groups.items() if len(v) < LEAST_SEGMENT_DEVICES and k != NO_SEGMENT}
    pooled = {}
    if len(small) > 1 or (small and len(groups) > 1):
        pooled = small
        groups[OTHER_SEGMENT] = [d for k in small for d in groups.pop(k)]
    return dict(sorted(groups.items(), key=lambda kv: (-len(kv[1]), kv[0]))), pooled


def segment_draw(name, pooled):
    """What a segment draws of the scenario field its column comes from: its own value, or for
    the pooled segment its values by their devices."""
    if name == OTHER_SEGMENT:
        values = sorted(pooled)
        return {"choice": {"values": values, "weights": [pooled[v] for v in values]}}
    return name


def main(argv):
    parser = ArgumentParser(prog="gamesim calibrate", description="Fit a study's population to an analytics export.")
    parser.add_argument("exports", nargs="+", help="the export's files (newline-delimited JSON, or gzip of it)")
    parser.add_argument("--study", required=True, help="the base study (JSON) whose population is replaced")
    parser.add_argument("--out", required=True, help="the calibrated study to write (JSON)")
    parser.add_argument("--report", help="write the page comparing the export with the calibrated study (HTML)")
    parser.add_argument("--segment", help="fit one population per value of this column (" +
                        ", ".join(export_reader.Export.SEGMENT_FIELDS) + ")")
    parser.add_argument("--currency", default="USD", help="the currency revenue is added up in (default USD)")
    parser.add_argument("--jobs", type=int, help="worker processes for the page's batch")
    parser.add_argument("--gamesim", help="the gamesim program (gamesim calibrate gives its own)")
    parser.add_argument("--quiet", action="store_true", help="no progress lines")
    args = parser.parse_args(argv)
    if args.segment and args.segment not in export_reader.Export.SEGMENT_FIELDS:
        raise Refused(f"--segment {args.segment}: expected one of {', '.join(export_reader.Export.SEGMENT_FIELDS)}")
    if args.report and not args.gamesim:
        raise Refused("--report plays the calibrated study: give --gamesim")
    progress = not args.quiet
    base = read_json(args.study, "study")
    if not isinstance(base, dict) or not isinstance(base.get("name"), str):
        raise Refused(f"{args.study}: not a study (no name)")
    player = study_player(base, args.study)

    export = read_exports(args.exports, args.currency, args.segment, progress)
    end_us = export.last_us
    half_life = player["return"]["half_life_sessions"]
    counts = counts_of(export)
    print_counts(counts, sys.stdout)

    everyone = observe(export.devices.values(), end_us, half_life)
    observed = everyone.summary()
    print_observed(observed, sys.stdout)
    calibration = {"exports": [os.path.basename(p) for p in args.exports], "currency": args.currency.upper(),
                   "counts": {k: v for k, v in counts.items() if k != "damaged_first"},
                   "observed": observed, "not_calibrated": NOT_CALIBRATED}
    revenue = revenue_fields(everyone)
    revenue_population = {path: rng for path, (_, rng) in revenue.items()}
    written = list(PLAYER_FIELDS) + list(revenue_population)

    if args.segment:
        groups, pooled = segment_groups(export)
        segments, described_segments = [], []
        scenario_field = SEGMENT_SCENARIO_FIELDS.get(args.segment)
        if scenario_field:
            written.append(scenario_field)
        for name, devices in groups.items():
            seen = observe(devices, end_us, half_life)
            fields, kept = fit_population(seen, player, progress, f" of {args.segment} {name}")
            share = len(devices) / len(export.devices)
            drawn = population_of(fields)
            if scenario_field and name != NO_SEGMENT:
                drawn[scenario_field] = segment_draw(name, pooled)
            segments.append({"name": str(name), "share": round(share, 6), "population": drawn})
            described_segments.append({"name": str(name), "devices": len(devices), "share": round(share, 6),
                                       **described(fields, kept)})
            print_fields(f"{args.segment} {name} ({len(devices)} devices, share {share:.3f}):", fields, kept, sys.stdout)
        population = {**revenue_population, "segments": segments}
        calibration["segment_field"] = args.segment
        calibration["segments"] = described_segments
        if pooled:
            calibration["segments_pooled"] = f"{len(pooled)} values with fewer than {LEAST_SEGMENT_DEVICES} devices " \
                                             f"each make the segment {OTHER_SEGMENT}"
        if scenario_field:
            calibration["segment_scenario_field"] = scenario_field
        calibration["fields"] = {k: v.to_json() for k, (v, _) in revenue.items()}
    else:
        fields, kept = fit_population(everyone, player, progress)
        population = {**population_of(fields), **revenue_population}
        calibration.update(described(fields, kept))
        calibration["fields"].update({k: v.to_json() for k, (v, _) in revenue.items()})
        print_fields("fitted:", {**fields, **{k: v for k, (v, _) in revenue.items()}}, kept, sys.stdout)

    print("not calibrated (the study's own values kept): " + "; ".join(NOT_CALIBRATED.values()))
    study = calibrated_study(base, player, population, written, calibration)
    try:
        with open(args.out, "w", encoding="utf-8") as f:
            json.dump(study, f, indent=2)
            f.write("\n")
    except OSError as e:
        raise Refused(f"{args.out}: cannot be written: {e.strerror}")
    print(f"wrote {args.out}")

    if args.report:
        with tempfile.TemporaryDirectory(prefix="calibrate-") as work:
            if progress:
                say(f"playing the calibrated study ({study.get('devices')} devices) for the page")
            try:
                paths = play(args.gamesim, os.path.abspath(args.out), work, args.jobs)
            except RuntimeError as e:
                print(f"gamesim calibrate: {e}", file=sys.stderr)
                return 1
            simulated = read_exports(paths, args.currency, None, progress=False)
            sim_seen = observe(simulated.devices.values(), simulated.last_us, half_life)
        try:
            calibration_page.write(args.report, study, everyone, sim_seen)
        except calibration_page.PageError as e:
            raise Refused(str(e))
        print(f"wrote {args.report}")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except Refused as e:
        print(f"gamesim calibrate: {e}", file=sys.stderr)
        sys.exit(2)
    except KeyboardInterrupt:
        sys.exit(130)
