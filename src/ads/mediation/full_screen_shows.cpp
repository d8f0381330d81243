/*
 * Keeps the latest show of each full-screen ad format and matches SDK notices against it. Begin
 * records a show, and the ending and once-only steps look that record up again by format and ad
 * unit id. A notice that fits no record, or repeats one, is logged and dropped, so callers act
 * only on a non-empty result.
 */
#include "ads/mediation/full_screen_shows.h"

#include <string>

#include "platform/engine/log.h"

void FullScreenShows::Begin(sdk::FullScreenFormat format, std::string adUnitId) {
    // Overwrites the format's previous record; the fresh serial tells apart two shows of the same
    // ad unit.
    Last(format) = Show{std::move(adUnitId), ++serials_};
}

bool FullScreenShows::AnyOnScreen() const {
    for (const auto& show : last_) {
        if (show && show->onScreen) return true;
    }
    return false;
}

std::optional<FullScreenShows::Which> FullScreenShows::OnScreenNow() const {
    // With several formats on screen, the first in this order is the one reported.
    for (auto format : {sdk::FullScreenFormat::Interstitial, sdk::FullScreenFormat::Rewarded, sdk::FullScreenFormat::AppOpen}) {
        const auto& show = last_[static_cast<int>(format)];
        if (show && show->onScreen) return Which{format, show->serial};
    }
    return std::nullopt;
}

std::optional<FullScreenShows::Show> FullScreenShows::EndWithoutNotice(const Which& which) {
    auto& show = Last(which.format);
    // A stale handle ends nothing: if serial 4 was taken and show 5 has since begun, the result is
    // empty and show 5 stays up.
    if (!show || !show->onScreen || show->serial != which.serial) return std::nullopt;
    show->onScreen = false;
    return *show;
}

FullScreenShows::Show* FullScreenShows::OnScreen(sdk::FullScreenFormat format, const std::string& adUnitId) {
    auto& show = Last(format);
    return show && show->onScreen && show->adUnitId == adUnitId ? &*show : nullptr;
}

std::optional<FullScreenShows::Show> FullScreenShows::End(sdk::FullScreenFormat format, const std::string& adUnitId,
                                                          std::string_view notice) {
    Show* show = OnScreen(format, adUnitId);
    if (!show) {
        Ignored(format, notice, "no such ad is on screen");
        return std::nullopt;
    }
    // Only the flag is cleared; the record stays, so Once still accepts notices that arrive after
    // the close.
    show->onScreen = false;
    return *show;
}

FullScreenShows::Show* FullScreenShows::Once(sdk::FullScreenFormat format, const std::string& adUnitId, bool Show::*flag,
                                             std::string_view notice) {
    auto& show = Last(format);
    if (!show || show->adUnitId != adUnitId) {
        Ignored(format, notice, "no such ad was shown");
        return nullptr;
    }
    // The caller picks which flag marks its notice, so each kind is accepted once per show
    // independently of the others.
    if ((*show).*flag) {
        Ignored(format, notice, "it repeats an earlier one");
        return nullptr;
    }
    (*show).*flag = true;
    return &*show;
}

void FullScreenShows::Ignored(sdk::FullScreenFormat format, std::string_view notice, std::string_view why) {
    engine::Log::Warning("Max " + std::string(LogName(format)) + " notice " + std::string(notice) +
                         " ignored: " + std::string(why));
}

// As the manager's own log lines name the formats ("Max Interstitial Ads Loaded").
std::string_view FullScreenShows::LogName(sdk::FullScreenFormat format) {
    switch (format) {
        case sdk::FullScreenFormat::Interstitial: return "Interstitial Ads";
        case sdk::FullScreenFormat::Rewarded: return "Rewarded Ads";
        case sdk::FullScreenFormat::AppOpen: return "App Open Ads";
    }
    return "Interstitial Ads";
}
