#pragma once
// The full-screen loading cover: shown at start-up, where its routine may show an app-open
// ad before it lifts, and shown again over every app-open ad. The banner is hidden while it
// is up.

#include <functional>

#include "platform/engine/component.h"
#include "platform/engine/routine.h"

class LoadingView : public engine::Component {
public:
    // How long the start-up routine waits for the mediation SDK's start report before it goes
    // on without it, in real seconds: an SDK that never reports must not keep the game behind
    // its cover for ever.
    static constexpr float kMediationStartTimeout = 10.0f;

    // Invoked after every close; may be empty.
    std::function<void()> OnClose;
    // True when the cover was last opened as the start-up cover, false as an app-open cover.
    bool startLoading = false;

    // Its own object's active flag, whatever its parents.
    bool IsShowing() const;
    // Opens the cover and starts the start-up routine.
    void OpenAsStartLoading();
    // Opens the cover over an app-open ad.
    void Open();
    // Hides the cover (stopping a start-up routine still running) and lets the banner show.
    void Close();

private:
    engine::Routine StartupRoutine();
};
