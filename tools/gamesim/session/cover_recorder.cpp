/*
 * Records a change of the cover; `cover` may be null when it closes, so only the opening reads it.
 */
#include "gamesim/session/cover_recorder.h"

namespace gamesim {

void CoverRecorder::Changed(const LoadingView* cover, bool showing) {
    showing_ = showing;
    if (showing) {
        trace_.Add("cover", {{"event", "opened"}, {"by", cover->startLoading ? "start-up" : "app-open"}});
    } else {
        trace_.Add("cover", {{"event", "closed"}});
    }
}

}  // namespace gamesim
