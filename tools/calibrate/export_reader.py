"""Reads the analytics service's daily warehouse export (newline-delimited JSON, or gzip of it),
one event a row, and gathers what a calibration needs per device: its first open, its app starts
with their engagement time and real length, and its paid ad impressions by format.

Nothing is dropped in silence: a row that cannot be read is counted and named by file and line,
an event that lacks a parameter the calibration needs is counted by what it lacks, revenue in a
currency other than the study's is counted apart, and a file of another shape is refused.
No user or device id leaves this module: devices are numbered in the order they are first seen.
"""

import collections
import gzip
import json
import math

# The events the calibration reads; every other event is counted by name and otherwise ignored.
USED_EVENTS = ("first_open", "session_start", "user_engagement", "ad_paid", "ad_impr", "ad_impression")
FORMATS = ("interstitial", "rewarded", "app_open", "banner")
FORCED_FORMATS = ("interstitial", "app_open")
REQUIRED_COLUMNS = ("event_timestamp", "event_name", "user_pseudo_id")


class ExportError(Exception):
    """A file that is not an analytics export: one line, exit code 2."""


class Session:
    __slots__ = ("start_us", "last_us", "engagement_ms", "number", "ads")

    def __init__(self, start_us, number):
        self.start_us = start_us
        self.last_us = start_us
        self.engagement_ms = 0
        self.number = number
        self.ads = []  # (microseconds since the session's start, format, value or None)

    @property
    def real_seconds(self):
        return (self.last_us - self.start_us) / 1e6

    @property
    def play_seconds(self):
        return self.engagement_ms / 1000.0


class Device:
    __slots__ = ("first_open_us", "sessions", "segment")

    def __init__(self):
        self.first_open_us = None
        self.segment = None  # the value of the segment field on its first row that has one
        self.sessions = collections.OrderedDict()  # ga_session_id -> Session, in start order once sorted


class Export:
    """What the files hold, per device, with the counts of everything that was not used."""

    # The columns a device can be segmented by.
    SEGMENT_FIELDS = ("geo.country", "device.category", "app_info.version", "platform", "device.language",
                      "device.operating_system_version", "device.mobile_brand_name")

    def __init__(self, currency="USD", segment_field=None):
        self.currency = currency.upper()
        self.segment_field = segment_field
        self._segments = {}  # pseudo id -> segment value
        self.devices = {}  # pseudo id -> Device (the ids stay in here)
        self.rows = 0
        self.damaged = []  # "FILE:LINE: why", the first few
        self.damaged_count = 0
        self.other_events = collections.Counter()
        self.missing = collections.Counter()  # "EVENT without PARAM" -> rows
        self.other_currency = collections.Counter()  # currency -> ad events
        self.banner_impr_rows = 0  # counted once, through its ad_paid
        self.out_of_order = 0
        self.users_on_devices = collections.defaultdict(set)  # user id -> pseudo ids
        self.first_us = None
        self.last_us = None
        self._events = collections.defaultdict(list)  # pseudo id -> [(ts, order, name, params)]

    # -- reading --

    def read(self, path):
        opener = gzip.open if _is_gzip(path) else open
        readable = 0
        with opener(path, "rt", encoding="utf-8", errors="replace") as f:
            for line_number, line in enumerate(f, 1):
                if not line.strip():
                    continue
                self.rows += 1
                try:
                    row = json.loads(line)
                except json.JSONDecodeError:
                    self._damaged(path, line_number, "not JSON")
                    continue
                if not isinstance(row, dict):
                    self._damaged(path, line_number, "not a JSON object")
                    continue
                missing = [c for c in REQUIRED_COLUMNS if c not in row]
                if missing:
                    self._damaged(path, line_number, "no " + missing[0])
                    continue
                try:
                    ts = int(row["event_timestamp"])
                except (TypeError, ValueError):
                    self._damaged(path, line_number, "event_timestamp is not a whole number of microseconds")
                    continue
                name = row["event_name"]
                device = row["user_pseudo_id"]
                if not isinstance(name, str) or not isinstance(device, (str, int)):
                    self._damaged(path, line_number, "event_name or user_pseudo_id is not a text")
                    continue
                readable += 1
                self.first_us = ts if self.first_us is None else min(self.first_us, ts)
                self.last_us = ts if self.last_us is None else max(self.last_us, ts)
                if segment_field_value := (self.segment_field and _dig(row, self.segment_field)):
                    self._segments.setdefault(str(device), str(segment_field_value))
                if row.get("user_id"):
                    self.users_on_devices[str(row["user_id"])].add(str(device))
                if name not in USED_EVENTS:
                    self.other_events[name] += 1
                    continue
                try:
                    params = _params(row.get("event_params") or [])
                except ValueError as e:
                    self._damaged(path, line_number, str(e))
                    continue
                events = self._events[str(device)]
                if events and ts < events[-1][0]:
                    self.out_of_order += 1
                events.append((ts, len(events), name, params))
        if self.rows and not readable:
            raise ExportError(f"{path}: not an analytics export (no row has {', '.join(REQUIRED_COLUMNS)})")
        return self

    def _damaged(self, path, line, why):
        self.damaged_count += 1
        if len(self.damaged) < 20:
            self.damaged.append(f"{path}:{line}: {why}")

    # -- gathering --

    def gather(self):
        """Builds the devices from the events read, each device's events in time order."""
        for pseudo, events in self._events.items():
            events.sort()
            device = self.devices.setdefault(pseudo, Device())
            device.segment = self._segments.get(pseudo)
            for ts, _, name, params in events:
                self._event(device, ts, name, params)
        self._events.clear()
        for device in self.devices.values():
            device.sessions = collections.OrderedDict(sorted(device.sessions.items(), key=lambda kv: kv[1].start_us))
            if device.first_open_us is None and device.sessions:
                self.missing["first_open (the first app start stands in)"] += 1
                device.first_open_us = next(iter(device.sessions.values())).start_us
        return self

    def _event(self, device, ts, name, params):
        if name == "first_open":
            device.first_open_us = ts if device.first_open_us is None else min(device.first_open_us, ts)
            return
        sid = params.get("ga_session_id")
        if sid is None:
            self.missing[f"{name} without ga_session_id"] += 1
            return
        session = device.sessions.get(sid)
        if name == "session_start":
            if session is None:
                device.sessions[sid] = Session(ts, params.get("ga_session_number"))
            else:
                session.start_us = min(session.start_us, ts)
            return
        if session is None:
            # An event of a session whose start is not in the export (it began the day before).
            self.missing[f"{name} of a session with no session_start"] += 1
            return
        session.last_us = max(session.last_us, ts)
        if name == "user_engagement":
            ms = params.get("engagement_time_msec")
            if ms is None:
                self.missing["user_engagement without engagement_time_msec"] += 1
            else:
                session.engagement_ms += int(ms)
        elif name == "ad_paid":
            fmt = params.get("ad_format")
            if fmt not in FORMATS:
                self.missing["ad_paid without a known ad_format"] += 1
                return
            value = params.get("value")
            currency = str(params.get("currency", "")).upper()
            if value is None:
                self.missing["ad_paid without value"] += 1
            elif currency != self.currency:
                self.other_currency[currency or "(none)"] += 1
                value = None  # the impression counts, its revenue cannot be added up
            session.ads.append(((ts - session.start_us), fmt, None if value is None else float(value)))
        elif name == "ad_impr":
            # The game logs each banner impression twice, ad_paid then ad_impr: counted once.
            self.banner_impr_rows += 1
        # ad_impression (the service's own, where it is linked) repeats an ad_paid: not counted again.

    # -- what the report says --

    def users_on_several_devices(self):
        return sum(1 for devices in self.users_on_devices.values() if len(devices) > 1)

    def span_days(self):
        if self.first_us is None:
            return 0.0
        return (self.last_us - self.first_us) / 86400e6


def _dig(row, dotted):
    value = row
    for name in dotted.split("."):
        if not isinstance(value, dict):
            return None
        value = value.get(name)
    return value if isinstance(value, (str, int, float)) and value != "" else None


def _is_gzip(path):
    with open(path, "rb") as f:
        return f.read(2) == b"\x1f\x8b"


def _params(items):
    if not isinstance(items, list):
        raise ValueError("event_params is not a list")
    out = {}
    for item in items:
        if not isinstance(item, dict) or "key" not in item or not isinstance(item.get("value"), dict):
            raise ValueError("an event parameter has no key or value")
        value = item["value"]
        if value.get("string_value") is not None:
            v = value["string_value"]
        elif value.get("int_value") is not None:
            v = int(value["int_value"])  # the warehouse writes 64-bit integers as text
        elif value.get("double_value") is not None:
            v = float(value["double_value"])
        elif value.get("float_value") is not None:
            v = float(value["float_value"])
        else:
            continue
        if isinstance(v, float) and not math.isfinite(v):
            raise ValueError(f"event parameter {item['key']} is not a finite number")
        out[item["key"]] = v
    return out
