// The lookup pool: bounded threads and queue, each address queued once, the user's lookups
// first, answers as queued signals, and a stop that never waits on a resolver for long.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <chrono>
#include <memory>
#include <set>
#include <vector>

#include "ProcessInfo.h"
#include "fakes/FakePlatform.h"
#include "fakes/ScriptedNames.h"
#include "gui/workers/LookupPool.h"

namespace tarvex::test {
namespace {

struct Answer {
    // The arguments of one LookupDone emission.
    quint32 handle;
    int error;
    QByteArray name;
    quint32 address;
};

class LookupPoolTest : public ::testing::Test {
  protected:
    // The pool is the context object, so the lambda runs in the pool's thread and `answers` is
    // touched only there. Destroying the pool drops the connection.
    std::unique_ptr<LookupPool> Make(LookupPoolLimits limits) {
        auto pool = std::make_unique<LookupPool>(ScriptedNames::FunctionOf(names), limits);
        QObject::connect(pool.get(), &LookupPool::LookupDone, pool.get(),
                         [this](quint32 h, int e, const QByteArray& n, quint32 a) {
                             answers.push_back({h, e, n, a});
                         });
        return pool;
    }
    // Gives a distinct address for each `i` used here, 0 to 199, the same way Adapter varies the
    // last octet.
    static uint32_t Host(int i) { return Addr("10.0.0.0") + static_cast<uint32_t>(i << 24); }
    // `Waiting` counts calls held inside the resolver.
    bool WaitForWaiting(int count) {
        return QTest::qWaitFor([&] { return names->Waiting() == count; }, 20000);
    }

    // Shared with the function handed to the pool.
    std::shared_ptr<ScriptedNames> names = std::make_shared<ScriptedNames>();
    std::vector<Answer> answers;
};

TEST_F(LookupPoolTest, ThreadsAndQueueStayBoundedAndNoAddressWaitsTwice) {
    LookupPoolLimits limits;
    limits.threads = 3;
    limits.queue = 10;
    auto pool = Make(limits);
    // While held, no lookup finishes, so the queue can only fill.
    names->Hold();

    std::set<quint32> accepted;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < 200; ++i) {
            // A handle of 0 means the lookup was refused.
            if (const LookupHandle h = pool->StartAsync(Host(i), false)) {
                EXPECT_TRUE(accepted.insert(h).second) << "handles are unique";
            }
        }
        const LookupPoolFigures figures = pool->Figures();
        EXPECT_LE(figures.threads, 3);
        EXPECT_LE(figures.queued, 10u);
        EXPECT_LE(figures.peakQueued, 10u);
        // Counts the process's threads by name, not only what the pool reports.
        EXPECT_LE(bench::ThreadsNamed("tarvex-lookup"), 3);
    }
    // Once the threads hold three, one more round fills the queue again: every address was
    // asked once, 3 inside the resolver and 10 waiting.
    ASSERT_TRUE(WaitForWaiting(3));
    for (int i = 0; i < 200; ++i) {
        if (const LookupHandle h = pool->StartAsync(Host(i), false)) accepted.insert(h);
    }
    // 13 = 3 lookups in the resolver + 10 in the queue; each address was accepted once.
    EXPECT_EQ(accepted.size(), 13u);
    EXPECT_EQ(pool->Figures().queued, 10u);
    // Host(0) was accepted in the first round, so a second request for it is refused.
    EXPECT_EQ(pool->StartAsync(Host(0), false), 0u) << "under way already";

    names->Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == accepted.size(); }, 20000));
    std::set<quint32> answered;
    for (const Answer& a : answers) {
        EXPECT_TRUE(answered.insert(a.handle).second);
        // No names are scripted, so every answer is not-found.
        EXPECT_EQ(a.error, lookup_error::kHostNotFound);
    }
    EXPECT_EQ(answered, accepted);
    EXPECT_EQ(pool->Figures().queued, 0u);
}

TEST_F(LookupPoolTest, TheUsersLookupGoesFirstAndJoinsOneUnderWay) {
    names->SetName(Host(1), "one.example");
    names->SetName(Host(3), "three.example");
    LookupPoolLimits limits;
    // One thread and a queue of two: the first lookup occupies the thread, and the next two fill
    // the queue.
    limits.threads = 1;
    limits.queue = 2;
    auto pool = Make(limits);
    names->Hold();
    const LookupHandle first = pool->StartAsync(Host(1), false);
    ASSERT_TRUE(WaitForWaiting(1));
    const LookupHandle second = pool->StartAsync(Host(2), false);
    const LookupHandle third = pool->StartAsync(Host(3), false);
    EXPECT_EQ(pool->StartAsync(Host(4), false), 0u) << "queue full";
    // The user's request for Host(3) joins the queued one and gets its own handle. The user's
    // request for Host(5) is accepted even though the queue is full.
    const LookupHandle joinsThird = pool->StartAsync(Host(3), true);
    const LookupHandle fifth = pool->StartAsync(Host(5), true);
    ASSERT_TRUE(first && second && third && joinsThird && fifth);

    names->Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 5; }, 20000));
    std::vector<quint32> order;
    for (const Answer& a : answers) order.push_back(a.handle);
    // After the running lookup comes the user's fresh Host(5), then both Host(3) handles, and the
    // background Host(2) last.
    EXPECT_EQ(order, (std::vector<quint32>{first, fifth, third, joinsThird, second}));
    EXPECT_EQ(answers[2].name, "three.example");
    EXPECT_EQ(answers[2].address, Host(3));
    // Host(1) has a scripted name, so the first answer carries no error.
    EXPECT_EQ(answers[0].error, 0);
}

TEST_F(LookupPoolTest, StopLeavesAResolverThatDoesNotAnswerBehindAndSaysNothingMore) {
    LookupPoolLimits limits;
    limits.threads = 2;
    // `exitWait` of 100 ms caps how long Stop waits for held threads.
    limits.exitWait = std::chrono::milliseconds(100);
    auto pool = Make(limits);
    names->Hold();
    ASSERT_NE(pool->StartAsync(Host(1), false), 0u);
    ASSERT_NE(pool->StartAsync(Host(2), false), 0u);
    // Two lookups enter the resolver; the third stays queued.
    ASSERT_NE(pool->StartAsync(Host(3), false), 0u);
    ASSERT_TRUE(WaitForWaiting(2));

    pool->Stop();
    // Returned while both lookups are still inside the resolver.
    EXPECT_EQ(names->Waiting(), 2);
    // After Stop, even a user lookup is refused.
    EXPECT_EQ(pool->StartAsync(Host(4), true), 0u);
    pool.reset();

    names->Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench::ThreadsNamed("tarvex-lookup") == 0; }, 20000));
    // Delivers any queued LookupDone; none may arrive.
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.empty());
    // Only the two held lookups ever reached the resolver; the queued third was dropped.
    EXPECT_EQ(names->Calls(), 2) << "what waited was forgotten";
}

}  // namespace
}  // namespace tarvex::test
