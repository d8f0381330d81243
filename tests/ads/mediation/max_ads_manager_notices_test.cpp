#include <gtest/gtest.h>

#include <string>

#include "mediation_fixture.h"

using Strings = std::vector<std::string>;

// Full-screen ads never overlap, and SDK notices that repeat, come unpaired or after the
// manager has gone change nothing they should not.
class MAXAdsManagerNoticesTest : public MediationTest {
protected:
    // Every format loaded, the gate open and the app-open ad fresh.
    void AllReady() {
        StartSdkAndOpenTheGate();
        Load(Format::Interstitial);
        Load(Format::Rewarded);
        Load(Format::AppOpen);
    }
    // Starts a show of the format; true when the manager asked the SDK to show it.
    bool Show(Format format) {
        const size_t before = ShowCount(format);
        switch (format) {
            case Format::Interstitial: closeReason = RequestInterstitial(); break;
            case Format::Rewarded: Manager().ShowRewardedAd("test", [this] { ++rewards; }); break;
            case Format::AppOpen: appOpenAnswer = Manager().ShowAppOpenAd(); break;
        }
        return ShowCount(format) > before;
    }
    void Notice(bool sent) {
        ASSERT_TRUE(sent);
        Frames(1);
    }
    size_t IgnoredLines() const {
        size_t n = 0;
        for (const auto& line : logs->Texts(engine::LogLevel::Warning)) n += line.find(" ignored: ") != std::string::npos;
        return n;
    }

    std::optional<InterAdCloseReason> closeReason;
    bool appOpenAnswer = false;
    int rewards = 0;
};

std::string UnitOf(sdk::FullScreenFormat format) {
    const auto& ids = MAXAdsManager::Settings();
    switch (format) {
        case sdk::FullScreenFormat::Interstitial: return ids.ad_id_interstitial;
        case sdk::FullScreenFormat::Rewarded: return ids.ad_id_rewarded;
        case sdk::FullScreenFormat::AppOpen: return ids.ad_id_appopen;
    }
    return {};
}

// (on screen, requested)
class FullScreenExclusivityTest : public MAXAdsManagerNoticesTest,
                                  public ::testing::WithParamInterface<std::tuple<sdk::FullScreenFormat, sdk::FullScreenFormat>> {
protected:
    std::string lastLineAtRefusal;  // the last log line when the hub said "loading"
};

TEST_P(FullScreenExclusivityTest, WhileAnyFullScreenAdIsOnScreenAnotherShowIsRefused) {
    const auto [onScreen, requested] = GetParam();
    AllReady();
    ASSERT_TRUE(Show(onScreen));
    Notice(mediation.FireDisplayed(onScreen));  // no revenue notice yet: it may come late
    mediation.MakeReady(requested, UnitOf(requested));  // whatever the request needs is there

    // The refused rewarded caller hears it from the hub, after the line that says why.
    AdsEventManager::OnRewardedAdsNotReadyCauseLoading().Subscribe(
        AdsEventManager::Callback::FromCallable(&lastLineAtRefusal, [this] { lastLineAtRefusal = logs->Texts().back(); }));
    const size_t loads = LoadCount(requested);
    EXPECT_FALSE(Show(requested));
    switch (requested) {
        case Format::Interstitial: EXPECT_EQ(closeReason, InterAdCloseReason::Interval); break;
        case Format::Rewarded:
            EXPECT_EQ(HubCount("RewardedAdsNotReadyCauseLoading"), 1u);
            EXPECT_EQ(lastLineAtRefusal, "Max Rewarded Ads not shown: another full-screen ad is on screen");
            break;
        case Format::AppOpen: EXPECT_FALSE(appOpenAnswer); break;
    }
    EXPECT_EQ(LoadCount(requested), loads) << "the ready ad waits; no load is asked for";
    Advance(1.0);
    EXPECT_EQ(rewards, 0);

    // Once it has gone, the next request is shown (the app-open ad after its 5-second lock).
    Notice(mediation.Hide(onScreen));
    Advance(6.0);
    if (requested == Format::Interstitial) Advance(30.0);  // past the interval the ending set
    mediation.MakeReady(requested, UnitOf(requested));
    EXPECT_TRUE(Show(requested));
}

INSTANTIATE_TEST_SUITE_P(
    AllPairs, FullScreenExclusivityTest,
    ::testing::Combine(::testing::Values(sdk::FullScreenFormat::Interstitial, sdk::FullScreenFormat::Rewarded,
                                         sdk::FullScreenFormat::AppOpen),
                       ::testing::Values(sdk::FullScreenFormat::Interstitial, sdk::FullScreenFormat::Rewarded,
                                         sdk::FullScreenFormat::AppOpen)),
    [](const auto& info) {
        return std::string(sdk::FullScreenFormatName(std::get<1>(info.param))) + "_over_" +
               std::string(sdk::FullScreenFormatName(std::get<0>(info.param)));
    });

// Each case is a show of one format followed by the notices the SDK sends; what the game
// sees must be what one proper ending gives.
struct NoticeCase {
    const char* name;
    sdk::FullScreenFormat format;
    bool paid;        // one revenue notice before the ending
    int hides;        // hidden notices
    int extraPaid;    // revenue notices after the first
    int extraReward;  // reward notices after the first (rewarded only)
};
class RepeatedNoticesTest : public MAXAdsManagerNoticesTest, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(RepeatedNoticesTest, RepeatedAndUnpairedNoticesChangeNothingAndSaySoOnce) {
    const NoticeCase& c = GetParam();
    AllReady();
    const std::string closedEvent = c.format == Format::Interstitial ? "InterstitialAdClosed"
                                    : c.format == Format::Rewarded   ? "RewardedAdClosed"
                                                                     : "AppOpenAdClosed";
    int closes = 0;
    if (c.format == Format::Interstitial) {
        Manager().ShowInterstitialAd("test", [&closes](InterAdCloseReason) { ++closes; });
    }
    ASSERT_TRUE(c.format == Format::Interstitial || Show(c.format));
    Notice(mediation.FireDisplayed(c.format));
    if (c.paid) Notice(mediation.FireRevenuePaid(c.format));
    for (int i = 0; i < c.extraPaid; ++i) Notice(mediation.FireRevenuePaid(c.format));
    if (c.format == Format::Rewarded) {
        for (int i = 0; i <= c.extraReward; ++i) Notice(mediation.FireReward());
    }
    const size_t loadsBefore = LoadCount(c.format);
    const size_t ignoredBefore = IgnoredLines();
    for (int i = 0; i < c.hides; ++i) Notice(mediation.Hide(c.format));

    EXPECT_EQ(HubCount(closedEvent), 1u);
    EXPECT_EQ(LoadCount(c.format) - loadsBefore, 1u) << "one load for one ending";
    EXPECT_EQ(IgnoredLines() - ignoredBefore, static_cast<size_t>(c.hides - 1));
    EXPECT_EQ(IgnoredLines(), static_cast<size_t>(c.hides - 1 + c.extraPaid + c.extraReward));
    EXPECT_EQ(HubCount(c.format == Format::Rewarded ? "RewardedAdRecordImpression" : "InterstitialAdRecordImpression"),
              c.format == Format::AppOpen || !c.paid ? 0u : 1u);
    Advance(1.0);
    if (c.format == Format::Interstitial) {
        EXPECT_EQ(closes, 1);
    }
    if (c.format == Format::Rewarded) {
        EXPECT_EQ(rewards, 1);
    }

    // The app-open lock is back at rest: held for 5 seconds after an ad that took one, then
    // never below zero nor above.
    mediation.MakeReady(Format::AppOpen, Ids().ad_id_appopen);
    if (c.format == Format::AppOpen || c.paid) {
        EXPECT_FALSE(Manager().ShowAppOpenAd()) << "held for 5 s";
    }
    Advance(5.0);
    EXPECT_TRUE(Manager().ShowAppOpenAd());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RepeatedNoticesTest,
    ::testing::Values(NoticeCase{"InterstitialHiddenTwice", sdk::FullScreenFormat::Interstitial, true, 2, 0, 0},
                      NoticeCase{"InterstitialHiddenWithoutRevenue", sdk::FullScreenFormat::Interstitial, false, 1, 0, 0},
                      NoticeCase{"InterstitialPaidTwice", sdk::FullScreenFormat::Interstitial, true, 1, 1, 0},
                      NoticeCase{"RewardedHiddenTwice", sdk::FullScreenFormat::Rewarded, true, 2, 0, 0},
                      NoticeCase{"RewardedHiddenWithoutRevenue", sdk::FullScreenFormat::Rewarded, false, 1, 0, 0},
                      NoticeCase{"RewardedRewardedTwice", sdk::FullScreenFormat::Rewarded, true, 1, 0, 1},
                      NoticeCase{"AppOpenHiddenTwice", sdk::FullScreenFormat::AppOpen, true, 2, 0, 0},
                      NoticeCase{"AppOpenPaidTwice", sdk::FullScreenFormat::AppOpen, true, 1, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The manager goes (a scene load) while its ads are on screen.
TEST_F(MAXAdsManagerNoticesTest, AManagerDestroyedWithAnAdOnScreenSettlesThePlacementAndGrantsNoPendingReward) {
    AllReady();
    std::vector<InterAdCloseReason> reasons;
    Manager().ShowInterstitialAd("test", [&reasons](InterAdCloseReason r) { reasons.push_back(r); });
    ASSERT_EQ(ShowCount(Format::Interstitial), 1u);
    E().Destroy(Manager().GetSceneObject());
    EXPECT_TRUE(reasons.empty());
    Frames(1);  // destroyed at the end of the frame
    EXPECT_EQ(reasons, std::vector<InterAdCloseReason>{InterAdCloseReason::ShowFailed});
    mediation.Hide(Format::Interstitial);  // to a manager that is gone
    Frames(1);
    EXPECT_EQ(reasons, std::vector<InterAdCloseReason>{InterAdCloseReason::ShowFailed});
    EXPECT_EQ(mediation.ListenerCount(Format::Interstitial), 0u);
}

TEST_F(MAXAdsManagerNoticesTest, ARewardEarnedJustBeforeTheManagerGoesIsNotGranted) {
    AllReady();
    ASSERT_TRUE(Show(Format::Rewarded));
    Notice(mediation.FireReward());  // granted a quarter of a second later, by then the manager is gone
    E().Destroy(Manager().GetSceneObject());
    Frames(1);
    Advance(1.0);
    EXPECT_EQ(rewards, 0);
}
