/*
 * Drives a built game scene through the same actions a scenario uses and checks how the game
 * answers. The fixture starts a session host over an in-memory store and builds the scene on it;
 * tests then perform taps and moves, advance the engine's time themselves and look at scene
 * objects or at the log lines in the trace. Only the first test lets the host run a whole scripted
 * session. The others start from a quiet scenario, most of them waiting out the loading cover
 * before they tap.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gamesim/world/scene_helper_work.h"
#include "gamesim/world/scene_player_combat.h"
#include "gamesim/world/scene_skeleton_brain.h"
#include "gamesim/world/scene_storage.h"
#include "gamesim/session/session_scene.h"
#include "gameplay/enemy_spawn_point.h"
#include "gameplay/horizontal_storage_canvas.h"
#include "gameplay/player_skins_controller.h"
#include "platform/engine/memory_key_value_store.h"
#include "platform/template/characters/enemy_catalogue.h"
#include "platform/template/characters/helper_behavior.h"
#include "platform/template/chests/chest.h"
#include "platform/template/currency/currency_store.h"
#include "platform/template/levels/level_loader.h"
#include "platform/template/overlay/overlay.h"
#include "platform/template/vibration/vibration_module.h"
#include "platform/template/world/world_behavior.h"
#include "sim/scenario/session_host.h"
#include "ui/upgrades/upgrade_ui_panel.h"

namespace {

// The target is the button's name, with an optional part after a colon that picks the page, item
// or row, as in "close:skins" or "upgrade_video:0".
sim::ScenarioAction Tap(std::string target) {
    sim::ScenarioAction a;
    a.kind = sim::ScenarioAction::Kind::Tap;
    a.target = std::move(target);
    return a;
}

sim::ScenarioAction Move(engine::Vector3 to) {
    sim::ScenarioAction a;
    a.kind = sim::ScenarioAction::Kind::MovePlayer;
    a.position = to;
    return a;
}

// A session without scripted actions: the test presses and waits itself. No interstitial
// ever fills, so every page's closed action follows its tap at once.
sim::Scenario Quiet() {
    // The long duration leaves room for the time the tests advance by hand.
    sim::Scenario s;
    s.name = "scene test";
    s.duration = 600.0;
    s.mediation.interstitial.fillRate = 0.0;
    return s;
}

}  // namespace

// Owns one session. The store, trace and scenario are declared before the host and scene built
// from them, so they are destroyed after them.
class SessionSceneTest : public ::testing::Test {
protected:
    // Copies the scenario into the fixture first: callers pass a temporary, while the host is
    // given the member, which lives as long as the host does. Must run before the other helpers,
    // which use the host or scene unchecked.
    void Start(const sim::Scenario& s) {
        scenario = s;
        host = std::make_unique<sim::SessionHost>(store, scenario, trace);
        scene = gamesim::SessionScene::Build(*host);
    }
    ~SessionSceneTest() override {
        // The scene goes first because it was built on the host.
        scene.reset();
        host.reset();
    }

    engine::Engine& E() { return host->Engine(); }
    // True when the action was carried out; a refused tap returns false and leaves a log line.
    bool Do(const sim::ScenarioAction& action) { return scene->Perform(action); }
    void Advance(double seconds) { E().Advance(seconds); }
    // Into the world: past the loading cover, then the play button and the curtain's fade.
    void Play() {
        // The main menu's button cannot be pressed while the start-up cover is showing.
        Advance(6.0);
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(Do(Tap("mainmenu_play")));
        Advance(1.0);
    }

    // Counts log records that contain the given part. An empty part matches every text and an
    // empty level every level, so Logged("", "error") is the number of error lines.
    size_t Logged(const std::string& part, const std::string& level = "") const {
        size_t n = 0;
        for (const auto& r : trace.Records()) {
            if (r.kind != "log") continue;
            if (!level.empty() && r.fields.value("level", "") != level) continue;
            if (r.fields.value("text", "").find(part) != std::string::npos) ++n;
        }
        return n;
    }
    template <class T>
    T* First() {
        // Callers compare the pointer with null before use where the object may be absent.
        auto found = E().FindFirst<T>();
        return found.Get();
    }

    engine::MemoryKeyValueStore store;
    sim::Trace trace;
    sim::Scenario scenario;
    std::unique_ptr<sim::SessionHost> host;
    std::unique_ptr<gamesim::SessionScene> scene;
};

TEST_F(SessionSceneTest, TheDefaultSessionPressesEveryTapAndItsWorldLives) {
    Start(sim::DefaultScenario());
    // The host keeps the time and hands over each scripted action when it is due; the scene's
    // return value tells it whether the action could be done.
    host->Run([this](const sim::ScenarioAction& a) { return scene->Perform(a); });

    EXPECT_EQ(Logged("could not be done"), 0u);
    EXPECT_EQ(Logged("", "error"), 0u);
    EXPECT_GE(Logged("SHOW COLLAPSIBLE BANNER"), 1u) << "leaving the road's trigger asks for the collapsible banner";

    int spawns = 0;
    // Summed over the points, as the order in which they are found does not matter here.
    for (const auto& point : E().FindAll<EnemySpawnPoint>()) spawns += point->SpawnCounter();
    EXPECT_GE(spawns, 3) << "every point spawned, the road's one when the player walked there";
    int blows = 0;
    for (const auto& brain : E().FindAll<gamesim::SceneSkeletonBrain>()) blows += brain->Blows();
    EXPECT_GT(blows, 0) << "skeletons walked up to the player and struck";
    auto* combat = First<gamesim::ScenePlayerCombat>();
    ASSERT_NE(combat, nullptr);
    EXPECT_GT(combat->Kills(), 0) << "skeletons walked up to the player and fell";

    auto* work = First<gamesim::SceneHelperWork>();
    ASSERT_NE(work, nullptr);
    EXPECT_EQ(work->SitesBuilt(), 1);
    EXPECT_GT(work->PlacesEmptied(), 0);
    int unlinks = 0;
    for (const auto& helper : E().FindAll<tmpl::HelperBehavior>()) unlinks += helper->UnlinkCount();
    EXPECT_GE(unlinks, 2) << "helpers finished tasks and went back to the board";

    std::vector<size_t> indicators;
    // The list is compared as a whole, so there must be exactly two storages, found in this order,
    // with one and two indicators.
    for (const auto& storage : E().FindAll<gamesim::SceneStorage>()) indicators.push_back(storage->canvas->Indicators().size());
    EXPECT_EQ(indicators, (std::vector<size_t>{1, 2})) << "fish caught; wood and stone from the start";

    EXPECT_TRUE(First<tmpl::Chest>()->IsUnlocked());
    // These two records are read from the types themselves, not from an object in the scene.
    EXPECT_FALSE(tmpl::VibrationModule::Plays().empty());
    EXPECT_FALSE(tmpl::Overlay::Requests().empty());
}

TEST_F(SessionSceneTest, OnlyButtonsOnScreenTakeATapAndEveryRefusalSaysWhy) {
    Start(Quiet());
    // Only the loading cover is waited out: entering the world is a step of the table itself.
    Advance(6.0);
    struct Case {
        const char* target;
        bool done;
    };
    // In order: before the world, in it, with pages open, and names the game does not have.
    const Case cases[] = {
        {"open:inventory", false},  // the HUD shows only in the world
        {"open:chest", false},
        {"chest_unlock", false},
        {"launch_rocket", false},
        {"mainmenu_play", true},
        {"mainmenu_play", false},   // the main menu has gone
        {"inventory_sell_item", false},
        {"open:inventory", true},
        {"inventory_sell_item:Stone", true},
        {"inventory_sell_item:Iron", false},  // none held: no row
        {"open:skins", true},
        {"select_skin:skin_knight", false},   // locked: only its unlock button shows
        {"close:skins", true},
        {"open:chest", true},
        {"chest_unlock", true},
        {"close:chest", true},
        {"open:mainmenu", true},    // home: the HUD goes with the world behind the menu
        {"open:inventory", false},
        {"mainmenu_play", true},    // the same world again
        {"open:inventory", true},
    };
    // The rows form one continuous session, so each depends on the pages the earlier ones left
    // open. Moving or removing a row changes what the later taps find.
    for (const Case& c : cases) {
        const std::string why = "SessionScene: tap '" + std::string(c.target) + "': ";
        // The same target occurs in several rows ("open:inventory" four times), so the lines are
        // counted as a difference: a refusal adds exactly one, a tap that worked adds none.
        const size_t before = Logged(why);
        EXPECT_EQ(Do(Tap(c.target)), c.done) << c.target;
        EXPECT_EQ(Logged(why) - before, c.done ? 0u : 1u) << c.target;
        // Long enough for the curtain to swap the world in or a page to settle before the next
        // tap.
        Advance(1.0);
    }
    // Refusals are logged, but not at the error level.
    EXPECT_EQ(Logged("", "error"), 0u);
    // The two successful taps on "mainmenu_play" make two loads, yet one world is left: the second
    // replaces the first and does not stack on it.
    EXPECT_EQ(tmpl::LevelLoader::LoadCount(), 2);
    EXPECT_EQ(E().FindAll<tmpl::WorldBehavior>().size(), 1u);
}

TEST_F(SessionSceneTest, TapTargetsListEveryDefaultTapOnceInAStableOrder) {
    Start(Quiet());
    // Asked for while the loading cover is still up: the list names taps the game knows, not those
    // that can be pressed at this moment.
    const auto targets = scene->TapTargets();
    // A set drops repeats, so a name listed twice would make it smaller than the list.
    EXPECT_EQ(std::set<std::string>(targets.begin(), targets.end()).size(), targets.size()) << "no name twice";
    for (const auto& action : sim::DefaultScenario().actions) {
        if (action.kind != sim::ScenarioAction::Kind::Tap) continue;
        EXPECT_NE(std::find(targets.begin(), targets.end(), action.target), targets.end()) << action.target;
    }
    // Names the default scenario need not use, including some that pick a row or an item.
    for (const char* extra : {"inventory_sell_all", "select_skin:skin_default", "upgrade_video:0", "open:mainmenu",
                              "open:store", "close:pause", "close:chest", "dummy_video_reward"}) {
        EXPECT_NE(std::find(targets.begin(), targets.end(), extra), targets.end()) << extra;
    }
    EXPECT_EQ(targets.front(), "mainmenu_play");
}

TEST_F(SessionSceneTest, LeavingTheRoadsTriggerAsksForTheCollapsibleBannerAndEnteringDoesNot) {
    Start(Quiet());
    Play();
    struct Case {
        engine::Vector3 to;
        // A running total since the start of the test, not the number for this step.
        size_t asked;
    };
    const Case walk[] = {
        {{0.0f, 0.0f, 10.0f}, 0},  // in
        {{2.0f, 0.0f, 12.0f}, 0},  // still in
        {{0.0f, 0.0f, 20.0f}, 1},  // out
        {{0.0f, 0.0f, 0.0f}, 1},   // put back at the camp: never inside on the way
    };
    for (const Case& step : walk) {
        // The count is read straight after the move, without advancing time: the trigger must have
        // answered by the time the action returns.
        ASSERT_TRUE(Do(Move(step.to)));
        EXPECT_EQ(Logged("SHOW COLLAPSIBLE BANNER"), step.asked) << step.to.z;
    }
}

TEST_F(SessionSceneTest, AnUpgradeRowsVideoRewardFromTheDummyPanelAdvancesAndRedrawsTheRow) {
    Start(Quiet());
    Play();
    ASSERT_TRUE(Do(Tap("open:upgrades")));
    // Fetched once and read again after the page is closed and reopened, so the row object has to
    // survive both.
    auto* row = First<UpgradeUIPanel>();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->levelText->text, "LVL 1");
    // The reward button exists only while a video is on screen. The refusal must come before the
    // upgrade's video is asked for, or the tap would succeed.
    EXPECT_FALSE(Do(Tap("dummy_video_reward"))) << "no video on screen yet";
    ASSERT_TRUE(Do(Tap("upgrade_video:0")));
    ASSERT_TRUE(Do(Tap("dummy_video_reward")));
    // The index starts at zero and the label at one: index 1 reads "LVL 2".
    EXPECT_EQ(row->Upgrade()->UpgradeIndex(), 1);
    EXPECT_EQ(row->levelText->text, "LVL 2");
    EXPECT_EQ(tmpl::CurrencyStore::Amount(tmpl::CurrencyType::Coins), 150) << "a video's upgrade is free";

    // Closed: the rows stop following the balance; opened again: they show it afresh.
    ASSERT_TRUE(Do(Tap("close:upgrades")));
    Advance(1.0);
    // Changes the balance while the page is closed; the price label read next must still hold the
    // next level's 250.
    tmpl::CurrencyStore::Set(tmpl::CurrencyType::Coins, 0);
    EXPECT_EQ(row->priceText->text, "250 <sprite name=Coins>");
    ASSERT_TRUE(Do(Tap("open:upgrades")));
    // With 0 coins the price of 250 cannot be paid, so the reopened row shows its disabled button.
    EXPECT_EQ(row->buttonImage->sprite->name, "ButtonDisable");
}

TEST_F(SessionSceneTest, TheScreenIsCoveredBehindTheLoadingCoverAndWhileTheCurtainSwapsInTheWorld) {
    Start(Quiet());
    // Read before any time has passed.
    EXPECT_TRUE(scene->Covered()) << "the start-up cover";
    Advance(6.0);
    // Once the loading cover is gone, only the curtain can still cover the screen, so the checks
    // after the tap are about the curtain alone.
    ASSERT_FALSE(scene->Cover()->IsShowing());
    EXPECT_FALSE(scene->Covered());
    ASSERT_TRUE(Do(Tap("mainmenu_play")));
    EXPECT_TRUE(scene->Covered()) << "the curtain comes down";
    // Samples the curtain twice: 0.4 s after the tap it still covers the screen, at 0.8 s it does
    // not.
    Advance(0.4);
    EXPECT_TRUE(scene->Covered()) << "and goes up again over the loaded world";
    Advance(0.4);
    EXPECT_FALSE(scene->Covered());
    // An uncovered screen takes taps at once, without a further wait.
    EXPECT_TRUE(Do(Tap("open:inventory")));
}
