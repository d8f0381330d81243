#pragma once
// Walks a character along a route of points and tells its arrival handlers when the last point
// is reached. The owner advances it each frame; the host may also report arrival (Arrive), as
// a navigation system does when the character gets as close as it can.

#include <functional>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/transform.h"

namespace tmpl {

class NavigationMover {
public:
    float speed = 3.5f;  // world units per game second

    // Halts, clears the is-moving flag and drops the arrival handlers.
    void Stop();
    // Drops earlier arrival handlers, sets the is-moving flag and starts along `points`.
    void SetRoute(std::vector<engine::Vector3> points);
    // Called once, when the last point is reached.
    void AddArrivalHandler(std::function<void()> handler);

    bool IsMoving() const { return isMoving_; }
    const std::vector<engine::Vector3>& Route() const { return route_; }
    int StopCount() const { return stops_; }

    // Moves `body` towards the route's next point by speed x deltaTime (three-dimensional).
    // A helper at work stands still most frames: that test costs no call.
    void Advance(engine::Transform& body, float deltaTime) {
        if (isMoving_) Walk(body, deltaTime);
    }
    // Ends the route where the character stands: clears is-moving, then runs and drops the
    // arrival handlers. Nothing happens when it is not moving.
    void Arrive();

private:
    void Walk(engine::Transform& body, float deltaTime);

    std::vector<engine::Vector3> route_;
    size_t next_ = 0;
    bool isMoving_ = false;
    std::vector<std::function<void()>> arrivalHandlers_;
    int stops_ = 0;
};

}  // namespace tmpl
