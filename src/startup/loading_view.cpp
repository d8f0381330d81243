#include "startup/loading_view.h"

#include "ads/core/ads_utility.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/text.h"
#include "platform/engine/time.h"
#include "startup/user_data.h"

namespace {
// Real time is a sum of frame deltas; this keeps 600 frames of 1/60 s from falling short of
// 10 seconds, as the engine's own timed waits do.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

bool LoadingView::IsShowing() const { return GetSceneObject().ActiveSelf(); }

void LoadingView::OpenAsStartLoading() {
    startLoading = true;
    GetSceneObject().SetActive(true);
    AdsUtility::SetBannerVisibility(false);
    StartRoutine(StartupRoutine());
}

void LoadingView::Open() {
    startLoading = false;
    GetSceneObject().SetActive(true);
    AdsUtility::SetBannerVisibility(false);
}

void LoadingView::Close() {
    // Deactivating the object also ends a start-up routine that is still running on it.
    GetSceneObject().SetActive(false);
    AdsUtility::SetBannerVisibility(true);
    if (OnClose) OnClose();
}

engine::Routine LoadingView::StartupRoutine() {
    co_await engine::WaitForSeconds(4.0f);

    const double waitBegan = engine::Time::RealTime();
    co_await engine::WaitUntil([waitBegan] {
        return AdsUtility::IsInitiated() ||
               engine::Time::RealTime() - waitBegan + kTimeEpsilon >= kMediationStartTimeout;
    });
    if (!AdsUtility::IsInitiated()) {
        engine::Log::Warning("Loading cover: the mediation SDK has not reported its start after " +
                                 engine::TextForm::Number(kMediationStartTimeout) +
                                 " real seconds; going on without it.",
                             this);
    }

    if (UserData::current().sessionCount > 1) {
        const engine::WaitForRealSeconds interval(0.25f);
        bool showAppOpenAdsSucceeded = false;
        float biasAppOpenAdsTime = 4.0f;
        while (biasAppOpenAdsTime > 0.0f) {
            if (AdsUtility::ShowAppOpenAds()) {
                showAppOpenAdsSucceeded = true;
                engine::Log::Warning("SHOW APP OPEN SUCCEEDED");
                break;
            }
            co_await interval;
            biasAppOpenAdsTime -= 0.25f;
        }
        // A shown ad keeps the cover up; its close notice closes it.
        if (!showAppOpenAdsSucceeded) Close();
    } else {
        co_await engine::WaitForSeconds(0.5f);
        Close();
    }
}
