#pragma once

#include "Engine/core/ThreadPoolJobWithProgress.h"
#include <juce_core/juce_core.h>
#include <atomic>
#include <functional>
#include <memory>

namespace tracktion_engine { class Engine; }

namespace Brevane
{

/** A long step on the engine's background pool that hands its progress and its
    result to whoever started it (see startJobWithProgressDialog).

    Subclasses give the job name to the base, report progress with
    reportProgress and end each run with complete(); the factory that creates
    the job sets both callbacks before the job goes onto the pool. */
class ProgressableJob  : public tracktion_engine::ThreadPoolJobWithProgress
{
public:
    using ThreadPoolJobWithProgress::ThreadPoolJobWithProgress;
    ~ProgressableJob() override;

    /** Job thread: fractions from 0 to 1. */
    std::function<void (float)> progressCallback;

    /** Called once per run: on the job's thread, or on the message thread for the
        success of a job that waits for engine renders. */
    std::function<void (const juce::Result&)> completionCallback;

    /** What the combine, track render and automatic jobs report when cancelled. */
    static const juce::Result& getCanceledResult();

    /** True once complete() has been called. Any thread. */
    bool hasCompleted() const noexcept          { return completed.load(); }

    /** The result a cancelled run reports. */
    virtual juce::Result getCancelResult() const    { return getCanceledResult(); }

    /** Asks the job to stop. A job still waiting on its pool is taken off it and
        completes at once with its cancel result: the pool would drop it unrun,
        and nobody would hear of it. Message thread. */
    void cancel();

protected:
    /** Message thread: a cancel has taken the job off its pool before it ran, and
        it is about to complete with its cancel result. A job that set work going
        when it was made (renders) stops it here, as its run never will. */
    virtual void cancelledBeforeRunning() {}

    /** Passes the fraction, clamped to 0…1, to progressCallback. */
    void reportProgress (float fraction);

    /** Calls completionCallback (when set) with the result, unless the run has
        already completed: the render-finished listener and the polling thread
        may both get here, and only the first one counts. Returns whether this
        call was the first. Any thread. */
    bool complete (const juce::Result&);

private:
    std::atomic<bool> completed { false };

    JUCE_DECLARE_NON_COPYABLE (ProgressableJob)
};

//==============================================================================
/** Where a screen keeps the job it runs (empty when none runs). The job's
    completion reaches it only through a weak reference, so a screen deleted
    while its job runs (the program quits during a card job) is never written
    to; a job still in it then is taken off its pool, or kept until its run has
    returned (see removeAndReleaseJob). Message thread only. */
class RunningJobSlot  : public std::shared_ptr<ProgressableJob>
{
public:
    RunningJobSlot() = default;
    ~RunningJobSlot();

    using std::shared_ptr<ProgressableJob>::operator=;

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (RunningJobSlot)
    JUCE_DECLARE_NON_COPYABLE (RunningJobSlot)
};

using JobProgressCallback = std::function<void (float)>;
using JobCompletionCallback = std::function<void (const juce::Result&)>;

/** Builds a job with its two callbacks already set. */
using ProgressableJobFactory = std::function<std::shared_ptr<ProgressableJob> (JobProgressCallback, JobCompletionCallback)>;

//==============================================================================
/** Takes the job off its manager's pool, waiting up to timeoutMs for its runJob()
    to return, and resets the pointer. A job that is still running when the
    wait ends is kept alive (not destroyed under its own thread) and let go by
    the message thread once its runJob() has returned. Message thread only.
    Returns false when the job had to be kept. */
bool removeAndReleaseJob (std::shared_ptr<ProgressableJob>& job, int timeoutMs = 10000);

/** The same for any pool job the caller holds the last interest in. */
bool removeAndReleasePoolJob (std::shared_ptr<tracktion_engine::ThreadPoolJobWithProgress> job, int timeoutMs = 10000);

/** How many jobs removeAndReleaseJob is still keeping alive. */
int getNumJobsKeptAlive();

/** Lets go of the kept jobs whose runJob() has returned (also done by a timer). */
void releaseStoppedJobs();

//==============================================================================
/** Runs a job the way every long edit step runs: behind a modal "Processing..."
    dialog with "Cancel" (when there is a display to show it on), on the engine's
    background pool, which doesn't own the job.

    runningJob holds the job while it may run. When the job has completed, on
    the message thread: the dialog closes, the job is removed from the pool and
    released, then onFinished gets the result (not when the engine has gone
    meanwhile). Returns the new job, or nullptr when the factory made none.
    Message thread only. */
std::shared_ptr<ProgressableJob> startJobWithProgressDialog (tracktion_engine::Engine&,
                                                             RunningJobSlot& runningJob,
                                                             const ProgressableJobFactory&,
                                                             std::function<void (const juce::Result&)> onFinished,
                                                             int removalTimeoutMs = 10000);

namespace EditOperations
{
    /** The render job of the edit operations that is running (combine, track render,
        automatic effect), empty when none runs. Only one runs at a time: its dialog
        is modal. Message thread only. */
    extern RunningJobSlot currentRenderJob;
}

} // namespace Brevane
