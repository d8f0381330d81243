/*
 * Takes the mediation manager through start-up, SDK silence, a missing SDK and destruction,
 * against a simulated SDK driven by hand. A test calls Initialize, lets simulated time pass,
 * completes the SDK's report and runs one more frame, because the report reaches the manager on
 * the frame after it is sent. The fixture's timeline collects SDK calls and hub events in one
 * list, so the order between the two can be checked. Tests clear that list at the point from which
 * they want to look.
 */
#include <gtest/gtest.h>

#include "mediation_fixture.h"

using Strings = std::vector<std::string>;

namespace {
// Expected when the settings carry no key of the test's own. The same text is then searched for in
// the captured log.
constexpr const char* kBuiltInKey = "Kd3Jq8Wm1Rz6Tv0Yp5Hn2Lx7Gb4Fc9Sa-Ue3Io8Pk1Zy6Xw0Vr5Bt2Nq7Mh4Jg9Df-Ls3Ca8Ek1Oy6Iu0Aw5Rz";

// Matches a substring, so a key embedded in a longer line is found too.
bool AnyLogContains(const engine::CapturingLogSink& logs, const std::string& text) {
    for (const auto& line : logs.Texts()) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}
}  // namespace

class MAXAdsManagerLifecycleTest : public MediationTest {};

TEST_F(MAXAdsManagerLifecycleTest, InitializeHandsOverTheKeyThenSetsUpAppOpenInterstitialAndRewardedBeforeTheCallback) {
    Strings seenByCallback;
    bool initializedInCallback = false;
    // Copies the timeline from inside the callback, which proves what had been done before it ran
    // and not merely by the end of the test.
    Manager().Initialize([&] {
        seenByCallback = timeline;
        initializedInCallback = Manager().Initialized();
    });
    EXPECT_EQ(logs->Texts(engine::LogLevel::Info).back(), "MaX SDK start: 0");
    EXPECT_EQ(timeline, (Strings{"AddListener", "SetSdkKey <redacted>", "InitializeSdk"}));
    EXPECT_EQ(mediation.SdkKey(), kBuiltInKey);
    EXPECT_EQ(std::string(kBuiltInKey).size(), 86u);

    // Time alone must not count as a start: after 1.5 s without a report the manager is still
    // uninitialized and the callback has not run.
    Advance(1.5);
    EXPECT_FALSE(Manager().Initialized());
    EXPECT_TRUE(seenByCallback.empty());
    // Drops the three start-up calls, so the callback's copy holds just what the report set off.
    timeline.clear();
    mediation.CompleteInitialization();
    Frames(1);

    // 91 frames of real time (1.5 s and the frame that delivers the report), as a float.
    EXPECT_EQ(logs->Texts(engine::LogLevel::Info).back(), "MAX SDK Initialized: 1.5166667");
    EXPECT_TRUE(initializedInCallback);
    // The interstitial has its listener here but no LoadAd yet, unlike the other two formats.
    EXPECT_EQ(seenByCallback, (Strings{"AddAdListener app_open", "LoadAd app_open", "AddAdListener interstitial",
                                       "AddAdListener rewarded", "LoadAd rewarded"}));
    EXPECT_EQ(mediation.Calls("LoadAd", Format::AppOpen)[0].args, (Strings{"app_open", Ids().ad_id_appopen}));
    EXPECT_EQ(mediation.Calls("LoadAd", Format::Rewarded)[0].args, (Strings{"rewarded", Ids().ad_id_rewarded}));

    // The first interstitial request goes out one real second after the SDK has started.
    Advance(0.95);
    EXPECT_EQ(LoadCount(Format::Interstitial), 0u);
    // Brings the total to 1.05 s, so the two checks bracket the one-second delay: no request at
    // 0.95 s, one at 1.05 s.
    Advance(0.1);
    ASSERT_EQ(LoadCount(Format::Interstitial), 1u);
    EXPECT_EQ(mediation.Calls("LoadAd", Format::Interstitial)[0].args, (Strings{"interstitial", Ids().ad_id_interstitial}));
    EXPECT_FALSE(AnyLogContains(*logs, kBuiltInKey));
}

TEST_F(MAXAdsManagerLifecycleTest, TheProgramMayOverrideTheKeyWhichIsNeverLogged) {
    // Must be set before StartSdk, since the key is handed over during Initialize.
    MAXAdsManager::Settings().maxSdkKey = "key-from-the-program-configuration";
    StartSdk();
    EXPECT_EQ(mediation.SdkKey(), "key-from-the-program-configuration");
    EXPECT_FALSE(AnyLogContains(*logs, "key-from-the-program-configuration"));
    // The recorded SDK calls must not carry the key either, not even its first part. The full key
    // is readable through SdkKey() alone.
    for (const auto& record : mediation.Records()) {
        for (const auto& arg : record.args) EXPECT_EQ(arg.find("key-from"), std::string::npos) << record.name;
    }
}

TEST_F(MAXAdsManagerLifecycleTest, ASilentSdkLeavesEveryFormatAloneButTheGateStillOpensAfterTenSeconds) {
    bool called = false;
    Manager().Initialize([&] { called = true; });
    Advance(9.9);
    // Nothing is loaded at this point either, yet the answer is Interval: the closed gate is
    // reported ahead of the missing ad.
    EXPECT_EQ(RequestInterstitial(), InterAdCloseReason::Interval);
    Advance(60.0);
    EXPECT_FALSE(called);
    EXPECT_FALSE(Manager().Initialized());
    for (Format f : {Format::Interstitial, Format::Rewarded, Format::AppOpen}) {
        EXPECT_EQ(mediation.ListenerCount(f), 0u);
        EXPECT_EQ(LoadCount(f), 0u);
    }
    // At 69.9 s the gate has opened without the SDK, so the same request now gets as far as the
    // missing ad.
    EXPECT_EQ(RequestInterstitial(), InterAdCloseReason::Unloaded);
}

TEST_F(MAXAdsManagerLifecycleTest, WithoutAnSdkInstalledNothingFailsAndNothingIsShown) {
    sdk::SdkRegistry::Current().mediation = nullptr;
    bool rewarded = false;
    Manager().Initialize(nullptr);
    // Past the ten-second gate, so the next answer is Unloaded and not Interval.
    Advance(11.0);
    EXPECT_EQ(RequestInterstitial(), InterAdCloseReason::Unloaded);
    Manager().ShowRewardedAd("test", [&] { rewarded = true; });
    EXPECT_FALSE(Manager().ShowAppOpenAd());
    Manager().InitializeBannerAds();
    Advance(1.0);
    // Starts as true so that the later check proves the call wrote false into it.
    bool ready = true;
    EXPECT_EQ(Manager().GetBannerHeightInPixels(ready), 0.0f);
    EXPECT_FALSE(ready);
    EXPECT_FALSE(rewarded);
    // The player is still told that an ad is loading, although there is no SDK to load one.
    EXPECT_EQ(HubCount("RewardedAdsNotReadyCauseLoading"), 1u);
    EXPECT_TRUE(logs->Texts(engine::LogLevel::Error).empty());
}

// The component goes away with its memory, so its SDK listeners go with it.
TEST_F(MAXAdsManagerLifecycleTest, ADestroyedManagerIsNoLongerCalledBackAndTheNextInstanceStartsFresh) {
    StartSdkAndOpenTheGate();
    // Destruction takes effect at the end of the frame, hence the frame that follows before the
    // listeners are counted.
    E().Destroy(Manager().GetSceneObject());
    Frames(1);
    for (Format f : {Format::Interstitial, Format::Rewarded, Format::AppOpen}) EXPECT_EQ(mediation.ListenerCount(f), 0u);
    // The rewarded load requested at start-up is still pending. With a listener left behind,
    // filling it would raise the state event checked below.
    mediation.CompleteLoad(Format::Rewarded);
    Frames(1);
    EXPECT_EQ(HubCount("RewardedAdStateChanged(true)"), 0u);

    EXPECT_FALSE(Manager().Initialized()) << "a new instance";
    // The old instance had its gate open after ten seconds. Interval shows that the new one did
    // not inherit it.
    EXPECT_EQ(RequestInterstitial(), InterAdCloseReason::Interval);
}
