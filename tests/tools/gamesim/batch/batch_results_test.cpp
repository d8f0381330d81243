#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <regex>
#include <thread>

#include "gamesim/report/page_html.h"
#include "tools/gamesim/batch/batch_fixture.h"

namespace gamesim::batch::testing {

// Scripted players, and agents whose app starts depend on what they met, over a horizon.
TEST_F(BatchTest, TheRowsAndSummaryAreTheSameForOneWorkerFourWorkersAndThreeMergedShards) {
    for (const char* text : {kSmallStudy, kAgentStudy}) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const std::string study = Write("study.json", text);
        ASSERT_EQ(Batch(study, Path("one.db"), 1), 0) << stderrText;
        const std::string summary = stdoutText;
        ASSERT_EQ(Batch(study, Path("four.db"), 4), 0) << stderrText;
        EXPECT_EQ(stdoutText, summary);
        std::vector<std::string> shards;
        for (int i = 0; i < 3; ++i) {
            shards.push_back(Path("shard" + std::to_string(i) + ".db"));
            ASSERT_EQ(Batch(study, shards.back(), 2, std::to_string(i) + "/3"), 0) << stderrText;
            EXPECT_NE(stdoutText.find("this file holds shard " + std::to_string(i) + "/3 only"), std::string::npos);
        }
        ASSERT_EQ(Merge(Path("merged.db"), {shards[2], shards[0], shards[1]}), 0) << stderrText;
        EXPECT_EQ(stdoutText, summary);

        const Rows rows = RowsOf(Path("one.db"));
        EXPECT_FALSE(rows.placements.empty());
        // One outcome per device and variant; the scripted devices play every app start.
        EXPECT_EQ(rows.outcomes.size(), text == kSmallStudy ? 6u * 2u : 8u * 2u);
        if (text == kSmallStudy) {
            EXPECT_EQ(rows.sessions.size(), 6u * 2u * 2u);
        }
        EXPECT_TRUE(rows == RowsOf(Path("four.db")));
        EXPECT_TRUE(rows == RowsOf(Path("merged.db")));

        ASSERT_EQ(Capture([&](std::FILE* o, std::FILE* e) { return RunSummary(Path("merged.db"), false, o, e); }), 0);
        EXPECT_EQ(stdoutText, summary);
    }
}

TEST_F(BatchTest, EachDevicePlaysItsAppStartsInOrderWithTheSameSeedsInEveryVariant) {
    ASSERT_EQ(Batch(Write("small.json", kSmallStudy), Path("r.db")), 0) << stderrText;
    const Rows rows = RowsOf(Path("r.db"));
    ASSERT_EQ(rows.sessions.size(), 24u);
    // Written device by device, variant by variant, app start by app start.
    for (size_t i = 0; i < rows.sessions.size(); ++i) {
        const results::SessionRow& r = rows.sessions[i];
        EXPECT_EQ(r.device, static_cast<int>(i / 4));
        EXPECT_EQ(r.variant, (i / 2) % 2 == 0 ? "control" : "same");
        EXPECT_EQ(r.session, static_cast<int>(i % 2) + 1);
        EXPECT_GE(r.duration, 30.0);
        EXPECT_EQ(r.checkBreaches, 0);
        // The first app start of a device never tries an app-open ad behind the cover: only as
        // the app comes back from a full-screen ad (not from one still on screen at the end),
        // and that ad's own lock refuses it.
        if (r.session == 1) {
            EXPECT_LE(r.appOpenAttempts, r.interstitialShown + r.rewardedShown);
            EXPECT_EQ(r.appOpenShown, 0);
        }
    }
    std::set<int64_t> seeds;
    for (const results::SessionRow& r : rows.sessions) seeds.insert(r.seed);
    EXPECT_EQ(seeds.size(), 12u) << "one seed per device and app start, shared by the variants";
    int returningAttempts = 0;
    for (const results::SessionRow& r : rows.sessions) returningAttempts += r.session == 2 ? r.appOpenAttempts : 0;
    EXPECT_GT(returningAttempts, 0) << "the second app start is a returning player";
}

// The remote configuration service remembers a device across its app starts: a fetch less
// than the throttle time (an hour here) after its last successful one is throttled.
TEST_F(BatchTest, AnAppStartSoonAfterASuccessfulFetchIsThrottled) {
    for (const auto& [hours, throttled] : {std::pair{"0.2", std::vector<int>{0, 1, 1}}, std::pair{"2", std::vector<int>{0, 0, 0}}}) {
        const std::string study = Write("s.json", std::string(R"({"name": "t", "devices": 2, "sessions_per_device": 3,
            "scenario": {"duration": 40}, "population": {"hours_between_sessions": )") + hours + R"(},
            "variants": [{"name": "a"}]})");
        std::filesystem::remove(Path("t.db"));
        ASSERT_EQ(Batch(study, Path("t.db")), 0) << stderrText;
        const Rows rows = RowsOf(Path("t.db"));
        ASSERT_EQ(rows.sessions.size(), 6u);
        for (const results::SessionRow& r : rows.sessions) {
            EXPECT_EQ(r.remoteConfigThrottled, throttled[r.session - 1]) << hours << " h, app start " << r.session;
        }
    }
}

TEST_F(BatchTest, AVariantPlayedAgainstItselfDiffersByExactlyZero) {
    ASSERT_EQ(Batch(Write("small.json", kSmallStudy), Path("r.db")), 0) << stderrText;
    const Rows rows = RowsOf(Path("r.db"));
    for (size_t i = 0; i + 2 < rows.sessions.size(); i += 4) {
        for (size_t s = 0; s < 2; ++s) {
            results::SessionRow same = rows.sessions[i + 2 + s];
            same.variant = "control";
            EXPECT_EQ(same, rows.sessions[i + s]);
        }
    }
    const auto paired = stdoutText.substr(stdoutText.find("same (6 paired devices)"));
    EXPECT_NE(paired.find("revenue_per_install               0.000000  [0.000000, 0.000000]"), std::string::npos) << paired;
    EXPECT_NE(paired.find("interstitials_per_play_hour       0.00  [0.00, 0.00]"), std::string::npos) << paired;
}

// Each variant names what it ran with: the base scenario's server values with the variant's on
// top, in the game's key order, in the summary, in the summary read again and on the page.
TEST_F(BatchTest, EachVariantsSummaryNamesTheRemoteValuesItWasServed) {
    const std::string study = Write("served.json", R"({"name": "served", "devices": 3,
        "scenario": {"duration": 20, "remote_config": {"values": {"interstitialAd_Interval": 30, "collapsibleBannerAd_Interval": "10"}}},
        "population": {"remote_config.values.collapsibleBannerShowDelayTime": {"uniform": [0.1, 1]}},
        "variants": [{"name": "control"},
                     {"name": "interval_40", "remote_config": {"interstitialAd_Interval": 40}},
                     {"name": "<levels>", "remote_config": {"showRateLevelData": "3|4", "collapsibleBannerShowDelayTime": "2"}}]})");
    const struct {
        std::string variant;
        std::string served;
    } cases[] = {
        {"control", "interstitialAd_Interval 30, collapsibleBannerAd_Interval 10, collapsibleBannerShowDelayTime drawn per device"},
        {"interval_40", "interstitialAd_Interval 40, collapsibleBannerAd_Interval 10, collapsibleBannerShowDelayTime drawn per device"},
        {"<levels>", R"(interstitialAd_Interval 30, collapsibleBannerAd_Interval 10, collapsibleBannerShowDelayTime 2, showRateLevelData "3|4")"},
    };
    BatchOptions options;
    options.studyPath = study;
    options.outPath = Path("served.db");
    options.htmlPath = Path("served.html");
    options.jobs = 2;
    options.quiet = true;
    ASSERT_EQ(Batch(options), 0) << stderrText;
    const std::string summary = stdoutText;
    ASSERT_EQ(Capture([&](std::FILE* o, std::FILE* e) { return RunSummary(Path("served.db"), false, o, e); }), 0);
    EXPECT_EQ(stdoutText, summary);
    const std::string page = Read(Path("served.html"));
    for (const auto& c : cases) {
        const size_t header = summary.find("\n" + c.variant + ": 3 devices, 3 sessions");
        ASSERT_NE(header, std::string::npos) << summary;
        const size_t next = summary.find('\n', header + 1) + 1;
        EXPECT_EQ(summary.substr(next, summary.find('\n', next) - next), "  remote values served              " + c.served);
        const std::string row = R"(<tr class="variant"><td class="name" data-label="variant">)" + report::Escape(c.variant) +
                                R"(</td><td data-label="remote values served">)" + report::Escape(c.served) + "</td>";
        EXPECT_NE(page.find(row), std::string::npos) << row;
    }
}

// A variant played in a study of its own, paired against a control played once in another,
// gives the paired summary of one study of both: each device meets the same draws either way.
TEST_F(BatchTest, AVariantOfAnotherFileIsPairedAgainstTheFirstFilesControlAsInOneStudy) {
    const auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const std::string both = kAgentStudy;
    const std::string setting = replaced(both, R"({"name": "control"}, )", "");
    ASSERT_EQ(Batch(Write("both.json", both), Path("both.db")), 0) << stderrText;
    ASSERT_EQ(Batch(Write("control.json", replaced(both, R"(, {"name": "interval_60", "remote_config": {"interstitialAd_Interval": 60}})", "")),
                    Path("control.db")),
              0)
        << stderrText;
    ASSERT_EQ(Batch(Write("setting.json", replaced(setting, R"("agents")", R"("a trial")")), Path("setting.db")), 0) << stderrText;
    ASSERT_EQ(Capture([&](std::FILE* o, std::FILE* e) { return RunSummary(Path("both.db"), true, o, e); }), 0);
    const auto whole = nlohmann::json::parse(stdoutText);
    ASSERT_EQ(Capture([&](std::FILE* o, std::FILE* e) { return RunSummary(std::vector<std::string>{Path("control.db"), Path("setting.db")}, true, o, e); }), 0)
        << stderrText;
    const auto apart = nlohmann::json::parse(stdoutText);
    EXPECT_EQ(apart["variants"], whole["variants"]);
    EXPECT_EQ(apart["paired"], whole["paired"]);
    ASSERT_EQ(apart["paired"].size(), 1u);
    EXPECT_NE(apart["paired"][0]["metrics"]["forced_ads_per_play_hour"]["mean"], 0.0);

    // Files that are not one panel, or name a variant twice, are refused with the file named.
    ASSERT_EQ(Batch(Write("other.json", replaced(setting, R"("seed": 9)", R"("seed": 10)")), Path("other.db")), 0);
    ASSERT_EQ(Batch(Write("shard.json", setting), Path("shard.db"), 1, "0/2"), 0);
    const struct {
        std::vector<std::string> files;
        std::string error;
    } refused[] = {
        {{Path("control.db"), Path("other.db")}, Path("other.db") + ": it plays another panel than " + Path("control.db")},
        {{Path("both.db"), Path("setting.db")}, Path("setting.db") + ": variant \"interval_60\" is in an earlier file too"},
        {{Path("control.db"), Path("shard.db")}, Path("shard.db") + ": it holds shard 0/2 only"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(Capture([&](std::FILE* o, std::FILE* e) { return RunSummary(c.files, true, o, e); }), 2);
        EXPECT_NE(stderrText.find(c.error), std::string::npos) << stderrText;
        EXPECT_EQ(stdoutText, "");
    }
}

TEST_F(BatchTest, ResumeAfterAKilledBatchCompletesItWithTheSameRows) {
    constexpr int kDevices = 12;
    std::string text = kSmallStudy;
    text.replace(text.find("\"devices\": 6"), 12, "\"devices\": " + std::to_string(kDevices));
    const std::string study = Write("small.json", text);
    const std::string out = Path("killed.db");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        BatchOptions options;
        options.studyPath = study;
        options.outPath = out;
        options.jobs = 1;
        options.quiet = true;
        std::FILE* null = std::fopen("/dev/null", "w");
        ::_exit(RunBatch(options, null, null));
    }
    // Killed once a device is in (a sanitizer build on a busy machine may take long). The poll does
    // not wait for the writer: a reader that waits out one commit may find the batch done.
    size_t committed = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(100);
    while (committed < 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        committed = static_cast<size_t>(std::max(0, CommittedNow(out)));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the batch ended before it was killed";
    {
        std::string error;
        auto file = results::ResultsFile::Open(out, error);
        ASSERT_TRUE(file) << error;
        committed = file->CommittedDevices().size();
    }
    ASSERT_GE(committed, 1u);
    ASSERT_LT(committed, static_cast<size_t>(kDevices));

    BatchOptions resume;
    resume.studyPath = study;
    resume.outPath = out;
    resume.jobs = 3;
    resume.resume = true;
    ASSERT_EQ(Batch(resume), 0) << stderrText;
    EXPECT_NE(stderrText.find(std::to_string(kDevices - committed) + " devices to play (" + std::to_string(committed) + " already in"),
              std::string::npos)
        << stderrText;
    const std::string resumedSummary = stdoutText;

    ASSERT_EQ(Batch(study, Path("whole.db"), 4), 0) << stderrText;
    EXPECT_EQ(resumedSummary, stdoutText);
    EXPECT_TRUE(RowsOf(out) == RowsOf(Path("whole.db")));
}

}  // namespace gamesim::batch::testing
