/*
 * Runs a simulated mediation SDK frame by frame and compares the notices and records it makes with
 * expected lists. With no policy set, nothing answers by itself: a test loads or shows an ad, then
 * calls methods such as CompleteLoad or Hide, and the notice is heard once a frame runs. After
 * SetPolicy the sim answers as time advances, with the policy's rates, delays and faults; a rate
 * of 0 or 1 makes an outcome certain. The policy tests built on the fixture mostly go through
 * StartPolicy, LoadAndShow and Advance in that order, because a load needs a started SDK and a
 * show needs a ready ad.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/engine.h"
#include "sim/mediation/sim_mediation_sdk.h"
#include "support/engine_fixture.h"

using sdk::FullScreenFormat;
using Strings = std::vector<std::string>;

namespace {

constexpr const char* kUnit = "unit-1";

// Writes down every notice of one format as "name@frame".
class Notes : public sdk::FullScreenAdListener {
public:
    explicit Notes(const engine::Engine& e) : engine_(e) {}
    void OnAdLoaded(const std::string&, const sdk::AdInfo& info) override { Note("loaded:" + info.networkName); }
    // Keeps the error code in the name, so that a test can tell one cause of failure from another.
    void OnAdLoadFailed(const std::string&, const sdk::AdError& error) override {
        Note("load failed:" + std::to_string(error.code));
    }
    void OnAdDisplayed(const std::string&, const sdk::AdInfo&) override { Note("displayed"); }
    void OnAdDisplayFailed(const std::string&, const sdk::AdError&, const sdk::AdInfo&) override { Note("display failed"); }
    void OnAdClicked(const std::string&, const sdk::AdInfo&) override { Note("clicked"); }
    void OnAdHidden(const std::string&, const sdk::AdInfo&) override { Note("hidden"); }
    void OnAdReceivedReward(const std::string&, const sdk::AdReward&, const sdk::AdInfo&) override { Note("reward"); }
    // A revenue notice may come without its ad info; it gets a name of its own so that the lists
    // of expected notices show the difference.
    void OnAdRevenuePaid(const std::string&, const std::optional<sdk::AdInfo>& info) override {
        Note(info ? "paid" : "paid without info");
    }

    Strings names;    // without frames
    Strings stamped;  // with the frame they came in
    std::vector<double> times;

private:
    // The three vectors grow together, so index i is the same notice in each. That holds only
    // until LoadAndShow, which clears names and times but leaves stamped as it is.
    void Note(const std::string& name) {
        names.push_back(name);
        stamped.push_back(name + "@" + std::to_string(engine_.GetClock().FrameCount()));
        times.push_back(engine_.GetClock().RealTime());
    }
    const engine::Engine& engine_;
};

// Counts the start notices, since a test must be able to see a second one, and keeps the geography
// that came with the last.
class StartNotes : public sdk::MediationSdkListener {
public:
    void OnSdkInitialized(const sdk::SdkConfiguration& configuration) override {
        ++count;
        geography = configuration.consentFlowUserGeography;
    }
    int count = 0;
    sdk::ConsentFlowUserGeography geography = sdk::ConsentFlowUserGeography::Unknown;
};

class BannerNotes : public sdk::BannerAdListener {
public:
    void OnAdLoaded(const std::string&, const sdk::AdInfo&) override { names.push_back("loaded"); }
    void OnAdLoadFailed(const std::string&, const sdk::AdError&) override { names.push_back("load failed"); }
    void OnAdRevenuePaid(const std::string&, const std::optional<sdk::AdInfo>&) override { names.push_back("paid"); }
    Strings names;
};

class SimMediationSdkTest : public EngineTest {
protected:
    // Members are built before this body runs, so both sim and notes exist here. The registration
    // is itself a recorded call, which is why the tests of CallNames count one AddAdListener they
    // did not make. Only rewarded notices reach notes.
    SimMediationSdkTest() { sim.AddAdListener(FullScreenFormat::Rewarded, &notes); }

    // The policy is set before InitializeSdk, because its delay and configuration decide when and
    // how the start is answered. The extra 0.1 s carries the clock past the frame in which the
    // start falls due. A failed ASSERT here returns from this helper only, and the test goes on.
    void StartPolicy(const sim::MediationPolicy& policy) {
        sim.SetPolicy(policy);
        sim.AddListener(&start);
        sim.InitializeSdk();
        Advance(policy.initializationDelay + 0.1);
        ASSERT_TRUE(sim.IsInitialized());
    }
    // Loads one rewarded ad in policy mode and shows it.
    void LoadAndShow() {
        // Five seconds are enough for the policy to answer the load. The clearing then drops the
        // loaded notice, so names begins with the show's own notices, and shownAt is read with no
        // frame in between, so times minus shownAt counts from the ShowAd call. Nothing has been
        // heard on return: the caller must advance the clock.
        sim.LoadAd(FullScreenFormat::Rewarded, kUnit);
        Advance(5.0);
        ASSERT_TRUE(sim.IsAdReady(FullScreenFormat::Rewarded, kUnit));
        notes.names.clear();
        notes.times.clear();
        shownAt = E().GetClock().RealTime();
        sim.ShowAd(FullScreenFormat::Rewarded, kUnit, std::nullopt, std::nullopt);
    }

    sim::SimMediationSdk sim;
    Notes notes{E()};
    StartNotes start;
    double shownAt = 0.0;
};

// Pauses and resumes as the engine tells it.
class PauseNotes : public engine::Component {
public:
    Strings seen;

protected:
    // Adds to the same list a test may also fill from onRecord, which puts engine callbacks and
    // sim records in one sequence.
    void OnAppPause(bool paused) override { seen.push_back(paused ? "paused" : "resumed"); }
};

}  // namespace

// --- by hand ---------------------------------------------------------------------------------------

TEST_F(SimMediationSdkTest, ByHandNoticesComeAtTheNextFrameInTheOrderTheTestGaveThem) {
    // Half a minute passes with the load still pending, which shows that time alone answers
    // nothing without a policy.
    sim.LoadAd(FullScreenFormat::Rewarded, kUnit);
    EXPECT_EQ(sim.PendingLoads(FullScreenFormat::Rewarded), 1u);
    Advance(30.0);
    EXPECT_TRUE(notes.names.empty()) << "nothing answers by itself";

    // CompleteLoad only queues the answer. The ad turns ready when the notice is delivered, so a
    // client cannot see a ready ad before it has been told of it.
    ASSERT_TRUE(sim.CompleteLoad(FullScreenFormat::Rewarded, sdk::AdInfo{"", "NetworkA", 0.5}));
    EXPECT_FALSE(sim.IsAdReady(FullScreenFormat::Rewarded, kUnit)) << "ready from the notice on";
    Frames(1);
    EXPECT_TRUE(sim.IsAdReady(FullScreenFormat::Rewarded, kUnit));
    EXPECT_FALSE(sim.IsAdReady(FullScreenFormat::Rewarded, "another-unit"));

    sim.ShowAd(FullScreenFormat::Rewarded, kUnit, std::nullopt, std::nullopt);
    EXPECT_FALSE(sim.IsAdReady(FullScreenFormat::Rewarded, kUnit)) << "used up by the show";
    EXPECT_TRUE(sim.IsOnScreen(FullScreenFormat::Rewarded));
    // The order here is deliberately not that of a usual show: hidden comes before the reward and
    // the revenue, and delivery must keep the order of the calls. No displayed notice is expected,
    // since FireDisplayed is not called.
    sim.Hide(FullScreenFormat::Rewarded);
    sim.FireReward();
    sim.FireRevenuePaid(FullScreenFormat::Rewarded);
    sim.FireRevenuePaidWithoutInfo(FullScreenFormat::Rewarded);
    // Read before the frame runs, so it names the frame about to come. If the count stands at 100,
    // the loaded notice was stamped 100 in the last frame, and the four queued now are stamped
    // 101.
    const int64_t frame = E().GetClock().FrameCount() + 1;
    Frames(1);
    const std::string at = "@" + std::to_string(frame);
    EXPECT_EQ(notes.stamped, (Strings{"loaded:NetworkA@" + std::to_string(frame - 1), "hidden" + at, "reward" + at,
                                      "paid" + at, "paid without info" + at}));
    EXPECT_FALSE(sim.IsOnScreen(FullScreenFormat::Rewarded));
}

TEST_F(SimMediationSdkTest, ByHandAnswersWithNothingToAnswerDoNothing) {
    EXPECT_FALSE(sim.CompleteInitialization());
    EXPECT_FALSE(sim.CompleteLoad(FullScreenFormat::Rewarded));
    EXPECT_FALSE(sim.FailLoad(FullScreenFormat::Rewarded));
    EXPECT_FALSE(sim.FireDisplayed(FullScreenFormat::Rewarded));
    EXPECT_FALSE(sim.Hide(FullScreenFormat::Rewarded));
    EXPECT_FALSE(sim.FailDisplay(FullScreenFormat::Rewarded));
    EXPECT_FALSE(sim.FireBannerRevenuePaid(kUnit));
    EXPECT_FALSE(sim.CompleteConsentFlow());
    // Runs a frame so that a notice queued by mistake would be delivered before the list is
    // checked.
    Frames(1);
    EXPECT_TRUE(notes.names.empty());
    EXPECT_EQ(sim.CallNames(), Strings{"AddAdListener"}) << "the fixture's listener, and nothing since";
}

TEST_F(SimMediationSdkTest, EveryCallIsRecordedAndObservedButTheKeyIsOnlyKept) {
    std::vector<std::string> observed;
    // The hook is set after the fixture has registered its listener, so observed lacks that first
    // AddAdListener although CallNames has it.
    sim.onRecord = [&](const sim::MediationRecord& r) { observed.push_back(r.name); };
    sim.AddListener(&start);
    sim.SetSdkKey("secret-key");
    sim.InitializeSdk();
    // A second InitializeSdk is recorded as a call but starts nothing more: one completion answers
    // both, and the next returns false.
    sim.InitializeSdk();
    EXPECT_TRUE(sim.CompleteInitialization(sdk::SdkConfiguration{sdk::ConsentFlowUserGeography::Gdpr, "DE"}));
    EXPECT_FALSE(sim.CompleteInitialization()) << "one start-up";
    Frames(1);
    EXPECT_EQ(start.count, 1);
    EXPECT_EQ(sim.Configuration().consentFlowUserGeography, sdk::ConsentFlowUserGeography::Gdpr);
    // Configuration appears because the check just above called it, and reading it counts as a
    // call. OnSdkInitialized is here as a record too. CallNames below also has six entries, but by
    // another sum: it gains the fixture's AddAdListener and loses the notice.
    EXPECT_EQ(observed, (Strings{"AddListener", "SetSdkKey", "InitializeSdk", "InitializeSdk", "OnSdkInitialized",
                                 "Configuration"}));
    EXPECT_EQ(sim.SdkKey(), "secret-key");
    for (const auto& r : sim.Records()) {
        for (const auto& arg : r.args) EXPECT_EQ(arg.find("secret"), std::string::npos) << r.name;
    }
    EXPECT_EQ(sim.CallNames().size(), 6u) << "notices are records, not calls";
}

TEST_F(SimMediationSdkTest, ANoticeGoesOnlyToTheListenersRegisteredWhenItArrives) {
    sim.LoadAd(FullScreenFormat::Rewarded, kUnit);
    sim.CompleteLoad(FullScreenFormat::Rewarded);
    // Removed between the answer and its frame. The listeners are looked up at delivery, not when
    // the notice is queued, so this one hears nothing.
    sim.RemoveAdListener(FullScreenFormat::Rewarded, &notes);
    Frames(1);
    EXPECT_TRUE(notes.names.empty());
    sim.AddAdListener(FullScreenFormat::Rewarded, &notes);
    // Registering the same listener twice must not double its notices: a single hidden is expected
    // below.
    sim.AddAdListener(FullScreenFormat::Rewarded, &notes);  // once is enough
    sim.ShowAd(FullScreenFormat::Rewarded, kUnit, std::nullopt, std::nullopt);
    sim.Hide(FullScreenFormat::Rewarded);
    Frames(1);
    EXPECT_EQ(notes.names, Strings{"hidden"});
}

TEST_F(SimMediationSdkTest, DeliveriesOfAGoneSdkOrAnEarlierRunAreDropped) {
    auto gone = std::make_unique<sim::SimMediationSdk>();
    gone->AddAdListener(FullScreenFormat::Rewarded, &notes);
    gone->LoadAd(FullScreenFormat::Rewarded, kUnit);
    gone->CompleteLoad(FullScreenFormat::Rewarded);
    // Destroys the sim while its loaded notice is still queued in the engine. The delivery must
    // notice that its owner has gone instead of running against it.
    gone.reset();
    sim.LoadAd(FullScreenFormat::Rewarded, kUnit);
    sim.CompleteLoad(FullScreenFormat::Rewarded);
    // Reset drops what is queued, and with it the records and the ad listeners. A test that goes
    // on using the sim after a Reset has to register its listener again.
    sim.Reset();
    Frames(1);
    EXPECT_TRUE(notes.names.empty());
    EXPECT_TRUE(sim.Records().empty());
    EXPECT_EQ(sim.ListenerCount(FullScreenFormat::Rewarded), 0u);
}

TEST_F(SimMediationSdkTest, TheConsentFlowCompletesWithTheErrorTheTestChose) {
    std::vector<std::optional<sdk::ConsentFlowError>> results;
    auto collect = [&](const std::optional<sdk::ConsentFlowError>& e) { results.push_back(e); };
    // Two flows are open at once and each completion answers one. The callbacks wait for the next
    // frame like any notice, and arrive in the order of the completions: first the error, then the
    // empty value that means there was none.
    sim.ShowConsentFlowForExistingUser(collect);
    sim.ShowConsentFlowForExistingUser(collect);
    sim.CompleteConsentFlow(sdk::ConsentFlowError{sdk::ConsentFlowErrorCode::FormUnavailable, "no form"});
    sim.CompleteConsentFlow();
    EXPECT_TRUE(results.empty());
    Frames(1);
    ASSERT_EQ(results.size(), 2u);
    ASSERT_TRUE(results[0]);
    EXPECT_EQ(sdk::ConsentFlowErrorCodeName(results[0]->code), "FormUnavailable");
    EXPECT_FALSE(results[1]);
}

TEST_F(SimMediationSdkTest, BannersKeepWhatTheGameSetAndUnknownOnesAreHarmless) {
    sim.ShowBanner("none-such");
    sim.HideBanner("none-such");
    // Showing or hiding an unknown unit does not create a banner for it, so the lookup still finds
    // nothing.
    EXPECT_EQ(sim.Banner("none-such"), nullptr);
    sim.CreateBanner(kUnit, sdk::BannerPosition::TopCenter);
    sim.SetBannerExtraParameter(kUnit, "adaptive_banner", "true");
    sim.UpdateBannerPosition(kUnit, sdk::BannerPosition::BottomCenter);
    sim.HideBanner(kUnit);
    const sim::SimBanner* banner = sim.Banner(kUnit);
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->position, sdk::BannerPosition::BottomCenter);
    EXPECT_EQ(banner->extraParameters.at("adaptive_banner"), "true");
    EXPECT_FALSE(banner->shown);
    sim.DestroyBanner(kUnit);
    // A destroyed banner can still be looked up, with its flag set, so a test can tell it from one
    // that was never created, which gives nullptr.
    EXPECT_TRUE(sim.Banner(kUnit)->destroyed);

    EXPECT_FLOAT_EQ(sim.GetScreenDensity(), 420.0f / 160.0f) << "from the device screen";
    sim.SetScreenDensity(3.0f);
    sim.SetAdaptiveBannerHeight(60.0f);
    // The height is in density-independent units, so the product is in pixels: 3.0 * 60 = 180.
    EXPECT_FLOAT_EQ(sim.GetScreenDensity() * sim.GetAdaptiveBannerHeight(-1.0f), 180.0f);
}

// --- by policy --------------------------------------------------------------------------------------

TEST_F(SimMediationSdkTest, ByPolicyTheSdkStartsAfterItsDelayWithTheConfiguredAnswer) {
    sim::MediationPolicy policy;
    policy.initializationDelay = 2.0;
    policy.configuration.consentFlowUserGeography = sdk::ConsentFlowUserGeography::Other;
    sim.SetPolicy(policy);
    sim.AddListener(&start);
    sim.InitializeSdk();
    // The two steps bracket the delay of 2.0 s: at 1.95 s nothing may have come, at 2.05 s the one
    // notice must have.
    Advance(1.95);
    EXPECT_EQ(start.count, 0);
    Advance(0.1);
    EXPECT_EQ(start.count, 1);
    EXPECT_EQ(start.geography, sdk::ConsentFlowUserGeography::Other);
}

// Each load is followed by three seconds so that its failure arrives before conditions change,
// which ties the codes to their causes by order: -1 before the start, 204 with a fill rate of
// zero, -1009 without a connection. The last load also has no fill, so the missing connection
// takes precedence. StartPolicy is not used because it would start the SDK before the first load.
TEST_F(SimMediationSdkTest, ByPolicyLoadsFailWithoutFillWithoutInternetAndBeforeTheStart) {
    sim::MediationPolicy policy;
    policy.rewarded.fillRate = 0.0;
    sim.SetPolicy(policy);
    sim.LoadAd(FullScreenFormat::Rewarded, kUnit);  // not started yet
    Advance(3.0);
    sim.AddListener(&start);
    sim.InitializeSdk();
    Advance(2.0);
    sim.LoadAd(FullScreenFormat::Rewarded, kUnit);
    Advance(3.0);
    E().GetDevice().SetReachability(engine::InternetReachability::NotReachable);
    sim.LoadAd(FullScreenFormat::Rewarded, kUnit);
    Advance(3.0);
    EXPECT_EQ(notes.names, (Strings{"load failed:-1", "load failed:204", "load failed:-1009"}));
}

TEST_F(SimMediationSdkTest, ByPolicyAShowIsDisplayedPaidRewardedAndHiddenAfterTheOpenTime) {
    // Minimum and maximum revenue are equal and there is one network, so neither can vary; only
    // the open time is left to the draw, between 8 and 12 s.
    sim::MediationPolicy policy;
    policy.rewarded.openSecondsMin = 8.0;
    policy.rewarded.openSecondsMax = 12.0;
    policy.rewarded.revenueMin = policy.rewarded.revenueMax = 0.03;
    policy.rewardRate = 1.0;
    policy.networks = {"NetworkA"};
    StartPolicy(policy);
    LoadAndShow();
    Advance(20.0);
    ASSERT_EQ(notes.names, (Strings{"displayed", "paid", "reward", "hidden"}));
    EXPECT_NEAR(notes.times[0] - shownAt, 1.0 / 60, 1e-9) << "displayed at the next frame";
    EXPECT_LT(notes.times[2], notes.times[3]) << "the reward comes before the close";
    EXPECT_GE(notes.times[3] - shownAt, 8.0);
    // One frame of slack, because a close due between two frames is heard at the later one: at
    // most 12 s plus 1/60 s after the show.
    EXPECT_LE(notes.times[3] - shownAt, 12.0 + 1.0 / 60);
    // The last record is the hidden notice; its arguments are the format and the ad unit.
    EXPECT_EQ(sim.Records().back().args, (Strings{"rewarded", kUnit}));
}

TEST_F(SimMediationSdkTest, ByPolicyDisplayFailuresAndUnearnedRewardsFollowTheirRates) {
    sim::MediationPolicy policy;
    policy.rewardRate = 0.0;
    StartPolicy(policy);
    LoadAndShow();
    Advance(40.0);
    EXPECT_EQ(notes.names, (Strings{"displayed", "paid", "hidden"}));

    // The policy is replaced while the SDK runs, with no second InitializeSdk, and the next show
    // already follows it. A failed display brings neither revenue nor a hidden notice.
    policy.rewarded.displayFailureRate = 1.0;
    sim.SetPolicy(policy);
    LoadAndShow();
    Advance(40.0);
    EXPECT_EQ(notes.names, Strings{"display failed"});

    notes.names.clear();
    sim.ShowAd(FullScreenFormat::Rewarded, kUnit, std::nullopt, std::nullopt);  // nothing ready
    Frames(1);
    EXPECT_EQ(notes.names, Strings{"display failed"});
}

TEST_F(SimMediationSdkTest, ByPolicyTheAppIsPausedWhileAFullScreenAdCoversIt) {
    auto& watcher = E().CreateObject("watcher").AddComponent<PauseNotes>();
    sim::MediationPolicy policy;  // as a phone does, unless asked not to
    policy.rewardRate = 0.0;
    StartPolicy(policy);
    LoadAndShow();
    // Notices go into the list that the component fills from OnAppPause, so the expected sequence
    // checks both against each other. The app is paused before the ad is announced as displayed
    // and resumed before it is announced as hidden, so displayed and paid are heard while the app
    // is paused.
    sim.onRecord = [&](const sim::MediationRecord& r) {
        if (r.kind == sim::MediationRecord::Kind::Notice) watcher.seen.push_back(r.name);
    };
    Advance(40.0);
    EXPECT_EQ(watcher.seen, (Strings{"AppPaused", "paused", "OnAdDisplayed", "OnAdRevenuePaid", "AppResumed", "resumed",
                                     "OnAdHidden"}));
    EXPECT_FALSE(E().IsAppPaused());
}

TEST_F(SimMediationSdkTest, ByPolicyAShownBannerPaysEachRoundAndAHiddenOneDoesNot) {
    sim::MediationPolicy policy;
    policy.bannerRefreshSeconds = 10.0;
    StartPolicy(policy);
    BannerNotes banner;
    sim.AddBannerListener(&banner);
    // Creating the banner is enough to have it shown and paying, without ShowBanner. With a
    // refresh of 10 s, 25 s hold three rounds: one soon after creation and two refreshes.
    sim.CreateBanner(kUnit, sdk::BannerPosition::BottomCenter);
    Advance(25.0);
    EXPECT_EQ(banner.names, (Strings{"loaded", "paid", "loaded", "paid", "loaded", "paid"}));
    sim.HideBanner(kUnit);
    banner.names.clear();
    // A hidden banner goes on loading at each refresh and only stops paying. After DestroyBanner
    // the rounds end altogether.
    Advance(10.0);
    EXPECT_EQ(banner.names, Strings{"loaded"});
    sim.DestroyBanner(kUnit);
    banner.names.clear();
    Advance(30.0);
    EXPECT_TRUE(banner.names.empty());
}

namespace {

// Plays ads in a loop: loads every format, shows each as soon as it is ready, loads again
// after each close or failure.
class Player : public sdk::FullScreenAdListener, public sdk::MediationSdkListener {
public:
    // Each player keeps one format going by calling the sim from inside its notices, so no outside
    // code has to drive it. It must be registered twice: as an SDK listener, to make the first
    // load when the start is announced, and as an ad listener of its format, to go on from there.
    Player(sim::SimMediationSdk& s, FullScreenFormat f) : sim_(s), format_(f) {}
    void OnSdkInitialized(const sdk::SdkConfiguration&) override { sim_.LoadAd(format_, kUnit); }
    void OnAdLoaded(const std::string&, const sdk::AdInfo&) override { sim_.ShowAd(format_, kUnit, std::nullopt, std::nullopt); }
    // A failure leads straight to another load. Without this, the first load with no fill would
    // end the loop for the rest of the session.
    void OnAdLoadFailed(const std::string&, const sdk::AdError&) override { sim_.LoadAd(format_, kUnit); }
    void OnAdDisplayFailed(const std::string&, const sdk::AdError&, const sdk::AdInfo&) override { sim_.LoadAd(format_, kUnit); }
    void OnAdHidden(const std::string&, const sdk::AdInfo&) override { sim_.LoadAd(format_, kUnit); }

private:
    sim::SimMediationSdk& sim_;
    FullScreenFormat format_;
};

// Builds its own store, engine and sim, so nothing carries over from one run to the next and the
// seed is the only input that differs. Each line holds the frame, the name and the arguments, so
// two sessions are equal only if their timing and their values are.
Strings PlayASession(uint64_t seed) {
    engine::MemoryKeyValueStore store;
    engine::Engine engine(store);
    sim::SimMediationSdk sim;
    sim::MediationPolicy policy;
    policy.seed = seed;
    // Fill rates below 1 bring failed loads into the session, so the comparison covers those
    // answers and the retries too.
    policy.interstitial.fillRate = policy.appOpen.fillRate = 0.6;
    policy.rewarded.displayFailureRate = 0.2;
    policy.networks = {"NetworkA", "NetworkB", "NetworkC"};
    sim.SetPolicy(policy);
    Player interstitial(sim, FullScreenFormat::Interstitial);
    Player appOpen(sim, FullScreenFormat::AppOpen);
    sim.AddListener(&interstitial);
    sim.AddListener(&appOpen);
    sim.AddAdListener(FullScreenFormat::Interstitial, &interstitial);
    sim.AddAdListener(FullScreenFormat::AppOpen, &appOpen);
    sim.InitializeSdk();
    engine.Advance(600.0);
    Strings lines;
    for (const auto& r : sim.Records()) {
        std::string line = std::to_string(r.frame) + " " + r.name;
        for (const auto& a : r.args) line += " " + a;
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

TEST(SimMediationSdkPolicy, TheSameSeedPlaysTheSameSessionAndAnotherSeedAnother) {
    const Strings first = PlayASession(7);
    // Keeps the comparisons from passing on two sessions that are empty or nearly so.
    EXPECT_GT(first.size(), 50u);
    EXPECT_EQ(PlayASession(7), first);
    EXPECT_NE(PlayASession(8), first);
}

// --- faults ---------------------------------------------------------------------------------------

TEST_F(SimMediationSdkTest, ByPolicyEachFaultReshapesARewardedShowAsItSays) {
    struct Case {
        // A pointer to the rate to turn on, so that one loop can serve all the faults; null stands
        // for the run without any.
        double sim::MediationFaults::*fault;
        const char* name;
        Strings notices;
    };
    // Read each row against the first, which is the undisturbed show. For instance, late_revenue
    // moves paid behind hidden, while display_failure_after_shown ends the show with a failure in
    // place of the reward and hidden.
    const std::vector<Case> cases = {
        {nullptr, "none", {"displayed", "paid", "reward", "hidden"}},
        {&sim::MediationFaults::missing_hidden, "missing_hidden", {"displayed", "paid", "reward"}},
        {&sim::MediationFaults::late_revenue, "late_revenue", {"displayed", "reward", "hidden", "paid"}},
        {&sim::MediationFaults::reward_after_hidden, "reward_after_hidden", {"displayed", "paid", "hidden", "reward"}},
        {&sim::MediationFaults::duplicate_reward, "duplicate_reward", {"displayed", "paid", "reward", "reward", "hidden"}},
        {&sim::MediationFaults::revenue_without_info, "revenue_without_info",
         {"displayed", "paid without info", "reward", "hidden"}},
        {&sim::MediationFaults::display_failure_after_shown, "display_failure_after_shown",
         {"displayed", "paid", "display failed"}},
    };
    for (const auto& c : cases) {
        sim::MediationPolicy policy;
        policy.rewardRate = 1.0;
        policy.rewarded.openSecondsMin = 6.0;
        // c.fault is resolved first and then applied to policy.faults, so this sets just the one
        // rate; the policy is new in each round, so the other faults keep their defaults.
        if (c.fault) policy.faults.*c.fault = 1.0;
        // Clears the previous case's records, so the count of faults below is for this case alone.
        // The listeners go as well, hence the registration on the next line.
        sim.Reset();
        sim.AddAdListener(FullScreenFormat::Rewarded, &notes);
        StartPolicy(policy);
        LoadAndShow();
        Advance(40.0);
        EXPECT_EQ(notes.names, c.notices) << c.name;
        const auto& records = sim.Records();
        const auto faults = std::count_if(records.begin(), records.end(), [&](const sim::MediationRecord& r) {
            return r.kind == sim::MediationRecord::Kind::Fault && r.name == c.name;
        });
        EXPECT_EQ(faults, c.fault ? 1 : 0) << c.name;
    }
}

TEST_F(SimMediationSdkTest, ByPolicyAStaleNoticeIsAboutTheAdShownBeforeAndADuplicateRepeatsTheNotice) {
    // Each ad has a revenue of its own, which tells them apart.
    struct Revenues : sdk::FullScreenAdListener {
        void OnAdDisplayed(const std::string&, const sdk::AdInfo& info) override { seen.push_back(info.revenue); }
        void OnAdHidden(const std::string&, const sdk::AdInfo& info) override { seen.push_back(info.revenue); }
        void OnAdReceivedReward(const std::string&, const sdk::AdReward&, const sdk::AdInfo& info) override {
            seen.push_back(info.revenue);
        }
        void OnAdRevenuePaid(const std::string&, const std::optional<sdk::AdInfo>& info) override {
            seen.push_back(info ? info->revenue : -1.0);
        }
        std::vector<double> seen;
    } revenues;
    sim.AddAdListener(FullScreenFormat::Rewarded, &revenues);
    sim::MediationPolicy policy;
    policy.rewardRate = 0.0;
    policy.faults.stale_notice = 1.0;
    StartPolicy(policy);
    LoadAndShow();
    Advance(40.0);
    // With a reward rate of 0 a show gives three notices: displayed, paid and hidden. The second
    // show must give four, the extra one being the stale notice, which carries the first ad's
    // revenue.
    ASSERT_EQ(revenues.seen.size(), 3u) << "no ad before the first: nothing stale";
    // The displayed notice comes first, so this is the revenue by which the first ad is recognised
    // during the second show.
    const double first = revenues.seen.front();
    revenues.seen.clear();
    LoadAndShow();
    Advance(40.0);
    ASSERT_EQ(revenues.seen.size(), 4u);
    EXPECT_EQ(std::count(revenues.seen.begin(), revenues.seen.end(), first), 1) << "one notice about the first ad";

    policy.faults = {};
    policy.faults.duplicate_notice = 1.0;
    sim.SetPolicy(policy);
    LoadAndShow();
    Advance(40.0);
    // Notices are counted, not compared as a sequence, because a repeat comes some time after its
    // original and may fall among the others. Only the end is fixed: a hidden notice is last.
    for (const char* notice : {"displayed", "paid", "hidden"}) {
        EXPECT_EQ(std::count(notes.names.begin(), notes.names.end(), notice), 2) << notice;
    }
    EXPECT_EQ(notes.names.back(), "hidden");
}

TEST_F(SimMediationSdkTest, OffTheMainThreadNoticesAreMadeOnTheSdkThreadAndHeardOnTheMainLoop) {
    struct Heard : sdk::FullScreenAdListener {
        void OnAdLoaded(const std::string&, const sdk::AdInfo&) override { threads.push_back(std::this_thread::get_id()); }
        std::vector<std::thread::id> threads;
    } heard;
    // Kept in a variable because onRecord runs on whichever thread makes the record, where get_id
    // would give that thread instead.
    const std::thread::id main = std::this_thread::get_id();
    std::vector<std::thread::id> recordedOn;
    sim.onRecord = [&](const sim::MediationRecord& r) {
        // Only notices are collected: calls are recorded too, but on the thread of the caller,
        // which here is the main one.
        if (r.kind == sim::MediationRecord::Kind::Notice) recordedOn.push_back(std::this_thread::get_id());
    };
    sim::MediationPolicy policy;
    policy.faults.off_main_thread = true;
    StartPolicy(policy);
    EXPECT_EQ(start.count, 1);
    sim.AddAdListener(FullScreenFormat::Interstitial, &heard);
    sim.LoadAd(FullScreenFormat::Interstitial, kUnit);
    Advance(5.0);
    ASSERT_EQ(heard.threads.size(), 1u);
    EXPECT_EQ(heard.threads[0], std::this_thread::get_id());
    ASSERT_EQ(recordedOn.size(), 2u) << "started, loaded";
    for (const auto& id : recordedOn) EXPECT_NE(id, std::this_thread::get_id());
    sim.onRecord = nullptr;

    // A show's displayed and revenue notices come in one step, the fault that strips the
    // revenue's info recorded on the main thread between them: the records keep that order,
    // and the listeners hear both on the main loop by the next frame.
    policy.faults.revenue_without_info = 1.0;
    sim.SetPolicy(policy);
    std::vector<std::pair<std::string, bool>> made;  // name, made on the SDK thread
    sim.onRecord = [&](const sim::MediationRecord& r) {
        if (r.kind != sim::MediationRecord::Kind::Call) made.emplace_back(r.name, std::this_thread::get_id() != main);
    };
    LoadAndShow();
    // Drops what the load recorded. The show has been asked for, but its own records are made only
    // in the frames that follow.
    made.clear();
    // Two frames: the show's step falls in the first, and notices made on the SDK thread reach the
    // listeners by the next.
    E().RunFrames(2);
    sim.onRecord = nullptr;
    using Made = std::vector<std::pair<std::string, bool>>;
    // The flag is true for what the SDK thread made. The pause and the fault are recorded on the
    // main thread, yet they keep their places among the notices, so the order holds across both
    // threads.
    EXPECT_EQ(made, (Made{{"AppPaused", false}, {"OnAdDisplayed", true}, {"revenue_without_info", false},
                          {"OnAdRevenuePaid", true}}));
    EXPECT_EQ(notes.names, (Strings{"displayed", "paid without info"}));
}
