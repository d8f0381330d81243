/*
 * Maps each end reason to its fixed lowercase word; a value outside the enumerators falls through
 * to "script".
 */
#include "gamesim/player/play_outcome.h"

namespace gamesim {

const char* EndReasonName(EndReason reason) {
    switch (reason) {
        case EndReason::Quit: return "quit";
        case EndReason::Cap: return "cap";
        case EndReason::Script: return "script";
    }
    return "script";
}

}  // namespace gamesim
