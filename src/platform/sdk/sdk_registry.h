#pragma once
// Which SDK back-ends this run of the app talks to. The host installs them once, right after
// constructing the Engine and before the game scene is built: the program installs its
// simulated back-ends in policy mode, test fixtures install hand-driven ones. Game code only
// ever sees the interfaces. Slots left empty mean "that SDK is not present"; game code
// treats an empty slot as an SDK that never answers. (The Java runtime has its own
// installation point in platform/java/java_runtime.h.)

namespace sdk {

class AnalyticsSdk;
class RemoteConfigSdk;
class MediationSdk;
class BannerNetworkSdk;

struct SdkRegistry {
    AnalyticsSdk* analytics = nullptr;
    RemoteConfigSdk* remoteConfig = nullptr;
    MediationSdk* mediation = nullptr;
    BannerNetworkSdk* bannerNetwork = nullptr;

    // This run's registry (class-level state: a new run starts empty).
    static SdkRegistry& Current();
};

}  // namespace sdk
