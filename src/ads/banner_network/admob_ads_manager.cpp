/*
 * Runs two bottom banner views, an adaptive one and a collapsible one, each with its own id chain,
 * retry counter, pending-load handle, listener and view number. A load destroys the old view,
 * creates and numbers a new one, attaches a listener and sends the request. Load and close notices
 * arrive on the SDK's thread and are posted to the main loop, where they change the state and
 * schedule the next load. The adaptive view follows a remembered show/hide flag, while the
 * collapsible one stays hidden until it is asked for, is loaded and its interval has passed.
 */
#include "ads/banner_network/admob_ads_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "ads/core/ads_event_manager.h"
#include "ads/core/ads_retry_delay.h"
#include "analytics/firebase_controller.h"
#include "platform/engine/log.h"
#include "platform/engine/text.h"
#include "platform/engine/time.h"
#include "platform/sdk/sdk_registry.h"
#include "remote_config/remote_config_controller.h"

namespace {
constexpr float kFirstCollapsibleLoadDelay = 5.0f;
constexpr float kCollapsibleReloadAfterClose = 1.0f;
}  // namespace

// Turns one view's notices into main-loop steps of the manager. Called on the SDK's thread:
// it reads only what it was built with. By the time a posted step runs the manager may be
// gone (hence the weak reference) or the view replaced: each step carries the number of the
// view it came from, and a step of a view that is no longer current is dropped.
class AdMobAdsManager::BannerListener : public sdk::BannerViewListener {
public:
    // The load methods build a listener on the main loop after giving the view its number, and the
    // number is copied here. All members are const, so the SDK's thread reads them without a lock.
    BannerListener(AdMobAdsManager& owner, sdk::BannerNetworkSdk& network, std::string position, uint64_t view,
                   Step loaded, Step loadFailed, Step closed)
        : owner_(&owner),
          network_(network),
          view_(view),
          position_(std::move(position)),
          loaded_(loaded),
          loadFailed_(loadFailed),
          closed_(closed) {}

    void OnLoaded() override { Post(loaded_); }
    void OnLoadFailed(const sdk::LoadError& /*error*/) override { Post(loadFailed_); }
    // The adaptive banner passes no closed step. Without the test, a null member pointer would be
    // posted and then called on the main loop.
    void OnFullScreenClosed() override {
        if (closed_) Post(closed_);
    }
    // Handled at once on the SDK's thread instead of being posted, so the payment is reported even
    // when the view is replaced straight afterwards.
    void OnPaid(const sdk::AdValue& value) override { AdPaidEvent(value, position_, "banner_ad_unit", "banner"); }

private:
    void Post(Step step) {
        // The lambda copies the owner reference, the number and the step rather than capturing
        // this: a reload may delete the listener before the step runs.
        network_.PostToMainLoop([owner = owner_, view = view_, step] {
            if (!owner) return;
            if (!owner->IsCurrentView(view)) {
                engine::Log::Warning("Admob banner notice dropped: its banner view has been replaced");
                return;
            }
            (owner.Get()->*step)();
        });
    }

    const engine::Ref<AdMobAdsManager> owner_;
    sdk::BannerNetworkSdk& network_;
    const uint64_t view_;
    const std::string position_;
    const Step loaded_;
    const Step loadFailed_;
    const Step closed_;
};

AdMobAdsManager::AdMobAdsManager() = default;
AdMobAdsManager::~AdMobAdsManager() = default;

sdk::BannerNetworkSdk* AdMobAdsManager::Sdk() { return sdk::SdkRegistry::Current().bannerNetwork; }

// Gives the uptime in whole milliseconds as text: 12.3456 s becomes 12345.6, is truncated to 12345
// and returned as "12345".
std::string AdMobAdsManager::CollapsibleRequestId(double realSecondsSinceStart) {
    // About 24.8 days of uptime overflow an int32 of milliseconds; the id then stays at the
    // maximum instead of wrapping to a negative number.
    const double milliseconds = std::trunc(realSecondsSinceStart * 1000.0);
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    constexpr double kMin = std::numeric_limits<int32_t>::min();
    int32_t id = 0;
    // The range is tested before the cast, because converting an out-of-range double to int32_t is
    // undefined behaviour.
    if (milliseconds >= kMax) {
        id = std::numeric_limits<int32_t>::max();
    } else if (milliseconds <= kMin) {
        // NaN fails both comparisons and then the isnan test, so the id keeps its initial 0.
        id = std::numeric_limits<int32_t>::min();
    } else if (!std::isnan(milliseconds)) {
        id = static_cast<int32_t>(milliseconds);
    }
    return std::to_string(id);
}

// --- lifecycle --------------------------------------------------------------------------------

void AdMobAdsManager::OnCreate() {
    SingletonBehaviour::OnCreate();
    if (!IsRegisteredInstance()) return;  // a rejected duplicate is on its way out
    // Each chain starts with the single id held in its field; LoadBanner replaces both chains with
    // full lists.
    idChainAdaptiveBanner = AdmobIdChain(std::vector<std::string>{ad_id_adaptive_banner});
    idChainCollapsibleBanner = AdmobIdChain(std::vector<std::string>{ad_id_collapsible_banner});
}

// The views are destroyed while the listeners they point to still exist. Resetting the pointers
// also makes IsCurrentView answer false, so steps still queued for these views do nothing.
void AdMobAdsManager::OnDestroy() {
    SingletonBehaviour::OnDestroy();
    if (adaptiveBannerView) {
        adaptiveBannerView->Destroy();
        adaptiveBannerView.reset();
    }
    if (collapsibleBannerView) {
        collapsibleBannerView->Destroy();
        collapsibleBannerView.reset();
    }
}

void AdMobAdsManager::Initialize() {
    engine::Log::Info("Admob SDK start: " + engine::TextForm::Number(static_cast<float>(engine::Time::RealTime())));
    sdk::BannerNetworkSdk* network = Sdk();
    if (!network) return;  // no banner network on this device: it never completes
    engine::Ref<AdMobAdsManager> self(this);
    // The completion callback touches no state itself. It posts to the main loop, and the weak
    // reference is tested there because the manager may be gone by then.
    network->Initialize([network, self](const sdk::InitializationStatus& /*status*/) {
        network->PostToMainLoop([self] {
            if (self) self.Get()->OnInitializationComplete();
        });
    });
}

void AdMobAdsManager::OnInitializationComplete() {
    isInitialized = true;
    engine::Log::Info("Admob SDK initialized: " +
                      engine::TextForm::Number(static_cast<float>(engine::Time::RealTime())));
    adaptiveBannerRetryAttemp = 0;
    collapsibleBannerRetryAttemp = 0;
}

// Setting the flag also clears the wish to show a banner. Clearing it later therefore shows
// nothing by itself: SetBannerAdVisibility(true) has to be called again.
void AdMobAdsManager::SetRemovedAds(bool flag) {
    if (flag == removedAds) return;
    removedAds = flag;
    if (flag) {
        isShowingBannerAd = false;
        UpdateBannerAdVisibility();
    }
}

void AdMobAdsManager::AdPaidEvent(const sdk::AdValue& adValue, const std::string& position, const std::string& ad_unit,
                                  const std::string& ad_format) {
    // The value comes in millionths of the currency unit: 2500 micros are logged as 0.0025.
    const double revenue = static_cast<double>(adValue.valueMicros) / 1000000.0;
    // This runs on the SDK's thread, where the controller may be read but neither searched
    // for nor created. A controller made now would not be ready and would drop both events.
    FirebaseController* analytics = FirebaseController::Registered();
    if (!analytics) return;
    analytics->LogEventAdsRevenue(position, ad_unit, "AdMob", ad_format, revenue, adValue.currencyCode);
    analytics->LogEventAdsImpression(position, ad_format, revenue, adValue.currencyCode);
}

// --- loads --------------------------------------------------------------------------------------

sdk::AdSize AdMobAdsManager::AdaptiveSize(sdk::BannerNetworkSdk& network) const {
    return network.LandscapeAdaptiveSize(sdk::AdSize::kFullWidth);
}

void AdMobAdsManager::LoadBanner(const std::vector<std::string>& admobAdaptiveBannerIds,
                                 const std::vector<std::string>& admobCollapsibleBannerIds, float reloadDelayed) {
    idChainAdaptiveBanner = AdmobIdChain(admobAdaptiveBannerIds);
    // Set after the assignment above, which replaces the whole chain and any delay it held.
    idChainAdaptiveBanner.reloadDelayed = reloadDelayed;
    idChainCollapsibleBanner = AdmobIdChain(admobCollapsibleBannerIds);
    idChainCollapsibleBanner.reloadDelayed = reloadDelayed;
    LoadAdaptiveBannerAd();
    LoadCollapsibleBannerAdDelayed(kFirstCollapsibleLoadDelay);
}

void AdMobAdsManager::LoadAdaptiveBannerAdDelayed(float delay) {
    // A handle replaced here leaves its routine running: both loads happen.
    PendingLoadAdaptiveBN = StartRoutine(LoadAdaptiveBannerAdAfter(delay));
}

void AdMobAdsManager::LoadCollapsibleBannerAdDelayed(float delay) {
    PendingLoadCollapsibleBN = StartRoutine(LoadCollapsibleBannerAdAfter(delay));
}

// Waits in real seconds and then goes through the ordinary load, so removedAds is judged when the
// wait ends, not when it began.
engine::Routine AdMobAdsManager::LoadAdaptiveBannerAdAfter(float delay) {
    co_await engine::WaitForRealSeconds(delay);
    // Cleared before the load, which stops any routine this handle names. Left set, it would make
    // the routine stop itself while running.
    PendingLoadAdaptiveBN = {};
    LoadAdaptiveBannerAd();
}

engine::Routine AdMobAdsManager::LoadCollapsibleBannerAdAfter(float delay) {
    co_await engine::WaitForRealSeconds(delay);
    PendingLoadCollapsibleBN = {};
    LoadCollapsibleBannerAd();
}

// A direct load cancels the delayed one whose handle is stored, since it does that load's work
// now. With ads removed it returns before touching the current view.
void AdMobAdsManager::LoadAdaptiveBannerAd() {
    if (PendingLoadAdaptiveBN) StopRoutine(PendingLoadAdaptiveBN);
    PendingLoadAdaptiveBN = {};
    if (removedAds) return;
    if (adaptiveBannerView) {
        adaptiveBannerView->Destroy();
        adaptiveBannerView.reset();
    }
    sdk::BannerNetworkSdk* network = Sdk();
    if (!network) return;  // no banner network on this device: nothing can be requested
    adaptiveBannerView =
        network->CreateBannerView(idChainAdaptiveBanner.GetId(), AdaptiveSize(*network), sdk::AdPosition::Bottom);
    if (!adaptiveBannerView) {
        engine::Log::Error("Admob gave no banner view for " + idChainAdaptiveBanner.GetId(), this);
        return;
    }
    // The previous view is destroyed, so its listener hears nothing more and may go; steps it
    // has already posted are dropped, being of a view no longer current.
    adaptiveViewNumber = ++lastViewNumber;
    adaptiveBannerListener = std::make_unique<BannerListener>(
        *this, *network, "bottom_adaptive", adaptiveViewNumber, &AdMobAdsManager::OnAdaptiveBannerLoaded,
        &AdMobAdsManager::OnAdaptiveBannerLoadFailed, nullptr);
    adaptiveBannerView->SetListener(adaptiveBannerListener.get());
    adaptiveBannerView->Load(sdk::AdRequest{});
    // The height is announced as soon as the request is sent, without waiting for the outcome of
    // the load.
    AdsEventManager::NotifyEventBannerResized(adaptiveBannerView->GetHeightInPixels());
    engine::Log::Info("TRY to load adaptive banner: " + idChainAdaptiveBanner.GetId());
}

void AdMobAdsManager::LoadCollapsibleBannerAd() {
    if (PendingLoadCollapsibleBN) StopRoutine(PendingLoadCollapsibleBN);
    PendingLoadCollapsibleBN = {};
    if (removedAds) return;
    if (collapsibleBannerView) {
        collapsibleBannerView->Destroy();
        collapsibleBannerView.reset();
    }
    sdk::BannerNetworkSdk* network = Sdk();
    if (!network) return;
    collapsibleBannerView =
        network->CreateBannerView(idChainCollapsibleBanner.GetId(), AdaptiveSize(*network), sdk::AdPosition::Bottom);
    if (!collapsibleBannerView) {
        engine::Log::Error("Admob gave no banner view for " + idChainCollapsibleBanner.GetId(), this);
        return;
    }
    // Both kinds of view draw from one counter, so a number is not shared between them. If the
    // adaptive view is 1, the collapsible 2 and a reloaded adaptive view 3, a late step carrying 1
    // matches neither current number and is dropped.
    collapsibleViewNumber = ++lastViewNumber;
    collapsibleBannerListener = std::make_unique<BannerListener>(
        *this, *network, "bottom_collapsible", collapsibleViewNumber, &AdMobAdsManager::OnCollapsibleBannerLoaded,
        &AdMobAdsManager::OnCollapsibleBannerLoadFailed, &AdMobAdsManager::OnCollapsibleBannerAdClosed);
    // The listener is attached before Load so that no notice of this request can be missed.
    collapsibleBannerView->SetListener(collapsibleBannerListener.get());
    sdk::AdRequest request;
    request.AddExtra("collapsible", "bottom");
    request.AddExtra("collapsible_request_id", CollapsibleRequestId(engine::Time::RealTime()));
    // Hidden before the request, so that a finished load does not put it on screen;
    // ShowCollapsibleBannerDelayed does that later.
    collapsibleBannerView->Hide();
    collapsibleBannerView->Load(request);
    engine::Log::Info("TRY to load collapsible banner: " + idChainCollapsibleBanner.GetId());
}

// --- load outcomes (main loop) ------------------------------------------------------------------

bool AdMobAdsManager::IsCurrentView(uint64_t view) const {
    // The number alone is not enough: it keeps its value after a view is destroyed, until the next
    // one is created, so the view must exist as well.
    return (view == adaptiveViewNumber && adaptiveBannerView) || (view == collapsibleViewNumber && collapsibleBannerView);
}

void AdMobAdsManager::OnAdaptiveBannerLoaded() {
    engine::Log::Warning("Admob Banner Ad Loaded");
    idChainAdaptiveBanner.Reset();
    adaptiveBannerRetryAttemp = 0;
    // The wish to show or hide may have been set before this view existed, so it is applied to the
    // view now.
    UpdateBannerAdVisibility();
}

void AdMobAdsManager::OnCollapsibleBannerLoaded() {
    engine::Log::Info("admob collapsible banner loaded");
    idChainCollapsibleBanner.Reset();
    collapsibleBannerRetryAttemp = 0;
    // Only marks the banner as available. Showing it takes a call to
    // ShowCollapsibleBannerExternal.
    collapsibleBannerLoaded = true;
}

void AdMobAdsManager::OnAdaptiveBannerLoadFailed() {
    OnBannerLoadFailed(idChainAdaptiveBanner, adaptiveBannerRetryAttemp, &AdMobAdsManager::LoadAdaptiveBannerAdDelayed);
}

void AdMobAdsManager::OnCollapsibleBannerLoadFailed() {
    collapsibleBannerLoaded = false;
    OnBannerLoadFailed(idChainCollapsibleBanner, collapsibleBannerRetryAttemp,
                       &AdMobAdsManager::LoadCollapsibleBannerAdDelayed);
}

// Shared by both banners; the chain, counter and delayed load passed in decide which one is
// retried. While the failed entry is not the default, the next id is tried after the chain's fixed
// delay and the counter stays put. When the default fails with the counter at 0, the counter
// becomes 1 and the first id is tried again after AdsRetryDelay(1).
void AdMobAdsManager::OnBannerLoadFailed(AdmobIdChain& chain, int32_t& retryAttempt,
                                         void (AdMobAdsManager::*loadDelayed)(float)) {
    if (!chain.IsDefault()) {
        const float delay = chain.reloadDelayed;
        chain.Next();
        (this->*loadDelayed)(delay);
        return;
    }
    // The default entry failed too: the whole chain starts over after the back-off.
    chain.Reset();
    // The counter stops at the maximum, because incrementing past it would be signed overflow.
    if (retryAttempt < std::numeric_limits<int32_t>::max()) ++retryAttempt;
    (this->*loadDelayed)(AdsRetryDelay(retryAttempt));
}

// Reloading and the interval run side by side: the next banner is requested after one second, but
// ShowCollapsibleBannerExternal refuses it until the configured interval has passed too.
void AdMobAdsManager::OnCollapsibleBannerAdClosed() {
    collapsibleBannerLoaded = false;
    LoadCollapsibleBannerAdDelayed(kCollapsibleReloadAfterClose);
    if (collapsibleBannerView) collapsibleBannerView->Hide();
    SetCollapsibleBannerInterval(RemoteConfigController::Settings().CollapsibleInterval());
}

// --- showing ------------------------------------------------------------------------------------

void AdMobAdsManager::SetBannerAdVisibility(bool flag) {
    // Remembered even when there is no view yet; OnAdaptiveBannerLoaded applies it later.
    isShowingBannerAd = flag;
    UpdateBannerAdVisibility();
}

void AdMobAdsManager::UpdateBannerAdVisibility() {
    if (!adaptiveBannerView) return;
    // Removed ads override the wish to show.
    if (!isShowingBannerAd || removedAds) {
        adaptiveBannerView->Hide();
    } else {
        adaptiveBannerView->Show();
    }
}

// True means that a show has been scheduled after the configured delay, not that the banner is
// already visible.
bool AdMobAdsManager::ShowCollapsibleBannerExternal() {
    if (!doneCollapsibleBannerInterval || !collapsibleBannerLoaded) return false;
    StartRoutine(ShowCollapsibleBannerDelayed(RemoteConfigController::Settings().CollapsibleShowDelay()));
    return true;
}

engine::Routine AdMobAdsManager::ShowCollapsibleBannerExternalDelayed(float delayed) {
    co_await engine::WaitForRealSeconds(delayed);
    // The interval and the loaded flag are checked after the wait, and a refusal is ignored
    // without another try.
    ShowCollapsibleBannerExternal();
}

engine::Routine AdMobAdsManager::ShowCollapsibleBannerDelayed(float delayed) {
    co_await engine::WaitForRealSeconds(delayed);
    // Tested again because the view may have been destroyed during the wait.
    if (collapsibleBannerView) collapsibleBannerView->Show();
}

// Blocks ShowCollapsibleBannerExternal from this moment until the wait of the given real seconds
// ends.
void AdMobAdsManager::SetCollapsibleBannerInterval(float interval) {
    doneCollapsibleBannerInterval = false;
    StartRoutine(WaitCollapsibleBannerInterval(interval));
}

engine::Routine AdMobAdsManager::WaitCollapsibleBannerInterval(float interval) {
    co_await engine::WaitForRealSeconds(interval);
    doneCollapsibleBannerInterval = true;
}

float AdMobAdsManager::GetAdaptiveBannerHeightInPixels(bool& bannerSizeReady) const {
    // Set first, so the caller gets a definite answer on the early return as well.
    bannerSizeReady = false;
    if (!adaptiveBannerView) return 0.0f;
    const float height = adaptiveBannerView->GetHeightInPixels();
    // A view can exist before it has a size; a height of 0 is returned but reported as not ready.
    bannerSizeReady = height > 0.0f;
    return height;
}
