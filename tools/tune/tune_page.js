// Draws a tune from TUNE (written by the tuner): each trial's objective in the order asked with
// the best feasible so far, the objective against the guard metric with the feasible trials
// filled, the limit and the frontier, and the objective against each knob.
(function () {
  "use strict";
  var T = TUNE;
  var tip = d3.select("#tooltip");
  var better = T.direction === "maximize" ? function (a, b) { return a > b; } : function (a, b) { return a < b; };
  function words(t) {
    var text = "trial " + t.number + (t.played ? "" : " (answered from the table)") + "\n";
    Object.keys(t.settings).forEach(function (k) { text += k + " " + t.settings[k] + "\n"; });
    text += T.objective + " " + t.objective.toPrecision(6);
    T.guards.forEach(function (g, i) {
      text += "\n" + g.metric + (g.kind === "max_drop" ? " drop " : " ") + t.guards[i].toPrecision(4) +
        " (one-sided bound " + t.bounds[i].toPrecision(4) + ", limit " + g.limit + ")";
    });
    return text + "\n" + (t.feasible ? "feasible" : "not feasible");
  }
  function hover(sel) {
    sel.on("mouseover", function (d) { tip.text(words(d)).style("display", "block"); })
      .on("mousemove", function () {
        tip.style("left", (d3.event.clientX + 14) + "px").style("top", (d3.event.clientY + 14) + "px");
      })
      .on("mouseout", function () { tip.style("display", "none"); });
  }
  function padded(extent) {
    var pad = (extent[1] - extent[0]) * 0.05 || Math.abs(extent[0]) * 0.05 || 1;
    return [extent[0] - pad, extent[1] + pad];
  }
  // A scatter of the trials: x and y read from a trial; returns what the caller draws more on.
  function scatter(id, x, y, xLabel, yLabel, xDomain) {
    var margin = {top: 10, right: 20, bottom: 40, left: 80}, w = 720, h = 260;
    var svg = d3.select("#" + id).append("svg").attr("class", "chart")
      .attr("width", w + margin.left + margin.right).attr("height", h + margin.top + margin.bottom)
      .append("g").attr("transform", "translate(" + margin.left + "," + margin.top + ")");
    var xs = d3.scale.linear().domain(xDomain || padded(d3.extent(T.trials, x))).range([0, w]);
    var ys = d3.scale.linear().domain(padded(d3.extent(T.trials, y))).range([h, 0]);
    svg.append("g").attr("class", "axis").attr("transform", "translate(0," + h + ")").call(d3.svg.axis().scale(xs).orient("bottom"));
    svg.append("g").attr("class", "axis").call(d3.svg.axis().scale(ys).orient("left").ticks(6));
    svg.append("text").attr("x", w / 2).attr("y", h + 34).attr("text-anchor", "middle").text(xLabel);
    svg.append("text").attr("transform", "rotate(-90)").attr("x", -h / 2).attr("y", -66).attr("text-anchor", "middle").text(yLabel);
    var dots = svg.append("g").selectAll("circle").data(T.trials).enter().append("circle")
      .attr("class", function (t) { return "trial mark " + (t.feasible ? "feasible" : "infeasible"); })
      .attr("cx", function (t) { return xs(x(t)); }).attr("cy", function (t) { return ys(y(t)); }).attr("r", 4)
      .style("fill", function (t) { return t.feasible ? "#1f77b4" : "#fff"; })
      .style("stroke", function (t) { return t.feasible ? "#1f77b4" : "#c62828"; }).style("stroke-width", 1.5);
    hover(dots);
    return {svg: svg, x: xs, y: ys, w: w, h: h};
  }
  function objective(t) { return t.objective; }

  (function overSearch() {
    var c = scatter("over-search", function (t) { return t.number; }, objective, "trial", T.objective);
    var best = null, steps = [];
    T.trials.forEach(function (t) {
      if (t.feasible && (best === null || better(t.objective, best))) best = t.objective;
      if (best !== null) steps.push([t.number, best]);
    });
    c.svg.append("path").attr("class", "best-so-far").attr("d", d3.svg.line().interpolate("step-after")
      .x(function (p) { return c.x(p[0]); }).y(function (p) { return c.y(p[1]); })(steps))
      .style("fill", "none").style("stroke", "#1a7f37").style("stroke-width", 1.5);
  })();

  (function againstGuards() {
    if (!T.guards.length) {
      d3.select("#against-guard").append("p").attr("class", "hint").text("The tune file names no constraint.");
      return;
    }
    var byNumber = {};
    T.trials.forEach(function (t) { byNumber[t.number] = t; });
    T.guards.forEach(function (g, i) {
      d3.select("#against-guard").append("div").attr("id", "guard-" + i);
      var label = g.metric + (g.kind === "max_drop" ? " drop against the control" : "");
      var at = function (t) { return t.guards[i]; };
      var extent = d3.extent(T.trials, at);
      var c = scatter("guard-" + i, at, objective, label, T.objective,
                      padded([Math.min(extent[0], g.limit), Math.max(extent[1], g.limit)]));
      var lx = c.x(g.limit);
      c.svg.append("line").attr("class", "limit").attr("x1", lx).attr("x2", lx).attr("y1", 0).attr("y2", c.h)
        .style("stroke", "#c62828").style("stroke-dasharray", "4,3");
      c.svg.append("text").attr("x", lx + 4).attr("y", 12).text("limit " + g.limit);
      var front = g.frontier.map(function (n) { return byNumber[n]; });
      c.svg.append("path").attr("class", "frontier").attr("d", d3.svg.line().interpolate("step-after")
        .x(function (t) { return c.x(at(t)); }).y(function (t) { return c.y(t.objective); })(front))
        .style("fill", "none").style("stroke", "#7b5ea7").style("stroke-width", 1.5);
    });
  })();

  T.knobs.forEach(function (k, i) {
    d3.select("#knobs").append("div").attr("id", "knob-" + i);
    scatter("knob-" + i, function (t) { return t.settings[k.name]; }, objective, k.name, T.objective, padded([k.low, k.high]));
  });

  var root = document.getElementById("charts");
  root.setAttribute("data-status", "rendered");
})();
