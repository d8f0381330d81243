#pragma once
// What the picture tests share: shipped scenarios played into a trace, the trace written and
// read back, and a small results file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "gamesim/results/results_file.h"
#include "gamesim/session/session_runner.h"
#include "platform/engine/memory_key_value_store.h"
#include "sim/scenario/scenario.h"
#include "support/shipped_scenarios.h"

namespace report_test {

using test_support::Shipped;

// The stem drops the folder and the extension, leaving the form of name that Shipped takes, such
// as "long_session".
inline std::vector<std::string> ShippedNames() {
    std::vector<std::string> names;
    for (const auto& file : test_support::ShippedFiles()) names.push_back(file.stem().string());
    return names;
}

// Gives the printed report as one string, the timeline first if asked for, so two reports can be
// compared whole. The stream is closed before the buffer is read, because its pointer and size are
// settled only then.
inline std::string Printed(const gamesim::SessionReport& report, bool timeline) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    if (timeline) report.PrintTimeline(out, false);
    report.PrintSummary(out, false);
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

// The process id keeps test processes running side by side apart. Within one process the same name
// gives the same folder, with whatever it still holds.
inline std::filesystem::path TempDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("gamesim_report_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// A results file of `devices` devices under two variants, the second earning about 20 % more.
// With `horizon`, the study plays ten days and a device's second app start falls on day 7 for
// two devices in three under the first variant, and for fewer under the second: its
// retention_d7 is lower.
inline void WriteResults(const std::string& path, int devices, bool horizon = false) {
    gamesim::results::StudyInfo info;
    info.name = "two variants";
    info.text = "{}";
    info.hash = "test";
    info.version = "gamesim test";
    info.seed = 3;
    info.devices = devices;
    info.sessionsPerDevice = 2;
    info.variants = {"control", "more"};
    if (horizon) info.horizonDays = 10;
    std::string error;
    auto file = gamesim::results::ResultsFile::Create(path, info, error);
    ASSERT_TRUE(file) << error;
    for (int d = 0; d < devices; ++d) {
        gamesim::results::DeviceRows rows;
        rows.device = d;
        for (const std::string& variant : info.variants) {
            for (int s = 1; s <= 2; ++s) {
                gamesim::results::SessionRow r;
                r.variant = variant;
                r.device = d;
                r.session = s;
                r.duration = 300.0 + 10.0 * (d % 7);
                r.revenueInterstitial = 0.01 * (1 + d % 5) * (variant == "more" ? 1.2 : 1.0);
                r.interstitialShown = 2 + d % 3;
                r.rewardedShown = d % 2;
                if (horizon && s == 2) r.startDay = d % 3 != 0 && (variant == "control" || d % 4 != 1) ? 7 : 2;
                rows.sessions.push_back(r);
            }
        }
        ASSERT_TRUE(file->Commit(rows, error)) << error;
    }
}

// Names with markup in them, each with the text a page must show for it. The script one would
// mark the page's body if it ran; the element one would become an element.
struct MarkupName {
    std::string raw, escaped;
};
inline const std::vector<MarkupName>& MarkupNames() {
    static const std::vector<MarkupName> names = {
        {R"(<x-injected id="a">x</x-injected>)", "&lt;x-injected id=&quot;a&quot;&gt;x&lt;/x-injected&gt;"},
        {R"(Tom & Jerry's "best")", "Tom &amp; Jerry&#39;s &quot;best&quot;"},
        {R"(</script><script>document.body.setAttribute('data-injected', '1')</script>)",
         "&lt;/script&gt;&lt;script&gt;document.body.setAttribute(&#39;data-injected&#39;, &#39;1&#39;)&lt;/script&gt;"},
        {"<!-- a comment", "&lt;!-- a comment"},
    };
    return names;
}

// A small results file whose study and variants are named with markup: the study after the
// first name, a variant after each.
inline void WriteMarkupResults(const std::string& path) {
    const auto& names = MarkupNames();
    gamesim::results::StudyInfo info;
    info.name = names[0].raw;
    info.text = "{}";
    info.hash = names[1].raw;
    info.version = names[3].raw;
    info.seed = 3;
    info.devices = 3;
    info.sessionsPerDevice = 1;
    for (const auto& n : names) info.variants.push_back(n.raw);
    std::string error;
    auto file = gamesim::results::ResultsFile::Create(path, info, error);
    ASSERT_TRUE(file) << error;
    for (int d = 0; d < info.devices; ++d) {
        gamesim::results::DeviceRows rows;
        rows.device = d;
        for (size_t v = 0; v < info.variants.size(); ++v) {
            gamesim::results::SessionRow r;
            r.variant = info.variants[v];
            r.device = d;
            r.session = 1;
            r.duration = 300.0;
            r.revenueInterstitial = 0.01 * static_cast<double>(1 + d + v);
            r.interstitialShown = 1 + d;
            rows.sessions.push_back(r);
        }
        ASSERT_TRUE(file->Commit(rows, error)) << error;
    }
}

// The records of a played session renamed with markup: the scenario after the first name,
// the play button's placement after the second, an unknown tap after the third and an error
// line's text after the fourth.
inline std::vector<sim::TraceRecord> MarkupSessionRecords() {
    const auto& names = MarkupNames();
    engine::MemoryKeyValueStore store;
    const sim::Scenario scenario = Shipped("long_session");
    auto records = gamesim::PlaySession(store, scenario)->trace.Records();
    for (auto& r : records) {
        if (r.fields.contains("scenario")) r.fields["scenario"] = names[0].raw;
        if (r.fields.value("placement", "") == "mainmenu_play") r.fields["placement"] = names[1].raw;
        if (r.kind == "player" && r.fields.value("target", "") == "mainmenu_play") r.fields["target"] = names[2].raw;
        if (r.kind == "analytics" && r.fields.contains("params")) {
            for (auto& p : r.fields["params"]) {
                if (p.size() == 3 && p[0] == "position" && p[2] == "mainmenu_play") p[2] = names[1].raw;
            }
        }
    }
    sim::TraceRecord error = records[records.size() / 2];
    error.kind = "log";
    error.fields = {{"level", "error"}, {"text", names[3].raw}};
    records.insert(records.begin() + static_cast<std::ptrdiff_t>(records.size() / 2), error);
    records.back().fields["unknown_taps"] = nlohmann::ordered_json::array({names[2].raw});
    return records;
}

}  // namespace report_test
