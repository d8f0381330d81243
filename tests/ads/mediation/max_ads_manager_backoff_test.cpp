#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "mediation_fixture.h"

namespace {

struct BackOff {
    const char* name;
    sdk::FullScreenFormat format;
    float firstWaitAfterASuccess;  // 2 when a success resets the count, 128 when it never does
};

class MAXAdsManagerBackOffTest : public MediationTest, public ::testing::WithParamInterface<BackOff> {
protected:
    void SetUp() override {
        StartSdk();
        Advance(1.0);  // the interstitial's first request
        ASSERT_EQ(mediation.PendingLoads(Format()), 1u);
    }
    sdk::FullScreenFormat Format() const { return GetParam().format; }

    // Fails the pending load and returns the real seconds until the next load goes out (not a
    // number when there was no load to fail).
    double FailAndTimeTheRetry() {
        FailLoad(Format());
        if (HasFatalFailure()) return std::numeric_limits<double>::quiet_NaN();
        const double failedAt = E().GetClock().RealTime();
        for (int frame = 0; frame < 200 * 60 && mediation.PendingLoads(Format()) == 0; ++frame) Frames(1);
        EXPECT_EQ(mediation.PendingLoads(Format()), 1u) << "no retry";
        return E().GetClock().RealTime() - failedAt;
    }
};

INSTANTIATE_TEST_SUITE_P(Formats, MAXAdsManagerBackOffTest,
                         ::testing::Values(BackOff{"Interstitial", sdk::FullScreenFormat::Interstitial, 2.0f},
                                           BackOff{"Rewarded", sdk::FullScreenFormat::Rewarded, 2.0f},
                                           BackOff{"AppOpen", sdk::FullScreenFormat::AppOpen, 128.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

TEST_P(MAXAdsManagerBackOffTest, ConsecutiveFailuresWaitTwoToTheNClampedToOneHundredTwentyEightRealSeconds) {
    const std::vector<double> expected = {2, 4, 8, 16, 32, 64, 128, 128, 128};
    E().GetClock().SetTimeScale(0.0f);  // real seconds: the game standing still changes nothing
    for (size_t n = 0; n < expected.size(); ++n) {
        EXPECT_NEAR(FailAndTimeTheRetry(), expected[n], 1.0 / 60 + 1e-9) << "failure " << n + 1;
        ASSERT_FALSE(HasFatalFailure());
    }
}

TEST_P(MAXAdsManagerBackOffTest, ASuccessfulLoadResetsTheCountOfInterstitialAndRewardedButNotOfAppOpen) {
    for (int n = 0; n < 6; ++n) ASSERT_NO_FATAL_FAILURE(FailAndTimeTheRetry());  // 2 .. 64
    ASSERT_NO_FATAL_FAILURE(Load(Format()));
    if (Format() == sdk::FullScreenFormat::Rewarded) {
        Manager().ShowRewardedAd("test", nullptr);  // hidden: the next load goes out at once
        mediation.Hide(Format());
    } else if (Format() == sdk::FullScreenFormat::Interstitial) {
        Manager().ShowInterstitialAd("test", nullptr);
        mediation.Hide(Format());
    } else {
        Manager().ShowAppOpenAd();
        mediation.Hide(Format());
    }
    Frames(1);
    ASSERT_EQ(mediation.PendingLoads(Format()), 1u);
    EXPECT_NEAR(FailAndTimeTheRetry(), GetParam().firstWaitAfterASuccess, 1.0 / 60 + 1e-9);
}
