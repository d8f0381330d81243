/*
 * Assembles an inactive scene object with the labels, images and buttons a panel refers to, hands
 * them over and then activates it, so a test starts with a live row that has no upgrade yet. The
 * test passes an upgrade, often one from Speed, to panel->Initialise, clicks or changes the
 * balance, and reads the widgets through the pointers kept here. Balance and sound history are
 * reached through static calls, so the helpers see the same state the panel works on. A test that
 * needs an interstitial calls OpenInterstitialGate before the click.
 */
#pragma once
// An upgrade row as the upgrades page authors it, an upgrade with five coin-priced stages,
// and the hand-driven mediation SDK behind the ads facade.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ads/mediation/max_ads_manager.h"
#include "platform/engine/ui/button.h"
#include "platform/template/audio/sound_player.h"
#include "platform/template/currency/currency_store.h"
#include "sim/mediation/sim_mediation_sdk.h"
#include "support/game_fixture.h"
#include "ui/upgrades/global_upgrade_stage.h"
#include "ui/upgrades/upgrade_ui_panel.h"

class TestStage : public GlobalUpgradeStage {
public:
    TestStage(int price, tmpl::CurrencyType currency, std::string description)
        : GlobalUpgradeStage(price, currency, std::make_shared<const engine::Sprite>(engine::Sprite{"Preview"})),
          description(std::move(description)) {}

    std::string description;
};

class TestUpgrade : public IUpgrade {
public:
    TestUpgrade(std::vector<TestStage> stages, int index) : stages(std::move(stages)), index(index) {}

    UpgradeType Type() const override { return UpgradeType::Global; }
    std::string Title() const override { return "Movement Speed"; }
    engine::SpriteRef Icon() const override { return icon; }
    int UpgradeIndex() const override { return index; }
    // True on the last stage: of five stages, index 4 gives 5 >= 5, while index 3 gives 4 >= 5 and
    // can still be bought. The cast keeps the comparison signed.
    bool IsMaxedOut() const override { return index + 1 >= static_cast<int>(stages.size()); }
    tmpl::Resource GetUpgradeCost(int stageId) const override {
        // at() throws for an id outside the list, and a negative id turns into a huge size_t and
        // throws too, so a panel that asks for a stage past the last one fails its test instead of
        // reading beyond the vector.
        const TestStage& stage = stages.at(static_cast<size_t>(stageId));
        return {stage.CurrencyType(), stage.Price()};
    }
    std::string GetUpgradeDescription(int stageId) const override {
        return stages.at(static_cast<size_t>(stageId)).description;
    }
    // Moves the index and touches no currency, so the balance tells a paid upgrade from a free
    // one.
    void UpgradeStage() override { ++index; }
    bool IsHighlighted() const override { return highlighted; }
    void SetIsHighlighted(bool on) override { highlighted = on; }
    // Levels count from one while the index counts from zero: index 2 is level 3, drawn as "LVL
    // 3".
    int UpgradeLevel() const override { return index + 1; }

    std::vector<TestStage> stages;
    int index;
    bool highlighted = false;
    engine::SpriteRef icon = std::make_shared<const engine::Sprite>(engine::Sprite{"SpeedIcon"});
};

class UpgradeRowTest : public GameTest {
protected:
    using Format = sdk::FullScreenFormat;

    UpgradeRowTest() {
        // The registry holds a plain pointer to this member, set here so that the SDK is in place
        // before OpenInterstitialGate initialises the ads manager.
        sdk::SdkRegistry::Current().mediation = &mediation;
        BuildRow();
    }

    // Prices 0, 100, 250, 1500 and 4000 coins; `index` is the current stage.
    static std::shared_ptr<TestUpgrade> Speed(int index) {
        using tmpl::CurrencyType;
        // The price a row asks for is that of the stage after the index: 250 at index 1, and
        // nothing at index 4, where the upgrade is maxed out.
        return std::make_shared<TestUpgrade>(
            std::vector<TestStage>{
                {0, CurrencyType::Coins, "Speed x1.0"},
                {100, CurrencyType::Coins, "Speed x1.1"},
                {250, CurrencyType::Coins, "Speed x1.2"},
                {1500, CurrencyType::Coins, "Speed x1.3"},
                {4000, CurrencyType::Coins, "Speed x1.5"},
            },
            index);
    }

    static int Coins() { return tmpl::CurrencyStore::Amount(tmpl::CurrencyType::Coins); }
    static void SetCoins(int amount) { tmpl::CurrencyStore::Set(tmpl::CurrencyType::Coins, amount); }
    // Counts the handlers on the coin balance, which shows whether a row subscribed twice or
    // stayed subscribed after it was disabled or destroyed.
    static size_t CoinListeners() {
        return tmpl::CurrencyStore::GetCurrency(tmpl::CurrencyType::Coins).OnAmountChanged().Count();
    }
    static size_t ButtonSounds() { return tmpl::SoundPlayer::History().size(); }
    size_t InterstitialShows() const { return mediation.Calls("ShowAd", Format::Interstitial).size(); }
    // The image and the button sit on the same scene object, so its active flag stands for the
    // whole pay button.
    bool PayButtonShown() const { return buttonImage->GetSceneObject().ActiveSelf(); }

    // The mediation SDK has started, the start delay is over and `load` says whether an
    // interstitial is waiting. Call it in ASSERT_NO_FATAL_FAILURE: a load that cannot be
    // answered fails this helper only.
    void OpenInterstitialGate(bool load) {
        // The manager has to start the SDK before the SDK can report that it has finished, and the
        // clock moves past the start delay only after a frame has run on that report.
        MAXAdsManager::Instance().Initialize(nullptr);
        mediation.CompleteInitialization();
        Frames(1);
        Advance(10.0);
        // Stops with the gate open and no interstitial waiting, the state the NoneLoaded case
        // needs.
        if (!load) return;
        ASSERT_TRUE(mediation.CompleteLoad(Format::Interstitial));
        Frames(1);
    }

    sim::SimMediationSdk mediation;
    // The component pointers are borrowed from the scene. Once a test destroys the row and runs a
    // frame, they dangle and must not be used.
    UpgradeUIPanel* panel = nullptr;
    engine::Image* buttonImage = nullptr;
    engine::Button* payButton = nullptr;
    engine::Button* videoButton = nullptr;
    engine::SceneObject* maxObject = nullptr;
    engine::TextLabel* priceText = nullptr;
    engine::CanvasGroup* priceGroup = nullptr;
    engine::TextLabel* levelText = nullptr;
    engine::TextLabel* nameText = nullptr;
    engine::TextLabel* descriptionText = nullptr;
    engine::Image* iconImage = nullptr;
    engine::Image* outline = nullptr;
    // Tests compare the reference itself, so the panel has to show this very sprite; another one
    // with the same name would not match.
    engine::SpriteRef activeSprite = std::make_shared<const engine::Sprite>(engine::Sprite{"ButtonActive"});
    engine::SpriteRef disableSprite = std::make_shared<const engine::Sprite>(engine::Sprite{"ButtonDisable"});

private:
    void BuildRow() {
        auto& row = E().CreateObject("Upgrade Row");
        row.SetActive(false);  // the references are set before the row comes alive, as in a scene
        // The height of 180 is the value that panel->Height() is expected to return.
        row.AddComponent<engine::RectTransform>().sizeDelta = {900.0f, 180.0f};
        row.AddComponent<engine::CanvasGroup>();
        auto child = [this](const char* name, engine::SceneObject& parent) -> engine::SceneObject& {
            return E().CreateObject(name, &parent);
        };
        auto& pay = child("Pay Button", row);
        buttonImage = &pay.AddComponent<engine::Image>();
        payButton = &pay.AddComponent<engine::Button>();
        auto& price = child("Price", pay);
        priceText = &price.AddComponent<engine::TextLabel>();
        // This group belongs to the price label, apart from the one on the row, so the dimming of
        // a price that is too high can be checked separately from the row's own alpha.
        priceGroup = &price.AddComponent<engine::CanvasGroup>();
        auto& video = child("Video Button", row);
        videoButton = &video.AddComponent<engine::Button>();
        maxObject = &child("Max", row);
        levelText = &child("Level", row).AddComponent<engine::TextLabel>();
        nameText = &child("Name", row).AddComponent<engine::TextLabel>();
        descriptionText = &child("Description", row).AddComponent<engine::TextLabel>();
        iconImage = &child("Icon", row).AddComponent<engine::Image>();
        outline = &child("Outline", row).AddComponent<engine::Image>();

        // Added after the children, since the references below point at them, and while the row is
        // inactive, so the panel has not yet run the setup that needs them.
        panel = &row.AddComponent<UpgradeUIPanel>();
        panel->rect = engine::Ref<engine::RectTransform>(row.GetComponent<engine::RectTransform>());
        panel->backgroundImage = engine::Ref<engine::Image>(row.AddComponent<engine::Image>());
        panel->iconImage = engine::Ref<engine::Image>(iconImage);
        panel->buttonImage = engine::Ref<engine::Image>(buttonImage);
        panel->upgradeButton = engine::Ref<engine::Button>(payButton);
        panel->buttonActiveSprite = activeSprite;
        panel->buttonDisableSprite = disableSprite;
        panel->adsButtonObject = engine::Ref<engine::SceneObject>(video);
        panel->maxObject = engine::Ref<engine::SceneObject>(maxObject);
        panel->priceText = engine::Ref<engine::TextLabel>(priceText);
        panel->levelText = engine::Ref<engine::TextLabel>(levelText);
        panel->nameText = engine::Ref<engine::TextLabel>(nameText);
        panel->descriptionText = engine::Ref<engine::TextLabel>(descriptionText);
        panel->outline = engine::Ref<engine::Image>(outline);
        // The scene binds the video button; no code of the row does.
        videoButton->AddClickListener([this] { panel->OnPurchaseAdButtonClicked(); });
        // Brings the panel to life: it adds its listener to the pay button and switches the
        // outline off. With no upgrade set, clicks are ignored until Initialise.
        row.SetActive(true);
    }
};
