"""The tune's page: one self-contained HTML file, drawn with D3 (read from the Debian package as
the study page reads it, or from $GAMESIM_D3) and the study page's style: the trials over their
search, the objective against the guard metric with the feasible trials marked and the frontier
drawn, and each knob's effect on the objective."""

import html
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE_CSS = os.path.join(HERE, "..", "gamesim", "report", "assets", "page.css")
PAGE_JS = os.path.join(HERE, "tune_page.js")
DEBIAN_D3 = "/usr/share/javascript/d3/d3.min.js"

# Before anything else runs: a script error shows on the page and marks it failed.
ERROR_CATCHER = """<script>
window.addEventListener("error", function (e) {
  var box = document.getElementById("errors");
  if (box) box.textContent += (e.message || "script error") + " (line " + (e.lineno || "?") + ")\\n";
  var marked = document.querySelector("[data-status]");
  if (marked) marked.setAttribute("data-status", "error");
});
</script>
"""


def guard_value(c, evaluation):
    if c.kind == "max_drop":
        paired = evaluation.paired(c.metric)
        return -paired.mean, -paired.lower_one_sided()
    value = evaluation.variant(c.metric)
    return value.mean, value.upper_one_sided()


def frontier(points):
    """The points no other beats on both: a higher objective and a lower guard figure."""
    best = []
    for p in sorted(points, key=lambda p: (p["guard"], -p["objective"])):
        if not best or p["objective"] > best[-1]["objective"]:
            best.append(p)
    return [p["number"] for p in best]


def page_data(tune, search, tried=(), sensitivity=()):
    metric, direction = tune.objectives[0]
    trials = []
    for r in search.table.rows():
        t = {"number": r["number"], "settings": r["settings"], "objective": r["objective"][0], "feasible": r["feasible"],
             "played": r["played"], "guards": [], "bounds": []}
        for c in tune.constraints:
            value, bound = guard_value(c, r["evaluation"])
            t["guards"].append(value)
            t["bounds"].append(bound)
        trials.append(t)
    sign = 1 if direction == "maximize" else -1
    guards = []
    for i, c in enumerate(tune.constraints):
        points = [{"number": t["number"], "guard": t["guards"][i], "objective": sign * t["objective"]} for t in trials]
        guards.append({"metric": c.metric, "kind": c.kind, "limit": c.limit, "frontier": frontier(points)})
    return {"name": tune.study.get("name", "tune"), "objective": metric, "direction": direction, "guards": guards,
            "knobs": [{"name": k.name, "low": k.low, "high": k.high} for k in tune.knobs], "trials": trials,
            "confirmed": [{"settings": t["settings"], "confirmed": t["confirmed"]} for t in tried],
            "sensitivity": [{"prior": e["prior"], "value": e["value"],
                             "gain": e["at_best"].paired(metric).mean} for e in sensitivity]}


def script_json(value):
    # "</script>" and "<!--" must not appear inside a script element.
    return json.dumps(value).replace("<", "\\u003c")


def write(path, tune, search, tried=(), sensitivity=()):
    """Writes the page; returns its path, or None (with a line on standard error) when D3 cannot
    be read."""
    d3_path = os.environ.get("GAMESIM_D3") or DEBIAN_D3
    try:
        with open(d3_path) as f:
            d3 = f.read()
    except OSError:
        print(f"gamesim: the tune page is not written: D3 cannot be read from {d3_path} "
              "(install the Debian package libjs-d3, as ./dev does, or set GAMESIM_D3)", file=sys.stderr)
        return None
    with open(PAGE_CSS) as f:
        css = f.read()
    with open(PAGE_JS) as f:
        script = f.read()
    data = page_data(tune, search, tried, sensitivity)
    name = html.escape(data["name"])
    guard_words = "".join(
        f"; {html.escape(g['metric'])}" + (" drop against the control" if g["kind"] == "max_drop" else "") + f" at most {g['limit']:g}"
        for g in data["guards"])
    body = (f"<h1>tune \"{name}\"</h1>\n<p class=\"sub\">{len(data['trials'])} trials, objective "
            f"{html.escape(data['objective'])} ({data['direction']}){guard_words}. Feasible trials are filled; "
            "their feasibility is read on the one-sided 95 % bound.</p>\n"
            "<div id=\"charts\" data-status=\"drawing\">\n"
            "<h2>The trials over the search</h2><div id=\"over-search\"></div>\n"
            "<h2>Objective against each guard metric</h2><div id=\"against-guard\"></div>\n"
            "<h2>Each knob's effect</h2><div id=\"knobs\"></div>\n</div>\n")
    page = ("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            f"<title>tune {name}</title>\n<style>\n{css}</style>\n{ERROR_CATCHER}</head>\n<body>\n<div id=\"errors\"></div>\n"
            f"{body}\n<div id=\"tooltip\"></div>\n<script>\n{d3}\n</script>\n<script>\nvar TUNE = {script_json(data)};\n"
            f"</script>\n<script>\n{script}</script>\n</body>\n</html>\n")
    with open(path + ".part", "w") as f:
        f.write(page)
    os.replace(path + ".part", path)
    return path
