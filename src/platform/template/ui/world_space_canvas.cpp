#include "platform/template/ui/world_space_canvas.h"

#include "platform/engine/math.h"
#include "platform/engine/scene_object.h"
#include "platform/template/characters/player_behavior.h"

namespace tmpl {

void WorldSpaceCanvas::OnCreate() {
    auto* found = GetSceneObject().GetComponent<engine::Canvas>();
    if (!found) found = &GetSceneObject().AddComponent<engine::Canvas>();
    found->worldSpace = true;
    canvas = engine::Ref<engine::Canvas>(found);
    ApplyDistanceRule();
}

void WorldSpaceCanvas::OnUpdate() { ApplyDistanceRule(); }

void WorldSpaceCanvas::ApplyDistanceRule() {
    const auto& player = PlayerBehavior::Current();
    if (!player || !canvas) return;
    if (!engine::SameBits(hideDistance, boundFor_)) {
        boundFor_ = hideDistance;
        squaredBound_ = engine::SquaredDistanceBound(hideDistance);
    }
    const bool show = engine::NearerThan(GetTransform().position, player->GetPosition(), squaredBound_);
    if (canvas->IsEnabled() != show) canvas->SetEnabled(show);
}

}  // namespace tmpl
