#pragma once
// The player of one app start, of one of two kinds: the script (the scenario's timed actions,
// which the session host plays as it always has) or the agent (a model of a player that taps
// what the game shows and leaves when its quit hazard says so). Both watch the full-screen ads
// the same way, so a session reports its ad time whoever played it.

#include <array>
#include <cstdint>
#include <memory>

#include "gamesim/player/game_screen.h"
#include "gamesim/player/play_outcome.h"
#include "sim/scenario/scenario.h"

namespace gamesim {

class Player {
public:
    virtual ~Player() = default;

    // The player `settings` ask for. An agent draws from streams of `appStartSeed` (the seed the
    // app start's SDKs draw from), one per purpose.
    static std::unique_ptr<Player> For(const sim::PlayerSettings& settings, uint64_t appStartSeed);

    // Whether the session host plays this action of the scenario: the script's are all played;
    // an agent makes its own taps, moves and leaving, and the rest (the internet, pauses, time
    // scale, removing ads) happen to it as to anyone.
    virtual bool HostPlays(const sim::ScenarioAction& action) const = 0;
    // At the start of every frame, before the host's due actions: the player looks and may tap
    // once. False when the player leaves now.
    virtual bool Turn(GameScreen& screen) = 0;
    // After every frame.
    void AfterFrame(const GameScreen& screen);

    // After the session: the real seconds behind full-screen ads and why it ended (the counts
    // of shows are the session report's to give).
    PlayOutcome Outcome() const;

protected:
    // A full-screen ad of `format` went on screen during the frame that ended at real second `at`.
    virtual void OnAdShown(sdk::FullScreenFormat /*format*/, double /*at*/) {}
    virtual EndReason Ending() const = 0;

private:
    // The formats (GameScreen::AdsOnScreen bits) that came on screen in the frame ending at `at`.
    void Arrived(unsigned formats, double at);

    static constexpr std::array<sdk::FullScreenFormat, 3> kFormats = {
        sdk::FullScreenFormat::Interstitial, sdk::FullScreenFormat::Rewarded, sdk::FullScreenFormat::AppOpen};
    unsigned onScreen_ = 0;  // GameScreen::AdsOnScreen as the last frame ended
    double seenAt_ = 0.0;  // real second of the last frame watched
    double adSeconds_ = 0.0;
};

}  // namespace gamesim
