/*
 * Checks which study files are refused, in what words, and that the shipped ones load. The first
 * test sends each bad text through the whole batch command, so it also covers the exit code and
 * the absence of an output file. The second calls ParseStudy and ParseScenario directly and holds
 * one against the other, and the third loads real files from disk. An error names the file first
 * and then the path of the field, down to the index in a list.
 */
#include <set>

#include "gamesim/batch/study.h"
#include "tools/gamesim/batch/batch_fixture.h"

namespace gamesim::batch::testing {

// The cases fall into two groups. Most are refused from the text as written; those whose error
// says "(device 0)" are refused only once a value has been drawn and put into a scenario. For
// example, banner.fill drawn uniformly from 1.5 to 2 is above 1 whatever the draw, so the first
// device already fails, and the expected text stops before the drawn number. A length drawn from a
// normal with mean 300 and sd 50 is refused earlier: 0 is six deviations away, but without a "min"
// nothing rules out a draw below it.
TEST_F(BatchTest, ABadStudyFileExitsWithTwoNamingTheFileAndFieldAndWritesNothing) {
    // Serves the one case that names this file. The study gives a bare file name and the error
    // carries the full path beside the study, so the name is resolved from the study's folder and
    // not from the working directory.
    Write("broken_scenario.json", R"({"duration": "long"})");
    const struct {
        std::string study;
        std::string error;  // after "gamesim: FILE: "
    } cases[] = {
        {R"({"name": "s", "devices": 2, "variants": [{"name": "a"}], "colour": 1})", "colour: unknown field"},
        {R"({"name": "s", "devices": 2, "variants": [{"name": "a"}], "": 1})", "\"\": unknown field"},
        {R"({"name": "s", "variants": [{"name": "a"}]})", "devices: missing"},
        {R"({"name": "s", "devices": 0, "variants": [{"name": "a"}]})", "devices: expected a number from 1 to 10000000, got 0"},
        {R"({"name": "s", "devices": 2, "variants": []})", "variants: expected a list of at least one variant"},
        {R"({"name": "s", "devices": 2, "variants": [{"name": "a"}, {"name": "a"}]})", "variants[1].name: \"a\" is given twice"},
        {R"({"name": "s", "devices": 2, "variants": [{"name": "a", "remote_config": {"interstitial_interval": 40}}]})",
         "variants[0].remote_config.interstitial_interval: the game reads no such key"},
        {R"({"name": "s", "devices": 2, "variants": [{"name": "a", "remote_config": {"interstitialAd_Interval": "forty"}}]})",
         "variants[0].remote_config.interstitialAd_Interval: expected a number"},
        {R"({"name": "s", "devices": 2, "population": {"banner.fill": {"uniform": [1, 0.5]}}, "variants": [{"name": "a"}]})",
         "population.banner.fill.uniform: low is above high"},
        {R"({"name": "s", "devices": 2, "population": {"banner.fill": {"gauss": [1, 2]}}, "variants": [{"name": "a"}]})",
         "population.banner.fill.gauss: unknown field"},
        {R"({"name": "s", "devices": 2, "population": {"duration": {"choice": {"values": ["long"]}}}, "variants": [{"name": "a"}]})",
         "population.duration.choice.values[0]: expected a number"},
        {R"({"name": "s", "devices": 2, "population": {"internet_offline_share": 2}, "variants": [{"name": "a"}]})",
         "population.internet_offline_share: expected a number from 0 to 1, got 2"},
        {R"({"name": "s", "devices": 2, "horizon_days": 0, "variants": [{"name": "a"}]})", "horizon_days: expected more than 0 days"},
        {R"({"name": "s", "devices": 2, "horizon_days": "month", "variants": [{"name": "a"}]})", "horizon_days: expected a number"},
        // A device may play any number of app starts, so a length that can come out below 0 is refused as written.
        {R"({"name": "s", "devices": 2, "population": {"duration": {"normal": {"mean": 300, "sd": 50}}}, "variants": [{"name": "a"}]})",
         "population.duration: can draw a length below 0 seconds: give \"min\" (0 or more)"},
        {R"({"name": "s", "devices": 2, "population": {"duration": {"choice": {"values": [60, -1]}}}, "variants": [{"name": "a"}]})",
         "population.duration: can draw a length below 0 seconds"},
        // A draw that is no valid scenario value names the device it was drawn for.
        {R"({"name": "s", "devices": 9, "population": {"banner.fill": {"uniform": [1.5, 2]}}, "variants": [{"name": "a"}]})",
         "population (device 0): banner.fill: expected a number from 0 to 1, got "},
        {R"({"name": "s", "devices": 2, "population": {"mediation.colour": 3}, "variants": [{"name": "a"}]})",
         "population (device 0): mediation.colour: unknown field"},
        // A field's names are names, whatever they hold; a field inside another drawn whole has no place.
        {R"({"name": "s", "devices": 2, "population": {"mediation./fill": 0.5}, "variants": [{"name": "a"}]})",
         "population (device 0): mediation./fill: unknown field"},
        {R"({"name": "s", "devices": 2, "population": {"banner.fill": 0.5, "banner.fill.x": 1}, "variants": [{"name": "a"}]})",
         "population.banner.fill.x: lies inside population.banner.fill, which is drawn whole"},
        {R"({"name": "s", "devices": 2, "scenario": {"duration": -1}, "variants": [{"name": "a"}]})",
         "scenario: duration: expected a number from 0 to 10000000, got -1"},
        {R"({"name": "s", "devices": 2, "scenario": "broken_scenario.json", "variants": [{"name": "a"}]})",
         "scenario: " + Path("broken_scenario.json") + ": duration: expected a number"},
        {R"({"name": "s", "devices": 2, "scenario": "nowhere.json", "variants": [{"name": "a"}]})",
         "scenario: " + Path("nowhere.json") + ": no such file"},
        {R"({"name": "s", "devices": 2, "variants": [{"name": "a"}])", "not valid JSON"},
        // What the summary plans for names its metrics as the summary does.
        {R"({"name": "s", "devices": 2, "variants": [{"name": "a"}], "guard": "retention_d8"})",
         "guard: unknown metric \"retention_d8\" (the summary's metrics: revenue_per_install, "},
        {R"({"name": "s", "devices": 2, "variants": [{"name": "a"}], "detect": {"revenue": 0.01}})",
         "detect.revenue: unknown metric \"revenue\""},
        {R"({"name": "s", "devices": 2, "variants": [{"name": "a"}], "detect": {"revenue_per_install": 0}})",
         "detect.revenue_per_install: expected a share above 0 (0.01 for 1 %)"},
        {R"({"name": "s", "devices": 2, "variants": [{"name": "a"}], "detect": [0.01]})", "detect: expected an object of metric: share"},
    };
    for (const auto& c : cases) {
        const std::string study = Write("study.json", c.study);
        EXPECT_EQ(Batch(study, Path("out.db")), 2) << c.study;
        // Compared as a prefix, since some expected texts stop early, such as the one that would
        // go on to list the summary's metrics.
        EXPECT_EQ(stderrText.rfind("gamesim: " + study + ": " + c.error, 0), 0u) << stderrText;
        EXPECT_TRUE(stdoutText.empty());
        // Every case writes to the same two paths, so an output file left by one case would blur
        // the result of the next.
        EXPECT_FALSE(Exists("out.db")) << c.study;
    }
}

// A variant's values go on top of the scenario's server values, so they read as those do:
// each value is served the same, or refused for the same reason, in a scenario and a variant.
TEST(StudyFile, AVariantsRemoteValuesAreCheckedAsAScenariosAre) {
    // The list mixes values that are served with values that are refused and does not mark which
    // is which: the scenario's own result decides what the variant must do. Inside the raw
    // strings, \n stays a JSON escape and becomes a line break only when parsed.
    for (const std::string values :
         {R"({"interstitialAd_Interval": "7.250", "admobAdaptiveBannerIdChain": "a\nb"})", R"({"interstitialAd_Interval": 30})",
          R"({"interstitialAd_Interval": "forty"})", R"({"interstitialAd_Interval": "30 s"})", R"({"interstitialAd_Interval": [40]})",
          R"({"showRateLevelData": 5})", R"({"interstitial_interval": 40})", R"([])"}) {
        const sim::ScenarioLoad scenario = sim::ParseScenario(R"({"remote_config": {"values": )" + values + "}}", "s.json");
        const StudyLoad study =
            ParseStudy(R"({"name": "s", "devices": 1, "variants": [{"name": "a", "remote_config": )" + values + "}]}", "t.json", ".");
        // Being accepted is not enough: the variant must also end up with the same stored values
        // as the scenario, so a number given as 30 or as text such as "7.250" has to read alike in
        // both.
        if (scenario) {
            ASSERT_TRUE(study) << study.error;
            EXPECT_EQ(study.study->variants[0].remoteConfig, scenario.scenario->remoteConfig.values) << values;
            continue;
        }
        std::string expected = scenario.error;
        // Swaps the place and keeps the reason: "s.json:
        // remote_config.values.interstitialAd_Interval: ..." turns into "t.json:
        // variants[0].remote_config.interstitialAd_Interval: ...". The cut goes by length alone,
        // so it relies on the scenario's error starting with exactly that text, also for the list
        // [], where the fault is in the values as a whole.
        expected.replace(0, std::string("s.json: remote_config.values").size(), "t.json: variants[0].remote_config");
        EXPECT_EQ(study.error, expected) << values;
    }
}

TEST(StudyFile, TheShippedStudiesLoad) {
    // The what-if studies compare variants; a study of known players, for a calibration's round
    // trip, plays one.
    int compared = 0;
    // Looks only at the folder itself, not at folders inside it, and throws if it is missing.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(GAMESIM_SCENARIOS_DIR) + "/studies")) {
        if (entry.path().extension() != ".json") continue;
        const StudyLoad load = LoadStudyFile(entry.path().string());
        ASSERT_TRUE(load) << load.error;
        if (load.study->variants.size() > 1) ++compared;
    }
    // Keeps the test from passing on an empty folder, where the loop would check nothing. Studies
    // with a single variant must load too but do not count towards the four.
    EXPECT_GE(compared, 4);
}

}  // namespace gamesim::batch::testing
