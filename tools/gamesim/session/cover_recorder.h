#pragma once
// Writes the loading cover into the trace: a "cover" record each time it goes up (over the
// start-up or over an app-open ad) and each time it lifts, so a trace read back later shows
// when the player saw the game.

#include "sim/trace/trace.h"
#include "startup/loading_view.h"

namespace gamesim {

class CoverRecorder {
public:
    explicit CoverRecorder(sim::Trace& trace) : trace_(trace) {}

    // After every frame (and once before the first): records a change of the cover. Most
    // frames change nothing: that look is inline, the record is not.
    void AfterFrame(const LoadingView* cover) {
        const bool showing = cover && cover->IsShowing();
        if (showing != showing_) Changed(cover, showing);
    }

private:
    void Changed(const LoadingView* cover, bool showing);

    sim::Trace& trace_;
    bool showing_ = false;
};

}  // namespace gamesim
