#include "gamesim/player/agent_player.h"

#include <algorithm>
#include <array>

#include "gamesim/player/player_streams.h"

namespace gamesim {

namespace {

using Kind = sim::ScenarioAction::Kind;

// The game's buttons, by the names its taps have (SessionScene).
const std::string kPlay = "mainmenu_play";
const std::string kOpenInventory = "open:inventory", kSellRow = "inventory_sell_item",
                  kSellAllForAd = "intentory_sell_all", kCloseInventory = "inventory_close";
const std::string kOpenUpgrades = "open:upgrades", kCloseUpgrades = "upgrade_close";
const std::string kOpenStore = "open:store", kCloseStore = "shop_close";
const std::string kOpenSkins = "open:skins", kCloseSkins = "close:skins";
const std::string kOpenChest = "open:chest", kUnlockChest = "chest_unlock", kCloseChest = "close:chest";
const std::string kOpenPause = "open:pause", kClosePause = "setting_close";
const std::string kDummyReward = "dummy_video_reward", kDummyInterstitialClose = "dummy_interstitial_close";
// Every page's and panel's close, for one an activity left open.
const std::array<const std::string*, 6> kCloses = {&kCloseInventory, &kCloseUpgrades, &kCloseStore,
                                                   &kCloseSkins,     &kCloseChest,    &kClosePause};

// A walk up the road through the collapsible banner's trigger and back to the camp (a move
// puts the character there; the trigger hears it only if a step ends inside it).
constexpr std::array<engine::Vector3, 4> kWalk = {
    engine::Vector3{0.0f, 0.0f, 10.0f}, engine::Vector3{0.0f, 0.0f, 20.0f}, engine::Vector3{0.0f, 0.0f, 10.0f},
    engine::Vector3{0.0f, 0.0f, 0.0f}};

bool StartsWith(const std::string& text, std::string_view prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

AgentPlayer::AgentPlayer(const sim::PlayerSettings& settings, uint64_t appStartSeed)
    : settings_(settings),
      hazard_(settings, PlayerStream(appStartSeed, "quit")),
      gaps_(PlayerStream(appStartSeed, "gap")),
      taps_(PlayerStream(appStartSeed, "tap")),
      activities_(PlayerStream(appStartSeed, "activity")),
      choices_(PlayerStream(appStartSeed, "choice")),
      offers_(PlayerStream(appStartSeed, "rewarded")) {}

bool AgentPlayer::HostPlays(const sim::ScenarioAction& action) const {
    return action.kind != Kind::Tap && action.kind != Kind::MovePlayer && action.kind != Kind::Quit;
}

void AgentPlayer::OnAdShown(sdk::FullScreenFormat format, double at) { hazard_.AdShown(format, at); }

bool AgentPlayer::Turn(GameScreen& screen) {
    const double now = screen.RealTime();
    // The player may leave at any moment, an ad on screen or not.
    if (hazard_.Advance(now)) {
        left_ = true;
        return false;
    }
    if (!knowsScreen_) {
        knowsScreen_ = true;
        for (const std::string& target : screen.TapTargets()) {
            if (StartsWith(target, "upgrade_item:")) upgradeItems_.push_back(target);
            if (StartsWith(target, "upgrade_video:")) upgradeVideos_.push_back(target);
            if (StartsWith(target, "unlock_skin:")) skinUnlocks_.push_back(target);
            if (StartsWith(target, "select_skin:")) skinSelects_.push_back(target);
        }
    }
    if (screen.AdsOnScreen() != 0 || screen.Covered()) {
        held_ = true;
        return true;
    }
    // Once the screen clears, the player takes a moment to see what is there.
    if (held_) {
        held_ = false;
        nextAt_ = std::max(nextAt_, now + TapGap());
    }
    if (now + 1e-9 >= nextAt_) Act(screen, now);
    return true;
}

void AgentPlayer::Act(GameScreen& screen, double now) {
    // What stands between the player and any activity comes first: the template ad module's
    // placeholder video (its reward taken) and the main menu's play button.
    if (TapShown(screen, kDummyReward) || TapShown(screen, kDummyInterstitialClose)) {
        nextAt_ = now + TapGap();
        return;
    }
    if (TapShown(screen, kPlay)) {
        activity_ = Activity::None;
        nextAt_ = now + gaps_.Exponential(settings_.activity.meanGap);
        return;
    }
    if (activity_ == Activity::None) {
        // A page that an activity left open (its screen cut short) is closed before the next.
        for (const std::string* close : kCloses) {
            if (TapShown(screen, *close)) {
                nextAt_ = now + TapGap();
                return;
            }
        }
        activity_ = Choose();
        step_ = 0;
    }
    if (activity_ != Activity::None && Step(screen)) {
        nextAt_ = now + TapGap();
        return;
    }
    activity_ = Activity::None;
    nextAt_ = now + gaps_.Exponential(settings_.activity.meanGap);
}

bool AgentPlayer::Step(GameScreen& screen) {
    // Each case makes the step's tap and moves on, or finds nothing to do and falls through to
    // the next step at once; past the last step the activity is over.
    const int step = step_++;
    switch (activity_) {
        case Activity::None: return false;
        case Activity::Play:
            // Only while the world is on screen, its HUD with it.
            if (step >= static_cast<int>(kWalk.size()) || !screen.Shows(kOpenPause)) return false;
            return screen.Move(kWalk[static_cast<size_t>(step)]);
        case Activity::Inventory:
            if (step == 0) return TapShown(screen, kOpenInventory);
            if (step == 1) {
                if (!screen.Shows(kSellRow)) return Step(screen);  // nothing listed to sell
                if (screen.Shows(kSellAllForAd) && TakesOffer()) return screen.Tap(kSellAllForAd);
                return screen.Tap(kSellRow);
            }
            return step == 2 && TapShown(screen, kCloseInventory);
        case Activity::Upgrades:
            if (step == 0) return TapShown(screen, kOpenUpgrades);
            if (step == 1) return TakeOfferOrPick(screen, upgradeVideos_, upgradeItems_);
            return step == 2 && TapShown(screen, kCloseUpgrades);
        case Activity::Store:
            if (step == 0) return TapShown(screen, kOpenStore);
            return step == 1 && TapShown(screen, kCloseStore);
        case Activity::Skins:
            if (step == 0) return TapShown(screen, kOpenSkins);
            if (step == 1) return TakeOfferOrPick(screen, skinUnlocks_, skinSelects_);
            return step == 2 && TapShown(screen, kCloseSkins);
        case Activity::Chest:
            if (step == 0) return TapShown(screen, kOpenChest);
            if (step == 1) {
                if (screen.Shows(kUnlockChest) && TakesOffer()) return screen.Tap(kUnlockChest);
                return TapShown(screen, kCloseChest);
            }
            // After the video the panel has gone with the chest's opening.
            return step == 2 && TapShown(screen, kCloseChest);
        case Activity::Pause:
            if (step == 0) return TapShown(screen, kOpenPause);
            return step == 1 && TapShown(screen, kClosePause);
    }
    return false;
}

AgentPlayer::Activity AgentPlayer::Choose() {
    const auto& w = settings_.activity.weights;
    const std::array<std::pair<Activity, double>, 7> weighted = {{{Activity::Play, w.play},
                                                                  {Activity::Inventory, w.inventory},
                                                                  {Activity::Upgrades, w.upgrades},
                                                                  {Activity::Store, w.store},
                                                                  {Activity::Skins, w.skins},
                                                                  {Activity::Chest, w.chest},
                                                                  {Activity::Pause, w.pause}}};
    double total = 0.0;
    for (const auto& [activity, weight] : weighted) total += weight;
    if (total <= 0.0) return Activity::None;
    double u = activities_.Uniform() * total;
    for (const auto& [activity, weight] : weighted) {
        if (weight > 0.0 && u < weight) return activity;
        u -= weight;
    }
    // Rounding left a sliver past the last weight: the last activity with any weight.
    for (auto it = weighted.rbegin(); it != weighted.rend(); ++it) {
        if (it->second > 0.0) return it->first;
    }
    return Activity::None;
}

bool AgentPlayer::TakesOffer() { return offers_.Uniform() < settings_.rewardedPropensity; }

bool AgentPlayer::TapShown(GameScreen& screen, const std::string& target) { return screen.Shows(target) && screen.Tap(target); }

bool AgentPlayer::TakeOfferOrPick(GameScreen& screen, const std::vector<std::string>& offers, const std::vector<std::string>& picks) {
    const bool offered = std::any_of(offers.begin(), offers.end(), [&](const std::string& t) { return screen.Shows(t); });
    if (offered && TakesOffer()) return TapOneOf(screen, offers);
    return TapOneOf(screen, picks) || Step(screen);
}

bool AgentPlayer::TapOneOf(GameScreen& screen, const std::vector<std::string>& targets) {
    size_t shown = 0;
    for (const std::string& t : targets) shown += screen.Shows(t) ? 1 : 0;
    if (shown == 0) return false;
    size_t pick = std::min(shown - 1, static_cast<size_t>(choices_.Uniform() * static_cast<double>(shown)));
    for (const std::string& t : targets) {
        if (!screen.Shows(t)) continue;
        if (pick-- == 0) return screen.Tap(t);
    }
    return false;
}

}  // namespace gamesim
