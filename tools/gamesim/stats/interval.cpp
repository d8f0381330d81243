/*
 * Gives each caveat its fixed text; the views point at string literals, so they never dangle.
 */
#include "gamesim/stats/interval.h"

namespace gamesim::stats {

std::string_view Describe(Caveat caveat) {
    switch (caveat) {
        case Caveat::None: return "";
        case Caveat::OneDevice: return "one device";
        case Caveat::NoVariance: return "no variance: every device the same";
    }
    return "";
}

}  // namespace gamesim::stats
