// The simulated SDKs' thread: one per process, shared by every SDK and session, in order.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <thread>
#include <vector>

#include "sim/banner_network/sim_banner_network_sdk.h"
#include "sim/common/sdk_thread.h"

using sim::SdkThread;

TEST(SdkThread, EveryNetworkOfAProcessDeliversOnTheOneThreadInTheOrderHandedOver) {
    const int startedBefore = SdkThread::Started();
    std::vector<std::thread::id> threads;
    for (int session = 0; session < 3; ++session) {
        auto network = std::make_unique<sim::SimBannerNetworkSdk>();
        threads.push_back(network->WorkerThreadId());
    }
    sim::SimBannerNetworkSdk a, b;
    threads.push_back(a.WorkerThreadId());
    threads.push_back(b.WorkerThreadId());
    for (const auto& id : threads) EXPECT_EQ(id, SdkThread::Process().ThreadId());
    EXPECT_NE(SdkThread::Process().ThreadId(), std::this_thread::get_id());
    EXPECT_LE(SdkThread::Started() - startedBefore, 1);

    // Submitted jobs, held ones and waited ones keep one order.
    std::vector<int> order;  // written on the SDK thread only, read after WaitIdle
    for (int i = 0; i < 200; ++i) {
        auto job = [&order, i] { order.push_back(i); };
        switch (i % 4) {
            case 0: SdkThread::Process().RunAndWait(job); break;
            case 1: SdkThread::Process().Submit(job); break;
            default: SdkThread::Process().Hold(job); break;
        }
    }
    SdkThread::Process().WaitIdle();
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);

    // Held jobs alone wake nobody, so waiting for them has to.
    int held = 0;
    for (int i = 0; i < 3; ++i) SdkThread::Process().Hold([&held] { ++held; });
    SdkThread::Process().WaitIdle();
    EXPECT_EQ(held, 3);
}

TEST(SdkThread, AProcessForkedFromOneWithTheThreadStartsItsOwnAndSoDoesTheParent) {
    // A batch forks its workers from a process that may have played sessions already: the
    // thread stops for the fork, and the child starts one of its own.
    SdkThread::Process().RunAndWait([] {});
    const int startedBefore = SdkThread::Started();
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(20);  // a child waiting for a thread it does not have ends, not hangs
        bool ran = false;
        SdkThread& own = SdkThread::Process();
        own.RunAndWait([&ran] { ran = true; });
        sim::SimBannerNetworkSdk network;
        ::_exit(!ran ? 1 : network.WorkerThreadId() != own.ThreadId() ? 2 : SdkThread::Started() != startedBefore + 1 ? 3 : 0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child was ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    bool ran = false;
    SdkThread::Process().RunAndWait([&ran] { ran = true; });
    EXPECT_TRUE(ran);
}
