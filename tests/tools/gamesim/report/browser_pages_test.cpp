#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>

#include "gamesim/report/pictures.h"
#include "gamesim/report/session_lanes.h"
#include "gamesim/report/headless_browser.h"
#include "report_fixture.h"

// The pages opened in headless Chromium from disk with the network off: the script runs
// without an error, the DOM holds one mark per full-screen ad on screen in its lane and the
// check results, the study page leads with its answer, and both pages fit a desktop's and a
// phone's width; a screenshot of each page is kept in the build's test-artefacts folder.

namespace {

// Resolved against the working directory of the test process. Creating a folder that already
// exists is no error, so repeated calls are fine.
std::filesystem::path Artefacts() {
    auto dir = std::filesystem::current_path() / "test-artefacts";
    std::filesystem::create_directories(dir);
    return dir;
}

// The marks in a dumped DOM by lane and type: "ad:interstitial on screen" -> count for
// spans, "ad:interstitial failed tick" for instants.
std::map<std::string, int> Marks(const std::string& dom) {
    std::map<std::string, int> marks;
    // Works on one opening tag at a time, since [^>]* cannot run past its end. A rect with
    // data-lane "ad:rewarded" and data-type "on screen" counts under "ad:rewarded on screen"; a
    // line or path with the same attributes counts under "ad:rewarded on screen tick".
    static const std::regex tag(R"re(<(rect|line|path) [^>]*class="mark[^"]*"[^>]*>)re");
    static const std::regex lane(R"re(data-lane="([^"]*)")re"), type(R"re(data-type="([^"]*)")re");
    for (auto it = std::sregex_iterator(dom.begin(), dom.end(), tag); it != std::sregex_iterator(); ++it) {
        const std::string element = it->str();
        std::smatch l, t;
        // A mark without a lane or a type has no key to count under and is left out.
        if (!std::regex_search(element, l, lane) || !std::regex_search(element, t, type)) continue;
        ++marks[l[1].str() + " " + t[1].str() + ((*it)[1] == "rect" ? "" : " tick")];
    }
    return marks;
}

// Run after a page's own script: what sticks out past the viewport (outside the lane chart's
// box, which may scroll) or past the chart it is drawn in, which legend overlaps a mark, and
// which chart has no mark. The findings go into an element of the page, and to the page
// around it when it is framed.
constexpr const char* kLayoutCheck = R"(<script>
(function () {
  function name(e) {
    var cls = e.getAttribute("class"), text = e.tagName.toLowerCase() === "text" ? " \"" + e.textContent + "\"" : "";
    return e.tagName.toLowerCase() + (e.id ? "#" + e.id : "") + (cls ? "." + cls.replace(/ /g, ".") : "") + text;
  }
  var width = document.documentElement.clientWidth, box = document.getElementById("lane-box"), wide = [], over = [], bare = [];
  Array.prototype.forEach.call(document.querySelectorAll("body *"), function (e) {
    if (e.closest("#tooltip")) return;
    var r = e.getBoundingClientRect();
    if (!r.width && !r.height) return;
    var svg = e.tagName.toLowerCase() === "svg" ? null : e.closest("svg");
    if (svg) {
      // Inside a chart only its words can be cut off, by the chart's own edge.
      var s = svg.getBoundingClientRect();
      if (e.tagName.toLowerCase() === "text" && (r.left < s.left - 0.5 || r.right > s.right + 0.5)) wide.push(name(e) + " is cut off");
      return;
    }
    if (box && box !== e && box.contains(e)) return;
    if (r.left < -0.5 || r.right > width + 0.5) wide.push(name(e) + " " + r.left.toFixed(0) + " to " + r.right.toFixed(0));
  });
  if (document.documentElement.scrollWidth > width) wide.push("the page scrolls to " + document.documentElement.scrollWidth);
  if (box && box.scrollWidth > box.clientWidth + 0.5) wide.push("the lane chart does not start fitted to its box");
  var marks = Array.prototype.map.call(document.querySelectorAll(".mark"), function (m) { return m.getBoundingClientRect(); });
  Array.prototype.forEach.call(document.querySelectorAll(".legend"), function (l, i) {
    var a = l.getBoundingClientRect();
    marks.forEach(function (b) {
      if (a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom) over.push("legend " + i + " at " + a.top.toFixed(0));
    });
  });
  Array.prototype.forEach.call(document.querySelectorAll(".chart-box, #timeline"), function (c) {
    if (!c.querySelector(".mark")) bare.push(c.id || c.getAttribute("data-metric"));
  });
  var status = document.querySelector("[data-status]");
  var found = {width: String(width), wide: wide.join("; "), overlaps: over.join("; "), bare: bare.join("; "),
               status: status ? status.getAttribute("data-status") : "none"};
  var out = document.createElement("div");
  out.id = "layout-check";
  ["width", "wide", "overlaps", "bare", "status"].forEach(function (k) { out.setAttribute("data-" + k, found[k]); });
  document.body.appendChild(out);
  if (window.parent !== window) window.parent.postMessage(found, "*");
})();
</script>
)";

// A page around another in a frame `width` CSS pixels wide: Chromium's window is no narrower
// than 500, a phone's screen is.
constexpr const char* kPhoneFrame = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body style="margin:0">
<iframe src="PAGE" style="border:0;display:block;width:WIDTHpx;height:HEIGHTpx"></iframe>
<script>
window.addEventListener("message", function (e) {
  var out = document.createElement("div");
  out.id = "layout-check";
  ["width", "wide", "overlaps", "bare", "status"].forEach(function (k) { out.setAttribute("data-" + k, e.data[k]); });
  document.body.appendChild(out);
});
</script>
</body></html>
)";

struct Layout {
    std::string width, wide, overlaps, bare, status;
};

Layout LayoutOf(const std::string& dom) {
    static const std::regex check(
        R"re(<div id="layout-check" data-width="([^"]*)" data-wide="([^"]*)" data-overlaps="([^"]*)" data-bare="([^"]*)" data-status="([^"]*)")re");
    std::smatch m;
    if (!std::regex_search(dom, m, check)) return {"", "no layout check in the page", "", "", ""};
    return {m[1].str(), m[2].str(), m[3].str(), m[4].str(), m[5].str()};
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

std::filesystem::path WithExtension(std::filesystem::path page, const std::string& extension) {
    return page.replace_extension(extension);
}

// A copy of `page` that checks its own layout once it is drawn, framed at a phone's width
// when `window` is narrower than Chromium's.
std::filesystem::path WithLayoutCheck(const std::filesystem::path& page, gamesim::report::Window window) {
    std::string html = gamesim::report::ReadAll(page);
    html.insert(html.rfind("</body>"), kLayoutCheck);
    const auto checked = WithExtension(page, ".checked.html");
    std::ofstream(checked, std::ios::binary) << html;
    if (window.width >= 500) return checked;
    std::string frame = kPhoneFrame;
    frame.replace(frame.find("PAGE"), 4, checked.filename().string());
    frame.replace(frame.find("WIDTH"), 5, std::to_string(window.width));
    frame.replace(frame.find("HEIGHT"), 6, std::to_string(window.height));
    const auto framed = WithExtension(page, ".phone.html");
    std::ofstream(framed, std::ios::binary) << frame;
    return framed;
}

class BrowserPages : public ::testing::Test {
protected:
    void SetUp() override {
        chromium_ = gamesim::report::FindChromium();
        // A fatal failure in SetUp keeps the test body from running, so Open is not reached with
        // an empty browser path.
        ASSERT_FALSE(chromium_.empty()) << "headless Chromium is not on PATH: ./dev installs the Debian package chromium";
        work_ = report_test::TempDir("browser");
    }
    void TearDown() override { std::filesystem::remove_all(work_); }

    // Dumps the page's DOM and keeps a screenshot as `shot`.
    std::string Open(const std::filesystem::path& page, const std::string& shot, gamesim::report::Window window = {}) {
        const auto dom = gamesim::report::RunChromium(chromium_, page, "--dump-dom", work_, window);
        EXPECT_EQ(dom.status, 0) << dom.log;
        EXPECT_EQ(dom.log.find("Uncaught"), std::string::npos) << dom.log;
        EXPECT_EQ(dom.log.find("net::ERR"), std::string::npos) << "the page asked for the network:\n" << dom.log;
        const auto png = Artefacts() / shot;
        const auto picture = gamesim::report::RunChromium(chromium_, page, "--screenshot=" + png.string(), work_, window);
        EXPECT_EQ(picture.status, 0) << picture.log;
        EXPECT_GT(std::filesystem::exists(png) ? std::filesystem::file_size(png) : 0, 10000u) << png;
        return dom.out;
    }

    std::string chromium_;
    std::filesystem::path work_;
};

}  // namespace

TEST_F(BrowserPages, TheSessionPageDrawsEveryFullScreenAdOnItsLaneAndTheChecks) {
    for (const std::string name : {"long_session", "faulty_sdks"}) {
        SCOPED_TRACE(name);
        engine::MemoryKeyValueStore store;
        const sim::Scenario scenario = report_test::Shipped(name);  // the report holds on to it
        const auto result = gamesim::PlaySession(store, scenario);
        const auto records = result->trace.Records();
        const auto page = work_ / (name + ".html");
        std::string error;
        ASSERT_TRUE(gamesim::report::WriteSessionPictures(records, name, page.string(), "", error)) << error;
        const std::string html = gamesim::report::ReadAll(page);
        EXPECT_EQ(html.find("<script src"), std::string::npos);
        EXPECT_EQ(html.find("<link"), std::string::npos);

        const std::string dom = Open(page, "session_page_" + name + ".png");
        EXPECT_NE(dom.find(R"(data-status="rendered")"), std::string::npos) << "the script did not finish";
        EXPECT_NE(dom.find(R"(<div id="errors"></div>)"), std::string::npos) << "the page shows a script error";

        const auto marks = Marks(dom);
        auto count = [&marks](const std::string& key) { return marks.count(key) ? marks.at(key) : 0; };
        for (const std::string format : {"interstitial", "rewarded", "app_open"}) {
            // Every ad the SDK really displayed (a repeated notice is no second ad) has its span:
            // on screen until hidden, or until it failed to display.
            int displayed = 0;
            for (const auto& r : records) {
                const auto& args = r.fields.contains("args") ? r.fields["args"] : nlohmann::ordered_json::array();
                displayed += r.kind == "sdk" && r.fields.value("call", "") == "OnAdDisplayed" && !args.empty() &&
                             args[0] == format && r.fields.value("fault", "") != "duplicate_notice" &&
                             r.fields.value("fault", "") != "stale_notice";
            }
            const std::string lane = "ad:" + format;
            EXPECT_EQ(count(lane + " on screen") + count(lane + " failed"), displayed) << lane;
        }
        const int breaches = static_cast<int>(result->report->Breaches().size());
        int breachMarks = 0;
        for (const auto& [key, n] : marks) breachMarks += key.ends_with(" breach tick") ? n : 0;
        EXPECT_EQ(breachMarks, breaches);
        EXPECT_NE(dom.find(breaches == 0 ? "checks: all passed" : "checks: " + std::to_string(breaches) + " breach(es)"),
                  std::string::npos);

        // Every kind of mark drawn has its entry in the legend.
        for (const auto& [key, n] : marks) {
            const std::string lane = key.substr(0, key.find(' '));
            const bool tick = key.ends_with(" tick");
            const std::string type = key.substr(lane.size() + 1, key.size() - lane.size() - 1 - (tick ? 5 : 0));
            const std::string entry = type == "breach" ? "breach" : tick ? "tick " + type : type == "on screen" ? lane + " " + type : type;
            EXPECT_EQ(Count(dom, "data-key=\"" + entry + "\""), 1) << key;
        }
        // The summary's tables: each format's totals, and each interstitial refused at a closed
        // gate with what had closed it.
        const gamesim::SessionSummary& summary = result->report->Summary();
        for (const std::string& format : summary.Formats()) {
            const auto totals = summary.TotalsOf(format);
            const std::string row = R"(<tr class="total"><td class="name">total</td><td data-label="of">)" + format +
                                    R"(</td><td class="num" data-label="requests">)" + std::to_string(totals.requests) +
                                    R"(</td><td class="num" data-label="shows">)" + std::to_string(totals.shows) + "</td>";
            EXPECT_NE(dom.find(row), std::string::npos) << row;
        }
        EXPECT_FALSE(summary.gateRefusals.empty());
        for (const gamesim::GateRefusal& g : summary.gateRefusals) {
            const std::regex row(R"(<td class="name" data-label="placement">)" + g.placement +
                                 R"(</td><td data-label="refused at">[^<]*</td><td data-label="closed by">)" + g.gate + "</td>");
            EXPECT_TRUE(std::regex_search(dom, row)) << g.placement << " closed by " << g.gate;
        }
    }
}

namespace {

std::filesystem::path StudyPage(const std::filesystem::path& work, const std::string& name, int devices) {
    const auto results = (work / (name + ".db")).string();
    report_test::WriteResults(results, devices, true);
    std::string error;
    auto file = gamesim::results::ResultsFile::Open(results, error);
    EXPECT_TRUE(file) << error;
    const auto page = work / (name + ".html");
    EXPECT_TRUE(file && gamesim::report::WriteStudyPage(*gamesim::results::SummariseStudy(*file, error), page.string(), error)) << error;
    return page;
}

}  // namespace

TEST_F(BrowserPages, TheStudyPageLeadsWithThePairedAnswerAndDrawsEveryChart) {
    const auto page = StudyPage(work_, "study", 30);
    ASSERT_FALSE(HasFailure());
    const std::string dom = Open(page, "study_page.png");
    EXPECT_NE(dom.find(R"(data-status="rendered")"), std::string::npos) << "the script did not finish";
    EXPECT_NE(dom.find(R"(<div id="errors"></div>)"), std::string::npos) << "the page shows a script error";

    // The answer comes before every chart and before the variants' own means.
    const size_t answer = dom.find(R"(<table class="answer reflow">)");
    ASSERT_NE(answer, std::string::npos);
    EXPECT_LT(answer, dom.find(R"(id="charts")"));
    EXPECT_LT(answer, dom.find(R"(<table class="metrics reflow">)"));
    // "more" earns 20 % more on every device: clear of zero, and coloured as a rise.
    const std::regex revenue(R"re(<tr data-metric="revenue_per_install">.*?</tr>)re");
    std::smatch row;
    ASSERT_TRUE(std::regex_search(dom, row, revenue));
    EXPECT_NE(row.str().find(R"(class="num up")"), std::string::npos) << row.str();
    EXPECT_NE(row.str().find("+20.0 %"), std::string::npos) << row.str();
    EXPECT_NE(row.str().find("unadjusted"), std::string::npos) << row.str();
    // A retention day past the ten-day horizon has no row.
    EXPECT_NE(dom.find(R"(<tr data-metric="retention_d7">)"), std::string::npos);
    EXPECT_EQ(dom.find(R"(<tr data-metric="retention_d30">)"), std::string::npos);

    // A point per paired chart, and a whisker (a line and its two ends) where the difference
    // varies: play and forced ads are the same under both variants on every device, and say so.
    for (const std::string metric : {"revenue_per_install", "retention_d7", "play_minutes_per_install", "forced_ads_per_play_hour"}) {
        EXPECT_NE(dom.find(R"(class="chart-box difference" data-metric=")" + metric + R"("><svg)"), std::string::npos) << metric;
    }
    EXPECT_EQ(Count(dom, R"(class="mark whisker")"), 2 * 3);
    EXPECT_EQ(Count(dom, "no spread: the same on every device</text>"), 2);
    for (const std::string variant : {"control", "more"}) {
        SCOPED_TRACE(variant);
        EXPECT_TRUE(std::regex_search(dom, std::regex("<rect class=\"bar mark\" data-variant=\"" + variant + "\" data-series=\"revenue_per_install\"")));
        EXPECT_NE(dom.find(R"(<path class="mark step" data-variant=")" + variant + "\""), std::string::npos);
        EXPECT_NE(dom.find(R"(<circle class="mark" r="6" data-variant=")" + variant + "\""), std::string::npos) << "no trade-off point";
    }
}

// One device: no interval can be had, and none is drawn as if it had no width.
TEST_F(BrowserPages, AStudyOfOneDeviceSaysItsIntervalsCannotBeHad) {
    const auto page = StudyPage(work_, "one", 1);
    ASSERT_FALSE(HasFailure());
    const std::string dom = Open(page, "study_page_one_device.png");
    EXPECT_NE(dom.find(R"(data-status="rendered")"), std::string::npos) << "the script did not finish";
    EXPECT_EQ(Count(dom, R"(class="mark whisker")"), 0);
    EXPECT_EQ(Count(dom, R"(<text class="na")"), 4);
    const std::regex revenue(R"re(<tr data-metric="revenue_per_install">.*?</tr>)re");
    std::smatch row;
    ASSERT_TRUE(std::regex_search(dom, row, revenue));
    EXPECT_NE(row.str().find("n/a (one device)"), std::string::npos) << row.str();
    EXPECT_EQ(row.str().find("&#10003;"), std::string::npos) << "a difference without an interval is marked clear";
}

// At a desktop's width and at a phone's, nothing but the lane chart's box is wider than the
// screen (and that box starts with the whole session in view), no legend lies over a mark and
// every chart has marks in it.
TEST_F(BrowserPages, BothPagesFitADesktopAndAPhone) {
    std::vector<std::pair<std::string, std::filesystem::path>> pages;
    for (const std::string name : {"long_session", "faulty_sdks"}) {
        engine::MemoryKeyValueStore store;
        const sim::Scenario scenario = report_test::Shipped(name);
        const auto records = gamesim::PlaySession(store, scenario)->trace.Records();
        const auto page = work_ / (name + ".html");
        std::string error;
        ASSERT_TRUE(gamesim::report::WriteSessionPictures(records, name, page.string(), "", error)) << error;
        pages.emplace_back("session_page_" + name, page);
    }
    pages.emplace_back("study_page", StudyPage(work_, "study", 30));
    ASSERT_FALSE(HasFailure());
    for (const auto& [name, page] : pages) {
        // With the scrollbars shown: a page that grows long enough to need one as it is drawn must
        // not leave a chart wider than its box.
        for (const gamesim::report::Window window : {gamesim::report::Window{1400, 1800, true}, gamesim::report::Window{412, 2400, true}}) {
            const std::string shot = name + "_" + std::to_string(window.width) + ".png";
            SCOPED_TRACE(shot);
            const Layout layout = LayoutOf(Open(WithLayoutCheck(page, window), shot, window));
            EXPECT_GE(std::atoi(layout.width.c_str()), window.width - 20) << "the page is not as wide as the window";
            EXPECT_LE(std::atoi(layout.width.c_str()), window.width);
            EXPECT_EQ(layout.status, "rendered") << "the script did not finish";
            EXPECT_EQ(layout.wide, "") << "wider than the screen";
            EXPECT_EQ(layout.overlaps, "") << "a legend lies over a mark";
            EXPECT_EQ(layout.bare, "") << "a chart without marks";
        }
    }
}

// Names with markup, opened in the browser: the charts draw them as text, no element or
// script comes out of them, and the page renders to its end.
TEST_F(BrowserPages, NamesWithMarkupShowAsTextAndNeverAsElements) {
    const auto results = (work_ / "markup.db").string();
    ASSERT_NO_FATAL_FAILURE(report_test::WriteMarkupResults(results));
    std::string error;
    auto file = gamesim::results::ResultsFile::Open(results, error);
    ASSERT_TRUE(file) << error;
    const auto studyPage = work_ / "markup_study.html";
    ASSERT_TRUE(gamesim::report::WriteStudyPage(*gamesim::results::SummariseStudy(*file, error), studyPage.string(), error)) << error;
    const auto sessionPage = work_ / "markup_session.html";
    ASSERT_TRUE(gamesim::report::WriteSessionPictures(report_test::MarkupSessionRecords(), "markup", sessionPage.string(), "",
                                                      error))
        << error;

    std::string study;
    for (const auto& [page, shot] : {std::pair{studyPage, "markup_study.png"}, std::pair{sessionPage, "markup_session.png"}}) {
        SCOPED_TRACE(shot);
        const std::string dom = Open(page, shot);
        if (page == studyPage) study = dom;
        EXPECT_NE(dom.find(R"(data-status="rendered")"), std::string::npos) << "the script did not finish";
        EXPECT_NE(dom.find(R"(<div id="errors"></div>)"), std::string::npos) << "the page shows a script error";
        EXPECT_EQ(dom.find("<x-injected"), std::string::npos) << "a name became an element";
        EXPECT_EQ(dom.find(R"(data-injected="1")"), std::string::npos) << "a name's script ran";
        EXPECT_NE(dom.find("&lt;x-injected"), std::string::npos) << "the name shows as text";
    }
    // The histograms' headings, written by the script, name each variant as it is written.
    for (const auto& n : report_test::MarkupNames()) {
        std::string shown;  // as the browser writes a text node back: &, < and > escaped
        for (char c : n.raw) shown += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
        EXPECT_NE(study.find(">" + shown + ", 3 devices</span>"), std::string::npos) << n.raw;
    }
}
