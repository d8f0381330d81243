/*
 * Checks a canvas that shows stored resources as a row of indicators, or a badge with the capacity
 * when there are none. SetData takes indicators from one pool shared by all canvases, fills them
 * in list order and places them under the row; Clear and later SetData calls give them back. The
 * first canvas created makes that pool from its own template, so the order in which canvases are
 * created matters. The exact created counts also need the pool to start afresh in each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/horizontal_storage_canvas.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text_label.h"
#include "platform/template/currency/currency_store.h"
#include "support/engine_fixture.h"

using tmpl::CurrencyType;
using tmpl::Resource;

namespace {
// An indicator template that says which template object made it.
engine::Prefab IndicatorTemplate(std::string tag) {
    // The tag is captured by copy, so the template stays usable after this function returns. It
    // becomes the object's name, by which a test can tell whose template was used.
    return [tag](engine::SceneObject& root) {
        root.SetName(tag);
        root.AddComponent<engine::Image>();
        root.AddComponent<engine::TextLabel>();
        root.AddComponent<tmpl::SimpleResourceIndicator>();
    };
}
}  // namespace

class HorizontalStorageCanvasTest : public EngineTest {
protected:
    // A storage canvas as the scene builds it: fields set before it is created.
    HorizontalStorageCanvas& Canvas(const std::string& tag) {
        auto& root = E().CreateObject("storage canvas");
        // Kept inactive until the template and all references are set, so the canvas does not
        // become active half wired.
        root.SetActive(false);
        auto& row = E().CreateObject("row", &root);
        auto& badge = E().CreateObject("empty badge", &root);
        auto& canvas = root.AddComponent<HorizontalStorageCanvas>();
        canvas.resourceIndicatorTemplate = IndicatorTemplate(tag);
        canvas.indicatorsContainer = engine::Ref<engine::SceneObject>(&row);
        canvas.emptyStorageIndicator = engine::Ref<engine::SceneObject>(&badge);
        canvas.emptyStorageText = engine::Ref<engine::TextLabel>(&badge.AddComponent<engine::TextLabel>());
        root.SetActive(true);
        return canvas;
    }
    static std::vector<std::string> Texts(const HorizontalStorageCanvas& canvas) {
        std::vector<std::string> texts;
        // Follows the order of Indicators, so comparing the result checks the order as well as the
        // amounts.
        for (const auto& i : canvas.Indicators()) texts.push_back(i->amountText->text);
        return texts;
    }
};

TEST_F(HorizontalStorageCanvasTest, AnEmptyStorageShowsTheBadgeWithItsCapacity) {
    auto& canvas = Canvas("indicator");
    canvas.SetData({}, 40);
    EXPECT_TRUE(canvas.Indicators().empty());
    EXPECT_TRUE(canvas.emptyStorageIndicator->ActiveSelf());
    EXPECT_EQ(canvas.emptyStorageText->text, "0/40");
}

TEST_F(HorizontalStorageCanvasTest, ResourcesShowInListOrderUnderTheRowAndHideTheBadge) {
    auto& canvas = Canvas("indicator");
    canvas.indicatorsContainer->GetTransform().position = engine::Vector3(3.0f, 2.0f, 1.0f);
    // The 250 is far above the capacity of 40 and is still shown in full: amounts are not cut down
    // to the capacity.
    canvas.SetData({{CurrencyType::Wood, 12}, {CurrencyType::Fish, 3}, {CurrencyType::Stone, 250}}, 40);
    EXPECT_EQ(Texts(canvas), (std::vector<std::string>{"12", "3", "250"}));
    EXPECT_FALSE(canvas.emptyStorageIndicator->ActiveSelf());
    const auto& second = *canvas.Indicators()[1];
    EXPECT_EQ(second.GetSceneObject().GetParent(), canvas.indicatorsContainer.Get());
    EXPECT_TRUE(second.GetSceneObject().ActiveSelf());
    // The row was moved away from the origin beforehand, so an indicator left where the pool made
    // it would not match.
    EXPECT_EQ(second.GetTransform().position, engine::Vector3(3.0f, 2.0f, 1.0f));
    EXPECT_EQ(second.GetTransform().localScale, engine::Vector3(1.0f));
    EXPECT_EQ(second.icon->sprite, tmpl::CurrencyStore::GetCurrency(CurrencyType::Fish).Icon());
}

TEST_F(HorizontalStorageCanvasTest, RefreshingReusesThePooledIndicatorsAndLeavesOneRow) {
    auto& canvas = Canvas("indicator");
    const tmpl::ResourcesList data{{CurrencyType::Wood, 1}, {CurrencyType::Iron, 2}};
    canvas.SetData(data, 10);
    const auto first = canvas.Indicators();
    canvas.SetData(data, 10);
    // Compares the indicators themselves, not their texts: a refresh has to bring back the same
    // objects in the same order.
    EXPECT_EQ(canvas.Indicators(), first);
    EXPECT_EQ(canvas.indicatorsContainer->GetChildren().size(), 2u);
    // The pool makes ten indicators up front, so the count is ten although two are in use.
    EXPECT_EQ(HorizontalStorageCanvas::SharedIndicatorsPool()->CreatedCount(), 10);

    canvas.SetData({}, 10);  // the row goes back to the pool, cleared
    EXPECT_TRUE(canvas.indicatorsContainer->GetChildren().empty());
    // Returned indicators are switched off, taken out of the row and emptied, so old amounts and
    // icons do not turn up on the next canvas that borrows them.
    EXPECT_FALSE(first[0]->GetSceneObject().ActiveSelf());
    EXPECT_TRUE(first[0]->amountText->text.empty());
    EXPECT_FALSE(first[0]->icon->sprite);
}

TEST_F(HorizontalStorageCanvasTest, AllCanvasesShareThePoolTheFirstOneMadeAndItGrows) {
    auto& first = Canvas("first template");
    auto& second = Canvas("second template");
    auto* pool = HorizontalStorageCanvas::SharedIndicatorsPool();
    // The round brackets choose the count constructor: twelve entries of the same resource, two
    // more than the pool starts with.
    tmpl::ResourcesList twelve(12, Resource{CurrencyType::Coins, 5});
    second.SetData(twelve, 0);
    EXPECT_EQ(second.Indicators().size(), 12u);
    EXPECT_EQ(second.Indicators()[0]->GetName(), "first template");
    // Ten made up front and two added on demand. The second canvas brings no stock of its own.
    EXPECT_EQ(pool->CreatedCount(), 12);

    // The twelve have to go back before the first canvas asks for them, otherwise the pool would
    // have to make more.
    second.Clear();
    first.SetData(twelve, 0);  // what the second canvas gave back
    EXPECT_EQ(pool->CreatedCount(), 12);
    EXPECT_EQ(HorizontalStorageCanvas::SharedIndicatorsPool(), pool);
}

TEST_F(HorizontalStorageCanvasTest, IndicatorsDestroyedWithAnotherCanvasAreReplaced) {
    auto& doomed = Canvas("indicator");
    auto& survivor = Canvas("indicator");
    // Takes all ten indicators the pool starts with, so all of them sit under this canvas and are
    // destroyed with it.
    doomed.SetData(tmpl::ResourcesList(10, Resource{CurrencyType::Wood, 1}), 0);
    E().Destroy(doomed.GetSceneObject());
    Frames(1);
    survivor.SetData({{CurrencyType::Wood, 7}}, 0);
    EXPECT_EQ(Texts(survivor), (std::vector<std::string>{"7"}));
    // The ten destroyed ones still count as created, and one new indicator is made for the
    // surviving canvas: 10 + 1 = 11.
    EXPECT_EQ(HorizontalStorageCanvas::SharedIndicatorsPool()->CreatedCount(), 11);
}
