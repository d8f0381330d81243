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
// check results; a screenshot of each page is kept in the build's test-artefacts folder.

namespace {

std::filesystem::path Artefacts() {
    auto dir = std::filesystem::current_path() / "test-artefacts";
    std::filesystem::create_directories(dir);
    return dir;
}

// The marks in a dumped DOM by lane and type: "ad:interstitial on screen" -> count for
// spans, "ad:interstitial failed tick" for instants.
std::map<std::string, int> Marks(const std::string& dom) {
    std::map<std::string, int> marks;
    static const std::regex tag(R"re(<(rect|line|path) [^>]*class="mark[^"]*"[^>]*>)re");
    static const std::regex lane(R"re(data-lane="([^"]*)")re"), type(R"re(data-type="([^"]*)")re");
    for (auto it = std::sregex_iterator(dom.begin(), dom.end(), tag); it != std::sregex_iterator(); ++it) {
        const std::string element = it->str();
        std::smatch l, t;
        if (!std::regex_search(element, l, lane) || !std::regex_search(element, t, type)) continue;
        ++marks[l[1].str() + " " + t[1].str() + ((*it)[1] == "rect" ? "" : " tick")];
    }
    return marks;
}

class BrowserPages : public ::testing::Test {
protected:
    void SetUp() override {
        chromium_ = gamesim::report::FindChromium();
        ASSERT_FALSE(chromium_.empty()) << "headless Chromium is not on PATH: ./dev installs the Debian package chromium";
        work_ = report_test::TempDir("browser");
    }
    void TearDown() override { std::filesystem::remove_all(work_); }

    // Dumps the page's DOM and keeps a screenshot as `shot`.
    std::string Open(const std::filesystem::path& page, const std::string& shot) {
        const auto dom = gamesim::report::RunChromium(chromium_, page, "--dump-dom", work_);
        EXPECT_EQ(dom.status, 0) << dom.log;
        EXPECT_EQ(dom.log.find("Uncaught"), std::string::npos) << dom.log;
        EXPECT_EQ(dom.log.find("net::ERR"), std::string::npos) << "the page asked for the network:\n" << dom.log;
        const auto png = Artefacts() / shot;
        const auto picture = gamesim::report::RunChromium(chromium_, page, "--screenshot=" + png.string(), work_);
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
    }
}

TEST_F(BrowserPages, TheStudyPageDrawsABarPerVariantAndThePairedDifference) {
    const auto results = (work_ / "study.db").string();
    ASSERT_NO_FATAL_FAILURE(report_test::WriteResults(results, 30));
    std::string error;
    auto file = gamesim::results::ResultsFile::Open(results, error);
    ASSERT_TRUE(file) << error;
    const auto page = work_ / "study.html";
    ASSERT_TRUE(gamesim::report::WriteStudyPage(*gamesim::results::SummariseStudy(*file, error), page.string(), error)) << error;

    const std::string dom = Open(page, "study_page.png");
    EXPECT_NE(dom.find(R"(data-status="rendered")"), std::string::npos) << "the script did not finish";
    EXPECT_NE(dom.find(R"(<div id="errors"></div>)"), std::string::npos) << "the page shows a script error";
    for (const std::string variant : {"control", "more"}) {
        const std::regex bar("<rect class=\"bar\" data-variant=\"" + variant + "\" data-series=\"revenue_per_install\"");
        EXPECT_TRUE(std::regex_search(dom, bar)) << variant;
    }
    EXPECT_NE(dom.find(R"(class="pair interval" data-variant="more")"), std::string::npos);
    EXPECT_NE(dom.find("hist-bar"), std::string::npos);
    EXPECT_NE(dom.find("<tr class=\"variant\"><td>more</td>"), std::string::npos);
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
    // The histogram's legend, drawn by the script, names each variant as it is written.
    for (const auto& n : report_test::MarkupNames()) {
        std::string shown;  // as the browser writes a text node back: &, < and > escaped
        for (char c : n.raw) shown += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
        EXPECT_NE(study.find(">" + shown + "</text>"), std::string::npos) << n.raw;
    }
}
