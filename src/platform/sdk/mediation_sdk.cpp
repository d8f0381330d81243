/*
 * Turns the enums of the mediation SDK into fixed text, with one switch for each enum. The
 * returned views point at string literals, so they stay valid for the whole run and callers need
 * not copy them. No switch has a default label, which lets a compiler warn when a new enumerator
 * has no case.
 */
#include "platform/sdk/mediation_sdk.h"

namespace sdk {

std::string_view FullScreenFormatName(FullScreenFormat format) {
    switch (format) {
        case FullScreenFormat::Interstitial: return "interstitial";
        case FullScreenFormat::Rewarded: return "rewarded";
        case FullScreenFormat::AppOpen: return "app_open";
    }
    // Reached only by a value cast from outside the enum, such as 7.
    return "interstitial";
}

std::string_view ConsentFlowUserGeographyName(ConsentFlowUserGeography geography) {
    switch (geography) {
        case ConsentFlowUserGeography::Unknown: return "Unknown";
        case ConsentFlowUserGeography::Gdpr: return "Gdpr";
        case ConsentFlowUserGeography::Other: return "Other";
    }
    return "Unknown";
}

std::string_view ConsentFlowErrorCodeName(ConsentFlowErrorCode code) {
    switch (code) {
        case ConsentFlowErrorCode::Unspecified: return "Unspecified";
        case ConsentFlowErrorCode::PrivacyPolicyUrlMissing: return "PrivacyPolicyUrlMissing";
        case ConsentFlowErrorCode::FormUnavailable: return "FormUnavailable";
        case ConsentFlowErrorCode::FormNotRequired: return "FormNotRequired";
    }
    return "Unspecified";
}

std::string_view BannerPositionName(BannerPosition position) {
    switch (position) {
        case BannerPosition::TopCenter: return "TopCenter";
        case BannerPosition::BottomCenter: return "BottomCenter";
    }
    return "BottomCenter";
}

}  // namespace sdk
