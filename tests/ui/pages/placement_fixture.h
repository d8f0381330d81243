/*
 * Turns effects from several systems into one ordered list of strings that a test can compare with
 * an expected list. Haptics, overlay fades, hidden objects and event handlers push their lines
 * through PlayerTimeline::Note, while sounds are pulled from the player's history on the way. The
 * PlacementTest constructor installs the recorders, builds the pages in code and then subscribes
 * to the events. A test starts the ads, opens a page, clears the timeline, presses a button and
 * reads the entries.
 */
#pragma once
// The game's pages with ad placements, under a page controller, on the simulated ad SDKs;
// and one timeline of what the player would notice, in order: vibrations, sounds, ads shown,
// pages hidden, objects hidden, the overlay's fades, world loads, currency changes and chest
// unlocks.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/core/ads_utility.h"
#include "platform/engine/routine.h"
#include "platform/engine/text.h"
#include "platform/engine/ui/button.h"
#include "platform/template/audio/sound_player.h"
#include "platform/template/chests/chest.h"
#include "platform/template/currency/currency_store.h"
#include "platform/template/levels/level_loader.h"
#include "platform/template/overlay/overlay.h"
#include "platform/template/overlay/overlay_panel.h"
#include "platform/template/pages/page_controller.h"
#include "platform/template/resources/inventory_list.h"
#include "platform/template/vibration/haptic_wrapper.h"
#include "platform/template/vibration/vibration_module.h"
#include "support/game_scene_fixture.h"
#include "ui/pages/ui_chest_panel.h"
#include "ui/pages/ui_inventory.h"
#include "ui/pages/ui_main_menu.h"
#include "ui/pages/ui_pause.h"
#include "ui/pages/ui_upgrades.h"

// What happened, in order. Sounds have no notice of their own: they are read from the sound
// player's history whenever anything else is noted, which keeps them in place.
class PlayerTimeline {
public:
    void Note(std::string entry) {
        // Sounds played since the last call go in ahead of the new entry. If a click sound plays
        // and an overlay fade is noted next, the list reads sound first, then fade.
        Flush();
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> Entries() {
        Flush();
        return entries_;
    }
    void Clear() {
        // Flushing before the wipe marks earlier sounds as seen. Without it a sound played while a
        // test was arranging would turn up after the clear.
        Flush();
        entries_.clear();
    }

private:
    void Flush() {
        const auto& history = tmpl::SoundPlayer::History();
        // The index moves forward through the history and is not reset by Clear, so a sound is
        // listed once. This relies on the history growing at its end.
        for (; seen_ < history.size(); ++seen_) {
            const tmpl::PlayedSound& s = history[seen_];
            std::string text = "sound " + s.clip;
            // Full volume, normal pitch, no minimum delay read as the clip alone.
            if (s.volume != 1.0f || s.pitch != 1.0f || s.minDelay != 0.0f) {
                // The order is volume, pitch, minimum delay, separated by slashes. One unusual
                // value is enough to write out all three.
                text += " " + engine::TextForm::Number(s.volume) + "/" + engine::TextForm::Number(s.pitch) + "/" +
                        engine::TextForm::Number(s.minDelay);
            }
            entries_.push_back(text);
        }
    }
    std::vector<std::string> entries_;
    size_t seen_ = 0;
};

// The vibrator, as the player feels it: "vibrate light", "vibrate medium".
class RecordingHaptics : public tmpl::HapticWrapper {
public:
    explicit RecordingHaptics(PlayerTimeline& timeline) : timeline_(timeline) {}
    void Play(float duration, float intensity) override {
        for (auto [preset, name] :
             {std::pair{tmpl::HapticPreset::Light, "light"}, std::pair{tmpl::HapticPreset::Medium, "medium"},
              std::pair{tmpl::HapticPreset::Hard, "hard"}}) {
            const auto values = tmpl::VibrationModule::ValuesOf(preset);
            // The comparison is exact, so a preset is named only when its pair arrives unchanged.
            // Any other pair is written with its duration, and its intensity is left out.
            if (values.duration == duration && values.intensity == intensity) {
                timeline_.Note(std::string("vibrate ") + name);
                return;
            }
        }
        timeline_.Note("vibrate " + engine::TextForm::Number(duration) + " s");
    }

private:
    PlayerTimeline& timeline_;
};

// An overlay panel that fades over real time and notes each fade it is asked for.
class RecordingOverlayPanel : public engine::Component, public tmpl::IOverlayPanel {
public:
    // Show, Hide and SetLoadingState(true) use this pointer without a check, so it has to be set
    // before the overlay system gets the panel.
    PlayerTimeline* timeline = nullptr;

    void Initialise() override {}
    // A fade stopped here does not call its callback, since the callback runs at the end of the
    // stopped routine.
    void Clear() override { StopAllRoutines(); }
    void Show(float duration, std::function<void()> onCompleted) override {
        timeline->Note("overlay show " + engine::TextForm::Number(duration));
        Fade(duration, std::move(onCompleted));
    }
    void Hide(float duration, std::function<void()> onCompleted) override {
        timeline->Note("overlay hide " + engine::TextForm::Number(duration));
        Fade(duration, std::move(onCompleted));
    }
    void SetState(bool /*state*/) override {}
    void SetLoadingState(bool state) override {
        // Switching the indicator off leaves no line, so expected lists mention loading only when
        // it is turned on.
        if (state) timeline->Note("overlay loading on");
    }

private:
    void Fade(float duration, std::function<void()> onCompleted) {
        // A new fade replaces the one in progress, whose callback is dropped with it. Two fades
        // therefore cannot both complete.
        StopAllRoutines();
        StartRoutine(After(duration, std::move(onCompleted)));
    }
    // The callback is taken by value so that it lives in the coroutine's own frame. A reference
    // could dangle once Fade has returned and the wait is still running.
    static engine::Routine After(float seconds, std::function<void()> onCompleted) {
        co_await engine::WaitForRealSeconds(seconds);
        if (onCompleted) onCompleted();
    }
};

// Notes "hidden <label>" when its object's own flag is switched off (not when a parent goes).
class HideSpy : public engine::Component {
public:
    PlayerTimeline* timeline = nullptr;
    // Asked for at the moment of hiding, not when the spy is attached. It has to be set together
    // with the timeline, as it is called without a check.
    std::function<std::string()> label;

protected:
    void OnDisable() override {
        // When a parent is switched off the object's own flag stays on, so closing the inventory
        // page does not add a line for its tutorial or its rows.
        if (timeline && !GetSceneObject().ActiveSelf()) timeline->Note("hidden " + label());
    }
};

// Public throughout: the placement tables drive it from free functions.
class PlacementTest : public GameSceneTest {
public:
    // The timeline pointer is set before Overlay::Init receives the panel. Watch comes last
    // because the chest and the pages it reports on are built by BuildPages.
    PlacementTest() {
        tmpl::VibrationModule::SetWrapperFactory([this] { return std::make_unique<RecordingHaptics>(timeline); });
        auto& overlayObject = E().CreateObject("Overlay");
        overlayPanel = &overlayObject.AddComponent<RecordingOverlayPanel>();
        overlayPanel->timeline = &timeline;
        tmpl::Overlay::Init(*overlayPanel);
        BuildPages();
        Watch();
    }

    // --- the ads --------------------------------------------------------------------------------
    // The mediation SDK started and past its start delay; the first loads are requested.
    void StartAds() {
        AdsUtility::Initiate();
        StartMediationSdk();
        // Ten seconds carry the clock past the start delay. The Interval case of the placement
        // tests waits 2 seconds instead to stay within it.
        Advance(10.0);
    }

    // --- the pages --------------------------------------------------------------------------------
    template <class T>
    void OpenPage() {
        tmpl::PageController::ShowPage<T>();
        Frames(1);
    }
    // Puts `amount` of a resource in the player's hands, each unit selling for `price` coins.
    static void Hold(tmpl::CurrencyType type, int amount, int price) {
        // Setting the amount can itself raise a currency notice once Watch has subscribed, so the
        // placement tests clear the timeline after arranging.
        tmpl::CurrencyStore::GetCurrency(type).SetSellPrice(price);
        tmpl::CurrencyStore::Set(type, amount);
    }
    // Finds the row among those currently listed and gives null when the resource has none, for
    // instance after all of it was sold. Callers that use the result directly must hold the
    // resource and open the inventory first.
    tmpl::InventoryRow* RowOf(tmpl::CurrencyType type) {
        for (tmpl::InventoryRow* row : inventory->list->ListedRows()) {
            if (row->ResourceType() == type) return row;
        }
        return nullptr;
    }

    PlayerTimeline timeline;
    RecordingOverlayPanel* overlayPanel = nullptr;
    UIMainMenu* mainMenu = nullptr;
    UIPause* pause = nullptr;
    UIUpgrades* upgrades = nullptr;
    UIInventory* inventory = nullptr;
    UIChestPanel* chestPanel = nullptr;
    tmpl::Chest* chest = nullptr;
    engine::SceneObject* tutorial = nullptr;

private:
    engine::Ref<engine::Button> ButtonOn(engine::SceneObject& parent, const std::string& name) {
        return engine::Ref<engine::Button>(E().CreateObject(name, &parent).AddComponent<engine::Button>());
    }

    // Pages are laid out switched off with their fields set, as a scene holds them.
    template <class T>
    T& PageObject(engine::SceneObject& root) {
        engine::SceneObject& object = E().CreateObject(tmpl::TypeLabel<T>(), &root);
        // Switched off before the component is added, so the fields can be filled in while the
        // page is still inactive. The object is named after its type, which is where lines such as
        // "page hidden UIPause" get their last word.
        object.SetActive(false);
        return object.AddComponent<T>();
    }

    void BuildPages() {
        auto& root = E().CreateObject("UI");
        auto& controller = root.AddComponent<tmpl::PageController>();

        mainMenu = &PageObject<UIMainMenu>(root);
        mainMenu->playButton = ButtonOn(mainMenu->GetSceneObject(), "PlayButton");
        pause = &PageObject<UIPause>(root);
        pause->closeButton = ButtonOn(pause->GetSceneObject(), "CloseButton");
        upgrades = &PageObject<UIUpgrades>(root);
        upgrades->closeButton = ButtonOn(upgrades->GetSceneObject(), "CloseButton");

        inventory = &PageObject<UIInventory>(root);
        engine::SceneObject& page = inventory->GetSceneObject();
        inventory->closeButton = ButtonOn(page, "CloseButton");
        inventory->sellAllButton = ButtonOn(page, "SellAllButton");
        inventory->sellAllForAdButton = ButtonOn(page, "SellAllForAdButton");
        tutorial = &E().CreateObject("Tutorial", &page);
        inventory->tutorialObject = engine::Ref<engine::SceneObject>(tutorial);
        auto& list = E().CreateObject("List", &page).AddComponent<tmpl::InventoryList>();
        // Runs for a row object the list makes, and gives it a spy of its own. The label looks the
        // row component up when the row is hidden, so it names the resource the row holds at that
        // time.
        list.rowTemplate = [this](engine::SceneObject& row) {
            auto& spy = row.AddComponent<HideSpy>();
            spy.timeline = &timeline;
            spy.label = [&row] {
                return "row " +
                       std::string(tmpl::CurrencyTypeName(row.GetComponent<tmpl::InventoryRow>()->ResourceType()));
            };
        };
        inventory->list = engine::Ref<tmpl::InventoryList>(list);
        // Called once the pages stand under the root with their buttons and list assigned. The
        // chest panel is added afterwards: tests open it with its own Show, not through the
        // controller.
        controller.Initialise();

        auto& chestObject = E().CreateObject("Chest");
        chest = &chestObject.AddComponent<tmpl::Chest>();
        auto& panelObject = E().CreateObject("ChestPanel", &root);
        panelObject.SetActive(false);
        chestPanel = &panelObject.AddComponent<UIChestPanel>();
        chestPanel->adButton = ButtonOn(panelObject, "AdButton");
        chestPanel->chest = engine::Ref<tmpl::Chest>(chest);

        for (engine::SceneObject* hidden : {tutorial, &panelObject}) {
            auto& spy = hidden->AddComponent<HideSpy>();
            spy.timeline = &timeline;
            // The pointer is copied into the label, since the loop variable is gone by the time
            // the spy asks for the name.
            spy.label = [hidden] { return hidden->GetName(); };
        }
    }

    void Watch() {
        mediation.onRecord = [this](const sim::MediationRecord& r) {
            // Only the call that shows an ad is something the player notices. Loads and readiness
            // queries are left out of the timeline, and tests count them through the mediation
            // records instead.
            if (r.kind == sim::MediationRecord::Kind::Call && r.name == "ShowAd") timeline.Note("ShowAd " + r.args[0]);
        };
        tmpl::PageController::PageClosedEvent().Subscribe(engine::Event<tmpl::Page&>::Handler::FromCallable(
            this, [this](tmpl::Page& page) { timeline.Note("page hidden " + page.GetName()); }));
        tmpl::LevelLoader::OnWorldLoaded().Subscribe(engine::Event<int>::Handler::FromCallable(
            this, [this](int world) { timeline.Note("world loaded " + std::to_string(world)); }));
        tmpl::Chest::OnChestUnlocked().Subscribe(engine::Event<tmpl::Chest&>::Handler::FromCallable(
            this, [this](tmpl::Chest& c) { timeline.Note("chest unlocked " + c.GetName()); }));
        for (tmpl::CurrencyType type : tmpl::kAllCurrencyTypes) {
            tmpl::CurrencyStore::GetCurrency(type).OnAmountChanged().Subscribe(
                tmpl::Currency::AmountChanged::Handler::FromCallable(this, [this](tmpl::Currency& c, int change) {
                    // A gain needs its plus sign added, while a loss brings its own minus from
                    // to_string: "Coins +35", "Wood -10".
                    timeline.Note(std::string(c.Name()) + (change > 0 ? " +" : " ") + std::to_string(change));
                }));
        }
    }
};
