#pragma once
// The agent: a player who plays through the game's own interface. After an exponential gap it
// picks an activity by its weight (walk the world, the inventory, the upgrades, the store, the
// skins, the chest, the pause page) and makes that activity's taps one after another, each
// after a gap of its own: open the page, sell a row or take the rewarded offer, close it (where
// the game asks for an interstitial). It waits while an ad, the loading cover or the curtain
// covers the screen, taps only what the screen shows, takes a rewarded offer that is on screen
// with its propensity, and leaves when its quit hazard reaches the threshold it drew at the
// start (QuitHazard). Each kind of decision draws from a stream of its own of the app start.

#include <string>
#include <vector>

#include "gamesim/player/player.h"
#include "gamesim/player/quit_hazard.h"

namespace gamesim {

class AgentPlayer final : public Player {
public:
    AgentPlayer(const sim::PlayerSettings& settings, uint64_t appStartSeed);

    bool HostPlays(const sim::ScenarioAction& action) const override;
    bool Turn(GameScreen& screen) override;

    enum class Activity { None, Play, Inventory, Upgrades, Store, Skins, Chest, Pause };
    const QuitHazard& Hazard() const { return hazard_; }

private:
    void OnAdShown(sdk::FullScreenFormat format, double at) override;
    EndReason Ending() const override { return left_ ? EndReason::Quit : EndReason::Cap; }

    // One tap (or move) when the player's moment has come.
    void Act(GameScreen& screen, double now);
    // The next step of the current activity: true when it tapped, false when it has no more.
    bool Step(GameScreen& screen);
    Activity Choose();
    bool TakesOffer();
    // Taps `target` when the screen shows it.
    static bool TapShown(GameScreen& screen, const std::string& target);
    // Taps one of `targets` that the screen shows, chosen evenly; false when it shows none.
    bool TapOneOf(GameScreen& screen, const std::vector<std::string>& targets);
    // On a page of items and offers to watch a video for: an offer shown, when the player takes
    // offers now; otherwise one of the items, or the next step when none is shown.
    bool TakeOfferOrPick(GameScreen& screen, const std::vector<std::string>& offers, const std::vector<std::string>& picks);
    double TapGap() { return taps_.Exponential(settings_.activity.tapGap); }

    const sim::PlayerSettings settings_;
    QuitHazard hazard_;
    sim::DrawRandom gaps_, taps_, activities_, choices_, offers_;

    // The game's buttons by kind, read from the screen at the first turn.
    bool knowsScreen_ = false;
    std::vector<std::string> upgradeItems_, upgradeVideos_, skinUnlocks_, skinSelects_;

    bool left_ = false;
    bool held_ = false;       // the screen was covered at the last turn
    double nextAt_ = 0.0;     // real second of the player's next move
    Activity activity_ = Activity::None;
    int step_ = 0;
};

}  // namespace gamesim
