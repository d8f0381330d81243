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
    const unsigned shown = screen.AdsOnScreen();
    // What was on screen as the frame began stayed there through it, or went during it: the
    // frame's time counts either way (a sixtieth of a second at most too much per ad).
    if (onScreen_ != 0) adSeconds_ += now - seenAt_;
    if (const unsigned arrived = shown & ~onScreen_; arrived != 0) Arrived(arrived, now);
    onScreen_ = shown;
    seenAt_ = now;
}

void Player::Arrived(unsigned formats, double at) {
    for (sdk::FullScreenFormat format : kFormats) {
        if (formats & (1u << static_cast<unsigned>(format))) OnAdShown(format, at);
    }
}

PlayOutcome Player::Outcome() const {
    PlayOutcome outcome;
    outcome.adSeconds = adSeconds_;
    outcome.endReason = Ending();
    return outcome;
}

}  // namespace gamesim
