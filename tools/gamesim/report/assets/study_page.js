// Draws a study from STUDY (written by gamesim): each variant's paired differences against the
// first with their intervals, the variants' means as bars, revenue against the guard metric,
// and the distribution of revenue per device as one outline per variant. Every chart is as
// wide as its box (down to a phone's width) and is drawn again when the window changes size;
// legends sit beside the charts, never on them.
(function () {
  "use strict";
  var started = performance.now();
  var S = STUDY;
  var colour = d3.scale.category10().domain(S.variants.map(function (v) { return v.name; }));
  var tip = d3.select("#tooltip");
  function hover(sel, words) {
    sel.on("mouseover", function (d) { tip.text(words(d)).style("display", "block"); })
      .on("mousemove", function () {
        var w = tip.node().offsetWidth;
        tip.style("left", Math.max(4, Math.min(d3.event.clientX + 14, window.innerWidth - w - 8)) + "px")
          .style("top", (d3.event.clientY + 14) + "px");
      })
      .on("mouseout", function () { tip.style("display", "none"); });
  }
  function num(v) { return v === null || v === undefined ? "n/a" : (+v.toPrecision(4)).toString(); }
  function signed(v) { return (v > 0 ? "+" : "") + num(v); }
  function tick(v) { return String(+v.toPrecision(3)); }

  // An SVG as wide as its box, with room around the plot; returns the plot group and its size.
  function frame(box, height, margin) {
    var width = Math.max(260, Math.min(760, box.node().clientWidth || 760));
    var svg = box.append("svg").attr("class", "chart").attr("width", width).attr("height", height + margin.top + margin.bottom);
    var g = svg.append("g").attr("transform", "translate(" + margin.left + "," + margin.top + ")");
    return {svg: svg, g: g, w: width - margin.left - margin.right, h: height};
  }
  function axisLabel(f, text, where) {
    if (where === "bottom") {
      f.g.append("text").attr("class", "axis-label").attr("x", f.w / 2).attr("y", f.h + 32).attr("text-anchor", "middle").text(text);
    } else {
      f.g.append("text").attr("class", "axis-label").attr("transform", "rotate(-90)").attr("x", -f.h / 2).attr("y", -42)
        .attr("text-anchor", "middle").text(text);
    }
  }
  // A legend of variants (or series) under or over a chart, in the page's flow.
  function legend(box, entries, before) {
    var div = before ? box.insert("div", ":first-child") : box.append("div");
    div.attr("class", "legend");
    var item = div.selectAll("span.item").data(entries).enter().append("span").attr("class", "item");
    item.append("svg").attr("width", 12).attr("height", 12).append("rect").attr("width", 12).attr("height", 12)
      .style("fill", function (e) { return e.fill; });
    item.append("span").text(function (e) { return e.label; });
  }
  // Shortens a text element until it fits `room` pixels.
  function fit(sel, room) {
    sel.each(function () {
      var t = d3.select(this), words = t.text();
      while (words.length > 1 && this.getComputedTextLength() > room) {
        words = words.slice(0, -1);
        t.text(words + "\u2026");
      }
    });
  }
  function empty(box, words) {
    box.attr("data-empty", words).append("p").attr("class", "hint").text(words);
  }

  // A paired difference: per variant a point with its interval (or "n/a (one device)").
  function difference(box, key, unit) {
    var rows = S.paired.filter(function (p) { return p.metrics[key]; });
    if (!rows.length) return empty(box, key + " is not measured in this study.");
    var band = 36;
    var f = frame(box, band * rows.length, {top: 4, right: 28, bottom: 40, left: 28});
    var values = [0];
    rows.forEach(function (p) {
      var d = p.metrics[key];
      values.push(d.mean);
      if (d.low !== null) values.push(d.low, d.high);
    });
    var lo = d3.min(values), hi = d3.max(values), pad = (hi - lo) * 0.08 || Math.abs(hi) * 0.1 || 1;
    var x = d3.scale.linear().domain([lo - pad, hi + pad]).range([0, f.w]).nice();
    f.g.append("g").attr("class", "axis").attr("transform", "translate(0," + f.h + ")")
      .call(d3.svg.axis().scale(x).orient("bottom").ticks(Math.max(2, Math.floor(f.w / 90))).tickFormat(tick));
    axisLabel(f, "difference, " + unit, "bottom");
    f.g.append("line").attr("class", "zero").attr("x1", x(0)).attr("x2", x(0)).attr("y1", 0).attr("y2", f.h);
    var g = f.g.selectAll("g.pair").data(rows).enter().append("g").attr("class", "pair")
      .attr("data-variant", function (p) { return p.name; })
      .attr("transform", function (p, i) { return "translate(0," + i * band + ")"; });
    // The name sits on its own line above its interval.
    fit(g.append("text").attr("x", 0).attr("y", 11).text(function (p) { return p.name + " minus " + p.against; }), f.w);
    var known = g.filter(function (p) { var d = p.metrics[key]; return d.low !== null && d.low !== d.high; });
    [["low", "high", 0], ["low", "low", 5], ["high", "high", 5]].forEach(function (end) {
      known.append("line").attr("class", "mark whisker")
        .attr("x1", function (p) { return x(p.metrics[key][end[0]]); }).attr("x2", function (p) { return x(p.metrics[key][end[1]]); })
        .attr("y1", 24 - end[2]).attr("y2", 24 + end[2]);
    });
    // No interval: one device cannot give one; a difference the same on every device has no spread.
    g.filter(function (p) { var d = p.metrics[key]; return d.low === null || d.low === d.high; }).append("text").attr("class", "na")
      .attr("x", function (p) { var at = x(p.metrics[key].mean); return at > f.w / 2 ? at - 10 : at + 10; })
      .attr("text-anchor", function (p) { return x(p.metrics[key].mean) > f.w / 2 ? "end" : "start"; })
      .attr("y", 28).text(function (p) { return p.metrics[key].low === null ? "n/a (one device)" : "no spread: the same on every device"; });
    var dot = g.append("circle").attr("class", "mark").attr("r", 5).attr("cy", 24)
      .attr("cx", function (p) { return x(p.metrics[key].mean); }).style("fill", function (p) { return colour(p.name); });
    hover(dot, function (p) {
      var d = p.metrics[key];
      return p.name + " minus " + p.against + ", " + p.pairs + " paired devices: " + signed(d.mean) + " " + unit +
        (d.low === null ? ", interval n/a (one device)" : " [" + signed(d.low) + ", " + signed(d.high) + "] unadjusted") +
        (d.relative === null ? "" : "; " + signed(d.relative) + " %") + (d.clear ? "; clear of zero after Holm" : "");
    });
  }

  // Means per variant as bars, one group per variant and one bar per series.
  function bars(box, series, unit) {
    var f = frame(box, 180, {top: 8, right: 12, bottom: 40, left: 56});
    var x0 = d3.scale.ordinal().domain(S.variants.map(function (v) { return v.name; })).rangeRoundBands([0, f.w], 0.25);
    var x1 = d3.scale.ordinal().domain(series.map(function (s) { return s.key; })).rangeRoundBands([0, x0.rangeBand()], 0.1);
    var items = [];
    S.variants.forEach(function (v) {
      series.forEach(function (s) { if (v.metrics[s.key]) items.push({v: v, s: s, mean: v.metrics[s.key].mean}); });
    });
    if (!items.length) { box.select("svg").remove(); return empty(box, "Not measured in this study."); }
    var high = d3.max(items, function (d) { return d.mean; }) || 1;
    var y = d3.scale.linear().domain([0, high * 1.05]).range([f.h, 0]).nice();
    var xAxis = f.g.append("g").attr("class", "axis").attr("transform", "translate(0," + f.h + ")").call(d3.svg.axis().scale(x0).orient("bottom"));
    fit(xAxis.selectAll("text"), x0.rangeBand());
    f.g.append("g").attr("class", "axis").call(d3.svg.axis().scale(y).orient("left").ticks(5).tickFormat(tick));
    axisLabel(f, unit, "left");
    axisLabel(f, "variant", "bottom");
    var bar = f.g.selectAll("rect.bar").data(items).enter().append("rect").attr("class", "bar mark")
      .attr("data-variant", function (d) { return d.v.name; }).attr("data-series", function (d) { return d.s.key; })
      .attr("x", function (d) { return x0(d.v.name) + x1(d.s.key); }).attr("width", x1.rangeBand())
      .attr("y", function (d) { return y(Math.max(0, d.mean)); })
      .attr("height", function (d) { return Math.abs(y(0) - y(d.mean)); })
      .style("fill", function (d) { return series.length > 1 ? d.s.fill : colour(d.v.name); });
    hover(bar, function (d) { return d.v.name + ", " + d.s.label + ": " + num(d.mean) + " (mean of " + d.v.devices + " devices)"; });
    if (series.length > 1) legend(box, series.map(function (s) { return {fill: s.fill, label: s.label}; }), true);
  }

  // Revenue against the guard metric: one point per variant.
  function tradeoff(box) {
    var points = S.variants.filter(function (v) { return v.metrics[S.guard] && v.metrics.revenue_per_install; });
    if (!points.length) {
      return empty(box, S.guard + " is not measured in this study (a fixed number of app starts per device, no horizon_days), " +
                   "so there is no trade-off to draw.");
    }
    var f = frame(box, 200, {top: 10, right: 28, bottom: 40, left: 62});
    function pad(ext) { var p = (ext[1] - ext[0]) * 0.15 || Math.abs(ext[0]) * 0.05 || 0.01; return [ext[0] - p, ext[1] + p]; }
    var x = d3.scale.linear().domain(pad(d3.extent(points, function (v) { return v.metrics[S.guard].mean; }))).range([0, f.w]).nice();
    var y = d3.scale.linear().domain(pad(d3.extent(points, function (v) { return v.metrics.revenue_per_install.mean; }))).range([f.h, 0]).nice();
    f.g.append("g").attr("class", "axis").attr("transform", "translate(0," + f.h + ")")
      .call(d3.svg.axis().scale(x).orient("bottom").ticks(Math.max(2, Math.floor(f.w / 90))).tickFormat(tick));
    f.g.append("g").attr("class", "axis").call(d3.svg.axis().scale(y).orient("left").ticks(5).tickFormat(tick));
    axisLabel(f, S.guard + ", " + S.guardUnit, "bottom");
    axisLabel(f, "revenue, USD per install", "left");
    var dot = f.g.selectAll("circle").data(points).enter().append("circle").attr("class", "mark").attr("r", 6)
      .attr("data-variant", function (v) { return v.name; })
      .attr("cx", function (v) { return x(v.metrics[S.guard].mean); }).attr("cy", function (v) { return y(v.metrics.revenue_per_install.mean); })
      .style("fill", function (v) { return colour(v.name); });
    hover(dot, function (v) {
      return v.name + ": " + num(v.metrics.revenue_per_install.mean) + " USD per install, " + S.guard + " " + num(v.metrics[S.guard].mean);
    });
    legend(box, points.map(function (v) { return {fill: colour(v.name), label: v.name}; }), false);
  }

  // Revenue per device: one small outline per variant, all over the same bins and scales.
  function histogram(box) {
    var all = [];
    S.variants.forEach(function (v) { all = all.concat(v.deviceRevenue); });
    if (!all.length) return empty(box, "No device is in yet.");
    var width = Math.max(260, Math.min(760, box.node().clientWidth || 760));
    var margin = {top: 6, right: 24, bottom: 22, left: 56}, w = width - margin.left - margin.right, h = 70;
    var x = d3.scale.linear().domain([0, d3.max(all) || 1]).range([0, w]).nice();
    var layout = d3.layout.histogram().bins(x.ticks(Math.max(10, Math.min(30, Math.floor(w / 20)))));
    var hists = S.variants.map(function (v) { return {v: v, bins: layout(v.deviceRevenue)}; });
    var top = d3.max(hists, function (hh) { return d3.max(hh.bins, function (b) { return b.y; }); }) || 1;
    var y = d3.scale.linear().domain([0, top]).range([h, 0]).nice();
    hists.forEach(function (hh, i) {
      var last = i === hists.length - 1;
      box.append("div").attr("class", "legend").append("span").attr("class", "item")
        .text(hh.v.name + ", " + hh.v.deviceRevenue.length + " devices");
      var svg = box.append("svg").attr("class", "chart").attr("width", width).attr("height", h + margin.top + margin.bottom + (last ? 14 : 0));
      var g = svg.append("g").attr("transform", "translate(" + margin.left + "," + margin.top + ")");
      g.append("g").attr("class", "axis").attr("transform", "translate(0," + h + ")")
        .call(d3.svg.axis().scale(x).orient("bottom").ticks(Math.max(2, Math.floor(w / 80))).tickFormat(tick));
      g.append("g").attr("class", "axis").call(d3.svg.axis().scale(y).orient("left").ticks(3).tickFormat(d3.format("d")));
      g.append("text").attr("class", "axis-label").attr("transform", "rotate(-90)").attr("x", -h / 2).attr("y", -40)
        .attr("text-anchor", "middle").text("devices");
      if (last) g.append("text").attr("class", "axis-label").attr("x", w / 2).attr("y", h + 32).attr("text-anchor", "middle").text("revenue per device, USD");
      // A step outline: up and across each bin, closed along the axis.
      var d = "M" + x(hh.bins[0].x) + "," + y(0);
      hh.bins.forEach(function (b) { d += "V" + y(b.y) + "H" + x(b.x + b.dx); });
      d += "V" + y(0) + "Z";
      g.append("path").attr("class", "mark step").attr("data-variant", hh.v.name).attr("d", d)
        .style("fill", colour(hh.v.name)).style("stroke", colour(hh.v.name));
      var cells = g.selectAll("rect.cell").data(hh.bins).enter().append("rect").attr("class", "cell")
        .attr("x", function (b) { return x(b.x); }).attr("width", function (b) { return Math.max(1, x(b.x + b.dx) - x(b.x)); })
        .attr("y", 0).attr("height", h).style("fill", "transparent");
      hover(cells, function (b) { return hh.v.name + ": " + b.y + " devices with " + num(b.x) + " to " + num(b.x + b.dx) + " USD"; });
    });
  }

  function draw() {
    d3.selectAll(".chart-box").html("").attr("data-empty", null);
    d3.selectAll(".chart-box.difference").each(function () {
      var key = this.getAttribute("data-metric");
      var unit = S.differences.filter(function (c) { return c.key === key; })[0].unit;
      difference(d3.select(this), key, unit);
    });
    bars(d3.select("#revenue"), [{key: "revenue_per_install", label: "revenue per install"}], "USD per install");
    bars(d3.select("#play"), [{key: "play_minutes_per_install", label: "play minutes per install"}], "minutes per install");
    bars(d3.select("#ads"), [{key: "forced_ads_per_play_hour", label: "forced ads", fill: "#d1662f"},
                             {key: "interstitials_per_play_hour", label: "interstitials", fill: "#2f7fd1"},
                             {key: "rewarded_per_play_hour", label: "rewarded", fill: "#2aa876"}], "ads per play-hour");
    tradeoff(d3.select("#tradeoff"));
    histogram(d3.select("#histogram"));
  }

  draw();
  var lastWidth = window.innerWidth, pending = null;
  window.addEventListener("resize", function () {
    if (window.innerWidth === lastWidth) return;
    lastWidth = window.innerWidth;
    clearTimeout(pending);
    pending = setTimeout(draw, 150);
  });
  var root = document.getElementById("charts");
  root.setAttribute("data-render-ms", (performance.now() - started).toFixed(1));
  root.setAttribute("data-status", "rendered");
})();
