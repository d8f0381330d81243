/*
 * Works out the agent's arrival bound and its step towards the destination.
 */
#include "platform/template/characters/navigation_agent.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace tmpl {

float NavigationAgent::ArrivedBound(float stoppingDistance) { return engine::SquaredDistanceBoundAbove(stoppingDistance); }

void NavigationAgent::Walk(engine::Transform& body, float deltaTime) const {
    const engine::Vector3 toTarget = destination_ - body.position;
    const float distance = glm::length(toTarget);
    const float room = distance - stoppingDistance;
    if (room <= 0.0f) return;
    const float step = speed * deltaTime;
    // At distance 5, stopping distance 1, speed 2 and 0.5 seconds, step 1 beats room 4, so the
    // body covers 1/5 of toTarget.
    body.position += toTarget * (std::min(step, room) / distance);
}

}  // namespace tmpl
