/*
 * Checks how a SingletonBehaviour type finds, creates and replaces its one component. A query
 * returns a placed component or makes a new object, and what happens is read back through the log,
 * the object's flags and Refs that turn false once their target is destroyed.
 */
#include <gtest/gtest.h>

#include "core/singleton_behaviour.h"
#include "support/engine_fixture.h"

using engine::Ref;

namespace {
class Radio : public SingletonBehaviour<Radio> {};
class Sidecar : public engine::Component {};
}  // namespace

class SingletonBehaviourTest : public EngineTest {};

TEST_F(SingletonBehaviourTest, AQueryWithNoComponentCreatesOneNamedAfterTheTypeOnce) {
    Radio& first = Radio::Instance();
    Radio& again = Radio::Instance();
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(first.GetSceneObject().GetName(), "Radio");
    EXPECT_EQ(logs->Count("Create new instance of Radio"), 1u);
    // The second query must add no record of its own.
    EXPECT_EQ(logs->Records().size(), 1u);
    EXPECT_TRUE(first.GetSceneObject().IsKeptAcrossLoads());
    EXPECT_TRUE(Radio::IsInstanceExisting());
}

TEST_F(SingletonBehaviourTest, APlacedComponentIsFoundWithoutAWarning) {
    auto& placed = E().CreateObject("placed").AddComponent<Radio>();
    EXPECT_EQ(&Radio::Instance(), &placed);
    EXPECT_TRUE(logs->Records().empty());
}

TEST_F(SingletonBehaviourTest, ADuplicateDestroysItsWholeObjectAndClearsTheExistingFlag) {
    auto& first = E().CreateObject("first").AddComponent<Radio>();
    auto& other = E().CreateObject("second");
    Ref<Sidecar> sidecar = other.AddComponent<Sidecar>();
    Ref<Radio> duplicate = other.AddComponent<Radio>();
    // Destruction is checked after a frame has run, through Refs, because a plain reference would
    // dangle by then.
    Frames(1);
    EXPECT_FALSE(duplicate);
    EXPECT_FALSE(sidecar) << "every component of the duplicate's object goes with it";
    EXPECT_EQ(&Radio::Instance(), &first);
    EXPECT_FALSE(Radio::IsInstanceExisting()) << "any destroyed component of the type clears the flag";
}

TEST_F(SingletonBehaviourTest, AnInstanceNotKeptAcrossLoadsIsReplacedAfterASceneLoad) {
    auto& object = E().CreateObject("placed");
    // The object is inactive while the component is added, so dontDestroyOnLoad is already false
    // when SetActive(true) runs.
    object.SetActive(false);
    auto& placed = object.AddComponent<Radio>();
    placed.dontDestroyOnLoad = false;
    object.SetActive(true);
    EXPECT_EQ(&Radio::Instance(), &placed);
    EXPECT_FALSE(object.IsKeptAcrossLoads());
    Ref<Radio> old = placed;
    // Copied out now, since placed can't be read once the load has destroyed it.
    const int oldId = placed.GetInstanceID();
    E().LoadScene("next");
    Frames(1);
    EXPECT_FALSE(old);
    Radio& fresh = Radio::Instance();
    EXPECT_NE(fresh.GetInstanceID(), oldId);
    EXPECT_EQ(logs->Count("Create new instance of Radio"), 1u);
}
