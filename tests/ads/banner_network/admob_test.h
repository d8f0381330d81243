#pragma once
// The banner network manager on a fresh app with the simulated banner network (driven by
// hand, notices from its worker thread) and the simulated analytics installed.

#include <string>
#include <vector>

#include "ads/banner_network/admob_ads_manager.h"
#include "ads/core/ads_event_manager.h"
#include "platform/sdk/sdk_registry.h"
#include "sim/banner_network/sim_banner_network_sdk.h"
#include "support/game_fixture.h"

enum class BannerKind { Adaptive, Collapsible };

class AdMobTest : public GameTest {
protected:
    AdMobTest() {
        sdk::SdkRegistry::Current().bannerNetwork = &network;
        AdsEventManager::OnBannerResized().Subscribe(
            AdsEventManager::HeightCallback::FromCallable(this, [this](float height) { resizes.push_back(height); }));
    }
    // The app ends before the network object goes.
    ~AdMobTest() override { engine.reset(); }

    AdMobAdsManager& Manager() { return AdMobAdsManager::Instance(); }

    // The manager with its SDK started, as the facade leaves it before LoadBanner.
    AdMobAdsManager& StartedManager() {
        AdMobAdsManager& manager = Manager();
        manager.Initialize();
        network.CompleteInitialization();
        Frames(1);
        return manager;
    }

    double Now() const { return engine->GetClock().RealTime(); }

    // The newest view of a kind (0: none); a collapsible view is the one requested with extras.
    int Newest(BannerKind kind) const {
        for (int id = network.LastView(); id > 0; --id) {
            const auto view = network.View(id);
            if (!view || view->requests.empty()) continue;
            const bool collapsible = !view->requests.back().extras.empty();
            if (collapsible == (kind == BannerKind::Collapsible)) return id;
        }
        return 0;
    }

    double CreatedAt(int view) const {
        for (const auto& call : network.Calls()) {
            if (call.kind == sim::BannerCall::Kind::CreateView && call.view == view) return call.realTime;
        }
        return -1.0;
    }

    struct Request {
        std::string adUnitId;
        double wait;  // real seconds from the handled failure to the request
    };
    // Fails the newest load of `kind`, lets the manager handle it, and waits frame by frame
    // (up to `limit` seconds) for the next request of that kind.
    Request FailAndWaitForNext(BannerKind kind, double limit = 200.0) {
        const int failed = Newest(kind);
        EXPECT_TRUE(network.FailLoad(failed));
        Frames(1);  // the posted failure runs
        const double handled = Now();
        while (Newest(kind) == failed && Now() - handled < limit) Frames(1);
        const int next = Newest(kind);
        if (next == failed) return {"<none>", limit};
        return {network.View(next)->adUnitId, CreatedAt(next) - handled};
    }

    // Runs frames until the collapsible banner has been requested.
    int WaitForCollapsibleRequest(double limit = 10.0) {
        const double start = Now();
        while (Newest(BannerKind::Collapsible) == 0 && Now() - start < limit) Frames(1);
        return Newest(BannerKind::Collapsible);
    }

    sim::SimBannerNetworkSdk network;
    std::vector<float> resizes;
};
