/*
 * Checks the static event hub from outside: a callback built from an owner pointer and a lambda is
 * subscribed to an event's list, a NotifyEvent call raises that event, and counters or an order
 * list show who was called. The single-threaded tests cover wiring, duplicates, order and restart.
 * The two threaded tests hold their workers at a gate, let them subscribe together, join them and
 * only then judge the list. The lists belong to the hub and not to a test object, and RestartApp()
 * is what empties them inside a test.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ads/core/ads_event_manager.h"
#include "support/engine_fixture.h"

namespace {

using Hub = AdsEventManager;

// Counts every raise of each of the ten events, subscribed in declared order.
struct EventCounts {
    // The index is the event number that Case::event uses further down; 0 and 7 are the two events
    // that carry an argument.
    std::array<int, 10> calls{};
    float lastHeight = 0.0f;
    bool lastState = false;

    // The callbacks keep `this` and addresses inside `calls`, so the object must stay where it is
    // for as long as events are raised. Call it once per object: subscribing again would make each
    // raise count twice.
    void SubscribeAll() {
        Hub::OnBannerResized().Subscribe(Hub::HeightCallback::FromCallable(this, [this](float h) {
            ++calls[0];
            lastHeight = h;
        }));
        Hub::OnAppOpenAdReadyToShow().Subscribe(Counter(1));
        Hub::OnAppOpenAdClosed().Subscribe(Counter(2));
        Hub::OnInterstitialAdClosed().Subscribe(Counter(3));
        Hub::OnRewardedAdClosed().Subscribe(Counter(4));
        Hub::OnInterstitialAdRecordImpression().Subscribe(Counter(5));
        Hub::OnRewardedAdRecordImpression().Subscribe(Counter(6));
        // Like the height event, this one passes a value, which Counter() has no place for; the
        // value is kept to prove that the argument arrives.
        Hub::OnRewardedAdStateChanged().Subscribe(Hub::StateCallback::FromCallable(this, [this](bool s) {
            ++calls[7];
            lastState = s;
        }));
        // The accessor says NoInternet while its notify call says InternetNotReachable; index 8
        // ties the two together in the table below.
        Hub::OnRewardedAdsNotReadyCauseNoInternet().Subscribe(Counter(8));
        Hub::OnRewardedAdsNotReadyCauseLoading().Subscribe(Counter(9));
    }

    // Each counter's own address is the owner, which keeps the callbacks apart from one another.
    // The index is captured by value because the parameter is gone by the time an event is raised.
    Hub::Callback Counter(int index) {
        return Hub::Callback::FromCallable(&calls[index], [this, index] { ++calls[index]; });
    }
};

class AdsEventManagerTest : public EngineTest {};

}  // namespace

TEST_F(AdsEventManagerTest, NotifyingWithoutSubscribersDoesNothing) {
    Hub::NotifyEventBannerResized(100.0f);
    Hub::NotifyEventAppOpenAdReadyToShow();
    Hub::NotifyEventAppOpenAdClosed();
    Hub::NotifyEventInterstitialAdClosed();
    Hub::NotifyEventRewardedAdClosed();
    Hub::NotifyEventInterstitialAdRecordImpression();
    Hub::NotifyEventRewardedAdRecordImpression();
    Hub::NotifyEventRewardedAdStateChanged(true);
    Hub::NotifyEventRewardedAdsNotReadyCauseInternetNotReachable();
    Hub::NotifyEventRewardedAdsNotReadyCauseLoading();
    // A log record would count as something happening too, so a raise with an empty list has to be
    // silent.
    EXPECT_TRUE(logs->Records().empty());
}

TEST_F(AdsEventManagerTest, EachNotifyReachesOnlyItsOwnEvent) {
    // One row per notify call: its name for the failure message, the call itself, and the index of
    // the one counter it may change.
    struct Case {
        const char* notify;
        std::function<void()> raise;
        int event;
    };
    const std::vector<Case> cases = {
        {"BannerResized", [] { Hub::NotifyEventBannerResized(131.25f); }, 0},
        {"AppOpenAdReadyToShow", [] { Hub::NotifyEventAppOpenAdReadyToShow(); }, 1},
        {"AppOpenAdClosed", [] { Hub::NotifyEventAppOpenAdClosed(); }, 2},
        {"InterstitialAdClosed", [] { Hub::NotifyEventInterstitialAdClosed(); }, 3},
        {"RewardedAdClosed", [] { Hub::NotifyEventRewardedAdClosed(); }, 4},
        {"InterstitialAdRecordImpression", [] { Hub::NotifyEventInterstitialAdRecordImpression(); }, 5},
        {"RewardedAdRecordImpression", [] { Hub::NotifyEventRewardedAdRecordImpression(); }, 6},
        {"RewardedAdStateChanged", [] { Hub::NotifyEventRewardedAdStateChanged(true); }, 7},
        {"RewardedAdsNotReadyCauseInternetNotReachable", [] { Hub::NotifyEventRewardedAdsNotReadyCauseInternetNotReachable(); }, 8},
        {"RewardedAdsNotReadyCauseLoading", [] { Hub::NotifyEventRewardedAdsNotReadyCauseLoading(); }, 9},
    };
    EventCounts counts;
    counts.SubscribeAll();
    for (const Case& c : cases) {
        // A copy, not a reference, so the differences below belong to this one raise and the
        // earlier rows drop out.
        const auto before = counts.calls;
        c.raise();
        // All ten counters are compared, so a call wired to a neighbour or to two events shows up.
        // For RewardedAdClosed the difference must be 1 at index 4 and 0 at the other nine.
        for (int e = 0; e < 10; ++e) {
            EXPECT_EQ(counts.calls[e] - before[e], e == c.event ? 1 : 0) << "NotifyEvent" << c.notify << ", event " << e;
        }
    }
    // Only rows 0 and 7 write these two fields, so they still hold what those rows passed.
    EXPECT_FLOAT_EQ(counts.lastHeight, 131.25f);
    EXPECT_TRUE(counts.lastState);
}

TEST_F(AdsEventManagerTest, ASecondSubscriptionCallsTwiceAndOneUnsubscriptionLeavesOne) {
    int calls = 0;
    // One callback value is used throughout, so Unsubscribe is given exactly what Subscribe was
    // given.
    const auto callback = Hub::Callback::FromCallable(&calls, [&] { ++calls; });
    Hub::OnInterstitialAdClosed().Subscribe(callback);
    Hub::OnInterstitialAdClosed().Subscribe(callback);
    Hub::NotifyEventInterstitialAdClosed();
    EXPECT_EQ(calls, 2);
    // Takes out one of the two equal entries, so the next raise adds 1 and the total goes from 2
    // to 3.
    Hub::OnInterstitialAdClosed().Unsubscribe(callback);
    Hub::NotifyEventInterstitialAdClosed();
    EXPECT_EQ(calls, 3);
    Hub::OnInterstitialAdClosed().Unsubscribe(callback);
    Hub::OnInterstitialAdClosed().Unsubscribe(callback);  // none left: nothing happens
    Hub::NotifyEventInterstitialAdClosed();
    EXPECT_EQ(calls, 3);
}

TEST_F(AdsEventManagerTest, CallbacksRunInSubscriptionOrderAndChangesDuringARaiseCountFromTheNext) {
    std::vector<std::string> order;
    // Only the addresses matter: they give the three callbacks different owners.
    int firstId = 0, secondId = 0, lateId = 0;
    // Has to be declared before `first`, whose lambda refers to it.
    const auto late = Hub::StateCallback::FromCallable(&lateId, [&](bool) { order.push_back("late"); });
    const auto first = Hub::StateCallback::FromCallable(&firstId, [&](bool s) {
        order.push_back(s ? "first:true" : "first:false");
        // Changes the list in the middle of its own raise. The running raise still covers only
        // `first` and `second`; `late` is heard from the next one on.
        Hub::OnRewardedAdStateChanged().Subscribe(late);
    });
    const auto second = Hub::StateCallback::FromCallable(&secondId, [&](bool) { order.push_back("second"); });
    Hub::OnRewardedAdStateChanged().Subscribe(first);
    Hub::OnRewardedAdStateChanged().Subscribe(second);

    Hub::NotifyEventRewardedAdStateChanged(false);
    EXPECT_EQ(order, (std::vector<std::string>{"first:false", "second"}));
    // Left in place, `first` would subscribe `late` once more during the next raise. With it gone
    // the list is `second`, `late`, in that order.
    Hub::OnRewardedAdStateChanged().Unsubscribe(first);
    order.clear();
    Hub::NotifyEventRewardedAdStateChanged(true);
    EXPECT_EQ(order, (std::vector<std::string>{"second", "late"}));
}

TEST_F(AdsEventManagerTest, EveryRunStartsWithEmptyLists) {
    int calls = 0;
    Hub::OnAppOpenAdClosed().Subscribe(Hub::Callback::FromCallable(&calls, [&] { ++calls; }));
    // The counter is still alive after the restart, so a count of zero means that the list was
    // emptied, not that its owner had gone.
    RestartApp();
    Hub::NotifyEventAppOpenAdClosed();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Hub::OnAppOpenAdClosed().Count(), 0u);
}

// Subscriptions come from many threads at once while the main thread keeps raising: none is
// lost, none is doubled, and every raise runs a whole list. Run under ThreadSanitizer too.
TEST_F(AdsEventManagerTest, SubscriptionsFromManyThreadsAtOnceAreAllKept) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 50;
    // Atomic because the raising thread writes a slot while workers are still running. The size is
    // fixed at construction since atomics can be neither copied nor moved.
    std::vector<std::atomic<int>> hits(kThreads * kPerThread);
    std::atomic<int> removedHits{0};
    // Owners for the callbacks that stay; only the addresses are used, never the values.
    std::vector<int> tags(kThreads * kPerThread);

    Hub::OnRewardedAdClosed();  // the hub's lists are made on the main thread, as at start-up
    // Holds the workers back until all of them exist, so that their subscriptions really overlap.
    std::atomic<bool> go{false};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i) {
                // A separate slot for each subscription: thread 2 with i = 7 gets 2 * 50 + 7 =
                // 107, and the last of the 400 is 399.
                const int n = t * kPerThread + i;
                Hub::OnRewardedAdClosed().Subscribe(Hub::Callback::FromCallable(&tags[n], [&hits, n] { ++hits[n]; }));
                // And one that comes and goes again, to race removals with additions.
                const auto passing = Hub::Callback::FromCallable(&hits[n], [&removedHits] { ++removedHits; });
                // Its owner is &hits[n], not &tags[n], so taking it out again cannot be confused
                // with the callback that is meant to stay.
                Hub::OnRewardedAdClosed().Subscribe(passing);
                Hub::OnRewardedAdClosed().Unsubscribe(passing);
            }
            // Counted after the worker's last removal, so the raising loop runs until every change
            // to the list has been made.
            ++done;
        });
    }
    go = true;
    while (done.load() < kThreads) Hub::NotifyEventRewardedAdClosed();
    for (auto& thread : threads) thread.join();

    // Raises during the race reached each slot an unpredictable number of times. Once the workers
    // are joined the counters are zeroed, so one more raise must leave exactly 1 in each.
    for (auto& h : hits) h = 0;
    removedHits = 0;
    Hub::NotifyEventRewardedAdClosed();
    EXPECT_EQ(Hub::OnRewardedAdClosed().Count(), static_cast<size_t>(kThreads * kPerThread));
    for (int n = 0; n < kThreads * kPerThread; ++n) ASSERT_EQ(hits[n].load(), 1) << "subscription " << n;
    // A passing callback that had survived its removal would be called by the last raise and show
    // here.
    EXPECT_EQ(removedHits.load(), 0);
}

namespace {

// The first touch of the hub in a run may come from an SDK thread: racing first uses all land
// in the one list of this run.
TEST_F(AdsEventManagerTest, TheFirstSubscriptionsOfARunMayRaceFromManyThreads) {
    constexpr int kThreads = 6;
    // The first use happens once in a run, so the app is restarted each time to repeat the race a
    // hundred times over.
    for (int run = 0; run < 100; ++run) {
        RestartApp();
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        int tags[kThreads];
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                while (!go.load()) std::this_thread::yield();
                // The body is empty because only the length of the list is checked.
                Hub::OnInterstitialAdClosed().Subscribe(Hub::Callback::FromCallable(&tags[t], [] {}));
            });
        }
        go = true;
        for (auto& thread : threads) thread.join();
        // Nobody writes any more after the joins. Had two threads each made a list, subscriptions
        // would be missing and the count would fall below 6.
        ASSERT_EQ(Hub::OnInterstitialAdClosed().Count(), static_cast<size_t>(kThreads)) << "run " << run;
    }
}

}  // namespace
