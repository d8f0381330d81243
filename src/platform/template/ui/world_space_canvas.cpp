#include "platform/template/ui/world_space_canvas.h"

#include "platform/engine/math.h"
#include "platform/engine/scene_object.h"
#include "platform/template/characters/player_behavior.h"

namespace tmpl {

namespace {
// Worked out only when the hide distance changes; kept out of line so that the rule each frame
// stays small.
[[gnu::noinline]] float SquaredHideBound(float distance) { return engine::SquaredDistanceBound(distance); }
}  // namespace

void WorldSpaceCanvas::OnCreate() {
    auto* found = GetSceneObject().GetComponent<engine::Canvas>();
    if (!found) found = &GetSceneObject().AddComponent<engine::Canvas>();
    found->worldSpace = true;
    canvas = engine::Ref<engine::Canvas>(found);
    ApplyDistanceRule();
}

void WorldSpaceCanvas::OnUpdate() { ApplyDistanceRule(); }

void WorldSpaceCanvas::ApplyDistanceRule() {
    // Neither can go away during a frame (destruction waits for its end): tested once each.
    const PlayerBehavior* player = PlayerBehavior::Current().Get();
    engine::Canvas* drawn = canvas.Get();
    if (!player || !drawn) return;
    const float bound = squaredBound_.Get(hideDistance, SquaredHideBound);
    const bool show = engine::NearerThan(GetTransform().position, player->GetPosition(), bound);
    if (drawn->IsEnabled() != show) drawn->SetEnabled(show);
}

}  // namespace tmpl
