/*
 * Checks how jobs move through an engine's background job list and its thread pool, using small
 * jobs that either set a flag or poll for one. The bool passed to addJob says whether the pool
 * deletes the job. Jobs the test keeps are run to their end and taken out of the pool before they
 * are destroyed, as a worker may still be using them.
 */
#include <gtest/gtest.h>

#include "Support/MessagePump.h"
#include "Support/TestEngine.h"

using namespace tracktion_engine;

namespace
{
    struct FlagJob  : public ThreadPoolJobWithProgress
    {
        FlagJob() : ThreadPoolJobWithProgress ("flag") {}

        JobStatus runJob() override         { ran = true; return jobHasFinished; }
        float getCurrentTaskProgress() override { return ran ? 1.0f : 0.0f; }

        std::atomic<bool> ran { false };
    };

    /** Polls until another job has produced its result, as render steps do. */
    struct WaitingJob  : public ThreadPoolJobWithProgress
    {
        explicit WaitingJob (std::atomic<bool>& r) : ThreadPoolJobWithProgress ("waiting"), result (r) {}

        JobStatus runJob() override
        {
            // Gives up after 1000 sleeps of 5 ms, about 5 seconds, so a result that does not come
            // fails the test instead of hanging it. That is shorter than the 10000 ms the test
            // waits for the job.
            for (int i = 0; i < 1000 && ! result; ++i)
                juce::Thread::sleep (5);

            finishedWithResult = result.load();
            return jobHasFinished;
        }

        float getCurrentTaskProgress() override { return 0.0f; }

        std::atomic<bool>& result;
        std::atomic<bool> finishedWithResult { false };
    };
}

TEST (BackgroundJobManager, AJobNotOwnedByThePoolSurvivesRemovalAndLeavesTheListWhenDeleted)
{
    voxlane_test::TestEngine engine;
    auto& jobs = engine->getBackgroundJobs();

    auto job = std::make_unique<FlagJob>();
    jobs.addJob (job.get(), false);

    EXPECT_EQ (job->manager, &jobs);
    EXPECT_TRUE (jobs.getJobs().contains (job.get()));

    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return job->ran.load(); }));
    // The flag is set inside runJob, so the worker may still be in the job at this point. Passing
    // false lets it finish rather than asking it to stop.
    EXPECT_TRUE (jobs.pool.removeJob (job.get(), false, 10000));

    // Still alive and still listed: only its destructor takes it off the list.
    EXPECT_TRUE (jobs.getJobs().contains (job.get()));
    // Kept only to compare addresses; it is not dereferenced after the reset.
    auto* raw = job.get();
    job.reset();
    EXPECT_FALSE (jobs.getJobs().contains (raw));
}

TEST (BackgroundJobManager, JobsWaitingOnAnotherJobAllFinishEvenOnFewCores)
{
    voxlane_test::TestEngine engine;
    auto& jobs = engine->getBackgroundJobs();
    EXPECT_GE (jobs.pool.getNumThreads(), 4);

    // Declared before the jobs because they hold references to it.
    std::atomic<bool> result { false };
    std::vector<std::unique_ptr<WaitingJob>> waiting;

    for (int i = 0; i < 4; ++i)
    {
        waiting.push_back (std::make_unique<WaitingJob> (result));
        jobs.addJob (waiting.back().get(), false);
    }

    struct Producer  : public ThreadPoolJobWithProgress
    {
        explicit Producer (std::atomic<bool>& r) : ThreadPoolJobWithProgress ("producer"), result (r) {}
        JobStatus runJob() override                 { result = true; return jobHasFinished; }
        float getCurrentTaskProgress() override     { return 0.0f; }
        std::atomic<bool>& result;
    } producer (result);

    // Comes fifth in the queue, behind four jobs that each hold a thread while they poll.
    jobs.addJob (&producer, false);

    for (auto& w : waiting)
    {
        EXPECT_TRUE (jobs.pool.waitForJobToFinish (w.get(), 10000));
        EXPECT_TRUE (w->finishedWithResult.load());
        jobs.pool.removeJob (w.get(), false, 1000);
    }

    jobs.pool.removeJob (&producer, false, 1000);
}

TEST (BackgroundJobManager, OwnedJobsAreDeletedByThePoolAndListChangesAreBroadcast)
{
    voxlane_test::TestEngine engine;
    auto& jobs = engine->getBackgroundJobs();

    struct Listener  : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
        int changes = 0;
    } listener;

    jobs.addChangeListener (&listener);
    jobs.addJob (new FlagJob(), true);

    // Deletion happens on a pool thread and the change notice arrives on the message thread, so
    // both conditions are awaited together.
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return jobs.getNumJobs() == 0 && listener.changes > 0; }));
    jobs.removeChangeListener (&listener);
}
