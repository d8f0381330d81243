/*
 * Plants a recognisable account key in studies and looks for it in what the batch, merge, summary
 * and report commands write. For each place a key is put, the whole chain is run, from a plain
 * batch through two shards to the merged file and its page, and output and files are gathered into
 * one string for a single search. The study hash and the errors for malformed JSON are then
 * checked on their own.
 */
#include "gamesim/batch/study.h"
#include "tools/gamesim/batch/batch_fixture.h"

namespace gamesim::batch::testing {

namespace {

constexpr const char* kKey = "key-0123456789-from-the-account";

}  // namespace

// The ad account's key, wherever a study gives it, is never written: not in a results file, a
// merged file or a page, not on standard output or error, and not in an error line about the
// study. The study's hash still tells two keys apart.
TEST_F(BatchTest, TheAccountKeyOfAStudyIsWrittenNowhere) {
    const std::string key = kKey;
    Write("keyed.json", R"({"duration": 40, "mediation": {"sdk_key": ")" + key + R"("}})");
    const std::string variants = R"("variants": [{"name": "a"}, {"name": "b", "remote_config": {"interstitialAd_Interval": 40}}])";
    // The first of each pair labels the case and also decides, further down, whether a redaction
    // mark is expected.
    const std::pair<std::string, std::string> studies[] = {
        {"an inline scenario",
         R"({"name": "s", "devices": 4, "scenario": {"duration": 40, "mediation": {"sdk_key": ")" + key + R"("}}, )" + variants + "}"},
        {"a drawn field", R"({"name": "s", "devices": 4, "scenario": {"duration": 40},
            "population": {"mediation.sdk_key": {"choice": {"values": [")" + key + R"(", ")" + key + R"(-2"]}}}, )" + variants + "}"},
        {"the scenario file", R"({"name": "s", "devices": 4, "scenario": "keyed.json", )" + variants + "}"},
    };
    for (const auto& [where, text] : studies) {
        SCOPED_TRACE(where);
        const std::string study = Write("study.json", text);
        std::string written;
        const auto run = [&](const std::vector<std::string>& args) {
            EXPECT_EQ(Program(args), 0) << stderrText;
            written += stdoutText + stderrText;
        };
        // The same names serve every case, so the databases of the case before are removed.
        for (const char* name : {"r.db", "s0.db", "s1.db", "m.db"}) std::filesystem::remove(Path(name));
        run({"batch", study, "--out", Path("r.db"), "--jobs", "2", "--html", Path("r.html")});
        run({"batch", study, "--out", Path("s0.db"), "--shard", "0/2", "--quiet"});
        run({"batch", study, "--out", Path("s1.db"), "--shard", "1/2", "--quiet"});
        run({"merge", Path("m.db"), Path("s0.db"), Path("s1.db")});
        run({"summary", Path("m.db")});
        run({"report", Path("m.db"), "--html", Path("m.html")});
        // Databases are read as raw bytes, so the key would be found in whatever table or column
        // it stood.
        for (const char* file : {"r.db", "s0.db", "m.db", "r.html", "m.html"}) written += Read(Path(file));
        EXPECT_EQ(written.find(key), std::string::npos) << "the key was written";
        std::string error;
        const auto file = results::ResultsFile::Open(Path("m.db"), error);
        ASSERT_TRUE(file) << error;
        // Both sides are booleans: the stored study text must show the mark when the key stood in
        // the study itself, and must not when the study only names the file that holds it.
        EXPECT_EQ(file->Info().text.find("<redacted>") != std::string::npos, where != "the scenario file") << file->Info().text;
    }

    // The hash is of the study as given.
    const StudyLoad one = ParseStudy(studies[0].second, "one.json", dir.string());
    std::string other = studies[0].second;
    // The key occurs once in this study, so one replacement is enough, and nothing else differs
    // between the two texts.
    other.replace(other.find(key), key.size(), "another-key");
    const StudyLoad two = ParseStudy(other, "two.json", dir.string());
    ASSERT_TRUE(one && two) << one.error << two.error;
    EXPECT_NE(one.study->hash, two.study->hash);

    // A study that is no JSON says where, never what it read there.
    const std::pair<std::string, std::string> broken[] = {
        {R"({"name": "s", "scenario": {"mediation": {"sdk_key": ")" + key + "\n\"}}}",
         "line 1, column 85 (in scenario.mediation.sdk_key): syntax error while parsing value - invalid string: control character "
         "U+000A (LF) must be escaped to \\u000A or \\n"},
        {R"({"name": "s", "scenario": {"mediation": {"sdk_key": ")" + key + R"("}}, "devices": )" + key + "}",
         "line 1, column 101 (in devices): syntax error while parsing value - invalid literal"},
        {R"({"name": "s", "scenario": {"mediation": {"sdk_key": ")" + key + R"("})",
         "line 1, column 87 (in scenario.mediation): syntax error while parsing object - unexpected end of input; expected '}'"},
    };
    // The columns can be counted: the text before the key takes 53 characters and the key 31, so
    // the line break in the first case is column 85. The third text ends after column 86, and its
    // error is placed at 87.
    for (const auto& [text, where] : broken) {
        const std::string study = Write("broken.json", text);
        EXPECT_EQ(Program({"batch", study, "--out", Path("b.db")}), 2);
        EXPECT_EQ(stderrText, "gamesim: " + study + ": not valid JSON: " + where + "\n");
        EXPECT_EQ(stderrText.find(key), std::string::npos);
    }
}

}  // namespace gamesim::batch::testing
