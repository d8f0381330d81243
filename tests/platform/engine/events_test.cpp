/*
 * Checks the engine's delegates, events, connections and main-thread queue. Handlers bound to
 * small listeners are subscribed and the event is raised; what the listeners recorded shows which
 * subscriptions were live. Subscribe is undone by passing an equal handler to Unsubscribe, while
 * Connect returns a Connection that ends its own subscription when it goes. The tests with threads
 * join them before they compare any counts.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/engine/concurrent_event.h"
#include "platform/engine/event.h"
#include "platform/engine/main_thread_queue.h"

using namespace engine;

namespace {
// The two methods record opposite signs, so the list tells which handler ran and in what order:
// raising 2 gives 2 from OnValue and -2 from OnOther. It has no locking, so it is raised from one
// thread only.
struct Listener {
    std::vector<int> got;
    void OnValue(int v) { got.push_back(v); }
    void OnOther(int v) { got.push_back(-v); }
};
// Raised from several threads at once, so it only counts.
struct CountingListener {
    std::atomic<int> calls{0};
    // Under overlapping raises this holds whichever store came last, so it is compared only after
    // a raise made once the threads have joined.
    std::atomic<int> last{0};
    void OnValue(int v) {
        calls.fetch_add(1);
        last.store(v);
    }
};
int freeCalls = 0;
void FreeHandler(int) { ++freeCalls; }
}  // namespace

TEST(EventTest, DelegatesCompareByWhatTheyCall) {
    Listener a, b;
    using D = Delegate<void(int)>;
    EXPECT_EQ(D::Bind<&Listener::OnValue>(&a), D::Bind<&Listener::OnValue>(&a));
    EXPECT_FALSE(D::Bind<&Listener::OnValue>(&a) == D::Bind<&Listener::OnValue>(&b));
    EXPECT_FALSE(D::Bind<&Listener::OnValue>(&a) == D::Bind<&Listener::OnOther>(&a));
    EXPECT_EQ(D::FromFunction(&FreeHandler), D::FromFunction(&FreeHandler));
    int key = 0;
    auto lambda = [](int) {};
    // A lambda has no equality of its own; the address passed beside it gives the delegate an
    // identity to compare.
    EXPECT_EQ(D::FromCallable(&key, lambda), D::FromCallable(&key, lambda));
}

TEST(EventTest, UnsubscribeRemovesTheMostRecentEqualHandler) {
    Listener a;
    Event<int> event;
    event.Raise(1);  // no subscriber: nothing happens
    auto handler = Event<int>::Handler::Bind<&Listener::OnValue>(&a);
    event.Subscribe(handler);
    event.Subscribe(Event<int>::Handler::Bind<&Listener::OnOther>(&a));
    event.Subscribe(handler);
    // The list is OnValue, OnOther, OnValue. Removing the last one leaves 2 before -2 in the next
    // raise; removing the first would have given -2 before 2.
    event.Unsubscribe(handler);
    event.Raise(2);
    EXPECT_EQ(a.got, (std::vector<int>{2, -2}));
    event.Unsubscribe(handler);
    event.Unsubscribe(handler);  // nothing left to remove
    event.Raise(3);
    EXPECT_EQ(a.got, (std::vector<int>{2, -2, -3}));
}

TEST(EventTest, ConcurrentSubscriptionsFromManyThreadsAreNeverLost) {
    ConcurrentEvent<int> event;
    constexpr int kThreads = 8;
    constexpr int kEach = 200;
    // Sized once and never grown, because the handlers hold pointers to the elements. Each thread
    // has its own slice: thread 3 with i = 5 binds listener 605.
    std::vector<CountingListener> listeners(kThreads * kEach);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                event.Subscribe(ConcurrentEvent<int>::Handler::Bind<&CountingListener::OnValue>(&listeners[t * kEach + i]));
                event.Raise(0);  // raises race with subscriptions
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(event.Count(), static_cast<size_t>(kThreads * kEach));
    // How many racing raises reached each listener differs from run to run, so the last raise is
    // measured against this snapshot. It alone carries 7; the earlier ones carried 0.
    std::vector<int> before;
    for (auto& l : listeners) before.push_back(l.calls.load());
    event.Raise(7);
    for (size_t i = 0; i < listeners.size(); ++i) {
        EXPECT_EQ(listeners[i].calls.load(), before[i] + 1);
        EXPECT_EQ(listeners[i].last.load(), 7);
    }
}

TEST(MainThreadQueueTest, ActionsPostedFromOtherThreadsRunAtTheNextDrain) {
    MainThreadQueue queue;
    int ran = 0;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) queue.Post([&] { ++ran; });
    });
    worker.join();
    EXPECT_EQ(ran, 0);
    // This is action 101. It runs in the first drain, but the action it posts adds its 1000 only
    // in the second, taking ran from 100 to 1100.
    queue.Post([&] { queue.Post([&] { ran += 1000; }); });
    EXPECT_EQ(queue.Drain(), 101u);
    EXPECT_EQ(ran, 100) << "what a drained action posts waits for the next drain";
    queue.Drain();
    EXPECT_EQ(ran, 1100);
}

TEST(EventTest, AConnectionEndsItsSubscriptionWhenItGoesAndOutlivesItsEvent) {
    Listener a, b;
    using H = Event<int>::Handler;
    // Held by pointer so that the event can be destroyed while a connection to it is still alive.
    auto event = std::make_unique<Event<int>>();
    Connection kept;
    {
        Connection scoped = event->Connect(H::Bind<&Listener::OnValue>(&a));
        kept = event->Connect(H::Bind<&Listener::OnValue>(&b));
        // Equal handlers: ending one connection leaves the other subscription alone.
        Connection twin = event->Connect(H::Bind<&Listener::OnValue>(&a));
        Connection moved = std::move(twin);
        event->Raise(1);
    }
    event->Raise(2);
    // The two 1s came through scoped and moved, twin having handed its subscription over. Both
    // ended with the block, so 2 reached only b.
    EXPECT_EQ(a.got, (std::vector<int>{1, 1}));
    EXPECT_EQ(b.got, (std::vector<int>{1, 2}));
    EXPECT_TRUE(kept.IsConnected());
    event.reset();  // the event goes first
    EXPECT_FALSE(kept.IsConnected());
    kept.Disconnect();  // and releasing the connection afterwards touches nothing
    // The temporary event lives until the end of this expression, so the connection is empty
    // because of the empty handler, not because its event has gone.
    EXPECT_TRUE(Event<int>().Connect(H{}).IsConnected() == false);
}

TEST(EventTest, ConcurrentConnectionsMadeAndReleasedOnManyThreadsLeaveOnlyTheKeptOnes) {
    auto event = std::make_unique<ConcurrentEvent<int>>();
    constexpr int kThreads = 8;
    constexpr int kEach = 200;
    std::vector<CountingListener> listeners(kThreads * kEach);
    // One list per thread, all made beforehand, so the threads add their connections without a
    // lock.
    std::vector<std::vector<Connection>> kept(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                auto c = event->Connect(ConcurrentEvent<int>::Handler::Bind<&CountingListener::OnValue>(&listeners[t * kEach + i]));
                if (i % 2 == 0) kept[t].push_back(std::move(c));  // the odd ones end here
                event->Raise(0);
            }
        });
    }
    for (auto& th : threads) th.join();
    // Each thread keeps its 100 even connections, 800 in all; clearing the first list then leaves
    // 700.
    EXPECT_EQ(event->Count(), static_cast<size_t>(kThreads * kEach / 2));
    std::thread releaser([&] { kept[0].clear(); });  // released off the main thread
    releaser.join();
    EXPECT_EQ(event->Count(), static_cast<size_t>((kThreads - 1) * kEach / 2));
    event.reset();
    kept.clear();  // the rest outlive the event
}

namespace {

// A connection given a new subscription while it holds one: the old one ends at once, the
// new one stands, and a connection moved from is empty and ends nothing when it goes.
template <class E>
void ReassignWhileLive() {
    using H = typename E::Handler;
    Listener a, b;
    E event, other;
    Connection c = event.Connect(H::template Bind<&Listener::OnValue>(&a));
    // The right side subscribes before the assignment ends the old subscription, so for a moment
    // the event holds both.
    c = event.Connect(H::template Bind<&Listener::OnValue>(&b));
    event.Raise(1);
    EXPECT_TRUE(a.got.empty()) << "the first subscription ended when its connection was reassigned";
    EXPECT_EQ(b.got, std::vector<int>{1});
    EXPECT_EQ(event.Count(), 1u);
    EXPECT_TRUE(c.IsConnected());

    c = other.Connect(H::template Bind<&Listener::OnValue>(&a));  // onto another event
    EXPECT_EQ(event.Count(), 0u);
    EXPECT_EQ(other.Count(), 1u);

    Connection& same = c;
    // An assignment that ended the target's subscription before taking over the source's would
    // lose it here, as both are the same object.
    c = std::move(same);  // onto itself: nothing ends
    EXPECT_TRUE(c.IsConnected());
    EXPECT_EQ(other.Count(), 1u);

    {
        Connection moved = event.Connect(H::template Bind<&Listener::OnValue>(&b));
        c = std::move(moved);
        EXPECT_FALSE(moved.IsConnected());
        EXPECT_EQ(other.Count(), 0u);
    }  // the empty one goes: the subscription it handed over stands
    EXPECT_EQ(event.Count(), 1u);
    // The first subscription of b ended when c moved to the other event, so 2 arrives once,
    // through the connection handed over by moved.
    event.Raise(2);
    EXPECT_EQ(b.got, (std::vector<int>{1, 2}));
    c = Connection{};
    EXPECT_EQ(event.Count(), 0u);
}

}  // namespace

TEST(EventTest, AConnectionReassignedWhileLiveEndsTheSubscriptionItHeld) {
    {
        // The checks sit in a shared template, so the trace tells which event type a failure
        // belongs to.
        SCOPED_TRACE("Event");
        ReassignWhileLive<Event<int>>();
    }
    {
        SCOPED_TRACE("ConcurrentEvent");
        ReassignWhileLive<ConcurrentEvent<int>>();
    }
}
