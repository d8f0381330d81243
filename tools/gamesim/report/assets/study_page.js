// Draws a study from STUDY (written by gamesim): bars with 95 % intervals per variant, the
// paired differences in revenue per install against the first variant, and a histogram of
// revenue per device.
(function () {
  "use strict";
  var started = performance.now();
  var S = STUDY;
  var colour = d3.scale.category10().domain(S.variants.map(function (v) { return v.name; }));
  var tip = d3.select("#tooltip");
  function hover(sel, words) {
    sel.on("mouseover", function (d) { tip.text(words(d)).style("display", "block"); })
      .on("mousemove", function () {
        tip.style("left", (d3.event.clientX + 14) + "px").style("top", (d3.event.clientY + 14) + "px");
      })
      .on("mouseout", function () { tip.style("display", "none"); });
  }
  function fixed(n) { return function (v) { return v.toFixed(n); }; }
  function interval(i, n) { return i.mean.toFixed(n) + " [" + i.low.toFixed(n) + ", " + i.high.toFixed(n) + "]"; }

  // Bars with whiskers: one group per row of `rows`, one bar per series.
  function bars(id, rows, series, digits) {
    var margin = {top: 10, right: 20, bottom: 40, left: 70}, w = 720, h = 220;
    var svg = d3.select("#" + id).append("svg").attr("class", "chart")
      .attr("width", w + margin.left + margin.right).attr("height", h + margin.top + margin.bottom)
      .append("g").attr("transform", "translate(" + margin.left + "," + margin.top + ")");
    var x0 = d3.scale.ordinal().domain(rows.map(function (r) { return r.name; })).rangeRoundBands([0, w], 0.25);
    var x1 = d3.scale.ordinal().domain(series.map(function (s) { return s.key; })).rangeRoundBands([0, x0.rangeBand()], 0.1);
    var high = d3.max(rows, function (r) { return d3.max(series, function (s) { return r[s.key].high; }); }) || 1;
    var y = d3.scale.linear().domain([0, high * 1.1]).range([h, 0]).nice();
    svg.append("g").attr("class", "axis").attr("transform", "translate(0," + h + ")").call(d3.svg.axis().scale(x0).orient("bottom"));
    svg.append("g").attr("class", "axis").call(d3.svg.axis().scale(y).orient("left").ticks(6).tickFormat(fixed(digits)));
    var items = [];
    rows.forEach(function (r) { series.forEach(function (s) { items.push({row: r, s: s, v: r[s.key]}); }); });
    var g = svg.selectAll("g.item").data(items).enter().append("g").attr("class", "item")
      .attr("transform", function (d) { return "translate(" + (x0(d.row.name) + x1(d.s.key)) + ",0)"; });
    var bar = g.append("rect").attr("class", "bar").attr("data-variant", function (d) { return d.row.name; })
      .attr("data-series", function (d) { return d.s.key; })
      .attr("y", function (d) { return y(Math.max(0, d.v.mean)); }).attr("width", x1.rangeBand())
      .attr("height", function (d) { return Math.abs(y(0) - y(d.v.mean)); })
      .style("fill", function (d) { return series.length > 1 ? d.s.fill : colour(d.row.name); });
    var whisker = g.append("g").attr("class", "interval");
    var mid = x1.rangeBand() / 2;
    whisker.append("line").attr("x1", mid).attr("x2", mid)
      .attr("y1", function (d) { return y(d.v.low); }).attr("y2", function (d) { return y(d.v.high); });
    [["low"], ["high"]].forEach(function (end) {
      whisker.append("line").attr("x1", mid - 5).attr("x2", mid + 5)
        .attr("y1", function (d) { return y(d.v[end[0]]); }).attr("y2", function (d) { return y(d.v[end[0]]); });
    });
    hover(bar, function (d) { return d.row.name + ", " + d.s.label + ": " + interval(d.v, digits); });
    if (series.length > 1) {
      var legend = svg.append("g").attr("class", "legend").attr("transform", "translate(" + (w - 200) + ",0)");
      series.forEach(function (s, i) {
        legend.append("rect").attr("y", i * 16).attr("width", 12).attr("height", 12).style("fill", s.fill);
        legend.append("text").attr("x", 18).attr("y", i * 16 + 10).text(s.label);
      });
    }
  }

  bars("revenue", S.variants, [{key: "revenue_per_install", label: "revenue per install"}], 4);
  bars("play", S.variants, [{key: "play_minutes_per_install", label: "play minutes per install"}], 1);
  bars("ads", S.variants, [{key: "forced_ads_per_play_hour", label: "forced ads per play-hour", fill: "#d1662f"},
                           {key: "interstitials_per_play_hour", label: "interstitials per play-hour", fill: "#2f7fd1"},
                           {key: "rewarded_per_play_hour", label: "rewarded per play-hour", fill: "#2aa876"}], 1);

  // Paired differences: a point with its interval on either side of zero.
  (function () {
    var box = d3.select("#paired");
    if (!S.paired.length) { box.append("p").attr("class", "hint").text("One variant only: nothing to pair."); return; }
    var margin = {top: 10, right: 30, bottom: 30, left: 130}, w = 660, h = 36 * S.paired.length;
    var svg = box.append("svg").attr("class", "chart")
      .attr("width", w + margin.left + margin.right).attr("height", h + margin.top + margin.bottom)
      .append("g").attr("transform", "translate(" + margin.left + "," + margin.top + ")");
    var lo = d3.min(S.paired, function (p) { return p.revenue_per_install.low; });
    var hi = d3.max(S.paired, function (p) { return p.revenue_per_install.high; });
    var reach = Math.max(Math.abs(lo), Math.abs(hi)) * 1.1 || 1;
    var x = d3.scale.linear().domain([-reach, reach]).range([0, w]).nice();
    var y = d3.scale.ordinal().domain(S.paired.map(function (p) { return p.name; })).rangeRoundBands([0, h], 0.3);
    svg.append("g").attr("class", "axis").attr("transform", "translate(0," + h + ")").call(d3.svg.axis().scale(x).orient("bottom").ticks(8));
    svg.append("g").attr("class", "axis").call(d3.svg.axis().scale(y).orient("left"));
    svg.append("line").attr("class", "zero").attr("x1", x(0)).attr("x2", x(0)).attr("y1", 0).attr("y2", h);
    var g = svg.selectAll("g.pair").data(S.paired).enter().append("g").attr("class", "pair interval")
      .attr("data-variant", function (p) { return p.name; })
      .attr("transform", function (p) { return "translate(0," + (y(p.name) + y.rangeBand() / 2) + ")"; });
    g.append("line").attr("x1", function (p) { return x(p.revenue_per_install.low); }).attr("x2", function (p) { return x(p.revenue_per_install.high); });
    g.append("line").attr("x1", function (p) { return x(p.revenue_per_install.low); }).attr("x2", function (p) { return x(p.revenue_per_install.low); }).attr("y1", -6).attr("y2", 6);
    g.append("line").attr("x1", function (p) { return x(p.revenue_per_install.high); }).attr("x2", function (p) { return x(p.revenue_per_install.high); }).attr("y1", -6).attr("y2", 6);
    var dot = g.append("circle").attr("class", "mark").attr("r", 5).attr("cx", function (p) { return x(p.revenue_per_install.mean); })
      .style("fill", function (p) { return colour(p.name); });
    hover(dot, function (p) {
      return p.name + " minus " + S.variants[0].name + ", " + p.pairs + " paired devices: " + interval(p.revenue_per_install, 6) +
        " USD per install (" + (p.percent >= 0 ? "+" : "") + p.percent.toFixed(1) + " %)";
    });
  })();

  // Revenue per device: one histogram per variant over shared bins, drawn over each other.
  (function () {
    var margin = {top: 10, right: 20, bottom: 30, left: 50}, w = 720, h = 220;
    var all = [];
    S.variants.forEach(function (v) { all = all.concat(v.deviceRevenue); });
    var x = d3.scale.linear().domain([0, d3.max(all) || 1]).range([0, w]).nice();
    var bins = x.ticks(30);
    var layout = d3.layout.histogram().bins(bins);
    var hists = S.variants.map(function (v) { return {name: v.name, bins: layout(v.deviceRevenue)}; });
    var top = d3.max(hists, function (hh) { return d3.max(hh.bins, function (b) { return b.y; }); }) || 1;
    var y = d3.scale.linear().domain([0, top]).range([h, 0]).nice();
    var svg = d3.select("#histogram").append("svg").attr("class", "chart")
      .attr("width", w + margin.left + margin.right).attr("height", h + margin.top + margin.bottom)
      .append("g").attr("transform", "translate(" + margin.left + "," + margin.top + ")");
    svg.append("g").attr("class", "axis").attr("transform", "translate(0," + h + ")").call(d3.svg.axis().scale(x).orient("bottom"));
    svg.append("g").attr("class", "axis").call(d3.svg.axis().scale(y).orient("left").ticks(5));
    hists.forEach(function (hh) {
      var b = svg.append("g").selectAll("rect").data(hh.bins).enter().append("rect")
        .attr("class", "hist-bar").attr("data-variant", hh.name)
        .attr("x", function (d) { return x(d.x); }).attr("width", function (d) { return Math.max(1, x(d.x + d.dx) - x(d.x) - 1); })
        .attr("y", function (d) { return y(d.y); }).attr("height", function (d) { return h - y(d.y); })
        .style("fill", colour(hh.name));
      hover(b, function (d) { return hh.name + ": " + d.y + " devices with " + d.x.toFixed(4) + " to " + (d.x + d.dx).toFixed(4) + " USD"; });
    });
    var legend = svg.append("g").attr("class", "legend").attr("transform", "translate(" + (w - 160) + ",0)");
    S.variants.forEach(function (v, i) {
      legend.append("rect").attr("y", i * 16).attr("width", 12).attr("height", 12).style("fill", colour(v.name)).style("opacity", 0.55);
      legend.append("text").attr("x", 18).attr("y", i * 16 + 10).text(v.name);
    });
  })();

  var root = document.getElementById("charts");
  root.setAttribute("data-render-ms", (performance.now() - started).toFixed(1));
  root.setAttribute("data-status", "rendered");
})();
