/*
 * Builds a small scene around one UIStore page and hands back pointers to the parts the store
 * tests touch. Build creates the page under a root with a PageController, adds the safe area, the
 * offer list, the close button and the coins panel, wires them into the store, and only then
 * activates the page and initialises the controller. The struct owns none of these objects, so
 * copying it copies pointers, and they hold only while the objects exist.
 */
#pragma once
// The store page as a scene builds it: under the interface root with its page controller, its
// references set before it is created, registered (and so hidden) by the controller.

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/ui/button.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/template/currency/simple_currency_panel.h"
#include "platform/template/pages/page_controller.h"
#include "platform/template/store/vertical_layout_group.h"
#include "ui/ui_store.h"

struct StoreScene {
    UIStore* store = nullptr;
    engine::RectTransform* content = nullptr;
    std::vector<engine::SceneObject*> offers;
    engine::Button* closeButton = nullptr;
    tmpl::SimpleCurrencyPanel* coins = nullptr;
    engine::RectTransform* safeArea = nullptr;

    static StoreScene Build(engine::Engine& e, int offerCount) {
        StoreScene scene;
        auto& ui = e.CreateObject("UI");
        auto& controller = ui.AddComponent<tmpl::PageController>();
        auto& page = e.CreateObject("Store", &ui);
        page.SetActive(false);
        scene.store = &page.AddComponent<UIStore>();

        auto& safeArea = e.CreateObject("Safe area", &page);
        scene.safeArea = &safeArea.AddComponent<engine::RectTransform>();
        auto& content = e.CreateObject("Content", &safeArea);
        scene.content = &content.AddComponent<engine::RectTransform>();
        auto& layout = content.AddComponent<tmpl::VerticalLayoutGroup>();
        // Offers are stored in creation order, the order in which they pop in. A count of 0 leaves
        // the content without children.
        for (int i = 0; i < offerCount; ++i) {
            auto& offer = e.CreateObject("Offer " + std::to_string(i), &content);
            offer.AddComponent<engine::RectTransform>();
            scene.offers.push_back(&offer);
        }
        scene.closeButton = &e.CreateObject("Close", &safeArea).AddComponent<engine::Button>();
        scene.coins = &e.CreateObject("Coins", &safeArea).AddComponent<tmpl::SimpleCurrencyPanel>();

        UIStore& store = *scene.store;
        store.layout = engine::Ref<tmpl::VerticalLayoutGroup>(&layout);
        store.safeAreaTransform = engine::Ref<engine::RectTransform>(scene.safeArea);
        store.content = engine::Ref<engine::RectTransform>(scene.content);
        store.closeButton = engine::Ref<engine::Button>(scene.closeButton);
        store.coinsUI = engine::Ref<tmpl::SimpleCurrencyPanel>(scene.coins);
        // The offers must be under the content by now: the store does not animate one added after
        // Build.
        page.SetActive(true);
        controller.Initialise();
        return scene;
    }
};
