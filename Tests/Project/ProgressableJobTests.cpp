/*
 * Runs small jobs on a real engine and checks what ProgressableJob and its starters promise about
 * progress, results and lifetime. A job reports progress on its pool thread, while its result
 * arrives through the message queue, so a test has to pump messages until the result is there
 * before it reads the rest. The tests mostly keep weak pointers to their jobs, so that an expired
 * pointer proves the slot, the pool and the list of jobs kept alive have all let go. Events hold a
 * job at a chosen point, which makes a cancel, a removal timeout or a deleted screen fall exactly
 * there.
 */
#include <gtest/gtest.h>
#include <future>
#include <thread>

#include "Project/ProgressableJob.h"
#include "SoundPad/PadCardJob.h"
#include "Engine/core/BackgroundJobManager.h"
#include "Engine/core/Engine.h"
#include "Support/BusyPool.h"
#include "Support/MessagePump.h"
#include "Support/TestEngine.h"

using namespace Brevane;
using voxlane_test::pumpMessagesUntil;
using voxlane_test::TestEngine;

namespace
{
    /** Reports the given fractions, then completes; optionally waits on a probe
        after completing, as a job still finishing a poll does. */
    class StepJob  : public ProgressableJob
    {
    public:
        // The event is not owned and must outlive the run; null lets runJob() return straight
        // after completing.
        StepJob (std::vector<float> steps, juce::WaitableEvent* holdAfterCompletion = nullptr)
            : ProgressableJob ("StepJob"), fractions (std::move (steps)), hold (holdAfterCompletion)
        {
        }

        JobStatus runJob() override
        {
            // The only cancel check. A job cancelled before it runs reports no progress at all,
            // and one cancelled later still runs through its steps.
            if (shouldExit())
            {
                complete (getCanceledResult());
                return jobHasFinished;
            }

            for (auto f : fractions)
            {
                progress = f;
                reportProgress (f);
            }

            complete (juce::Result::ok());

            // The result is already out while runJob() is still on the pool thread. That gap is
            // what the removal tests need; the 10 second limit ends it if nobody signals.
            if (hold != nullptr)
                hold->wait (10000);

            // Set after the hold, so false means the pool thread is still inside runJob(). It is
            // atomic because the test reads it from another thread.
            returned = true;
            return jobHasFinished;
        }

        float getCurrentTaskProgress() override     { return progress.load(); }

        std::atomic<bool> returned { false };

    private:
        std::vector<float> fractions;
        juce::WaitableEvent* hold;
        std::atomic<float> progress { 0.0f };
    };

    /** Runs until the test lets it complete. */
    class HeldJob  : public ProgressableJob
    {
    public:
        // Both events belong to the test and are used by reference, so they must stay alive until
        // runJob() has returned.
        HeldJob (juce::WaitableEvent& s, juce::WaitableEvent& h) : ProgressableJob ("HeldJob"), started (s), hold (h) {}

        JobStatus runJob() override
        {
            // Tells the test that the pool thread is now inside runJob().
            started.signal();
            hold.wait (10000);
            complete (juce::Result::ok());
            return jobHasFinished;
        }

        float getCurrentTaskProgress() override     { return 0.5f; }

    private:
        juce::WaitableEvent& started;
        juce::WaitableEvent& hold;
    };

    struct Outcome
    {
        std::vector<float> progress;   // job thread, read after the run
        juce::StringArray results;
        // Compared with the number of results: one result and a count of 1 mean it was delivered
        // on the message thread.
        int resultsOnMessageThread = 0;
    };

    // The callbacks refer to the outcome, so it must outlive the job. The returned pointer is one
    // more owner; a test that checks for release has to drop it or store it as a weak pointer.
    std::shared_ptr<StepJob> start (TestEngine& engine, RunningJobSlot& slot, Outcome& outcome,
                                    std::vector<float> steps, juce::WaitableEvent* hold = nullptr,
                                    int removalTimeoutMs = 10000)
    {
        std::shared_ptr<StepJob> made;

        startJobWithProgressDialog (*engine, slot, [&] (JobProgressCallback p, JobCompletionCallback c)
        {
            made = std::make_shared<StepJob> (steps, hold);
            made->progressCallback = std::move (p);
            made->completionCallback = std::move (c);

            // Progress also goes to the test, which reads it after the run.
            made->progressCallback = [&outcome, inner = made->progressCallback] (float f)
            {
                // inner is a copy of the starter's callback, taken before the assignment replaces
                // it. Capturing the job here instead would make it own itself.
                outcome.progress.push_back (f);
                inner (f);
            };

            return made;
        },
        [&outcome] (const juce::Result& r)
        {
            outcome.results.add (r.wasOk() ? "ok" : r.getErrorMessage());

            if (juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++outcome.resultsOnMessageThread;
        },
        removalTimeoutMs);

        return made;
    }
}

TEST (ProgressableJob, StarterPassesProgressAndCompletesOnceOnTheMessageThreadThenReleasesTheJob)
{
    TestEngine engine;
    RunningJobSlot slot;
    Outcome outcome;

    // The last two steps lie outside the range and are held to it on the way out: 1.5 arrives as
    // 1.0 and -1.0 as 0.0.
    std::weak_ptr<StepJob> job = start (engine, slot, outcome, { 0.0f, 0.25f, 1.0f, 1.5f, -1.0f });
    EXPECT_EQ (slot, job.lock());
    EXPECT_EQ (engine->getBackgroundJobs().getNumJobs(), 1);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return outcome.results.size() > 0; }));
    // Time for a second result to turn up, which would make the joined text "ok|ok".
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_EQ (outcome.results.joinIntoString ("|"), "ok");
    EXPECT_EQ (outcome.resultsOnMessageThread, 1);
    EXPECT_EQ (outcome.progress, (std::vector<float> { 0.0f, 0.25f, 1.0f, 1.0f, 0.0f }));
    EXPECT_EQ (slot, nullptr);
    EXPECT_TRUE (job.expired());
    EXPECT_EQ (engine->getBackgroundJobs().getNumJobs(), 0);
    EXPECT_EQ (getNumJobsKeptAlive(), 0);
}

TEST (ProgressableJob, JobCancelledWhileQueuedReportsCanceledAtItsFirstCheck)
{
    TestEngine engine;
    auto& pool = engine->getBackgroundJobs().pool;

    // Every pool thread busy, so the job waits in the queue.
    voxlane_test::BusyPool busy (pool);
    // With even one thread free the job could start before the cancel, and the test would prove
    // nothing about queued jobs.
    ASSERT_EQ (busy.state->busy.load(), pool.getNumThreads());

    RunningJobSlot slot;
    Outcome outcome;
    std::weak_ptr<StepJob> job = start (engine, slot, outcome, { 0.5f });

    ASSERT_NE (slot, nullptr);
    EXPECT_FALSE (slot->isRunning());
    // The cancel must come before the threads are released, or the job could report 0.5 first.
    // Cancelling does not complete the job; it reports "canceled" once a thread runs it and it
    // finds the flag.
    slot->cancel();
    busy.state->release.signal();

    ASSERT_TRUE (pumpMessagesUntil ([&] { return outcome.results.size() > 0; }));
    EXPECT_EQ (outcome.results.joinIntoString ("|"), "canceled");
    EXPECT_TRUE (outcome.progress.empty());
    EXPECT_TRUE (job.expired());
}

TEST (ProgressableJob, JobStillRunningWhenItsRemovalTimesOutIsKeptUntilItReturns)
{
    TestEngine engine;
    RunningJobSlot slot;
    Outcome outcome;
    juce::WaitableEvent hold;

    // The job stays in runJob() for up to 10 seconds after completing, far beyond the 20 ms its
    // removal is given.
    auto started = start (engine, slot, outcome, { 1.0f }, &hold, 20);
    std::weak_ptr<StepJob> job = started;
    started.reset();

    // The result arrives while runJob() is held: the removal gives up after 20 ms.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return outcome.results.size() > 0; }));
    EXPECT_EQ (slot, nullptr);
    ASSERT_FALSE (job.expired());
    EXPECT_FALSE (job.lock()->returned.load());
    EXPECT_EQ (getNumJobsKeptAlive(), 1);

    // Must leave the job alone, since its thread is still inside runJob() and would go on using a
    // deleted object.
    releaseStoppedJobs();
    EXPECT_FALSE (job.expired());

    hold.signal();
    // The pool has to be done with the job before the next release can free it. The temporary from
    // lock() keeps it alive during this wait.
    ASSERT_TRUE (engine->getBackgroundJobs().pool.waitForJobToFinish (job.lock().get(), 5000));
    releaseStoppedJobs();

    EXPECT_TRUE (job.expired());
    EXPECT_EQ (getNumJobsKeptAlive(), 0);
    EXPECT_EQ (outcome.results.joinIntoString ("|"), "ok");
}

TEST (ProgressableJob, RemovalWaitsForAJobThatCompletedDuringItsLastPoll)
{
    TestEngine engine;
    RunningJobSlot slot;
    Outcome outcome;
    juce::WaitableEvent hold;

    // The default removal timeout of 10 seconds is far longer than the 100 ms hold, so the removal
    // waits the job out and has no need to keep it aside.
    std::weak_ptr<StepJob> job = start (engine, slot, outcome, { 1.0f }, &hold);

    // Lets the "poll" end a little after the completion work has begun waiting.
    std::thread letGo ([&hold] { juce::Thread::sleep (100); hold.signal(); });

    // Kept in a variable and asserted after the join: a failing ASSERT returns at once, and
    // destroying a thread that is still joinable ends the program.
    auto reported = pumpMessagesUntil ([&] { return outcome.results.size() > 0; });
    letGo.join();
    ASSERT_TRUE (reported);
    EXPECT_TRUE (job.expired());
    EXPECT_EQ (getNumJobsKeptAlive(), 0);
}

TEST (ProgressableJob, AScreenDeletedWhileItsJobRunsIsNeverWrittenToAndTheJobOutlivesIt)
{
    TestEngine engine;

    // One way of starting a job into a given slot, so that the same loop checks each of them.
    struct Starter
    {
        const char* name;
        std::function<void (RunningJobSlot&, std::shared_ptr<ProgressableJob>)> start;
    };

    const Starter starters[] = {
        { "behind the progress dialog", [&engine] (RunningJobSlot& slot, std::shared_ptr<ProgressableJob> job)
          {
              startJobWithProgressDialog (*engine, slot, [job] (JobProgressCallback p, JobCompletionCallback c)
              {
                  job->progressCallback = std::move (p);
                  job->completionCallback = std::move (c);
                  return job;
              }, nullptr);
          } },
        // Its completion waits a little more, on a timer, for the mixer to settle.
        { "a card job of the pad screens", [&engine] (RunningJobSlot& slot, std::shared_ptr<ProgressableJob> job)
          {
              EXPECT_TRUE (startPadCardJob (*engine, slot, std::move (job), "Sending", 20, nullptr));
          } },
    };

    for (auto& s : starters)
    {
        SCOPED_TRACE (s.name);
        juce::WaitableEvent started, hold;
        auto job = std::make_shared<HeldJob> (started, hold);
        std::weak_ptr<HeldJob> watch = job;

        // The screen that keeps the job, on the heap as a screen is.
        auto screen = std::make_unique<RunningJobSlot>();
        s.start (*screen, std::move (job));
        ASSERT_EQ (screen->get(), watch.lock().get());
        // Without this wait the slot could be deleted before the job began, and the case of a
        // running job would be missed.
        ASSERT_TRUE (started.wait (10000));

        // Frees the slot itself, not just its contents, so a completion that still wrote to it
        // would touch freed memory.
        screen.reset();
        EXPECT_FALSE (watch.expired()) << "the job went while its thread still ran it";

        hold.signal();
        // The job uses the two events of this round by reference, so it has to be gone before they
        // are.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return watch.expired(); }, 10000));
        EXPECT_EQ (getNumJobsKeptAlive(), 0);
    }
}

TEST (ProgressableJob, CompletesOnlyOnceAndCannotBeCancelledByDefault)
{
    // Leaves canCancel() as the base class has it and makes complete() public, so that the test
    // can call it directly.
    struct TwiceJob  : public ProgressableJob
    {
        TwiceJob() : ProgressableJob ("TwiceJob") {}
        JobStatus runJob() override             { return jobHasFinished; }
        float getCurrentTaskProgress() override { return 0.0f; }
        using ProgressableJob::complete;
    };

    TwiceJob job;
    EXPECT_FALSE (job.canCancel());
    EXPECT_EQ (job.getJobName(), "TwiceJob");

    std::atomic<int> calls { 0 };
    job.completionCallback = [&] (const juce::Result&) { ++calls; };

    // The render listener on the message thread and the polling thread race to complete.
    auto other = std::async (std::launch::async, [&] { return job.complete (juce::Result::ok()); });
    // Whichever call comes first wins and returns true; the other returns false and does not reach
    // the callback.
    auto mine = job.complete (ProgressableJob::getCanceledResult());

    // get() also waits for the other thread, so the count read next is final.
    EXPECT_NE (mine, other.get());
    EXPECT_EQ (calls.load(), 1);
    EXPECT_TRUE (job.hasCompleted());
    EXPECT_EQ (ProgressableJob::getCanceledResult().getErrorMessage(), "canceled");
}
