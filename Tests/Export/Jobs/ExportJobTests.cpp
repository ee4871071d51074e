// The export job framework: the status record, the run guard, cancelling while
// a render is awaited or while queued, the clean-up of every ending, and render
// requests shared by destination file.

#include <gtest/gtest.h>
#include <thread>

#include "ExportJobFixture.h"
#include "Export/Jobs/ExportRenderSupport.h"
#include "Engine/core/BackgroundJobManager.h"
#include "Support/MessagePump.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

using namespace Brevane;
using voxlane_test::pumpMessagesUntil;
using voxlane_test::TestEngine;
namespace te = tracktion_engine;

namespace
{
    /** A render that runs until the test lets it end, or it is told to stop. */
    class HeldRender  : public te::RenderManager::Job
    {
    public:
        HeldRender (te::Engine& e, const juce::File& dest) : Job (e, "Held render", nullptr, dest) {}

        // The returned value decides whether the render counts as completed.
        bool render() override
        {
            // Tells the tests that the render is under way: they wait for the export job's
            // progress to rise above zero before they release or cancel anything.
            setProgress (0.25f);

            // Waits in slices of 5 ms, so that a request to stop is noticed soon even if release
            // is never signalled.
            while (! shouldStop())
                if (release.wait (5))
                    return succeed;

            return false;
        }

        juce::WaitableEvent release;
        // Has to be set before release is signalled, since render() reads it as soon as the wait
        // ends.
        bool succeed = true;
    };

    /** An export job whose body waits for a held render, then does what the test
        scripted. It counts its clean-ups in the counter it is given. */
    class ScriptedExportJob  : public IExportJobBase
    {
    public:
        // The render starts here and not in run(), so it is already going while the job is still
        // queued. After a failed set-up render stays null, which the destructor allows for.
        ScriptedExportJob (te::Engine& e, const juce::File& dest, bool failInConstructor, std::atomic<int>* cleanUpCount = nullptr)
            : IExportJobBase ("Scripted Export Job"), cleanUps (cleanUpCount)
        {
            if (failInConstructor)
            {
                status.setFailed ("set-up failed");
                return;
            }

            render = new HeldRender (e, dest);
            // Attached before the render is handed to the manager, so that its end cannot be
            // missed.
            render->addListener (&listener);
            e.getRenderManager().addJob (render);
            status.setRendering();
        }

        // The order matters: the clean-up runs while this class's cleanUp() can still be called,
        // then the listener is detached before it is destroyed as a member. Last, the render is
        // told to stop, as otherwise a held render nobody releases would go on for good.
        ~ScriptedExportJob() override
        {
            cleanUpOnce();

            if (render != nullptr)
            {
                render->removeListener (&listener);
                render->signalJobShouldExit();
            }
        }

        float getCurrentTaskProgress() override
        {
            const auto s = getState();

            // The render makes up the first half of the job, so the held render's 0.25 reads as
            // 0.125 here.
            if (s == ExportJobState::rendering)
                return renderProgress.load() * 0.5f;

            // Relies on the order of the enum: finished and the states after it, cancelled among
            // them, count as fully done.
            return s >= ExportJobState::finished ? 1.0f : 0.0f;
        }

        bool canCancel() const override                 { return true; }
        ExportJobState getState() const override        { return status.getState(); }
        juce::String getErrorMessage() const override   { return status.getErrorMessage(); }

        // Called on the job's own thread between a completed render and the finished state. Set it
        // before the job is queued.
        std::function<void()> afterRender;
        std::atomic<bool> bodyRan { false };

    private:
        ExportJobStatus status;
        std::atomic<int>* cleanUps;
        te::RenderManager::Job::Ptr render;
        RenderingJobListener listener;
        std::atomic<float> renderProgress { 0.0f };

        ExportJobStatus& getStatus() override       { return status; }

        // The counter belongs to the test and not to the job, so it can still be read after the
        // job is destroyed.
        void cleanUp() override
        {
            if (cleanUps != nullptr)
                ++*cleanUps;
        }

        void run() override
        {
            // The guard turns an exception from the body into a failed status. A job that failed
            // in its constructor does not get as far as the body, so render can be used there
            // without a null check.
            runGuarded (status, [this]
            {
                bodyRan = true;

                // False means the job was told to stop while it waited, which is a cancellation
                // and not a failure.
                if (! waitForRender (*render, listener, 10, [this] (float p) { renderProgress = p; }))
                {
                    status.set (ExportJobState::cancelled);
                    return;
                }

                // The wait also succeeds for a render that ended badly; only the listener knows
                // which it was.
                if (! listener.hasCompletedOk())
                {
                    status.setFailed ("Failed to render.");
                    return;
                }

                if (afterRender != nullptr)
                    afterRender();

                // Not reached when afterRender throws, so the failure recorded by the guard
                // stands.
                status.setFinished();
            });
        }
    };

    struct ExportJobTest  : public ::testing::Test
    {
        TestEngine engine;
        // Built from the engine's settings folder, so it has to be declared after the engine.
        juce::File dest = engine.getSettingsFolder().getChildFile ("held.wav");

        // Makes the job without queuing it; run() does that. Unless it fails in its constructor,
        // its held render is already with the manager.
        std::shared_ptr<ScriptedExportJob> start (bool failInConstructor = false, std::atomic<int>* cleanUps = nullptr)
        {
            auto job = std::make_shared<ScriptedExportJob> (*engine, dest, failInConstructor, cleanUps);
            return job;
        }

        /** Lets the held renders end, as completed or failed. */
        void endRenders (bool succeed)
        {
            for (auto* r : engine->getRenderManager().getJobs())
                if (auto* held = dynamic_cast<HeldRender*> (r))
                {
                    // Set before the signal, because the render's thread may read it the moment it
                    // wakes.
                    held->succeed = succeed;
                    held->release.signal();
                }
        }

        void run (ScriptedExportJob& job)
        {
            // Passing false leaves the job owned by the caller. That is why the tests take it out
            // of the pool before their pointer goes.
            engine->getBackgroundJobs().addJob (&job, false);
        }

        static bool waitFinished (ScriptedExportJob& job)
        {
            // Messages have to be pumped while waiting, since blocking this thread would hold up
            // whatever the job or its render needs from the message loop.
            return pumpMessagesUntil ([&] { return job.finished.load(); }, 10000);
        }
    };
}

TEST (ExportJobStatus, MessageIsShownOnlyWhenFailed)
{
    const ExportJobState states[] = { ExportJobState::idle, ExportJobState::rendering, ExportJobState::postProcessing,
                                      ExportJobState::copying, ExportJobState::copied, ExportJobState::finished,
                                      ExportJobState::cancelled };

    for (auto s : states)
    {
        SCOPED_TRACE ((int) s);
        ExportJobStatus status;
        // Puts a message in the record first, so that the check shows an old reason being hidden
        // by the next state and not merely absent.
        status.setFailed ("earlier reason");
        status.set (s);
        EXPECT_EQ (status.getState(), s);
        EXPECT_EQ (status.getErrorMessage(), juce::String());
    }

    ExportJobStatus failed;
    failed.setFailed ("reason");
    EXPECT_EQ (failed.getErrorMessage(), "reason");
}

TEST (ExportJobStatus, AssignAndMoveCarryStateAndMessage)
{
    auto step = ExportJobStatus::make (ExportJobState::failed, "step reason");
    ExportJobStatus job;
    job.setRendering();
    job.assignFrom (step);
    EXPECT_EQ (job.getState(), ExportJobState::failed);
    EXPECT_EQ (job.getErrorMessage(), "step reason");

    // Assigning a status to itself must leave both state and message as they were.
    job.assignFrom (job);
    EXPECT_EQ (job.getErrorMessage(), "step reason");

    ExportJobStatus moved (std::move (job));
    EXPECT_EQ (moved.getState(), ExportJobState::failed);
    EXPECT_EQ (moved.getErrorMessage(), "step reason");
}

// One thread rewrites the record while this one copies it. A copy has to hold either no text, from
// before the first write, or one whole message from "x0" to "x6".
TEST (ExportJobStatus, ConcurrentWritersAndReadersSeeWholeRecords)
{
    ExportJobStatus a, b;
    std::atomic<bool> stop { false };

    std::thread writer ([&]
    {
        for (int i = 0; i < 20000; ++i)
            a.setFailed ("x" + juce::String (i % 7));
        stop = true;
    });

    while (! stop)
    {
        b.assignFrom (a);
        auto text = b.getErrorMessage();
        EXPECT_TRUE (text.isEmpty() || text.startsWith ("x"));
    }

    // The thread uses a and stop by reference, so it has to end before they go out of scope.
    writer.join();
}

// A job that is failed from the start still has to report itself finished when the pool runs it,
// or whoever waits for it would wait in vain.
TEST_F (ExportJobTest, JobFailedAtConstructionRunsNoWorkButFinishes)
{
    auto job = start (true);
    EXPECT_EQ (job->getState(), ExportJobState::failed);
    EXPECT_EQ (job->getErrorMessage(), "set-up failed");

    run (*job);
    ASSERT_TRUE (waitFinished (*job));
    EXPECT_FALSE (job->bodyRan.load());
    EXPECT_EQ (job->getState(), ExportJobState::failed);
    engine->getBackgroundJobs().pool.removeJob (job.get(), false, 1000);
}

TEST_F (ExportJobTest, CancelWhileWaitingForTheRenderEndsCancelledWithoutText)
{
    auto job = start();
    run (*job);

    // Progress above zero proves that the body is inside its wait for the render, so the cancel
    // below meets that wait and not a queued job.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return job->getCurrentTaskProgress() > 0.0f; }, 5000));
    EXPECT_FLOAT_EQ (job->getCurrentTaskProgress(), 0.125f);

    // The held render is not released: the job has to end although its render has not completed.
    job->signalJobShouldExit();
    ASSERT_TRUE (waitFinished (*job));

    EXPECT_EQ (job->getState(), ExportJobState::cancelled);
    EXPECT_EQ (job->getErrorMessage(), juce::String());
    EXPECT_FLOAT_EQ (job->getCurrentTaskProgress(), 1.0f);
    engine->getBackgroundJobs().pool.removeJob (job.get(), false, 1000);
}

TEST_F (ExportJobTest, ExceptionsInABodyBecomeFailures)
{
    struct Case { std::function<void()> thrower; const char* message; };
    // The prefix depends on the type caught, and the rest is the exception's what(). For
    // std::bad_alloc the standard library chooses that text.
    const Case cases[] = {
        { [] { throw std::runtime_error ("disk on fire"); }, "Unknown error: disk on fire" },
        { [] { throw std::bad_alloc(); }, "Out of memory: std::bad_alloc" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        auto job = start();
        job->afterRender = c.thrower;
        run (*job);
        pumpMessagesUntil ([&] { return job->getCurrentTaskProgress() > 0.0f; }, 5000);

        // The thrower sits in afterRender, so the render has to complete before the exception can
        // happen.
        for (auto* r : engine->getRenderManager().getJobs())
            if (auto* held = dynamic_cast<HeldRender*> (r))
                held->release.signal();

        ASSERT_TRUE (waitFinished (*job));
        EXPECT_EQ (job->getState(), ExportJobState::failed);
        EXPECT_EQ (job->getErrorMessage(), juce::String (c.message));
        engine->getBackgroundJobs().pool.removeJob (job.get(), false, 1000);
    }
}

TEST_F (ExportJobTest, ARenderThatFailsIsReported)
{
    auto job = start();
    run (*job);
    pumpMessagesUntil ([&] { return job->getCurrentTaskProgress() > 0.0f; }, 5000);

    for (auto* r : engine->getRenderManager().getJobs())
        if (auto* held = dynamic_cast<HeldRender*> (r))
        {
            held->succeed = false;
            held->release.signal();
        }

    ASSERT_TRUE (waitFinished (*job));
    EXPECT_EQ (job->getErrorMessage(), "Failed to render.");
    engine->getBackgroundJobs().pool.removeJob (job.get(), false, 1000);
}

TEST_F (ExportJobTest, AJobStillRunningAfterItsRemovalTimedOutIsKeptUntilItReturns)
{
    auto job = start();
    // Watches the job's lifetime without prolonging it.
    std::weak_ptr<ScriptedExportJob> watch = job;
    juce::WaitableEvent hold;
    // Holds the job inside its body far longer than the 50 ms allowed for its removal below.
    job->afterRender = [&] { hold.wait (10000); };
    run (*job);
    pumpMessagesUntil ([&] { return job->getCurrentTaskProgress() > 0.0f; }, 5000);

    for (auto* r : engine->getRenderManager().getJobs())
        if (auto* held = dynamic_cast<HeldRender*> (r))
            held->release.signal();

    // Once the render is gone, the body has nothing left to wait for but hold.
    pumpMessagesUntil ([&] { return engine->getRenderManager().getJobs().isEmpty(); }, 5000);

    // Moved and not copied: a reference kept by the test would hold the job alive and prove
    // nothing.
    std::shared_ptr<IExportJobBase> asBase = std::move (job);
    removeAndReleaseExportJob (asBase, 50);
    EXPECT_EQ (asBase, nullptr);
    // The caller's pointer is null, yet the object lives on, because its thread is still inside
    // afterRender. It may be destroyed only after run() has returned.
    EXPECT_FALSE (watch.expired());

    hold.signal();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return watch.expired(); }, 5000));
}

TEST_F (ExportJobTest, AnExportRenderRecordsHowItEndedInTheStatus)
{
    // exitFirst asks to stop before the call, and makeJob set to false makes the factory return
    // null. goesOn is the expected return value: whether the export may carry on with its next
    // step.
    struct Case
    {
        const char* name;
        bool exitFirst, makeJob, renderSucceeds, exitDuringRender;
        double expectedLength;
        bool goesOn;
        ExportJobState state;
        const char* message;
    };

    // A failed render is excused only in the row whose expected length is 0.0. Where the export
    // goes on the state stays rendering, as the render is just one step and ending the job is left
    // to the caller.
    const Case cases[] = {
        { "exit before the render",        true,  true,  true,  false, 1.0, false, ExportJobState::cancelled, "" },
        { "no render job",                 false, false, true,  false, 1.0, false, ExportJobState::failed,    "Failed to create a rendering job" },
        { "failed with audio to render",   false, true,  false, false, 1.0, false, ExportJobState::failed,    "Failed to render" },
        { "failed with nothing to render", false, true,  false, false, 0.0, true,  ExportJobState::rendering, "" },
        { "completed",                     false, true,  true,  false, 1.0, true,  ExportJobState::rendering, "" },
        { "exit during the render",        false, true,  true,  true,  1.0, false, ExportJobState::cancelled, "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ExportJobStatus status;
        status.setRendering();
        std::atomic<bool> exit { c.exitFirst }, done { false }, wentOn { false };
        // Null until the factory has run on the worker, then the way for this thread to reach the
        // render.
        std::atomic<HeldRender*> held { nullptr };
        std::atomic<float> lastProgress { 0.0f };
        int created = 0;

        // The call blocks until the render is over, so it gets a thread of its own while this one
        // keeps the messages moving.
        std::thread worker ([&]
        {
            wentOn = runExportRender (status, [&]() -> te::RenderManager::Job::Ptr
            {
                ++created;

                if (! c.makeJob)
                    return {};

                auto* render = new HeldRender (*engine, dest);
                render->succeed = c.renderSucceeds;
                te::RenderManager::Job::Ptr ptr (render);
                engine->getRenderManager().addJob (render);
                // Published last, when the render is set up and a counted reference exists, so
                // that this thread never gets hold of a half-prepared one.
                held = render;
                return ptr;
            },
            [&] { return exit.load(); }, [&] (float p) { lastProgress = p; }, c.expectedLength);

            done = true;
        });

        // Either a render exists to act on, or the call returned without making one, as in the
        // first two rows.
        pumpMessagesUntil ([&] { return done.load() || held.load() != nullptr; }, 5000);

        if (auto* render = held.load())
        {
            // The render stays held here, so the exit request alone has to end the wait.
            if (c.exitDuringRender)
                exit = true;
            else
                render->release.signal();
        }

        const auto ended = pumpMessagesUntil ([&] { return done.load(); }, 10000);
        // Joined before the assertion, because leaving the test with a joinable std::thread would
        // terminate the program.
        worker.join();
        ASSERT_TRUE (ended);

        EXPECT_EQ (wentOn.load(), c.goesOn);
        EXPECT_EQ (status.getState(), c.state);
        EXPECT_EQ (status.getErrorMessage(), juce::String (c.message));
        // With the exit requested beforehand, the factory must not be called at all.
        EXPECT_EQ (created, c.exitFirst ? 0 : 1);

        if (c.goesOn)
        {
            // The held render itself reports no more than 0.25, so the full 1.0 has to come from
            // the completed step, even when the render failed with nothing to render.
            EXPECT_EQ (lastProgress.load(), 1.0f);
        }

        // The cases share one destination file, so the render of this one has to be gone before
        // the next asks for it.
        pumpMessagesUntil ([&] { return engine->getRenderManager().getJobs().isEmpty(); }, 5000);
    }
}

TEST (CreateEditRenderJob, TwoRequestsForOneFileShareARender)
{
    TestEngine engine;
    te::Edit edit (te::Edit::Options { *engine, {}, te::ProjectItemID (0, 1) });
    edit.ensureNumberOfAudioTracks (1);
    auto source = voxlane_test::writeConstantWav (engine.getSettingsFolder().getChildFile ("s.wav"), { 48000.0, 2, 24, 2.0 }, 0.1f);
    te::getAudioTracks (edit)[0]->insertWaveClip ("s", source, { { 0.0, 2.0 }, 0.0 }, false);

    auto dest = engine.getSettingsFolder().getChildFile ("mix.wav");
    auto first = createEditRenderJob (edit, dest, 44100.0, 16);
    auto second = createEditRenderJob (edit, dest, 44100.0, 16);
    // Same edit, rate and bit depth; only the file differs, and that alone must give a separate
    // render.
    auto other = createEditRenderJob (edit, dest.getSiblingFile ("other.wav"), 44100.0, 16);

    ASSERT_NE (first, nullptr);
    EXPECT_EQ (first.get(), second.get());
    EXPECT_NE (first.get(), other.get());

    RenderingJobListener listener;
    first->addListener (&listener);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return listener.hasFinished(); }, 20000));
    EXPECT_TRUE (listener.hasCompletedOk());

    double rate = 0;
    auto mix = voxlane_test::readWav (dest, &rate);
    EXPECT_EQ (rate, 44100.0);
    // Two seconds at the requested 44100 Hz make 88200 samples, although the source is at 48000
    // Hz.
    EXPECT_EQ (mix.getNumSamples(), 88200);
    EXPECT_EQ (mix.getNumChannels(), 2);

    // The render of the other file was never awaited and still reads the edit, which is destroyed
    // when this test ends.
    pumpMessagesUntil ([&] { return engine->getRenderManager().getJobs().isEmpty(); }, 20000);
}

TEST_F (ExportJobTest, CancellingAJobStillQueuedEndsItAtOnce)
{
    auto& pool = engine->getBackgroundJobs().pool;
    auto job = start();

    {
        // Keeps the pool occupied to the end of this block, so that the job added next stays in
        // the queue.
        voxlane_test::BusyPool busy (pool);
        run (*job);
        job->cancel();

        // Checked without pumping or waiting: cancel() has to finish a queued job before it
        // returns, since no pool thread will run it.
        EXPECT_TRUE (job->finished.load());
        EXPECT_FALSE (job->bodyRan.load());
        EXPECT_FALSE (pool.contains (job.get()));
        EXPECT_EQ (job->getState(), ExportJobState::cancelled);
    }

    pool.removeAllJobs (false, 10000);
}

TEST_F (ExportJobTest, EveryEndingCleansUpExactlyOnce)
{
    enum class Ending { finished, failedInRun, cancelledWhileRunning, cancelledWhileQueued, failedAtCreation, failedAtCreationAndQueued };

    struct Case { const char* name; Ending ending; ExportJobState state; };
    const Case cases[] = {
        { "finished",                         Ending::finished,                  ExportJobState::finished },
        { "failed in its run",                Ending::failedInRun,               ExportJobState::failed },
        { "cancelled while running",          Ending::cancelledWhileRunning,     ExportJobState::cancelled },
        { "cancelled while queued",           Ending::cancelledWhileQueued,      ExportJobState::cancelled },
        { "failed at creation, never queued", Ending::failedAtCreation,          ExportJobState::failed },
        { "failed at creation, queued",       Ending::failedAtCreationAndQueued, ExportJobState::failed },
    };

    auto& pool = engine->getBackgroundJobs().pool;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Declared before the job, so that the counter is still there when the job's destructor
        // counts through its pointer.
        std::atomic<int> cleanUps { 0 };
        const bool failsAtCreation = c.ending == Ending::failedAtCreation || c.ending == Ending::failedAtCreationAndQueued;
        auto job = start (failsAtCreation, &cleanUps);

        switch (c.ending)
        {
            // Both endings take the same path up to the render; only its result sends the job to
            // finished or to failed.
            case Ending::finished:
            case Ending::failedInRun:
                run (*job);
                pumpMessagesUntil ([&] { return job->getCurrentTaskProgress() > 0.0f; }, 5000);
                endRenders (c.ending == Ending::finished);
                break;

            case Ending::cancelledWhileRunning:
                run (*job);
                pumpMessagesUntil ([&] { return job->getCurrentTaskProgress() > 0.0f; }, 5000);
                job->cancel();
                break;

            // The count is checked while the pool is still busy, so the clean-up must have come
            // from cancel() and not from a run.
            case Ending::cancelledWhileQueued:
            {
                voxlane_test::BusyPool busy (pool);
                run (*job);
                job->cancel();
                EXPECT_EQ (cleanUps.load(), 1);
                break;
            }

            // There is no render to release: the pool runs the job, the body is skipped, and the
            // clean-up still has to happen.
            case Ending::failedAtCreationAndQueued:
                run (*job);
                break;

            case Ending::failedAtCreation:
                // Nothing has run or cancelled this job, so its clean-up is left to the
                // destructor, and the count becomes 1 only at the reset below.
                EXPECT_EQ (cleanUps.load(), 0);
                break;
        }

        if (c.ending != Ending::failedAtCreation)
        {
            ASSERT_TRUE (waitFinished (*job));
            EXPECT_EQ (cleanUps.load(), 1);
            // The pool does not own the job, so it has to let go before the reset destroys it.
            pool.removeJob (job.get(), false, 10000);
        }

        EXPECT_EQ (job->getState(), c.state);
        // Drops the last reference. The destructor asks for the clean-up again, so a count still
        // at 1 shows that the repeated request does nothing.
        job.reset();
        EXPECT_EQ (cleanUps.load(), 1);
        pumpMessagesUntil ([&] { return engine->getRenderManager().getJobs().isEmpty(); }, 10000);
    }
}
