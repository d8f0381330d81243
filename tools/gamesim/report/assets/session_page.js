// Draws a session's lanes from SESSION (written by gamesim): real seconds across, game
// seconds on a second axis where the two clocks part, one row per lane, zoom and pan on
// the time axis, every mark's trace records on hover, and a legend of the marks drawn.
// The chart starts as wide as its box, the whole session in view, down to a phone's width;
// below that the box scrolls.
(function () {
  "use strict";
  var started = performance.now();
  var root = document.getElementById("timeline");
  var S = SESSION;
  var box = document.getElementById("lane-box");
  var width = Math.max(320, box.clientWidth || 1200);
  var narrow = width < 640;
  var laneHeight = 18, gap = 4, left = narrow ? 118 : 190, right = narrow ? 10 : 24, top = narrow ? 12 : 34;
  var inner = width - left - right;

  // Lanes that hold nothing are left out, but the full-screen ads always show.
  var used = {};
  S.marks.forEach(function (m) { used[m.l] = true; });
  S.breaches.forEach(function (b) { used[b.lane] = true; });
  var lanes = S.lanes.filter(function (l) { return used[l.id] || l.id.indexOf("ad:") === 0 || l.id === "cover"; });
  var row = {};
  lanes.forEach(function (l, i) { row[l.id] = i; });
  var height = lanes.length * (laneHeight + gap);
  var gameAxisAt = top + height + 26;
  var differ = S.clock.some(function (p) { return Math.abs(p[0] - p[1]) > 1e-6; });
  var total = gameAxisAt + (differ ? 30 : 4);

  var x = d3.scale.linear().domain([0, Math.max(S.end, 1)]).range([0, inner]);
  var svg = d3.select(root).append("svg").attr("class", "chart").attr("width", width).attr("height", total);
  svg.append("defs").append("clipPath").attr("id", "lanes-clip")
    .append("rect").attr("width", inner).attr("height", height + 2).attr("y", -1);

  var names = svg.append("g").attr("transform", "translate(0," + top + ")");
  var lastGroup = null;
  lanes.forEach(function (l, i) {
    var y = i * (laneHeight + gap);
    // On a narrow screen the lane names need the whole margin: the groups show by their names alone.
    if (l.group !== lastGroup && !narrow) {
      names.append("text").attr("class", "group-name").attr("x", 4).attr("y", y + 12).text(l.group);
      lastGroup = l.group;
    }
    var name = names.append("text").attr("class", "lane-name").attr("x", left - 8).attr("y", y + 13)
      .style("font-size", narrow ? "10px" : null)
      .attr("text-anchor", "end").attr("data-lane", l.id).text(l.name);
    // A name longer than the margin is shortened; hovering it shows it whole.
    var node = name.node(), words = l.name;
    if (node.getComputedTextLength() > left - 10) {
      name.append("title").text(l.name);
      while (words.length > 1 && node.getComputedTextLength() > left - 10) {
        words = words.slice(0, -1);
        node.firstChild.nodeValue = words + "\u2026";
      }
    }
  });

  var plot = svg.append("g").attr("transform", "translate(" + left + "," + top + ")");
  plot.selectAll("rect.lane-bg").data(lanes).enter().append("rect")
    .attr("class", function (l, i) { return "lane-bg" + (i % 2 ? " odd" : ""); })
    .attr("y", function (l, i) { return i * (laneHeight + gap) - gap / 2; })
    .attr("width", inner).attr("height", laneHeight + gap);
  var axisG = plot.append("g").attr("class", "axis real").attr("transform", "translate(0," + (height + 2) + ")");
  svg.append("text").attr("x", left - 8).attr("y", top + height + 16).attr("text-anchor", "end").text("real s");
  var gameG = null;
  if (differ) {
    gameG = plot.append("g").attr("class", "axis game").attr("transform", "translate(0," + (gameAxisAt - top) + ")");
    svg.append("text").attr("x", left - 8).attr("y", gameAxisAt + 14).attr("text-anchor", "end").attr("fill", "#7b5ea7").text("game s");
  }
  var body = plot.append("g").attr("clip-path", "url(#lanes-clip)");

  var spans = S.marks.filter(function (m) { return m.s; });
  var ticks = S.marks.filter(function (m) { return !m.s; });
  function laneY(id) { return row[id] * (laneHeight + gap); }
  var spanSel = body.selectAll("rect.mark").data(spans).enter().append("rect")
    .attr("class", "mark span").attr("data-lane", function (m) { return m.l; })
    .attr("data-type", function (m) { return m.k; })
    .attr("y", function (m) { return laneY(m.l) + (m.k === "expanded" ? laneHeight * 0.25 : 0); })
    .attr("height", function (m) { return m.k === "expanded" ? laneHeight * 0.5 : laneHeight; });
  var tickSel = body.selectAll("line.mark").data(ticks).enter().append("line")
    .attr("class", "mark tick").attr("data-lane", function (m) { return m.l; })
    .attr("data-type", function (m) { return m.k; })
    .attr("y1", function (m) { return laneY(m.l) + 1; })
    .attr("y2", function (m) { return laneY(m.l) + laneHeight - 1; });
  var breachLines = body.selectAll("line.breach-line").data(S.breaches).enter().append("line")
    .attr("class", "breach-line").attr("y1", 0).attr("y2", height);
  var breachSel = body.selectAll("path.breach").data(S.breaches).enter().append("path")
    .attr("class", "mark breach").attr("data-lane", function (b) { return b.lane; }).attr("data-type", "breach")
    .attr("d", "M0,-6L6,0L0,6L-6,0Z");

  // Game seconds at the real seconds where their pace changes: a polylinear scale, with the
  // stretches where game time stands still left out of its domain.
  function gameScale() {
    var dom = [], ran = [];
    S.clock.forEach(function (p) {
      if (dom.length && p[1] <= dom[dom.length - 1]) return;
      dom.push(p[1]); ran.push(x(p[0]));
    });
    if (dom.length < 2) { dom = [0, 1]; ran = [x(0), x(1)]; }
    return d3.scale.linear().domain(dom).range(ran);
  }

  var xAxis = d3.svg.axis().scale(x).orient("bottom").ticks(Math.max(2, Math.floor(inner / 60)));
  function draw() {
    spanSel.attr("x", function (m) { return x(m.b); })
      .attr("width", function (m) { return Math.max(1.5, x(m.e) - x(m.b)); });
    tickSel.attr("x1", function (m) { return x(m.b); }).attr("x2", function (m) { return x(m.b); });
    breachLines.attr("x1", function (b) { return x(b.at); }).attr("x2", function (b) { return x(b.at); });
    breachSel.attr("transform", function (b) { return "translate(" + x(b.at) + "," + (laneY(b.lane) + laneHeight / 2) + ")"; });
    axisG.call(xAxis);
    if (gameG) {
      var g = gameScale();
      var visible = x.domain();
      var ticksAt = d3.scale.linear().domain([g.invert(0), g.invert(inner)]).ticks(Math.max(2, Math.floor(inner / 60)))
        .filter(function (v) { var px = g(v); return px >= 0 && px <= inner; });
      gameG.call(d3.svg.axis().scale(g).orient("bottom").tickValues(ticksAt));
      gameG.select("path").attr("d", "M0,0H" + inner);
      void visible;
    }
  }

  var zoom = d3.behavior.zoom().x(x).scaleExtent([1, 2000]).on("zoom", function () {
    // Keep the session inside the view.
    var d = x.domain(), span = d[1] - d[0], end = Math.max(S.end, 1);
    if (d[0] < 0) x.domain([0, span]);
    else if (d[1] > end) x.domain([end - span, end]);
    zoom.x(x);
    draw();
  });
  svg.append("rect").attr("x", left).attr("y", top + height).attr("width", inner).attr("height", total - top - height)
    .attr("fill", "transparent").style("cursor", "ew-resize").call(zoom);
  plot.call(zoom);

  // Hover: the mark's words and its trace records.
  var tip = d3.select("#tooltip");
  function show(words, recs) {
    var text = "<b></b>";
    tip.html(text).select("b").text(words);
    (recs || []).forEach(function (r) {
      if (S.records[r] !== undefined) tip.append("div").text(JSON.stringify(S.records[r]));
    });
    tip.style("display", "block");
  }
  function move() {
    var e = d3.event, w = tip.node().offsetWidth;
    tip.style("left", Math.min(e.clientX + 14, window.innerWidth - w - 8) + "px").style("top", (e.clientY + 14) + "px");
  }
  function hide() { tip.style("display", "none"); }
  function when(m) {
    return m.s ? m.b.toFixed(3) + " - " + m.e.toFixed(3) + " real s: " : m.b.toFixed(3) + " real s: ";
  }
  spanSel.on("mouseover", function (m) { show(when(m) + m.t, m.r); }).on("mousemove", move).on("mouseout", hide);
  tickSel.on("mouseover", function (m) { show(when(m) + m.t, m.r); }).on("mousemove", move).on("mouseout", hide);
  breachSel.on("mouseover", function (b) { show(b.at.toFixed(3) + " real s: check failed: " + b.text, b.record === null ? [] : [b.record]); })
    .on("mousemove", move).on("mouseout", hide);

  // The legend: one swatch for each kind of mark the session has, under the chart.
  var kinds = {
    "up": "loading cover up", "closed": "gate closed", "held": "app-open lock held", "shown": "banner shown",
    "expanded": "banner expanded", "loading": "ad loading", "back-off": "back-off wait before the next load",
    "paused": "app paused", "still": "time scale 0", "failed": "failed",
    "tick event": "analytics event", "tick action": "player action", "tick paid": "ad paid", "tick reward": "reward granted",
    "tick requested": "load requested", "tick loaded": "ad loaded", "tick collapsed": "banner collapsed",
    "tick failed": "load or show failed", "tick refused": "ad refused", "tick fault": "fault injected",
    "tick quit": "the player quits", "tick repeat": "notice repeated or stale"
  };
  var onScreen = {"ad:interstitial": "interstitial on screen", "ad:rewarded": "rewarded on screen", "ad:app_open": "app-open ad on screen"};
  var seen = {}, entries = [];
  S.marks.forEach(function (m) {
    var key = m.s ? (m.k === "on screen" ? m.l + " " + m.k : m.k) : "tick " + m.k;
    if (seen[key]) return;
    seen[key] = true;
    var words = m.s && m.k === "on screen" ? (onScreen[m.l] || m.l + " on screen") : (kinds[key] || m.k);
    entries.push({key: key, span: m.s, lane: m.l, type: m.k, words: words});
  });
  entries.sort(function (a, b) { return (b.span ? 1 : 0) - (a.span ? 1 : 0); });  // spans first, then ticks
  if (S.breaches.length) entries.push({key: "breach", breach: true, words: "check breached"});
  var legend = d3.select("#lane-legend");
  var item = legend.selectAll("span.item").data(entries).enter().append("span").attr("class", "item")
    .attr("data-key", function (e) { return e.key; });
  var swatch = item.append("svg").attr("width", 14).attr("height", 12);
  swatch.each(function (e) {
    var s = d3.select(this);
    if (e.breach) s.append("path").attr("class", "breach").attr("d", "M7,0L13,6L7,12L1,6Z");
    else if (e.span) s.append("rect").attr("width", 14).attr("height", 12).attr("data-lane", e.lane).attr("data-type", e.type);
    else s.append("line").attr("x1", 7).attr("x2", 7).attr("y1", 0).attr("y2", 12).attr("data-lane", e.lane).attr("data-type", e.type);
  });
  item.append("span").text(function (e) { return e.words; });

  draw();
  root.setAttribute("data-marks", S.marks.length);
  root.setAttribute("data-render-ms", (performance.now() - started).toFixed(1));
  root.setAttribute("data-status", "rendered");
})();
