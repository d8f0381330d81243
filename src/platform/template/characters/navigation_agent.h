#pragma once
// An enemy's path-finding agent: where it is ordered to go and how close it stops. Its owner
// moves the body each frame; orders are counted so tests can see when they were given.

#include "platform/engine/kept_results.h"
#include "platform/engine/math.h"
#include "platform/engine/transform.h"

namespace tmpl {

class NavigationAgent {
public:
    float speed = 2.0f;  // world units per game second
    float stoppingDistance = 0.0f;

    void SetDestination(engine::Vector3 destination) {
        destination_ = destination;
        hasDestination_ = true;
        ++orders_;
    }
    void ResetPath() { hasDestination_ = false; }

    bool HasDestination() const { return hasDestination_; }
    engine::Vector3 Destination() const { return destination_; }
    int DestinationOrders() const { return orders_; }

    // Moves `body` towards the destination, stopping at the stopping distance.
    void Advance(engine::Transform& body, float deltaTime) {
        if (!hasDestination_) return;
        // Standing within the stopping distance, as an agent that has arrived does frame after
        // frame: told by the squared distance, without its root (the same answer to the last bit).
        const float arrived = arrivedBound_.Get(stoppingDistance, ArrivedBound);
        if (engine::SquaredDistance(destination_, body.position) < arrived) return;
        Walk(body, deltaTime);
    }

private:
    // Worked out only when the stopping distance changes: out of line, so that the step each
    // frame stays small enough to be inlined where the body moves.
    static float ArrivedBound(float stoppingDistance);
    // The step towards the destination, for an agent that has not arrived.
    void Walk(engine::Transform& body, float deltaTime) const;

    engine::Vector3 destination_{0.0f};
    bool hasDestination_ = false;
    int orders_ = 0;
    // The least squared distance past the stopping distance, worked out again when it changes.
    engine::KeptResults<float, float> arrivedBound_;
};

}  // namespace tmpl
