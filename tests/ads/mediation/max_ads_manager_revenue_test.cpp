/*
 * Checks the ad_paid analytics event that follows a revenue notice from the mediation SDK. SetUp
 * makes analytics ready and opens the interstitial gate, Show fills a load and puts the ad on
 * screen, and the test then fires the notice and runs a frame to deliver it. Paid() picks the
 * resulting events out of the analytics log. The placement comes from the static AdsPosition
 * values, which are read when the notice is handled, so a test has to write them before that
 * frame.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ads/core/ads_position.h"
#include "mediation_fixture.h"

using sdk::Parameter;

// Load, Manager and mediation are protected in MediationTest; the using-declarations make them
// public here.
class MAXAdsManagerRevenueTest : public MediationTest {
public:
    using EngineTest::Frames;
    using MediationTest::Load;
    using MediationTest::Manager;
    using MediationTest::mediation;

    // Analytics has to be ready before a notice is fired, because events logged earlier are
    // dropped. Once the gate is open, the first load of each full-screen format has been requested
    // and waits for an answer, which Show relies on.
    void SetUp() override {
        MakeAnalyticsReady();
        StartSdkAndOpenTheGate();
    }

    // Loads and shows the format; its paid notice then concerns this ad.
    void Show(sdk::FullScreenFormat format) {
        // The network and value given here are the ones expected back in the report. The frame
        // after it delivers the load notice; until then the manager does not know that it has an
        // ad to show.
        ASSERT_TRUE(mediation.CompleteLoad(format, sdk::AdInfo{"", "NetworkA", 0.0125}));
        Frames(1);
        // The placement passed as "ignored" appears in no expected report, so a manager that
        // reported this argument would fail the tests.
        switch (format) {
            case sdk::FullScreenFormat::Interstitial: Manager().ShowInterstitialAd("ignored", nullptr); break;
            case sdk::FullScreenFormat::Rewarded: Manager().ShowRewardedAd("ignored", nullptr); break;
            case sdk::FullScreenFormat::AppOpen: ASSERT_TRUE(Manager().ShowAppOpenAd()); break;
        }
    }

    // Filters by name so that other analytics events do not disturb the counts. The order of
    // logging is kept.
    std::vector<sim::LoggedEvent> Paid() const {
        std::vector<sim::LoggedEvent> paid;
        for (const auto& e : analytics.Events()) {
            if (e.name == "ad_paid") paid.push_back(e);
        }
        return paid;
    }
};

namespace {

// One case: what is recorded before the show, what is recorded between show and notice, and the
// placement the report must then carry.
struct Report {
    const char* name;
    sdk::FullScreenFormat format;
    const char* formatWord;
    std::function<void()> placeBefore;  // what the facade recorded before the show
    std::function<void()> placeAfter;   // a later request of the format, before the paid notice
    const char* placement;
};

class MAXAdsManagerRevenueReportTest : public MAXAdsManagerRevenueTest, public ::testing::WithParamInterface<Report> {};

// The first and third cases change the placement while the ad is on screen and expect the later
// value: mainmenu_play is replaced by shop_close, and shop_close is reported. Cases that record
// nothing pin the fallbacks, "none" for the interstitial and "app_open" for the app-open ad.
INSTANTIATE_TEST_SUITE_P(
    Formats, MAXAdsManagerRevenueReportTest,
    ::testing::Values(
        Report{"Interstitial", sdk::FullScreenFormat::Interstitial, "interstitial",
               [] { AdsPosition::positionInterstitial() = "mainmenu_play"; },
               [] { AdsPosition::positionInterstitial() = "shop_close"; }, "shop_close"},
        Report{"InterstitialWithoutARecordedPlacement", sdk::FullScreenFormat::Interstitial, "interstitial", [] {}, [] {},
               "none"},
        Report{"Rewarded", sdk::FullScreenFormat::Rewarded, "rewarded",
               [] { AdsPosition::positionRewarded() = "chest_unlock"; },
               [] { AdsPosition::positionRewarded() = "unlock_skin"; }, "unlock_skin"},
        Report{"AppOpen", sdk::FullScreenFormat::AppOpen, "app_open", [] {}, [] {}, "app_open"},
        Report{"AppOpenAfterAPause", sdk::FullScreenFormat::AppOpen, "app_open",
               [] { AdsPosition::positionAppOpen() = "app_paused"; }, [] {}, "app_paused"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

TEST_P(MAXAdsManagerRevenueReportTest, APaidImpressionIsReportedWithThePlacementReadAtReportTime) {
    const Report& r = GetParam();
    r.placeBefore();
    Show(r.format);
    // Runs after the show and before the notice. A manager that stored the placement at show time
    // would report the value from placeBefore and fail here.
    r.placeAfter();
    mediation.FireRevenuePaid(r.format);
    Frames(1);
    const auto paid = Paid();
    ASSERT_EQ(paid.size(), 1u);
    // Takes the unit from the recorded ShowAd call, whose first argument is the format word and
    // second the unit, so the report is compared with the ad that was really shown.
    const std::string unit = mediation.Calls("ShowAd", r.format).back().args[1];
    // Compares whole vectors, so the order of the parameters counts as well as their values.
    EXPECT_EQ(paid[0].parameters, (std::vector<Parameter>{{"position", std::string(r.placement)},
                                                          {"ad_unit", unit},
                                                          {"ad_format", std::string(r.formatWord)},
                                                          {"ad_network", std::string("NetworkA")},
                                                          {"currency", std::string("usd")},
                                                          {"value", 0.0125}}));
}

// The test records no placement, so "banner_gameplay" has to come from the code under test.
TEST_F(MAXAdsManagerRevenueTest, TheBannerReportsItsPlacement) {
    Manager().InitializeBannerAds();
    Advance(0.5);
    // The banner is not one of the full-screen formats and has a notice of its own, addressed by
    // ad unit. Network and value differ from those used in Show, so a mix-up would be visible.
    mediation.FireBannerRevenuePaid(Ids().ad_id_banner, sdk::AdInfo{"", "NetworkB", 0.0004});
    Frames(1);
    const auto paid = Paid();
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0].parameters, (std::vector<Parameter>{{"position", std::string("banner_gameplay")},
                                                          {"ad_unit", Ids().ad_id_banner},
                                                          {"ad_format", std::string("banner")},
                                                          {"ad_network", std::string("NetworkB")},
                                                          {"currency", std::string("usd")},
                                                          {"value", 0.0004}}));
}

// Without the record nothing is reported, but the impression still counts for the game.
TEST_F(MAXAdsManagerRevenueTest, APaidNoticeWithoutAnAdInfoRecordReportsNothing) {
    // With an app-open ad loaded, the refusal at the end of the test cannot be put down to a
    // missing ad.
    Load(sdk::FullScreenFormat::AppOpen);
    Show(sdk::FullScreenFormat::Interstitial);
    mediation.FireRevenuePaidWithoutInfo(sdk::FullScreenFormat::Interstitial);
    // The interstitial must be gone before the rewarded ad is requested, since a second
    // full-screen ad is refused while one is on screen.
    mediation.Hide(sdk::FullScreenFormat::Interstitial);
    Frames(1);
    Show(sdk::FullScreenFormat::Rewarded);
    mediation.FireRevenuePaidWithoutInfo(sdk::FullScreenFormat::Rewarded);
    Frames(1);
    EXPECT_TRUE(Paid().empty());
    // One impression for each of the two shows, although neither produced a report.
    EXPECT_EQ(HubCount("InterstitialAdRecordImpression"), 1u);
    EXPECT_EQ(HubCount("RewardedAdRecordImpression"), 1u);
    EXPECT_FALSE(Manager().ShowAppOpenAd()) << "the lock is held";
    EXPECT_TRUE(logs->Texts(engine::LogLevel::Error).empty());
}

TEST_F(MAXAdsManagerRevenueTest, TheImpressionEventFollowsTheReport) {
    std::vector<std::string> order;
    auto onImpression = AdsEventManager::Callback::FromCallable(&order, [&] {
        // Writes down how many reports exist at the moment the event fires. If the event came
        // first, the text would read "after 0 report".
        order.push_back("impression after " + std::to_string(Paid().size()) + " report");
    });
    AdsEventManager::OnRewardedAdRecordImpression().Subscribe(onImpression);
    Show(sdk::FullScreenFormat::Rewarded);
    mediation.FireRevenuePaid(sdk::FullScreenFormat::Rewarded);
    Frames(1);
    EXPECT_EQ(order, std::vector<std::string>{"impression after 1 report"});
}
