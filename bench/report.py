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
        if unit == "whole":
            return f"{v:.0f}"
        return f"{v:g}"

    def at_least_row(metric, project, limit, unit, shown_goal, baseline="-", ratio="-"):
        rows.append((metric, fmt(project, unit), baseline, ratio, shown_goal, project is not None and project >= limit))

    x = value("DefaultSession/min_time:2.000/real_time", "x_realtime")
    at_least_row("default session in the process, times real time (one core)", x, 100000, "times", ">= 100,000x")
    whole = value("DefaultSessionProcess/min_time:2.000/real_time", "x_realtime")
    at_least_row("gamesim run, default session, whole process", whole, 50000, "times", ">= 50,000x")
    long_x = value("ShippedSession/long/min_time:2.000/real_time", "x_realtime")
    faulty_x = value("ShippedSession/faulty/min_time:2.000/real_time", "x_realtime")
    share = faulty_x / long_x if faulty_x is not None and long_x else None
    rows.append(("faulty_sdks.json vs long_session.json, times real time (one core)", fmt(faulty_x, "times"),
                 fmt(long_x, "times"), fmt(share, "x"), ">= 0.7x", share is not None and share >= 0.7))
    at_most_row("simulated SDK threads started, one process, 20 sessions", value("SdkThreadsPerProcess/iterations:20/real_time",
                "sdk_threads"), 1, "whole", "<= 1")
    at_most_row("allocations per steady frame (default scene)", value("SteadyFrame/real_time", "allocs"), 0.001,
                "count", "0")
    at_most_row("allocations per steady frame, an agent playing", value("SteadyFrameAgent/real_time", "allocs"),
                0.001, "count", "0")
    agent = value("PacingStudy/iterations:1/real_time", "sessions_per_core_s")
    scripted = value("ScriptedPacing/iterations:1/real_time", "sessions_per_core_s")
    slower = scripted / agent if agent and scripted is not None else None
    rows.append(("agent pacing study, sessions per core-second (ratio: scripted / agent)", fmt(agent, "whole"),
                 fmt(scripted, "whole"), fmt(slower, "x"), "<= 1.3x", slower is not None and slower <= 1.3))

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

    one = value("PlayStudy/1/iterations:1/real_time", "sessions_per_s")
    many = value("PlayStudy/0/iterations:1/real_time", "sessions_per_s")
    jobs = value("PlayStudy/0/iterations:1/real_time", "jobs")
    scaling = many / one if many is not None and one else None
    rows.append((f"study, sessions per second at {fmt(jobs, 'whole')} jobs vs 1", fmt(many, "whole"), fmt(one, "whole"),
                 fmt(scaling, "x"), ">= 12x", scaling is not None and scaling >= 12))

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
