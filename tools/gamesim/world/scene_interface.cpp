/*
 * Assembles the whole interface in code and returns a struct of references to what it made. Most
 * pages and panels start switched off and are completed by setting their components' fields;
 * upgrade rows and skin cards are switched back on once complete, so only their page holds them
 * back. Click listeners go in after the object they act on exists, and capture copies of
 * references, never the struct being filled. The chest panel and its close button share one scale
 * animation, and the transition curtain gets a canvas of its own.
 */
#include "gamesim/world/scene_interface.h"

#include <utility>

#include "gamesim/world/scene_upgrades_list.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/ui/canvas.h"
#include "platform/engine/ui/gradient.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/text_label.h"
#include "platform/template/currency/simple_currency_panel.h"
#include "platform/template/overlay/overlay.h"
#include "platform/template/pages/type_label.h"
#include "platform/template/resources/inventory_list.h"
#include "platform/template/resources/inventory_row.h"
#include "platform/template/store/vertical_layout_group.h"

namespace gamesim {

namespace {

constexpr int kStoreOffers = 3;
// Used by both the pop in and the pop out, so the two match in size and length.
constexpr float kChestPopMultiplier = 1.1f;
constexpr float kChestPopSeconds = 0.4f;

// A copy of the screen's size at the moment a canvas is built; nothing here sets it again later.
engine::PixelRect ScreenRect(engine::Engine& engine) {
    const auto& screen = engine.GetDevice().Screen();
    return engine::PixelRect{0.0f, 0.0f, static_cast<float>(screen.width), static_cast<float>(screen.height)};
}

engine::SceneObject& Object(engine::Engine& engine, const std::string& name, engine::SceneObject& parent) {
    return engine.CreateObject(name, &parent);
}

// Answers with a Ref, so that the result can go straight into a page's field or be captured by a
// listener.
engine::Ref<engine::Button> ButtonOn(engine::Engine& engine, engine::SceneObject& parent, const std::string& name) {
    engine::SceneObject& object = Object(engine, name, parent);
    object.AddComponent<engine::RectTransform>();
    return engine::Ref<engine::Button>(object.AddComponent<engine::Button>());
}

engine::TextLabel& Label(engine::Engine& engine, engine::SceneObject& parent, const std::string& name) {
    return Object(engine, name, parent).AddComponent<engine::TextLabel>();
}

// A page's object, switched off, with its rectangle.
template <class T>
T& PageObject(engine::Engine& engine, engine::SceneObject& root, std::string name = tmpl::TypeLabel<T>()) {
    engine::SceneObject& object = Object(engine, name, root);
    // Switched off before T is added: the caller still has to fill in T's fields, and the page
    // must not wake while they are empty.
    object.SetActive(false);
    object.AddComponent<engine::RectTransform>();
    return object.AddComponent<T>();
}

// Only a name is given. Each call makes a new sprite, so rows that use the same name still hold
// separate objects.
engine::SpriteRef Sprite(std::string name) { return std::make_shared<const engine::Sprite>(engine::Sprite{std::move(name)}); }

// One row of the upgrades page, as the page authors it.
UpgradeUIPanel& UpgradeRow(engine::Engine& engine, engine::SceneObject& list, int index,
                           engine::Ref<engine::Button>& videoButtonOut) {
    engine::SceneObject& row = Object(engine, "Upgrade Row " + std::to_string(index), list);
    // Off while it is put together, so that the panel added below does not wake before its
    // references are set.
    row.SetActive(false);
    row.AddComponent<engine::RectTransform>().sizeDelta = {900.0f, 180.0f};
    row.AddComponent<engine::CanvasGroup>();
    engine::SceneObject& pay = Object(engine, "Pay Button", row);
    auto& payImage = pay.AddComponent<engine::Image>();
    auto& payButton = pay.AddComponent<engine::Button>();
    auto& price = Label(engine, pay, "Price");
    engine::SceneObject& video = Object(engine, "Video Button", row);
    auto& videoButton = video.AddComponent<engine::Button>();
    engine::SceneObject& max = Object(engine, "Max", row);

    auto& panel = row.AddComponent<UpgradeUIPanel>();
    panel.rect = engine::Ref<engine::RectTransform>(row.GetComponent<engine::RectTransform>());
    // The background is drawn by the row's own object, while the icon and the outline get child
    // objects of their own.
    panel.backgroundImage = engine::Ref<engine::Image>(row.AddComponent<engine::Image>());
    panel.iconImage = engine::Ref<engine::Image>(Object(engine, "Icon", row).AddComponent<engine::Image>());
    panel.buttonImage = engine::Ref<engine::Image>(payImage);
    panel.upgradeButton = engine::Ref<engine::Button>(payButton);
    panel.buttonActiveSprite = Sprite("ButtonActive");
    panel.buttonDisableSprite = Sprite("ButtonDisable");
    panel.adsButtonObject = engine::Ref<engine::SceneObject>(video);
    panel.maxObject = engine::Ref<engine::SceneObject>(max);
    panel.priceText = engine::Ref<engine::TextLabel>(price);
    panel.levelText = engine::Ref<engine::TextLabel>(Label(engine, row, "Level"));
    panel.nameText = engine::Ref<engine::TextLabel>(Label(engine, row, "Name"));
    panel.descriptionText = engine::Ref<engine::TextLabel>(Label(engine, row, "Description"));
    panel.outline = engine::Ref<engine::Image>(Object(engine, "Outline", row).AddComponent<engine::Image>());
    // The scene binds the video button; the row's code does not.
    videoButton.AddClickListener([self = engine::Ref<UpgradeUIPanel>(panel)] {
        // The listener keeps a Ref and tests it, so a click that arrives after the panel is gone
        // does nothing.
        if (self) self->OnPurchaseAdButtonClicked();
    });
    // Handed out separately because the panel is given only the video button's object, not the
    // button component.
    videoButtonOut = engine::Ref<engine::Button>(videoButton);
    row.SetActive(true);  // it wakes with the page
    return panel;
}

// Passed to the inventory list by address, so it takes nothing but the object to furnish and asks
// that object for its engine.
void InventoryRowTemplate(engine::SceneObject& root) {
    engine::Engine& engine = root.GetEngine();
    root.AddComponent<engine::RectTransform>();
    auto& row = root.AddComponent<tmpl::InventoryRow>();
    row.iconImage = engine::Ref<engine::Image>(engine.CreateObject("Icon", &root).AddComponent<engine::Image>());
    row.amountText = engine::Ref<engine::TextLabel>(engine.CreateObject("Amount", &root).AddComponent<engine::TextLabel>());
    row.moneyText = engine::Ref<engine::TextLabel>(engine.CreateObject("Money", &root).AddComponent<engine::TextLabel>());
    row.sellButton = engine::Ref<engine::Button>(engine.CreateObject("SellButton", &root).AddComponent<engine::Button>());
}

// Transparent at both ends of the strip, opaque across its middle half.
engine::Gradient CurtainGradient() {
    engine::Gradient gradient;
    const engine::Color dusk{0.05f, 0.07f, 0.12f, 1.0f};
    // Both keys hold the same colour, so along the strip only the alpha changes.
    gradient.colorKeys = {{dusk, 0.0f}, {dusk, 1.0f}};
    // Each pair is alpha first, then position: 0 at the start, 1 from 0.25 to 0.75, and 0 again at
    // the end.
    gradient.alphaKeys = {{0.0f, 0.0f}, {1.0f, 0.25f}, {1.0f, 0.75f}, {0.0f, 1.0f}};
    return gradient;
}

}  // namespace

// The listeners outlive this call while `ui` is a local that is returned by value, so each
// captures the single references it needs and none captures `ui`.
SceneInterface SceneInterface::Build(engine::Engine& engine, const std::vector<std::string>& skinIds,
                                     GlobalUpgradesDatabase upgradesDatabase) {
    SceneInterface ui;
    engine::SceneObject& root = engine.CreateObject("UI");
    root.AddComponent<engine::Canvas>().pixelRect = ScreenRect(engine);
    root.AddComponent<engine::CanvasScaler>();
    ui.controller = engine::Ref<tmpl::PageController>(root.AddComponent<tmpl::PageController>());

    UIMainMenu& mainMenu = PageObject<UIMainMenu>(engine, root);
    mainMenu.playButton = ButtonOn(engine, mainMenu.GetSceneObject(), "PlayButton");
    ui.mainMenu = engine::Ref<UIMainMenu>(mainMenu);

    // A plain Page is given its name by hand: the default name comes from the type, and the skins
    // page has this same type.
    tmpl::Page& hud = PageObject<tmpl::Page>(engine, root, "HUD");
    ui.hud = engine::Ref<tmpl::Page>(hud);

    UIPause& pause = PageObject<UIPause>(engine, root);
    pause.closeButton = ButtonOn(engine, pause.GetSceneObject(), "CloseButton");
    ui.pause = engine::Ref<UIPause>(pause);

    UIUpgrades& upgrades = PageObject<UIUpgrades>(engine, root);
    upgrades.closeButton = ButtonOn(engine, upgrades.GetSceneObject(), "CloseButton");
    engine::SceneObject& upgradeList = Object(engine, "List", upgrades.GetSceneObject());
    // The builder sits on the page's own object, which is still off, so its rows and database can
    // be set after it is added.
    auto& listBuilder = upgrades.GetSceneObject().AddComponent<SceneUpgradesList>();
    // One row per upgrade in the database's order, so row i and video button i belong together. An
    // empty database leaves both lists empty.
    for (size_t i = 0; i < upgradesDatabase.Upgrades().size(); ++i) {
        engine::Ref<engine::Button> video;
        ui.upgradeRows.emplace_back(UpgradeRow(engine, upgradeList, static_cast<int>(i), video));
        ui.upgradeVideoButtons.push_back(video);
    }
    listBuilder.rows = ui.upgradeRows;
    // Moved only now, because the loop above reads the database's size on each pass; it must not
    // be used after this.
    listBuilder.database = std::move(upgradesDatabase);
    ui.upgrades = engine::Ref<UIUpgrades>(upgrades);

    UIStore& store = PageObject<UIStore>(engine, root);
    engine::SceneObject& safeArea = Object(engine, "Safe Area", store.GetSceneObject());
    auto& safeRect = safeArea.AddComponent<engine::RectTransform>();
    engine::SceneObject& content = Object(engine, "Content", safeArea);
    auto& contentRect = content.AddComponent<engine::RectTransform>();
    auto& layout = content.AddComponent<tmpl::VerticalLayoutGroup>();
    // The offers are bare rectangles, "Offer 0" to "Offer 2", created under the object that
    // carries the vertical layout.
    for (int i = 0; i < kStoreOffers; ++i) Object(engine, "Offer " + std::to_string(i), content).AddComponent<engine::RectTransform>();
    engine::SceneObject& coins = Object(engine, "Coins", safeArea);
    auto& coinsPanel = coins.AddComponent<tmpl::SimpleCurrencyPanel>();
    coinsPanel.amountText = engine::Ref<engine::TextLabel>(Label(engine, coins, "Amount"));
    coinsPanel.iconImage = engine::Ref<engine::Image>(Object(engine, "Icon", coins).AddComponent<engine::Image>());
    store.layout = engine::Ref<tmpl::VerticalLayoutGroup>(layout);
    store.safeAreaTransform = engine::Ref<engine::RectTransform>(safeRect);
    store.content = engine::Ref<engine::RectTransform>(contentRect);
    // Placed under the safe area with the content and the coins, whereas the other pages have
    // their close button directly on the page.
    store.closeButton = ButtonOn(engine, safeArea, "CloseButton");
    store.coinsUI = engine::Ref<tmpl::SimpleCurrencyPanel>(coinsPanel);
    ui.store = engine::Ref<UIStore>(store);

    UIInventory& inventory = PageObject<UIInventory>(engine, root);
    engine::SceneObject& page = inventory.GetSceneObject();
    inventory.closeButton = ButtonOn(engine, page, "CloseButton");
    inventory.sellAllButton = ButtonOn(engine, page, "SellAllButton");
    inventory.sellAllForAdButton = ButtonOn(engine, page, "SellAllForAdButton");
    inventory.tutorialObject = engine::Ref<engine::SceneObject>(Object(engine, "Tutorial", page));
    auto& list = Object(engine, "List", page).AddComponent<tmpl::InventoryList>();
    list.rowTemplate = &InventoryRowTemplate;
    inventory.list = engine::Ref<tmpl::InventoryList>(list);
    ui.inventory = engine::Ref<UIInventory>(inventory);

    tmpl::Page& skins = PageObject<tmpl::Page>(engine, root, "UISkins");
    engine::SceneObject& cards = Object(engine, "Cards", skins.GetSceneObject());
    // Cards follow the order of the ids, so skinCards[i] shows skinIds[i]. A repeated id would get
    // a second card with the same skinID.
    for (const std::string& id : skinIds) {
        engine::SceneObject& cardObject = Object(engine, "Card " + id, cards);
        // Off until the id and the button references are set, so that the card does not wake
        // without them.
        cardObject.SetActive(false);
        auto& card = cardObject.AddComponent<SkinUnlockStore>();
        card.skinID = id;
        card.unlockButton = ButtonOn(engine, cardObject, "UnlockButton");
        card.selectButton = ButtonOn(engine, cardObject, "SelectButton");
        card.selectImage = engine::Ref<engine::Image>(Object(engine, "Selected", cardObject).AddComponent<engine::Image>());
        card.selectedText = engine::Ref<engine::TextLabel>(Label(engine, cardObject, "SelectedText"));
        cardObject.SetActive(true);  // it wakes with the page
        ui.skinCards.emplace_back(card);
    }
    ui.skinsCloseButton = ButtonOn(engine, skins.GetSceneObject(), "CloseButton");
    // A plain Page has no closeButton field to fill, unlike the pages with a class of their own,
    // so the click is bound here.
    ui.skinsCloseButton->AddClickListener([page = engine::Ref<tmpl::Page>(skins)] {
        if (page) tmpl::PageController::HidePage(*page.Get());
    });
    ui.skins = engine::Ref<tmpl::Page>(skins);

    // The HUD's buttons open the pages over the world; home leaves it for the main menu.
    for (const char* key : kHudPages) {
        // The button objects are created in the HUD's order; the map sorts by key instead, so
        // walking it starts with "inventory". The keys must match the lookups below exactly, since
        // operator[] would insert an empty reference for an unknown one and the call through it
        // would have no button.
        auto button = ButtonOn(engine, hud.GetSceneObject(), std::string(key) + " button");
        ui.hudButtons[key] = button;
    }
    const engine::Ref<tmpl::Page> hudRef(hud);
    // The only HUD button that hides the HUD first; the others show their page and leave the HUD
    // as it is.
    ui.hudButtons["mainmenu"]->AddClickListener([hudRef] {
        if (hudRef) tmpl::PageController::HidePage(*hudRef.Get());
        tmpl::PageController::ShowPage<UIMainMenu>();
    });
    ui.hudButtons["pause"]->AddClickListener([] { tmpl::PageController::ShowPage<UIPause>(); });
    ui.hudButtons["upgrades"]->AddClickListener([] { tmpl::PageController::ShowPage<UIUpgrades>(); });
    ui.hudButtons["store"]->AddClickListener([] { tmpl::PageController::ShowPage<UIStore>(); });
    ui.hudButtons["inventory"]->AddClickListener([] { tmpl::PageController::ShowPage<UIInventory>(); });
    // Shown through its reference, not by type: the HUD is a tmpl::Page too, so the type alone
    // would not tell them apart.
    ui.hudButtons["skins"]->AddClickListener([page = ui.skins] {
        if (page) tmpl::PageController::ShowPage(*page.Get());
    });

    // The chest's panel is a pop-up over the world, not a page.
    engine::SceneObject& chestObject = Object(engine, "UIChestPanel", root);
    chestObject.SetActive(false);
    auto& chestRect = chestObject.AddComponent<engine::RectTransform>();
    auto& chestPanel = chestObject.AddComponent<UIChestPanel>();
    chestPanel.adButton = ButtonOn(engine, chestObject, "AdButton");
    ui.chestPanel = engine::Ref<UIChestPanel>(chestPanel);
    // Shared ownership keeps the animation alive for the close button's listener even if the
    // returned struct is gone.
    ui.chestPop = std::make_shared<UIScaleAnimation>();
    ui.chestPop->rect = engine::Ref<engine::RectTransform>(chestRect);
    ui.chestCloseButton = ButtonOn(engine, chestObject, "CloseButton");
    ui.chestCloseButton->AddClickListener([panel = ui.chestPanel, pop = ui.chestPop] {
        // The panel is hidden from the callback, not at once, so that the pop-out still has a
        // visible panel to shrink. The callback tests the reference again, since the panel may
        // have gone in the meantime.
        pop->Hide(kChestPopMultiplier, kChestPopSeconds, 0.0f, false, [panel] {
            if (panel) panel->Hide();
        });
    });

    // The curtain: its own screen canvas, a strip and a loading sign.
    engine::SceneObject& overlayObject = engine.CreateObject("Swap Overlay");
    overlayObject.AddComponent<engine::Canvas>().pixelRect = ScreenRect(engine);
    engine::SceneObject& strip = Object(engine, "Strip", overlayObject);
    strip.AddComponent<engine::RectTransform>();
    auto& stripImage = strip.AddComponent<engine::RawImage>();
    engine::SceneObject& loading = Object(engine, "Loading", overlayObject);
    auto& overlay = overlayObject.AddComponent<SwapOverlayPanel>();
    overlay.image = engine::Ref<engine::RawImage>(stripImage);
    overlay.gradient = CurtainGradient();
    overlay.loadingObject = engine::Ref<engine::SceneObject>(loading);
    // Handed over last, once the image, the gradient and the loading sign are all in place.
    tmpl::Overlay::Init(overlay);
    ui.overlay = engine::Ref<SwapOverlayPanel>(overlay);
    return ui;
}

// Does nothing without a panel. That one test covers chestPop as well, since Build sets both or
// neither is set.
void SceneInterface::OpenChestPanel(const engine::Ref<tmpl::Chest>& chest) const {
    if (!chestPanel) return;
    // Given before Show, so that the panel already knows its chest when it appears.
    chestPanel->chest = chest;
    chestPanel->Show();
    // The same animation the close button plays backwards; nothing has to follow the pop in, hence
    // no callback.
    chestPop->Show(kChestPopMultiplier, kChestPopSeconds, 0.0f, false, nullptr);
}

}  // namespace gamesim
