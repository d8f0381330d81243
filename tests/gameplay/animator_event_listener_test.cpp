/*
 * Follows an animation event from the animator to a method on a linked object. The object is first
 * linked to the AnimatorEventListener, by LinkOn at its creation or by Initialise; RaiseEvent then
 * hands the listener a method name, which it finds in the object's MethodTable, caches under a
 * hash of the name, and calls. CacheMethods does the lookup ahead of the event. The lookup and
 * cache counts tell cached calls from fresh ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/animator_event_listener.h"
#include "platform/template/animation/animator.h"
#include "platform/template/animation/method_table.h"
#include "platform/template/chests/chest.h"
#include "support/engine_fixture.h"

namespace {

// Kept outside the class because ResetAll is static and has no object to record in. It isn't
// cleared between tests, and the one test that raises ResetAll relies on it starting at 0.
int resets = 0;

// A chest-like object: it links itself at creation, as the template's chest does.
class Treasure : public engine::Component, public tmpl::Reflectable {
public:
    // The table is built once, on first use. Binding inside the class is what allows pointers to
    // private methods, so events can reach methods that outside code can't call by name.
    static const tmpl::MethodTable& Methods() {
        static const tmpl::MethodTable table("Treasure", {
                                                             tmpl::MethodTable::Bind<&Treasure::PlayChestOpenParticle>("PlayChestOpenParticle"),
                                                             tmpl::MethodTable::Bind<&Treasure::Play934199>("Play934199"),
                                                             tmpl::MethodTable::Bind<&Treasure::Play1048004>("Play1048004"),
                                                             tmpl::MethodTable::Bind<&Treasure::ResetAll>("ResetAll"),
                                                         });
        return table;
    }
    // Virtual, so the listener gets the table of the object's real type through a Reflectable
    // reference.
    const tmpl::MethodTable& GetMethodTable() const override { return Methods(); }
    std::vector<std::string> calls;

protected:
    // Runs during AddComponent, so the listener has to be on the object before the Treasure is
    // added.
    void OnCreate() override { linked = tmpl::AnimatorEventListenerBase::LinkOn(GetSceneObject(), *this, {"PlayChestOpenParticle"}); }

public:
    bool linked = false;

private:
    void PlayChestOpenParticle() { calls.push_back("particle"); }
    // These two names have the same 32-bit hash.
    void Play934199() { calls.push_back("934199"); }
    void Play1048004() { calls.push_back("1048004"); }
    static void ResetAll() { ++resets; }
};

// A second linkable type that shares no method names with Treasure. It isn't a component, as
// linking asks just for a Reflectable.
class Barrel : public tmpl::Reflectable {
public:
    static const tmpl::MethodTable& Methods() {
        static const tmpl::MethodTable table("Barrel", {tmpl::MethodTable::Bind<&Barrel::Roll>("Roll")});
        return table;
    }
    const tmpl::MethodTable& GetMethodTable() const override { return Methods(); }
    int rolls = 0;

private:
    void Roll() { ++rolls; }
};

const std::string kMissing = "Class (Treasure) doesn't have the implemented method Explode or has an incorrect access level";

}  // namespace

class AnimatorEventListenerTest : public EngineTest {
protected:
    // The order counts: Treasure links itself while it is being added, so it comes last. Every
    // test on this fixture therefore starts with one cached method and one lookup.
    AnimatorEventListenerTest() {
        auto& object = E().CreateObject("chest");
        animator = &object.AddComponent<tmpl::Animator>();
        listener = &object.AddComponent<AnimatorEventListener>();
        treasure = &object.AddComponent<Treasure>();
    }
    void Event(const std::string& name) { animator->RaiseEvent({AnimatorEventListener::EventFunction, name}); }

    tmpl::Animator* animator = nullptr;
    AnimatorEventListener* listener = nullptr;
    Treasure* treasure = nullptr;
};

TEST_F(AnimatorEventListenerTest, ALinkedChestPreCachesItsParticleAndAnEventCallsThePrivateMethod) {
    EXPECT_TRUE(treasure->linked);
    EXPECT_EQ(listener->CachedCount(), 1u);
    EXPECT_EQ(listener->LookupCount(), 1);
    Event("PlayChestOpenParticle");
    Event("PlayChestOpenParticle");
    EXPECT_EQ(treasure->calls, (std::vector<std::string>{"particle", "particle"}));
    EXPECT_EQ(listener->LookupCount(), 1);  // served from the cache
}

TEST_F(AnimatorEventListenerTest, EachNameIsLookedUpOnceWhetherCachedAheadOrOnFirstEvent) {
    // Four names cost one new lookup, taking the count from 1 to 2: the repeated ResetAll is
    // cached by its second turn, the empty name is skipped, and the particle was cached at
    // linking.
    listener->CacheMethods({"ResetAll", "ResetAll", "", "PlayChestOpenParticle"});
    EXPECT_EQ(listener->LookupCount(), 2);
    Event("ResetAll");
    EXPECT_EQ(resets, 1);  // static methods are found too
    listener->CacheMethods({});
    EXPECT_EQ(listener->LookupCount(), 2);
}

TEST_F(AnimatorEventListenerTest, AMissingMethodIsLoggedOnEveryEventAndCallsNothing) {
    Event("Explode");
    Event("Explode");
    listener->CacheMethods({"Explode"});
    // Two events and one CacheMethods call make three. A failed lookup isn't cached, so each
    // attempt searches and logs again.
    EXPECT_EQ(logs->Count(kMissing), 3u);
    EXPECT_EQ(logs->Records().back().level, engine::LogLevel::Info);
    EXPECT_TRUE(treasure->calls.empty());
    EXPECT_EQ(listener->CachedCount(), 1u);  // still only the particle
}

TEST_F(AnimatorEventListenerTest, AnEmptyNameDoesNothingAndLogsNothing) {
    // Compared with a count taken beforehand, so records from the set-up don't matter.
    const size_t before = logs->Records().size();
    Event("");
    EXPECT_EQ(logs->Records().size(), before);
    EXPECT_EQ(listener->LookupCount(), 1);
}

TEST_F(AnimatorEventListenerTest, OfTwoNamesWithOneHashTheFirstCachedWins) {
    // The rest has meaning only while these two names collide, so the test stops here if they
    // don't.
    ASSERT_EQ(AnimatorEventListener::NameHash("Play934199"), AnimatorEventListener::NameHash("Play1048004"));
    Event("Play934199");
    Event("Play1048004");
    // The cache is keyed by hash alone, so the second event finds the first name's entry and runs
    // Play934199 again.
    EXPECT_EQ(treasure->calls, (std::vector<std::string>{"934199", "934199"}));
}

TEST_F(AnimatorEventListenerTest, ReLinkingKeepsTheCacheButNeverRunsAMethodOnTheWrongType) {
    Barrel barrel;
    // Links the listener to another object while the chest's particle method is still in its
    // cache.
    listener->Initialise(barrel);
    Event("Roll");
    EXPECT_EQ(barrel.rolls, 1);
    Event("PlayChestOpenParticle");  // cached for the chest: not a barrel's method
    EXPECT_TRUE(treasure->calls.empty());
    EXPECT_TRUE(logs->Contains("Method PlayChestOpenParticle of class (Treasure) can't be called on class (Barrel)."));
    // The particle entry from the chest plus Roll; the refused call removed nothing.
    EXPECT_EQ(listener->CachedCount(), 2u);
}

TEST_F(AnimatorEventListenerTest, EventsBeforeLinkingOrAfterTheLinkedObjectIsGoneAreLogged) {
    auto& lone = E().CreateObject("lone").AddComponent<AnimatorEventListener>();
    lone.CacheMethods({"Anything"});
    EXPECT_TRUE(logs->Contains("AnimatorEventListener 'lone' was asked to cache methods before it was linked."));

    auto& other = E().CreateObject("other");
    auto& gone = other.AddComponent<Treasure>();
    // Linked by hand, because the Treasure sits on a different object from this listener.
    lone.Initialise(gone);
    // Cached while the target is alive, so the later event finds its entry and fails on the
    // missing object, not on the name.
    lone.CacheMethods({"PlayChestOpenParticle"});
    E().Destroy(other);
    Frames(1);
    // The lone object had no animator until now, and one is needed to send it an event.
    auto& animator2 = lone.GetSceneObject().AddComponent<tmpl::Animator>();
    animator2.RaiseEvent({AnimatorEventListener::EventFunction, "PlayChestOpenParticle"});
    EXPECT_TRUE(logs->Contains("AnimatorEventListener 'lone': the linked object of PlayChestOpenParticle no longer exists."));
}

// Uses the plain engine fixture, since the object here must carry the template's Chest in place of
// Treasure.
TEST_F(EngineTest, TheTemplateChestLinksItselfAndPreCachesItsParticle) {
    auto& object = E().CreateObject("chest");
    auto& animator = object.AddComponent<tmpl::Animator>();
    auto& listener = object.AddComponent<AnimatorEventListener>();
    auto& chest = object.AddComponent<tmpl::Chest>();
    // One lookup before any event shows that the chest cached its method while being created; the
    // same count at the end shows that the event used that entry.
    EXPECT_EQ(listener.LookupCount(), 1);
    animator.RaiseEvent({AnimatorEventListener::EventFunction, "PlayChestOpenParticle"});
    EXPECT_EQ(chest.ParticlesPlayed(), 1);
    EXPECT_EQ(listener.LookupCount(), 1);
}
