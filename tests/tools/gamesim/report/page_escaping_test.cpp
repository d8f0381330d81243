// Every text a page shows that came from outside the program (a study's, variant's or
// scenario's name, a placement, a tap, a log line) is escaped where the page writes it as
// HTML and stays whole in the page's data, whatever markup it holds.
#include <gtest/gtest.h>

#include <string>

#include "gamesim/report/session_page.h"
#include "gamesim/report/study_page.h"
#include "report_fixture.h"

namespace {

using Json = nlohmann::ordered_json;
using report_test::MarkupNames;

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The page's data: the JSON the script element `var NAME = ...;` holds.
Json PageData(const std::string& page, const std::string& name) {
    const std::string start = "var " + name + " = ";
    const size_t from = page.find(start);
    if (from == std::string::npos) {
        ADD_FAILURE() << "no " << name << " in the page";
        return {};
    }
    const size_t to = page.find(";\n</script>", from);
    return Json::parse(page.substr(from + start.size(), to - from - start.size()));
}

// No name shows as raw markup anywhere in the page, not even inside its data.
void ExpectNoRawName(const std::string& page) {
    for (const auto& n : MarkupNames()) EXPECT_EQ(page.find(n.raw), std::string::npos) << n.raw;
    EXPECT_EQ(page.find("<x-injected"), std::string::npos);
    EXPECT_EQ(Occurrences(page, "</script>"), Occurrences(page, "<script>")) << "a name ends a script element";
}

}  // namespace

TEST(PageEscaping, TheStudyPageEscapesTheStudyAndEveryVariantName) {
    const auto dir = report_test::TempDir("escaping");
    const std::string path = (dir / "markup.db").string();
    ASSERT_NO_FATAL_FAILURE(report_test::WriteMarkupResults(path));
    std::string error;
    auto file = gamesim::results::ResultsFile::Open(path, error);
    ASSERT_TRUE(file) << error;
    const std::string page = gamesim::report::StudyPage(*gamesim::results::SummariseStudy(*file, error), error);
    std::filesystem::remove_all(dir);
    ASSERT_FALSE(page.empty()) << error;
    ExpectNoRawName(page);

    const auto& names = MarkupNames();
    EXPECT_NE(page.find("<title>study: " + names[0].escaped + "</title>"), std::string::npos);
    EXPECT_NE(page.find("<h1>study: " + names[0].escaped + "</h1>"), std::string::npos);
    EXPECT_NE(page.find("study " + names[1].escaped + "; " + names[3].escaped + "</p>"), std::string::npos) << "hash, version";
    for (size_t v = 0; v < names.size(); ++v) {
        SCOPED_TRACE(names[v].raw);
        EXPECT_NE(page.find("<tr class=\"variant\"><td class=\"name\" data-label=\"variant\">" + names[v].escaped + "</td>"),
                  std::string::npos);
        if (v > 0) {
            EXPECT_NE(page.find("<th>" + names[v].escaped + " minus " + names[0].escaped + "</th>"), std::string::npos) << "answer column";
        }
        EXPECT_NE(page.find("\n" + names[v].escaped + ": 3 devices"), std::string::npos) << "text summary";
    }
    const Json data = PageData(page, "STUDY");
    EXPECT_EQ(data["name"], names[0].raw);
    ASSERT_EQ(data["variants"].size(), names.size());
    for (size_t v = 0; v < names.size(); ++v) EXPECT_EQ(data["variants"][v]["name"], names[v].raw);
    EXPECT_EQ(data["paired"][0]["name"], names[1].raw);
}

TEST(PageEscaping, TheSessionPageEscapesTheScenarioPlacementTapAndLogTexts) {
    const auto records = report_test::MarkupSessionRecords();
    std::string error;
    const std::string page = gamesim::report::SessionPage(records, "ignored", error);
    ASSERT_FALSE(page.empty()) << error;
    ExpectNoRawName(page);

    const auto& names = MarkupNames();
    EXPECT_NE(page.find("<title>" + names[0].escaped + ": session 1</title>"), std::string::npos);
    EXPECT_NE(page.find("<h1>" + names[0].escaped + ": session 1</h1>"), std::string::npos);
    EXPECT_NE(page.find(R"(<tr><td class="name" data-label="format">interstitial</td><td data-label="placement">)" + names[1].escaped +
                        "</td>"),
              std::string::npos)
        << "placement";
    EXPECT_NE(page.find(": " + names[2].escaped + "</li>"), std::string::npos) << "unknown tap";
    EXPECT_NE(page.find(": error logged: " + names[3].escaped + "</li>"), std::string::npos) << "log text";

    // The data carries them as they are: the placement in its ad's mark, the tap in the
    // player's, the error line in its breach.
    const Json data = PageData(page, "SESSION");
    std::string labels;
    for (const Json& m : data["marks"]) labels += m["t"].get<std::string>() + "\n";
    EXPECT_NE(labels.find("interstitial at " + names[1].raw), std::string::npos);
    EXPECT_NE(labels.find("tap " + names[2].raw), std::string::npos);
    std::string breaches;
    for (const Json& b : data["breaches"]) breaches += b["text"].get<std::string>() + "\n";
    EXPECT_NE(breaches.find("error logged: " + names[3].raw), std::string::npos);
    EXPECT_NE(breaches.find(names[2].raw), std::string::npos);
}
