/*
 * Feeds a session report hand-made trace records and ad notices, then compares the breaches it
 * finds with an exact list. Breaches builds a new trace and report for a case, connects them,
 * moves the clock to 12.5 s, runs the case's steps and finishes the report. The small helpers
 * write records of the shape the report reads: paid-ad analytics and the mediation SDK's displayed
 * and hidden calls. A single test walks a table of cases, some of which must yield no breach at
 * all.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ads/core/ads_request_notices.h"
#include "ads/mediation/max_ads_manager.h"
#include "gamesim/session/session_report.h"
#include "sim/trace/trace.h"
#include "support/engine_fixture.h"

// The checks every session must pass. Each case breaks one of them on purpose, by feeding the
// report what a misbehaving game would produce: the trace's records and the facade's notices.

namespace {

using Strings = std::vector<std::string>;

// The other fields keep their defaults, so cases differ only in whether error lines are tolerated.
sim::Scenario ScenarioExpectingErrors(bool expectErrors) {
    sim::Scenario scenario;
    scenario.expectErrors = expectErrors;
    return scenario;
}

class SessionChecksTest : public EngineTest {
protected:
    // Plays `session` against a report of `scenario` and ends it; returns the breaches.
    Strings Breaches(const sim::Scenario& scenario, const std::function<void(sim::Trace&, AdsRequestNotices&)>& session) {
        // Declared before the report, so the trace outlives it; the callback below holds the
        // report by reference and is of use only within this call.
        sim::Trace trace;
        gamesim::SessionReport report(scenario, trace, "", 1);
        trace.onRecord = [&report](const sim::TraceRecord& record) { report.OnTraceRecord(record); };
        // Connects the report before the session runs, so that the first notice raised is already
        // counted.
        report.Attach();
        E().Tick(12.5);  // one long frame, so the session's times are round
        session(trace, AdsRequestNotices::Current());
        // Must come before the breaches are read: whether a request never ran its closed action
        // can be told only once the session is over.
        report.Finish(false, {}, {});
        return report.Breaches();
    }

    // One analytics parameter is the triple of key, type and value; the array is built explicitly
    // to keep that order.
    static nlohmann::ordered_json Param(const char* key, const char* type, nlohmann::ordered_json value) {
        return nlohmann::ordered_json::array({key, type, std::move(value)});
    }
    // Writes the parameters in exactly the order given, so a case can swap or drop a key. Only
    // "value" is a number; the rest hold a placeholder string, as the checks here concern names
    // and order.
    static void AdPaid(sim::Trace& trace, std::vector<const char*> order) {
        auto params = nlohmann::ordered_json::array();
        for (const char* key : order) {
            params.push_back(std::string(key) == "value" ? Param(key, "double", 0.01) : Param(key, "string", "x"));
        }
        trace.Add("analytics", {{"name", "ad_paid"}, {"params", params}});
    }
    // The ad format is the first argument; the breach for two ads at once names the ads by it.
    static void Displayed(sim::Trace& trace, const char* format) {
        trace.Sdk("mediation", "OnAdDisplayed", {format, "unit"});
    }
    static void Hidden(sim::Trace& trace, const char* format) { trace.Sdk("mediation", "OnAdHidden", {format, "unit"}); }
};

}  // namespace

// The comparison is with the whole list, so a case also fails when a check it did not mean to
// break reports something.
TEST_F(SessionChecksTest, EachBrokenInvariantIsOneBreachNamingIt) {
    using Session = std::function<void(sim::Trace&, AdsRequestNotices&)>;
    struct Case {
        const char* name;
        bool expectErrors;
        Session session;
        // Exact texts in the order reported; empty means the session passes.
        Strings breaches;
    };
    const Case cases[] = {
        {"a clean session", false,
         [](sim::Trace& trace, AdsRequestNotices& notices) {
             // Request and close carry the same placement, which leaves nothing pending when the
             // session ends.
             notices.interstitialRequested.Raise("setting_close");
             Displayed(trace, "interstitial");
             AdPaid(trace, {"position", "ad_unit", "ad_format", "ad_network", "currency", "value"});
             Hidden(trace, "interstitial");
             notices.interstitialClosed.Raise("setting_close", InterAdCloseReason::ShowSucceeded);
             // The interstitial was hidden first, so only one ad is on screen. A rewarded ad shown
             // without a reward earned is no breach either.
             Displayed(trace, "rewarded");
             // A call to show an ad is not a display: it does not count as a second ad on screen.
             trace.Sdk("mediation", "ShowAd", {"rewarded"});
             Hidden(trace, "rewarded");
             // Only lines of level "error" count, so a warning passes although the scenario
             // expects no errors.
             trace.Log("warning", "Max Rewarded Ads Loaded");
         },
         {}},
        {"a closed action run twice", false,
         [](sim::Trace&, AdsRequestNotices& notices) {
             // One request against two closes: the second close is one too many.
             notices.interstitialRequested.Raise("setting_close");
             notices.interstitialClosed.Raise("setting_close", InterAdCloseReason::ShowSucceeded);
             notices.interstitialClosed.Raise("setting_close", InterAdCloseReason::ShowSucceeded);
         },
         {"an interstitial closed action ran more often than it was requested (setting_close)"}},
        {"a closed action never run", false,
         [](sim::Trace&, AdsRequestNotices& notices) {
             notices.interstitialRequested.Raise("setting_close");
             notices.interstitialRequested.Raise("shop_close");
             // A close with the reason Interval settles its request just as a successful show
             // does. Of three requests one is settled, which leaves the 2 in the message.
             notices.interstitialClosed.Raise("setting_close", InterAdCloseReason::Interval);
             notices.interstitialRequested.Raise("upgrade_close");
         },
         {"2 interstitial request(s) never ran their closed action"}},
        // The game takes an ad without its hidden notice as closed a moment after the app is back.
        {"an interstitial gone without its hidden notice as the session ends", false,
         [](sim::Trace& trace, AdsRequestNotices& notices) {
             notices.interstitialRequested.Raise("setting_close");
             Displayed(trace, "interstitial");
             // No time passes between the lost notice and the end, so the game had no chance to
             // take the ad as closed and the open request is excused.
             trace.Fault("mediation", "missing_hidden", "OnAdHidden", {"interstitial", "unit"});
         },
         {}},
        {"an interstitial gone without its hidden notice and never taken as closed", false,
         [this](sim::Trace& trace, AdsRequestNotices& notices) {
             notices.interstitialRequested.Raise("setting_close");
             Displayed(trace, "interstitial");
             trace.Fault("mediation", "missing_hidden", "OnAdHidden", {"interstitial", "unit"});
             // Half a second beyond the game's own wait: the excuse has run out, and the same open
             // request is now a breach.
             E().Tick(MAXAdsManager::kHiddenNoticeWait + 0.5);
         },
         {"1 interstitial request(s) never ran their closed action"}},
        {"a reward without a shown rewarded ad", false,
         [](sim::Trace&, AdsRequestNotices& notices) {
             // Asking for a rewarded ad is not enough: with no display recorded, one reward stands
             // against zero shown ads.
             notices.rewardedRequested.Raise("chest_unlock");
             notices.rewardEarned.Raise("chest_unlock");
         },
         {"a reward action ran more often than rewarded ads were shown (chest_unlock)"}},
        {"two full-screen ads at once", false,
         [](sim::Trace& trace, AdsRequestNotices&) {
             // The first ad has no hidden record before the second is displayed, so both count as
             // on screen.
             Displayed(trace, "interstitial");
             Displayed(trace, "app_open");
         },
         {"two full-screen ads on screen at once: interstitial and app_open at 12.5 s"}},
        {"\"ad_paid\" parameters out of order", false,
         [](sim::Trace& trace, AdsRequestNotices&) {
             // The six names are all there, with the first two swapped; order alone makes the
             // breach.
             AdPaid(trace, {"ad_unit", "position", "ad_format", "ad_network", "currency", "value"});
         },
         {"\"ad_paid\" without its six parameters in order at 12.5 s"}},
        {"\"ad_paid\" with a parameter missing", false,
         [](sim::Trace& trace, AdsRequestNotices&) {
             // Five names in the right order, without "currency", give the same breach text as a
             // wrong order.
             AdPaid(trace, {"position", "ad_unit", "ad_format", "ad_network", "value"});
         },
         {"\"ad_paid\" without its six parameters in order at 12.5 s"}},
        {"an error line the scenario does not expect", false,
         [](sim::Trace& trace, AdsRequestNotices&) { trace.Log("error", "Saving the key-value store failed: disk full"); },
         {"error logged: Saving the key-value store failed: disk full"}},
        {"an error line the scenario expects", true,
         [](sim::Trace& trace, AdsRequestNotices&) { trace.Log("error", "Saving the key-value store failed: disk full"); },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Breaches(ScenarioExpectingErrors(c.expectErrors), c.session), c.breaches);
        // Separates the cases: the trace and report are made anew in Breaches, but the engine
        // belongs to the fixture and has moved on by at least 12.5 s.
        RestartApp();
    }
}
