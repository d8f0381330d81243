#!/usr/bin/env python3
"""Prints the table of `./dev bench` from the benchmark programs' JSON results.

usage: report.py RESULTS_DIR
Each RESULTS_DIR/NAME.json is the --benchmark_out of bench_NAME (median aggregates).
The last line is `bench: K of M goals met`.
"""
import json
import os
import sys


def load(directory):
    results = {}
    for name in sorted(os.listdir(directory)):
        if not name.endswith(".json"):
            continue
        with open(os.path.join(directory, name)) as f:
            data = json.load(f)
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                continue
            key = b.get("run_name", b["name"])
            results[key] = b
    return results


def main():
    results = load(sys.argv[1])
    rows = []

    def value(name, counter):
        b = results.get(name)
        if b is None or counter not in b:
            return None
        return float(b[counter])

    def ns(name):
        v = value(name, "per_item")
        return None if v is None else v * 1e9

    def us(name):
        v = value(name, "per_item")
        return None if v is None else v * 1e6

    def ratio_row(metric, project, baseline, limit, unit):
        r = project / baseline if project is not None and baseline else None
        rows.append((metric, fmt(project, unit), fmt(baseline, unit), fmt(r, "x"), f"<= {limit:g}x",
                     r is not None and r <= limit))

    def at_most_row(metric, project, limit, unit, shown_goal):
        rows.append((metric, fmt(project, unit), "-", "-", shown_goal, project is not None and project <= limit))

    def fmt(v, unit):
        if v is None:
            return "n/a"
        if unit == "x":
            return f"{v:.2f}x"
        if unit == "ns":
            return f"{v:.2f} ns"
        if unit == "us":
            return f"{v:.0f} us"
        if unit == "count":
            return f"{v:.3f}"
        if unit == "times":
            return f"{v / 1000:.1f}k x"
        return f"{v:g}"

    x = value("DefaultSession/min_time:2.000/real_time", "x_realtime")
    rows.append(("default session, times real time (one core)", fmt(x, "times"), "-", "-", ">= 20,000x",
                 x is not None and x >= 20000))
    at_most_row("allocations per steady frame (default scene)", value("SteadyFrame/real_time", "allocs"), 0.001,
                "count", "0")

    ratio_row("update dispatch, 10,000 components of 4 types", ns("EngineUpdate/real_time"),
              ns("VirtualLoop/real_time"), 1.25, "ns")
    at_most_row("allocations per update step of 10,000", mul(value("EngineUpdate/real_time", "allocs"), 10000),
                0.001, "count", "0")
    ratio_row("routine resume, 10,000 waiting one frame", ns("RoutineResume/real_time"),
              ns("VirtualCall/real_time"), 3, "ns")
    at_most_row("allocations per routine resume", value("RoutineResume/real_time", "allocs"), 0.001, "count", "0")
    at_most_row("allocations per routine start", value("RoutineStart/real_time", "allocs"), 1.0, "count", "<= 1")
    ratio_row("tween step, 10,000 running tweens", ns("TweenStep/real_time"), ns("InlineLerp/real_time"), 8, "ns")
    at_most_row("allocations per tween step", value("TweenStep/real_time", "allocs"), 0.001, "count", "0")
    at_most_row("allocations per tween start", value("TweenStart/real_time", "allocs"), 0.001, "count", "0")
    ratio_row("store Save(), 10 of 40 keys changed", us("StoreSave/real_time"), us("AppendAndSync/real_time"), 2,
              "us")
    ratio_row("ad hub raise, 3 subscribers, 1 thread", ns("HubRaise/real_time/threads:1"),
              ns("FunctionPointers/real_time/threads:1"), 2.5, "ns")
    ratio_row("ad hub raise, 3 subscribers, 4 threads", ns("HubRaise/real_time/threads:4"),
              ns("FunctionPointers/real_time/threads:4"), 3, "ns")
    for family, label in (("Update", "update"), ("Resume", "routine resume"), ("Destroy", "destroy, one routine each")):
        ratio_row(f"growth: {label}, per object at 10N vs N", ns(f"Growth{family}/10000/real_time"),
                  ns(f"Growth{family}/1000/real_time"), 1.5, "ns")

    header = ("metric", "project", "baseline", "ratio", "goal", "met")
    table = [header] + [(m, p, b, r, g, "yes" if ok else "NO") for m, p, b, r, g, ok in rows]
    widths = [max(len(row[i]) for row in table) for i in range(len(header))]
    for i, row in enumerate(table):
        print("| " + " | ".join(cell.ljust(widths[j]) for j, cell in enumerate(row)) + " |")
        if i == 0:
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    met = sum(1 for row in rows if row[5])
    print(f"bench: {met} of {len(rows)} goals met")


def mul(v, k):
    return None if v is None else v * k


if __name__ == "__main__":
    main()
