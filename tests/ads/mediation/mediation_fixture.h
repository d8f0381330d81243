#pragma once
// A fresh app with the simulated analytics and a hand-driven mediation SDK installed, and
// helpers that take the mediation manager through its start-up.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/core/ads_event_manager.h"
#include "ads/core/inter_ad_close_reason.h"
#include "ads/mediation/max_ads_manager.h"
#include "platform/engine/text.h"
#include "sim/mediation/sim_mediation_sdk.h"
#include "support/game_fixture.h"

class MediationTest : public GameTest {
protected:
    using Format = sdk::FullScreenFormat;

    MediationTest() {
        sdk::SdkRegistry::Current().mediation = &mediation;
        WatchTimeline();
    }

    MAXAdsManager& Manager() { return MAXAdsManager::Instance(); }
    static const MAXAdsSettings& Ids() { return MAXAdsManager::Settings(); }

    // Initialize, the SDK reports, and the frame that delivers the report runs.
    void StartSdk() {
        Manager().Initialize(nullptr);
        mediation.CompleteInitialization();
        Frames(1);
    }
    // Also past the 10-second start delay and the interstitial's first request.
    void StartSdkAndOpenTheGate() {
        StartSdk();
        Advance(10.0);
    }
    // Answers the oldest load of the format as filled and delivers the notice. Without a load
    // pending this is a fatal failure of the helper only: call it in ASSERT_NO_FATAL_FAILURE.
    void Load(Format format) {
        ASSERT_TRUE(mediation.CompleteLoad(format)) << "no load of " << sdk::FullScreenFormatName(format) << " pending";
        Frames(1);
    }
    void FailLoad(Format format) {
        ASSERT_TRUE(mediation.FailLoad(format)) << "no load of " << sdk::FullScreenFormatName(format) << " pending";
        Frames(1);
    }
    size_t LoadCount(Format format) const { return mediation.Calls("LoadAd", format).size(); }
    size_t ShowCount(Format format) const { return mediation.Calls("ShowAd", format).size(); }

    // Asks for an interstitial: the reason when it came at once, nothing when a show began.
    // The closed action of a show runs later, when the ad goes: it holds its own answer.
    std::optional<InterAdCloseReason> RequestInterstitial() {
        auto answer = std::make_shared<std::optional<InterAdCloseReason>>();
        Manager().ShowInterstitialAd("test", [answer](InterAdCloseReason r) { *answer = r; });
        return *answer;
    }

    // Hub events and SDK calls (not the ready queries) in the order they happened:
    // "hub:InterstitialAdClosed", "ShowAd rewarded", "hub:RewardedAdStateChanged(false)", ...
    std::vector<std::string> timeline;
    size_t HubCount(const std::string& event) const {
        return static_cast<size_t>(std::count(timeline.begin(), timeline.end(), "hub:" + event));
    }

    sim::SimMediationSdk mediation;

private:
    void WatchTimeline() {
        mediation.onRecord = [this](const sim::MediationRecord& r) {
            if (r.kind != sim::MediationRecord::Kind::Call || r.name == "IsAdReady") return;
            timeline.push_back(r.name + (r.args.empty() || r.name.starts_with("Get") ? "" : " " + r.args[0]));
        };
        using Hub = AdsEventManager;
        auto note = [this](const char* name) {
            return Hub::Callback::FromCallable(name, [this, name] { timeline.push_back(std::string("hub:") + name); });
        };
        Hub::OnBannerResized().Subscribe(Hub::HeightCallback::FromCallable(this, [this](float height) {
            timeline.push_back("hub:BannerResized(" + engine::TextForm::Number(height) + ")");
        }));
        Hub::OnAppOpenAdReadyToShow().Subscribe(note("AppOpenAdReadyToShow"));
        Hub::OnAppOpenAdClosed().Subscribe(note("AppOpenAdClosed"));
        Hub::OnInterstitialAdClosed().Subscribe(note("InterstitialAdClosed"));
        Hub::OnRewardedAdClosed().Subscribe(note("RewardedAdClosed"));
        Hub::OnInterstitialAdRecordImpression().Subscribe(note("InterstitialAdRecordImpression"));
        Hub::OnRewardedAdRecordImpression().Subscribe(note("RewardedAdRecordImpression"));
        Hub::OnRewardedAdStateChanged().Subscribe(Hub::StateCallback::FromCallable(this, [this](bool state) {
            timeline.push_back(state ? "hub:RewardedAdStateChanged(true)" : "hub:RewardedAdStateChanged(false)");
        }));
        Hub::OnRewardedAdsNotReadyCauseNoInternet().Subscribe(note("RewardedAdsNotReadyCauseNoInternet"));
        Hub::OnRewardedAdsNotReadyCauseLoading().Subscribe(note("RewardedAdsNotReadyCauseLoading"));
    }
};
