/*
 * Covers two ways of reaching code by name. Method tables map a text name to a member function and
 * fall back to the base class's table. An Animator passes a named event to the receivers on its
 * own scene object, provided both the animator and the receiver are enabled.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/template/animation/animator.h"
#include "platform/template/animation/method_table.h"
#include "support/engine_fixture.h"

namespace {

class Recorder : public engine::Component, public tmpl::AnimationEventReceiver {
public:
    std::vector<std::string> got;
    void OnAnimationEvent(const tmpl::AnimationEvent& e) override { got.push_back(e.functionName + ":" + e.stringParameter); }
};

// Shared by the whole process and never set back, so any other test that calls Reset would change
// the count of 1 expected below.
int staticCalls = 0;

class Lamp : public tmpl::Reflectable {
public:
    // The table is built on first use and kept for the whole run, so references and pointers to it
    // stay valid. Binding inside the class is what gives access to the private methods.
    static const tmpl::MethodTable& Methods() {
        static const tmpl::MethodTable table("Lamp", {
                                                         tmpl::MethodTable::Bind<&Lamp::TurnOn>("TurnOn"),
                                                         tmpl::MethodTable::Bind<&Lamp::Count>("Count"),
                                                         tmpl::MethodTable::Bind<&Lamp::Reset>("Reset"),
                                                     });
        return table;
    }
    // Virtual, so a caller holding only a Reflectable still gets the table of the object's real
    // class.
    const tmpl::MethodTable& GetMethodTable() const override { return Methods(); }
    bool on = false;

private:
    void TurnOn() { on = true; }
    int Count() const { return 7; }  // results are ignored
    static void Reset() { ++staticCalls; }
};

class BigLamp : public Lamp {
public:
    static const tmpl::MethodTable& Methods() {
        // The last argument links to Lamp's table, so a name missing here, such as "TurnOn", is
        // looked up there next.
        static const tmpl::MethodTable table("BigLamp", {tmpl::MethodTable::Bind<&BigLamp::Dim>("Dim")}, &Lamp::Methods());
        return table;
    }
    const tmpl::MethodTable& GetMethodTable() const override { return Methods(); }
    bool dim = false;

private:
    void Dim() { dim = true; }
};

}  // namespace

TEST(MethodTableTest, CallsListedMethodsOfAnyAccessStaticOrNotAndSearchesTheBase) {
    BigLamp lamp;
    const auto& table = lamp.GetMethodTable();
    ASSERT_TRUE(table.Find("TurnOn"));
    table.Find("TurnOn")->invoke(lamp);
    table.Find("Dim")->invoke(lamp);
    table.Find("Count")->invoke(lamp);
    EXPECT_TRUE(lamp.on);
    EXPECT_TRUE(lamp.dim);
    EXPECT_TRUE(table.Find("Reset")->isStatic);
    // A static method is invoked with an object like the others, so callers need no separate path
    // for it.
    table.Find("Reset")->invoke(lamp);
    EXPECT_EQ(staticCalls, 1);
    EXPECT_EQ(table.Find("Missing"), nullptr);
    // The relation runs one way: BigLamp's table leads to Lamp's, but not the reverse.
    EXPECT_TRUE(table.IsOrDerivesFrom(Lamp::Methods()));
    EXPECT_FALSE(Lamp::Methods().IsOrDerivesFrom(table));
}

class AnimatorTest : public EngineTest {};

TEST_F(AnimatorTest, EventsGoToTheReceiversOnItsOwnObjectWhileItIsEnabled) {
    auto& model = E().CreateObject("model");
    auto& animator = model.AddComponent<tmpl::Animator>();
    auto& first = model.AddComponent<Recorder>();
    auto& second = model.AddComponent<Recorder>();
    auto& elsewhere = E().CreateObject("other").AddComponent<Recorder>();
    second.SetEnabled(false);

    animator.RaiseEvent({"OnEvent", "Open"});
    animator.SetEnabled(false);
    animator.RaiseEvent({"OnEvent", "Close"});

    // "Open" reaches only the enabled receiver on the model, and "Close" reaches nobody because
    // the animator was disabled before raising it.
    EXPECT_EQ(first.got, (std::vector<std::string>{"OnEvent:Open"}));
    EXPECT_TRUE(second.got.empty());
    EXPECT_TRUE(elsewhere.got.empty());
}
