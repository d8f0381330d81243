#pragma once
// A fresh app with the simulated analytics and remote configuration installed, driven by hand.

#include <memory>

#include "platform/sdk/sdk_registry.h"
#include "sim/analytics/sim_analytics_sdk.h"
#include "sim/analytics/sim_remote_config_sdk.h"
#include "support/engine_fixture.h"

class GameTest : public EngineTest {
protected:
    GameTest() { InstallAnalytics(); }

    // Puts the simulated services into this run's SDK registry (again after RestartApp()).
    void InstallAnalytics() {
        auto& registry = sdk::SdkRegistry::Current();
        registry.analytics = &analytics;
        registry.remoteConfig = &remoteConfig;
    }

    // Ends this run and starts the next on the same storage with fresh services, as a new
    // process gets: the old run's pending checks and fetches, logged events and remote values
    // are gone, so every helper acts on the current run only.
    void RestartGame() {
        RestartApp();
        Renew(analytics);
        Renew(remoteConfig);
        InstallAnalytics();
    }

    // Creates the analytics controller (if needed) and answers its dependency check with
    // Available, running the frame that delivers the answer.
    void MakeAnalyticsReady();

    sim::SimAnalyticsSdk analytics;
    sim::SimRemoteConfigSdk remoteConfig;

private:
    // The simulators have no reset and are not assignable (a lock); the tests name them as
    // members, so a new one is built in the old one's place.
    template <class T>
    static void Renew(T& service) {
        std::destroy_at(&service);
        std::construct_at(&service);
    }
};
