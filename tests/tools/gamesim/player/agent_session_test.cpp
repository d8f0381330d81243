// Whole sessions played by the agent: how long they last with and without ads, what it taps,
// and what a session reports of its player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "gamesim/session/session_runner.h"
#include "platform/engine/memory_key_value_store.h"
#include "support/heavy_tests.h"

using gamesim::EndReason;
using gamesim::SessionResult;
using sim::ScenarioAction;

namespace {

// The tests' shared starting point: an agent-played scenario in which only the seed differs from
// call to call. Tests then change fields on the returned copy, so whatever they leave alone is the
// same across a comparison.
sim::Scenario Agent(uint64_t seed) {
    sim::Scenario s;
    s.name = "agent";
    s.seed = seed;
    s.duration = sim::kScenarioLongestSeconds;  // no cap: the player leaves on its own
    s.player.model = sim::PlayerSettings::Model::Agent;
    return s;
}

// Sets only the kind and the game time. Actions that need more, such as `reachable`, `seconds` or
// `target`, get it from the caller afterwards.
ScenarioAction At(double at, ScenarioAction::Kind kind) {
    ScenarioAction a;
    a.kind = kind;
    a.atGame = at;
    return a;
}

// Time zero matters: a returning player can meet an app-open ad at start-up, and the tests expect
// no forced ad at all once this action is in.
ScenarioAction RemoveAdsAtStart() { return At(0.0, ScenarioAction::Kind::RemoveAds); }

// Each call gets a new in-memory store, so nothing saved by one session reaches the next and two
// calls can be compared as a pair. The report holds on to the scenario, so keep it alive for as
// long as the report is read.
std::unique_ptr<SessionResult> Play(const sim::Scenario& scenario) {
    engine::MemoryKeyValueStore store;
    return gamesim::PlaySession(store, scenario);
}

// Trace lines that say a tap or a move pressed nothing.
int TapsThatDidNothing(const sim::Trace& trace) {
    int n = 0;
    for (const auto& r : trace.Records()) {
        if (r.kind != "log") continue;
        const std::string text = r.fields.value("text", "");
        // The first phrase may stand anywhere in the text, while `rfind` from position 0 matches
        // only at its start. A line that fits both still counts once.
        if (text.find("could not be done") != std::string::npos || text.rfind("SessionScene: tap", 0) == 0) ++n;
    }
    return n;
}

// The normal distribution at z = ln(t / median) / sigma, written with `erfc`. At t = median the
// logarithm is 0, `erfc(0)` is 1 and the result is 0.5.
double LognormalCdf(double t, double median, double sigma) {
    return 0.5 * std::erfc(-std::log(t / median) / (sigma * std::sqrt(2.0)));
}

}  // namespace

TEST(AgentSession, WithAdsRemovedTheSessionLengthsFollowTheBaselineLognormal) {
    if (!test_support::HeavyTestsRun()) GTEST_SKIP() << "2,000 sessions: the optimised build without sanitizers only";
    // A short baseline keeps the run short; the model does not care about the scale.
    constexpr double kMedian = 60.0, kSigma = 0.8;
    constexpr int kSessions = 2000;
    std::vector<double> lengths;
    // The seeds are fixed, so the 2,000 lengths are one fixed sample and the verdict does not vary
    // from run to run.
    for (uint64_t seed = 1; seed <= kSessions; ++seed) {
        sim::Scenario s = Agent(seed);
        s.player.session = {kMedian, kSigma};
        s.actions = {RemoveAdsAtStart()};
        const auto result = Play(s);
        // Both assertions guard the sample: a forced ad would add annoyance and shorten the
        // session, and a session ended by anything but the player would not show when the player
        // wanted to leave.
        ASSERT_EQ(result->play.forcedAds, 0) << seed;
        ASSERT_EQ(result->play.endReason, EndReason::Quit) << seed;
        lengths.push_back(result->realSeconds);
    }
    std::sort(lengths.begin(), lengths.end());
    double d = 0.0;
    for (size_t i = 0; i < lengths.size(); ++i) {
        const double f = LognormalCdf(lengths[i], kMedian, kSigma);
        // The sample's distribution jumps from i/n to (i+1)/n at each sorted length, so the gap is
        // measured on both sides of the jump. With i = 999 and f = 0.52 the gaps are 0.5 - 0.52 =
        // -0.02 and 0.52 - 0.4995 = 0.0205, and d keeps the larger. For 2,000 sessions the limit
        // below is about 0.036.
        d = std::max({d, (i + 1) / double(kSessions) - f, f - i / double(kSessions)});
    }
    // Kolmogorov-Smirnov at the 1 % level.
    EXPECT_LT(d, 1.628 / std::sqrt(double(kSessions))) << "D = " << d;
}

TEST(AgentSession, ASessionWithAdsNeverLastsLongerThanTheSameSessionWithAdsRemoved) {
    const int devices = test_support::HeavyTestsRun() ? 40 : 4;
    double withAds = 0.0, without = 0.0;
    int forced = 0;
    for (int device = 1; device <= devices; ++device) {
        sim::Scenario s = Agent(static_cast<uint64_t>(device) * 7919);
        s.device.earlierSessions = 1;  // a returning player: the app-open ad at start-up too
        const auto shown = Play(s);
        // Only the removal is added; the seed and the earlier session stay, so both runs measure
        // the same player.
        s.actions = {RemoveAdsAtStart()};
        const auto removed = Play(s);
        EXPECT_EQ(removed->play.forcedAds, 0) << device;
        // Equality is allowed for a single device, since its ads need not have moved the frame it
        // left on. The strict comparison is made on the sums after the loop.
        EXPECT_LE(shown->realSeconds, removed->realSeconds) << device;
        withAds += shown->realSeconds;
        without += removed->realSeconds;
        forced += shown->play.forcedAds;
    }
    EXPECT_GT(forced, 0);
    EXPECT_LT(withAds, without);  // and the ads do cost play
}

TEST(AgentSession, WithoutFatigueEveryVariantOfTheGamePlaysTheSameSessionLengths) {
    const int devices = test_support::HeavyTestsRun() ? 20 : 3;
    int forcedShort = 0, forcedLong = 0;
    for (int device = 1; device <= devices; ++device) {
        sim::Scenario s = Agent(static_cast<uint64_t>(device));
        // With all three weights at zero an ad leaves no annoyance, so only the baseline hazard
        // and the seed's threshold decide when the player leaves.
        s.player.fatigue.interstitial = s.player.fatigue.appOpen = s.player.fatigue.rewarded = 0.0;
        s.remoteConfig.values["interstitialAd_Interval"] = "10";
        const auto often = Play(s);
        s.remoteConfig.values["interstitialAd_Interval"] = "120";
        const auto rarely = Play(s);
        // Compared exactly, without a tolerance: the ad interval must not change even the last
        // digit of the length.
        EXPECT_EQ(often->realSeconds, rarely->realSeconds) << device;
        forcedShort += often->play.forcedAds;
        forcedLong += rarely->play.forcedAds;
    }
    EXPECT_GT(forcedShort, forcedLong);  // the game did differ
}

TEST(AgentSession, ItTapsOnlyWhatTheScreenShowsAndEveryCheckHolds) {
    const int sessions = test_support::HeavyTestsRun() ? 40 : 4;
    std::set<std::string> done;
    for (int i = 1; i <= sessions; ++i) {
        sim::Scenario s = Agent(static_cast<uint64_t>(i));
        // Odd sessions are returning players and even ones are new, so the faults set below fall
        // only on new players' sessions.
        s.device.earlierSessions = i % 2;
        // Misbehaving SDKs on every other session: the agent still waits for what covers it.
        if (i % 2 == 0) s.mediation.faults.duplicate_notice = s.mediation.faults.stale_notice = 0.1;
        const auto result = Play(s);
        EXPECT_EQ(result->report->Breaches(), std::vector<std::string>{}) << i;
        EXPECT_EQ(TapsThatDidNothing(result->trace), 0) << i;
        for (const auto& r : result->trace.Records()) {
            // Any player action other than a tap is filed under "move". The set gathers all
            // sessions, so one session need not cover every activity, but together they must, even
            // in the short run of four.
            if (r.kind == "player") done.insert(r.fields.value("action", "") == "tap" ? r.fields.value("target", "") : "move");
        }
    }
    // Every activity came round.
    for (const char* tap : {"mainmenu_play", "move", "open:inventory", "inventory_close", "open:upgrades", "upgrade_close",
                            "open:store", "shop_close", "open:skins", "close:skins", "open:chest", "open:pause",
                            "setting_close"}) {
        EXPECT_TRUE(done.count(tap)) << tap;
    }
}

TEST(AgentSession, ItTakesARewardedOfferOnScreenByItsPropensity) {
    const int sessions = test_support::HeavyTestsRun() ? 20 : 3;
    for (double propensity : {0.0, 1.0}) {
        int rewarded = 0;
        for (int i = 1; i <= sessions; ++i) {
            sim::Scenario s = Agent(static_cast<uint64_t>(i));
            s.player.rewardedPropensity = propensity;
            rewarded += Play(s)->play.rewardedShows;
        }
        if (propensity == 0.0) {
            EXPECT_EQ(rewarded, 0);
        } else {
            // The bound is on the sum, an average of at least one show a session; a session
            // without any can be made up for by another with several.
            EXPECT_GE(rewarded, sessions);
        }
    }
}

TEST(AgentSession, TheScenariosActionsThatAreNotThePlayersStillHappenToIt) {
    sim::Scenario s = Agent(3);
    s.player.session.median = 1e6;  // stays to the end
    s.duration = 90.0;
    ScenarioAction offline = At(30.0, ScenarioAction::Kind::Internet);
    offline.reachable = false;
    ScenarioAction pause = At(40.0, ScenarioAction::Kind::Pause);
    pause.seconds = 10.0;
    ScenarioAction tap = At(5.0, ScenarioAction::Kind::Tap);
    tap.target = "no_such_button";  // the script's, not the agent's: never pressed, no breach
    // The scripted quit at 20 s belongs to the player too, so it must have no effect: the checks
    // below expect the session to reach its 90 s cap.
    s.actions = {tap, At(20.0, ScenarioAction::Kind::Quit), offline, pause};
    const auto result = Play(s);
    std::vector<std::string> hostActions;
    for (const auto& r : result->trace.Records()) {
        if (r.kind != "player") continue;
        const std::string action = r.fields.value("action", "");
        const std::string target = r.fields.value("target", "");
        EXPECT_NE(target, "no_such_button");
        // With the agent's own taps and moves left out, what remains must be exactly the
        // connection loss and the pause, in trace order.
        if (action != "tap" && action != "move_player") hostActions.push_back(action + " " + target);
    }
    EXPECT_EQ(hostActions, (std::vector<std::string>{"internet off", "pause 10 s"}));
    EXPECT_EQ(result->report->Breaches(), std::vector<std::string>{});
    EXPECT_EQ(result->play.endReason, EndReason::Cap);
    EXPECT_NEAR(result->realSeconds, 90.0, 1.0 / 60.0);
}

TEST(AgentSession, ASessionReportsItsAdTimeAndWhyItEndedWhoeverPlayedIt) {
    struct Case {
        const char* name;
        sim::Scenario scenario;
        EndReason end;
    };
    sim::Scenario script = sim::DefaultScenario();
    script.device.earlierSessions = 1;
    sim::Scenario capped = Agent(11);
    capped.device.earlierSessions = 1;
    capped.player.session.median = 1e6;
    capped.duration = 240.0;
    // The same seed as the capped agent, but with the default median and no short cap, so this one
    // leaves by itself.
    sim::Scenario left = Agent(11);
    left.device.earlierSessions = 1;
    const Case cases[] = {{"script", script, EndReason::Script}, {"capped agent", capped, EndReason::Cap},
                          {"agent who left", left, EndReason::Quit}};
    for (const Case& c : cases) {
        const auto result = Play(c.scenario);
        const gamesim::PlayOutcome& play = result->play;
        EXPECT_EQ(play.endReason, c.end) << c.name;
        const auto& summary = result->report->Summary();
        EXPECT_EQ(play.forcedAds, summary.TotalsOf("interstitial").shows + summary.TotalsOf("app_open").shows) << c.name;
        EXPECT_EQ(play.rewardedShows, summary.TotalsOf("rewarded").shows) << c.name;
        // `Find` gives null when the summary has no such entry, which counts as zero shows.
        const auto* collapsible = summary.Find("banner", "bottom_collapsible");
        EXPECT_EQ(play.collapsibleShows, collapsible ? collapsible->shows : 0) << c.name;
        // The summary leaves its end reason empty for a scripted session, while the outcome still
        // says `Script`.
        EXPECT_EQ(summary.endReason, c.end == EndReason::Script ? "" : gamesim::EndReasonName(c.end)) << c.name;

        // The ad time is what the trace says lay between each show and its close, to a frame a show.
        double traced = 0.0, shownAt = -1.0;
        int shows = 0;
        for (const auto& r : result->trace.Records()) {
            if (r.kind != "sdk" || r.fields.value("sdk", "") != "mediation") continue;
            const std::string call = r.fields.value("call", "");
            if (call == "OnAdDisplayed") shownAt = r.rt, ++shows;
            // -1 means that no ad is open, so a close without a show before it adds nothing, and
            // neither does a second close for the same show.
            if ((call == "OnAdHidden" || call == "OnAdDisplayFailed") && shownAt >= 0.0) traced += r.rt - shownAt, shownAt = -1.0;
        }
        // An ad still open when the session ends counts up to the end.
        if (shownAt >= 0.0) traced += result->realSeconds - shownAt;
        EXPECT_GT(shows, 0) << c.name;
        // One frame of slack a show and one for the end: five shows allow 6/60 = 0.1 s.
        EXPECT_NEAR(play.adSeconds, traced, (shows + 1) / 60.0 + 1e-9) << c.name;
        EXPECT_LT(play.adSeconds, result->realSeconds) << c.name;
    }
}

TEST(AgentSession, TheSameAppStartPlaysTheSameTraceAndAnotherSeedAnother) {
    auto lines = [](uint64_t seed) {
        std::ostringstream out;
        // The temporary scenario and the result both live until the end of this statement, so the
        // trace is written out before either goes.
        Play(Agent(seed))->trace.WriteJsonLines(out);
        return out.str();
    };
    const std::string first = lines(21);
    // The second run happens in the same process, so this also catches state that an earlier
    // session leaves behind.
    EXPECT_EQ(lines(21), first);
    EXPECT_NE(lines(22), first);
}
