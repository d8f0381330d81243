#pragma once
// The ad providers the template's ad module can route an ad kind to, and the ad kinds.

#include <string_view>

namespace tmpl {

// The numbers are stored in the ads settings asset; never reorder.
enum class AdProvider : int {
    None = 0,   // the ad kind is not served by the template's module
    Dummy = 1,  // placeholder panels on a canvas of the module's own, loaded at once
};

// The numbers are what providers report with; never reorder.
enum class AdType : int {
    Banner = 0,
    Interstitial = 1,
    RewardedVideo = 2,
};

// "None", "Dummy"; "Unknown" for a number outside the enumeration.
std::string_view AdProviderName(AdProvider provider);
// "Banner", "Interstitial", "RewardedVideo"; "Unknown" outside the enumeration.
std::string_view AdTypeName(AdType type);

}  // namespace tmpl
