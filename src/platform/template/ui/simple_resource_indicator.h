#pragma once
// One resource as a small panel shows it: the currency's icon and the amount. Lives in a
// component pool; Clear gives it back.

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/ui/image.h"
#include "platform/engine/ui/text_label.h"
#include "platform/template/resources/resource.h"

namespace tmpl {

class SimpleResourceIndicator : public engine::Component {
public:
    // Set in the template object; when unset they are looked up on the object and its children
    // at creation.
    engine::Ref<engine::Image> icon;
    engine::Ref<engine::TextLabel> amountText;

    // Re-parents it under `parent` at unit scale, the parent's position and rotation (local
    // zero and identity), and a zero anchored position.
    void Assign(engine::SceneObject& parent);
    // The currency's icon and the amount as plain text.
    void SetData(const Resource& resource);
    // Removes icon and text, deactivates it and returns it under the parent it was made in.
    void Clear();

protected:
    void OnCreate() override;

private:
    engine::Ref<engine::SceneObject> keepingParent_;
};

}  // namespace tmpl
