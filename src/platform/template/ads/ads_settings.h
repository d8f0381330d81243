#pragma once
// The ad module's settings asset: which provider serves each ad kind, and what the dummy
// provider shows its placeholders with.

#include "platform/engine/engine.h"
#include "platform/template/ads/ad_provider.h"

namespace tmpl {

struct DummyContainer {
    // The template object of the dummy canvas (a canvas with the dummy ad panel on it);
    // empty when the project has none.
    engine::Prefab dummyCanvas;
};

struct AdsSettings {
    AdProvider bannerType = AdProvider::None;
    AdProvider interstitialType = AdProvider::None;
    AdProvider rewardedVideoType = AdProvider::None;
    DummyContainer dummyContainer;

    // The provider chosen for the kind; None for a kind outside the enumeration.
    AdProvider ProviderFor(AdType type) const;
    bool UsesProvider(AdProvider provider) const {
        return bannerType == provider || interstitialType == provider || rewardedVideoType == provider;
    }

    // This game's asset. Banners and interstitials go through the game's own ads facade, so
    // the module serves only the rewarded video of the upgrade rows, with the dummy provider.
    static AdsSettings GameAsset();
};

}  // namespace tmpl
