#include "gamesim/session/cover_recorder.h"

namespace gamesim {

void CoverRecorder::AfterFrame(const LoadingView* cover) {
    const bool showing = cover && cover->IsShowing();
    if (showing == showing_) return;
    showing_ = showing;
    if (showing) {
        trace_.Add("cover", {{"event", "opened"}, {"by", cover->startLoading ? "start-up" : "app-open"}});
    } else {
        trace_.Add("cover", {{"event", "closed"}});
    }
}

}  // namespace gamesim
