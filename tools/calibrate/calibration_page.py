"""The calibration's page: the export's distributions beside the calibrated study's (session
length, app starts per device, the retention curve, impressions per play-hour by format), and
the fitted fields with their intervals. One HTML file with D3 in it, as the study page is."""

import html
import json
import os

D3_PATH = "/usr/share/javascript/d3/d3.min.js"
CSS_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gamesim", "report", "assets", "page.css")


class PageError(Exception):
    pass


def _histogram(values, edges):
    counts = [0] * (len(edges) - 1)
    for v in values:
        for i in range(len(edges) - 1):
            if edges[i] <= v < edges[i + 1] or (i == len(edges) - 2 and v >= edges[-1]):
                counts[i] += 1
                break
    total = max(1, len(values))
    return [c / total for c in counts]


def comparison(observed, simulated):
    minutes_edges = [0, 1, 2, 3, 4, 5, 6, 8, 10, 12, 15, 20, 30, 45, 60]
    starts_edges = list(range(1, 21)) + [25, 30, 40, 60]
    out = {
        "session_minutes": {"edges": minutes_edges},
        "app_starts": {"edges": starts_edges},
        "retention": {},
        "per_play_hour": {},
    }
    for key, seen in (("export", observed), ("simulated", simulated)):
        out["session_minutes"][key] = _histogram([s / 60.0 for s in seen.engagement], minutes_edges)
        out["app_starts"][key] = _histogram(seen.starts, starts_edges)
        out["retention"][key] = seen.retention()
        out["per_play_hour"][key] = seen.per_play_hour()
        out[key + "_devices"] = seen.devices()
    return out


def _median(values):
    values = sorted(values)
    if not values:
        return float("nan")
    mid = len(values) // 2
    return values[mid] if len(values) % 2 else (values[mid - 1] + values[mid]) / 2


def summary_rows(observed, simulated):
    def row(name, a, b, digits):
        return {"name": name, "export": round(a, digits), "simulated": round(b, digits)}

    def retention(seen, day):
        curve = seen.retention(day + 1)
        return curve[day]["share"] if len(curve) > day else float("nan")
    return [
        row("median engagement per app start, minutes", _median(observed.engagement) / 60, _median(simulated.engagement) / 60, 2),
        row("app starts per device", sum(observed.starts) / max(1, observed.devices()),
            sum(simulated.starts) / max(1, simulated.devices()), 2),
        row("day-1 retention", retention(observed, 1), retention(simulated, 1), 3),
        row("day-7 retention", retention(observed, 7), retention(simulated, 7), 3),
        row("play minutes per device", observed.play_hours * 60 / max(1, observed.devices()),
            simulated.play_hours * 60 / max(1, simulated.devices()), 1),
    ]


def _fields_table(calibration):
    rows = []

    def add(prefix, fields, kept):
        for name, f in fields.items():
            interval = f.get("interval")
            around = f"[{interval[0]:.4g}, {interval[1]:.4g}]" if interval else "—"
            rows.append(f"<tr><td>{html.escape(prefix + name)}</td><td class=\"num\">{f['estimate']:.4g}</td>"
                        f"<td class=\"num\">{around}</td><td class=\"num\">{f['n']}</td>"
                        f"<td>{html.escape(', '.join(f['source_events']))}</td><td>{html.escape(f['how'])}</td></tr>")
        for name, k in kept.items():
            rows.append(f"<tr><td>{html.escape(prefix + name)}</td><td class=\"num\">{k['value']:g}</td><td>prior kept</td>"
                        f"<td></td><td></td><td>{html.escape(k['why'])}</td></tr>")
    add("", calibration.get("fields", {}), calibration.get("priors_kept", {}))
    for segment in calibration.get("segments", []):
        add(f"{segment['name']}: ", segment["fields"], segment["priors_kept"])
    head = "<tr><th>field</th><th class=\"num\">estimate</th><th class=\"num\">95 % interval</th><th class=\"num\">n</th>" \
           "<th>events</th><th>how</th></tr>"
    return "<table>" + head + "".join(rows) + "</table>"


# Runs before anything else: a script error is shown on the page and marks it, so a reader (or
# a test reading the DOM) sees it.
ERROR_CATCHER = r"""<script>
window.addEventListener("error", function (e) {
  var box = document.getElementById("errors");
  if (box) box.textContent += (e.message || "script error") + " (line " + (e.lineno || "?") + ")\n";
  document.body.setAttribute("data-status", "error");
});
</script>
"""

SCRIPT = r"""
(function () {
  "use strict";
  var C = CALIBRATION;
  var colours = {export: "#1f77b4", simulated: "#ff7f0e"};
  var series = [{key: "export", label: "export"}, {key: "simulated", label: "calibrated study"}];
  function frame(id, w, h) {
    var margin = {top: 10, right: 150, bottom: 40, left: 60};
    var svg = d3.select("#" + id).append("svg").attr("class", "chart")
      .attr("width", w + margin.left + margin.right).attr("height", h + margin.top + margin.bottom)
      .append("g").attr("transform", "translate(" + margin.left + "," + margin.top + ")");
    var legend = svg.append("g").attr("transform", "translate(" + (w + 10) + ",0)");
    series.forEach(function (s, i) {
      legend.append("rect").attr("y", i * 16).attr("width", 12).attr("height", 12).style("fill", colours[s.key]);
      legend.append("text").attr("x", 18).attr("y", i * 16 + 10).text(s.label);
    });
    return svg;
  }
  // Side by side bars of two shares per bin or category.
  function paired(id, names, values, digits, yLabel) {
    var w = 720, h = 220, svg = frame(id, w, h);
    var x0 = d3.scale.ordinal().domain(names).rangeRoundBands([0, w], 0.2);
    var x1 = d3.scale.ordinal().domain(["export", "simulated"]).rangeRoundBands([0, x0.rangeBand()], 0.05);
    var high = d3.max(names, function (n, i) { return Math.max(values.export[i], values.simulated[i]); }) || 1;
    var y = d3.scale.linear().domain([0, high * 1.1]).range([h, 0]).nice();
    svg.append("g").attr("class", "axis").attr("transform", "translate(0," + h + ")").call(d3.svg.axis().scale(x0).orient("bottom"));
    svg.append("g").attr("class", "axis").call(d3.svg.axis().scale(y).orient("left").ticks(6).tickFormat(d3.format("." + digits + "f")));
    svg.append("text").attr("x", -h / 2).attr("y", -45).attr("transform", "rotate(-90)").style("text-anchor", "middle").text(yLabel);
    series.forEach(function (s) {
      svg.selectAll("rect.b-" + s.key).data(values[s.key]).enter().append("rect").attr("class", "bar b-" + s.key)
        .attr("data-series", s.key)
        .attr("x", function (d, i) { return x0(names[i]) + x1(s.key); }).attr("width", x1.rangeBand())
        .attr("y", function (d) { return y(d); }).attr("height", function (d) { return h - y(d); })
        .style("fill", colours[s.key]);
    });
  }
  function bins(edges) {
    return edges.slice(0, -1).map(function (e, i) { return i + 2 === edges.length ? e + "+" : String(e); });
  }
  paired("session", bins(C.session_minutes.edges), C.session_minutes, 2, "share of app starts");
  paired("starts", bins(C.app_starts.edges), C.app_starts, 2, "share of devices");
  var formats = Object.keys(C.per_play_hour.export);
  paired("impressions", formats, {export: formats.map(function (f) { return C.per_play_hour.export[f]; }),
                                  simulated: formats.map(function (f) { return C.per_play_hour.simulated[f]; })}, 1,
         "impressions per play-hour");
  (function () {
    var w = 720, h = 220, svg = frame("retention", w, h);
    var days = d3.max(series, function (s) { return C.retention[s.key].length; }) || 1;
    var x = d3.scale.linear().domain([0, days - 1]).range([0, w]);
    var y = d3.scale.linear().domain([0, 1]).range([h, 0]);
    svg.append("g").attr("class", "axis").attr("transform", "translate(0," + h + ")").call(d3.svg.axis().scale(x).orient("bottom"));
    svg.append("g").attr("class", "axis").call(d3.svg.axis().scale(y).orient("left").ticks(5).tickFormat(d3.format(".0%")));
    series.forEach(function (s) {
      var line = d3.svg.line().x(function (d) { return x(d.day); }).y(function (d) { return y(d.share); });
      svg.append("path").attr("class", "line").attr("data-series", s.key).attr("d", line(C.retention[s.key]))
        .style("fill", "none").style("stroke", colours[s.key]).style("stroke-width", 2);
    });
  })();
  document.body.setAttribute("data-status", "drawn");
})();
"""


def write(path, study, observed, simulated):
    try:
        d3 = open(os.environ.get("GAMESIM_D3") or D3_PATH, encoding="utf-8").read()
    except OSError:
        raise PageError(f"D3 cannot be read from {os.environ.get('GAMESIM_D3') or D3_PATH} "
                        "(install the Debian package libjs-d3, as ./dev does, or set GAMESIM_D3)")
    with open(CSS_PATH, encoding="utf-8") as f:
        css = f.read()
    calibration = study.get("calibration", {})
    data = comparison(observed, simulated)
    rows = "".join(f"<tr><td>{html.escape(r['name'])}</td><td class=\"num\">{r['export']}</td>"
                   f"<td class=\"num\">{r['simulated']}</td></tr>" for r in summary_rows(observed, simulated))
    not_calibrated = "".join(f"<li><code>{html.escape(k)}</code>: {html.escape(v)}</li>"
                             for k, v in calibration.get("not_calibrated", {}).items())
    counts = calibration.get("counts", {})
    title = f"Calibration of {study.get('name', 'a study')}"
    body = f"""<h1>{html.escape(title)}</h1>
<p class="sub">{counts.get('rows', 0)} rows, {data['export_devices']} devices in the export over {counts.get('span_days', 0):.1f} days;
the calibrated study played {data['simulated_devices']} devices and was read back through the same reader.
{counts.get('damaged_rows', 0)} damaged rows were not read.</p>
<h2>At a glance</h2>
<table><tr><th></th><th class="num">export</th><th class="num">calibrated study</th></tr>{rows}</table>
<h2>Engagement per app start (minutes)</h2><div id="session"></div>
<h2>App starts per device</h2><div id="starts"></div>
<h2>Retention by day since the first open</h2><div id="retention"></div>
<h2>Impressions per play-hour by format</h2><div id="impressions"></div>
<h2>Fitted fields</h2>{_fields_table(calibration)}
<h2>Not calibrated</h2><p>The study keeps its own values for these:</p><ul>{not_calibrated}</ul>
"""
    script_data = json.dumps(data, allow_nan=False).replace("<", "\\u003c")
    page = (f"<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>{html.escape(title)}</title>\n"
            f"<style>\n{css}</style>\n{ERROR_CATCHER}</head>\n<body>\n<div id=\"errors\"></div>\n{body}\n"
            f"<script>\n{d3}\n</script>\n<script>\nvar CALIBRATION = {script_data};\n</script>\n<script>{SCRIPT}</script>\n"
            "</body>\n</html>\n")
    try:
        with open(path, "w", encoding="utf-8") as f:
            f.write(page)
    except OSError as e:
        raise PageError(f"{path}: cannot be written: {e.strerror}")
