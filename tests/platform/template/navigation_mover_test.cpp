/*
 * Moves a bare transform along a route with hand-fed time steps, so no engine is needed. The tests
 * follow the distance carried across route points and how long arrival handlers stay registered.
 */
#include <gtest/gtest.h>

#include "platform/template/characters/navigation_mover.h"

using engine::Vector3;

TEST(NavigationMoverTest, WalksTheRouteAndCallsItsArrivalHandlersOnceAtTheEnd) {
    tmpl::NavigationMover mover;
    mover.speed = 2.0f;
    engine::Transform body;
    int arrivals = 0;
    mover.SetRoute({Vector3(1.0f, 0.0f, 0.0f), Vector3(1.0f, 0.0f, 2.0f)});
    mover.AddArrivalHandler([&] { ++arrivals; });
    EXPECT_TRUE(mover.IsMoving());

    mover.Advance(body, 1.0f);  // 2 units: past the first point and 1 unit along the second leg
    EXPECT_NEAR(glm::length(body.position - Vector3(1.0f, 0.0f, 1.0f)), 0.0f, 1e-5);
    EXPECT_EQ(arrivals, 0);
    mover.Advance(body, 1.0f);
    // The step could cover 2 units but only 1 is left; the exact comparison requires the body to
    // stop on the last point without overshooting.
    EXPECT_EQ(body.position, Vector3(1.0f, 0.0f, 2.0f));
    EXPECT_EQ(arrivals, 1);
    EXPECT_FALSE(mover.IsMoving());
    // Neither another step nor an explicit arrival runs the handler again, since it is spent after
    // its first call.
    mover.Advance(body, 1.0f);
    mover.Arrive();
    EXPECT_EQ(arrivals, 1);
}

TEST(NavigationMoverTest, StopAndANewRouteDropTheArrivalHandlers) {
    tmpl::NavigationMover mover;
    int arrivals = 0;
    mover.SetRoute({Vector3(5.0f)});
    mover.AddArrivalHandler([&] { ++arrivals; });
    mover.Stop();
    EXPECT_FALSE(mover.IsMoving());
    mover.Arrive();

    mover.SetRoute({Vector3(5.0f)});
    mover.AddArrivalHandler([&] { ++arrivals; });
    // A handler belongs to the route it was added for, so it has to be added after SetRoute, not
    // before.
    mover.SetRoute({Vector3(6.0f)});
    mover.Arrive();
    EXPECT_EQ(arrivals, 0);
}
