#include "gamesim/player/player.h"

#include "gamesim/player/agent_player.h"
#include "gamesim/player/script_player.h"

namespace gamesim {

std::unique_ptr<Player> Player::For(const sim::PlayerSettings& settings, uint64_t appStartSeed) {
    if (settings.IsAgent()) return std::make_unique<AgentPlayer>(settings, appStartSeed);
    return std::make_unique<ScriptPlayer>();
}

void Player::AfterFrame(const GameScreen& screen) {
    const double now = screen.RealTime();
    bool anyBefore = false;
    for (bool shown : onScreen_) anyBefore = anyBefore || shown;
    // What was on screen as the frame began stayed there through it, or went during it: the
    // frame's time counts either way (a sixtieth of a second at most too much per ad).
    if (anyBefore) adSeconds_ += now - seenAt_;
    for (size_t i = 0; i < kFormats.size(); ++i) {
        const bool shown = screen.AdOnScreen(kFormats[i]);
        if (shown && !onScreen_[i]) OnAdShown(kFormats[i], now);
        onScreen_[i] = shown;
    }
    seenAt_ = now;
}

PlayOutcome Player::Outcome() const {
    PlayOutcome outcome;
    outcome.adSeconds = adSeconds_;
    outcome.endReason = Ending();
    return outcome;
}

}  // namespace gamesim
