/*
 * Shows one resource in a reusable panel that moves between parents. Creation finds the icon and
 * label and notes the home parent, Assign places the panel, SetData fills it, and Clear empties it
 * and sends it home.
 */
#include "platform/template/ui/simple_resource_indicator.h"

#include <string>

#include "platform/engine/ui/rect_transform.h"
#include "platform/template/currency/currency_store.h"

namespace tmpl {

void SimpleResourceIndicator::OnCreate() {
    // Read at creation, before Assign moves the object, because Clear needs the original parent to
    // return to.
    keepingParent_ = engine::Ref<engine::SceneObject>(GetSceneObject().GetParent());
    if (!icon) icon = engine::Ref<engine::Image>(GetSceneObject().GetComponentInChildren<engine::Image>(true));
    if (!amountText) amountText = engine::Ref<engine::TextLabel>(GetSceneObject().GetComponentInChildren<engine::TextLabel>(true));
}

// Leaves the active flag alone, so a panel switched off by Clear stays off until something else
// activates it.
void SimpleResourceIndicator::Assign(engine::SceneObject& parent) {
    auto& object = GetSceneObject();
    object.SetParent(&parent);
    // Transforms hold world values here: local zero is the parent's own position and rotation.
    object.GetTransform().position = parent.GetTransform().position;
    object.GetTransform().rotation = parent.GetTransform().rotation;
    object.GetTransform().localScale = engine::Vector3(1.0f);
    if (auto* rect = object.GetComponent<engine::RectTransform>()) rect->anchoredPosition = engine::Vector2(0.0f);
}

void SimpleResourceIndicator::SetData(const Resource& resource) {
    if (icon) icon->sprite = CurrencyStore::GetCurrency(resource.currency).Icon();
    if (amountText) amountText->text = std::to_string(resource.amount);
}

void SimpleResourceIndicator::Clear() {
    if (icon) icon->sprite = nullptr;
    if (amountText) amountText->text.clear();
    GetSceneObject().SetActive(false);
    GetSceneObject().SetParent(keepingParent_.Get());
}

}  // namespace tmpl
