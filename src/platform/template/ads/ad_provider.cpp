/*
 * Turns provider and ad kind numbers into fixed text; the switches have no default, so a number
 * outside the enumeration falls past them to "Unknown".
 */
#include "platform/template/ads/ad_provider.h"

namespace tmpl {

std::string_view AdProviderName(AdProvider provider) {
    switch (provider) {
        case AdProvider::None: return "None";
        case AdProvider::Dummy: return "Dummy";
    }
    return "Unknown";
}

std::string_view AdTypeName(AdType type) {
    switch (type) {
        case AdType::Banner: return "Banner";
        case AdType::Interstitial: return "Interstitial";
        case AdType::RewardedVideo: return "RewardedVideo";
    }
    return "Unknown";
}

}  // namespace tmpl
