// The finds' per-type index as components come and go: a destroyed component leaves it before
// its memory is handed out again, and a new component takes its place in creation order, even
// when it lands in the very block the destroyed one had.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "support/engine_fixture.h"

using namespace engine;

namespace {

class Marker : public Component {
public:
    explicit Marker(int n) : number(n) {}
    int number;
};
// Of the same size as a marker, so it may get a marker's freed block.
class Other : public Component {
public:
    explicit Other(int n) : number(n) {}
    int number;
};
static_assert(sizeof(Marker) == sizeof(Other));

class FindIndexTest : public EngineTest {
protected:
    std::vector<int> Found() {
        std::vector<int> numbers;
        for (const auto& m : E().FindAll<Marker>()) numbers.push_back(m->number);
        std::vector<int> walked;
        E().ForEachFound<Marker>([&walked](Marker& m) { walked.push_back(m.number); });
        EXPECT_EQ(walked, numbers) << "FindAll and ForEachFound walk the same index";
        return numbers;
    }
};

}  // namespace

TEST_F(FindIndexTest, ANewComponentInADestroyedOnesBlockIsFoundOnceInCreationOrder) {
    auto& a = E().CreateObject("a");
    auto& b = E().CreateObject("b");
    auto& c = E().CreateObject("c");
    a.AddComponent<Marker>(1);
    Marker* gone = &b.AddComponent<Marker>(2);
    c.AddComponent<Marker>(3);
    ASSERT_EQ(Found(), (std::vector<int>{1, 2, 3}));  // the index is built now

    E().Destroy(*gone);
    Frames(1);  // destroyed at the end of the frame, its block free again
    EXPECT_EQ(Found(), (std::vector<int>{1, 3}));

    // Of another type first: the block may go to it, and it is no marker.
    Other* other = &b.AddComponent<Other>(20);
    Marker* fresh = other == static_cast<void*>(gone) ? nullptr : &b.AddComponent<Marker>(4);
    if (!fresh) {
        E().Destroy(*other);
        Frames(1);
        EXPECT_EQ(Found(), (std::vector<int>{1, 3}));
        fresh = &b.AddComponent<Marker>(4);
    }
#if !defined(__SANITIZE_ADDRESS__)
    // The pool hands the last block freed out first; under AddressSanitizer the heap does not.
    EXPECT_EQ(static_cast<void*>(fresh), static_cast<void*>(gone)) << "the case this test is for did not come about";
#endif
    // On object b, so between a's and c's markers, and once.
    EXPECT_EQ(Found(), (std::vector<int>{1, 4, 3}));
    EXPECT_EQ(E().FindFirst<Marker>()->number, 1);
    a.SetActive(false);
    EXPECT_EQ(E().FindFirst<Marker>().Get(), fresh);
}

TEST_F(FindIndexTest, AnObjectDestroyedWithItsComponentsLeavesTheIndexForTheObjectsMadeAfter) {
    auto& kept = E().CreateObject("kept");
    kept.AddComponent<Marker>(1);
    for (int round = 0; round < 3; ++round) {
        auto& passing = E().CreateObject("passing");
        passing.AddComponent<Marker>(10 + round);
        passing.AddComponent<Other>(0);
        passing.AddComponent<Marker>(20 + round);
        EXPECT_EQ(Found(), (std::vector<int>{1, 10 + round, 20 + round}));
        E().Destroy(passing);
        Frames(1);
        EXPECT_EQ(Found(), std::vector<int>{1});
    }
    auto& last = E().CreateObject("last");
    last.AddComponent<Marker>(2);
    kept.AddComponent<Marker>(3);  // on the older object: before the new object's marker
    EXPECT_EQ(Found(), (std::vector<int>{1, 3, 2}));
}
