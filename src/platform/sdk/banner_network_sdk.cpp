/*
 * Maps a banner position to fixed lowercase text; values outside the enum give "bottom".
 */
#include "platform/sdk/banner_network_sdk.h"

namespace sdk {

std::string_view AdPositionName(AdPosition position) {
    switch (position) {
        case AdPosition::Top: return "top";
        case AdPosition::Bottom: return "bottom";
    }
    return "bottom";
}

}  // namespace sdk
