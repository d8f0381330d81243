/*
 * Walks a body along its route and reports arrival after the last point. SetRoute drops earlier
 * handlers, so add them after it.
 */
#include "platform/template/characters/navigation_mover.h"

#include <glm/geometric.hpp>

namespace tmpl {

void NavigationMover::Stop() {
    isMoving_ = false;
    arrivalHandlers_.clear();
    ++stops_;
}

void NavigationMover::SetRoute(std::vector<engine::Vector3> points) {
    arrivalHandlers_.clear();
    route_ = std::move(points);
    next_ = 0;
    isMoving_ = true;
}

void NavigationMover::AddArrivalHandler(std::function<void()> handler) {
    if (handler) arrivalHandlers_.push_back(std::move(handler));
}

void NavigationMover::Walk(engine::Transform& body, float deltaTime) {
    float step = speed * deltaTime;
    while (next_ < route_.size()) {
        const engine::Vector3 target = route_[next_];
        const float distance = glm::length(target - body.position);
        if (distance > step) {
            body.position += (target - body.position) * (step / distance);
            return;
        }
        body.position = target;
        // Leftover distance carries on: with step 5 and a point 2 away, 3 remain for the next. An
        // empty route arrives at once.
        step -= distance;
        ++next_;
    }
    Arrive();
}

void NavigationMover::Arrive() {
    if (!isMoving_) return;
    // Cleared before the handlers run, so a nested Arrive does nothing and a route set by a
    // handler keeps moving.
    isMoving_ = false;
    // A handler may set a new route with new handlers; those stay for the new route.
    auto handlers = std::move(arrivalHandlers_);
    arrivalHandlers_.clear();
    for (const auto& handler : handlers) handler();
}

}  // namespace tmpl
