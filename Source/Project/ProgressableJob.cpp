/*
 * Runs long jobs on the engine's background pool, with a modal progress dialog where there is a
 * display, and keeps a job object alive while its own thread may still be inside it. The starter
 * makes both callbacks, has the factory build the job, stores it in the caller's slot and queues
 * it. Progress goes from the job's thread through a locked target to the dialog. The result is
 * posted to the message thread, which closes the dialog, empties the slot, removes the job and
 * then tells the caller. A job that overstays its removal goes to a timer-driven keeper.
 */
#include "ProgressableJob.h"
#include "App/Dialogs/ProgressDialog.h"
#include "Engine/core/BackgroundJobManager.h"
#include "Engine/core/Engine.h"

namespace te = tracktion_engine;

namespace Brevane
{

ProgressableJob::~ProgressableJob()
{
    completionCallback = nullptr;
    progressCallback = nullptr;
}

const juce::Result& ProgressableJob::getCanceledResult()
{
    static const auto canceled = juce::Result::fail ("canceled");
    return canceled;
}

void ProgressableJob::reportProgress (float fraction)
{
    // NaN and the infinities become 0 before the clamp, as NaN fails every comparison and could
    // slip through it; 1.7 becomes 1.
    if (progressCallback != nullptr)
        progressCallback (juce::jlimit (0.0f, 1.0f, std::isfinite (fraction) ? fraction : 0.0f));
}

bool ProgressableJob::complete (const juce::Result& result)
{
    // The exchange reads and sets the flag in one step, so of two threads arriving together just
    // one goes on. The flag is never reset: a job object completes once in its life.
    if (completed.exchange (true))
        return false;

    if (completionCallback != nullptr)
        completionCallback (result);

    return true;
}

void ProgressableJob::cancel()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (manager == nullptr)
    {
        // Without a manager there is no pool to take the job off, so only the exit flag is set and
        // no completion is sent from here.
        signalJobShouldExit();
        return;
    }

    // Under the pool's lock the job is either taken off unstarted, or told to exit.
    if (manager->pool.removeJob (this, true, 0))
    {
        cancelledBeforeRunning();
        complete (getCancelResult());
    }
}

//==============================================================================
namespace
{
    /** Jobs whose removal from the pool timed out, held until their runJob() has
        returned: destroying one earlier would pull the object out from under
        its own thread. */
    class JobKeeper  : private juce::Timer
    {
    public:
        static JobKeeper& getInstance()
        {
            static JobKeeper keeper;
            return keeper;
        }

        void keep (std::shared_ptr<te::ThreadPoolJobWithProgress> job)
        {
            jobs.push_back (std::move (job));
            startTimer (100);
        }

        void releaseStopped()
        {
            // Moved out first: a job's destructor may start or end other jobs.
            std::vector<std::shared_ptr<te::ThreadPoolJobWithProgress>> stopped;

            for (auto it = jobs.begin(); it != jobs.end();)
            {
                if (hasLeftItsPool (**it))
                {
                    stopped.push_back (std::move (*it));
                    it = jobs.erase (it);
                }
                else
                {
                    ++it;
                }
            }

            // The timer stops before the jobs are destroyed: a destructor that hands in another
            // job restarts it, and stopping afterwards would leave that job unwatched.
            if (jobs.empty())
                stopTimer();

            stopped.clear();
        }

        int size() const    { return (int) jobs.size(); }

        static bool hasLeftItsPool (te::ThreadPoolJobWithProgress& job)
        {
            // The pool touches a job no more once it has dropped it from its list;
            // without a manager the pool is gone and only the thread's flag is left.
            if (te::BackgroundJobManager* m = job.manager)
                return ! m->pool.contains (&job);

            return ! job.isRunning();
        }

    private:
        std::vector<std::shared_ptr<te::ThreadPoolJobWithProgress>> jobs;

        void timerCallback() override   { releaseStopped(); }
    };

    /** The dialog's address for the job's progress calls, which may come after the
        dialog has gone (a job that outlived its removal). */
    struct ProgressTarget
    {
        juce::CriticalSection lock;
        ProgressDialog* dialog = nullptr;

        // The lock is held during the dialog call, so clear() waits for a call in progress, and no
        // later one can reach the dialog.
        void set (float fraction)
        {
            const juce::ScopedLock sl (lock);

            if (dialog != nullptr)
                dialog->setProgress (fraction);
        }

        void clear()
        {
            const juce::ScopedLock sl (lock);
            dialog = nullptr;
        }
    };
}

bool removeAndReleaseJob (std::shared_ptr<ProgressableJob>& job, int timeoutMs)
{
    auto taken = std::move (job);
    job.reset();
    return removeAndReleasePoolJob (std::move (taken), timeoutMs);
}

bool removeAndReleasePoolJob (std::shared_ptr<te::ThreadPoolJobWithProgress> taken, int timeoutMs)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (taken == nullptr)
        return true;

    // The false means a running job is not told to exit, only waited for. The return value isn't
    // needed, as the pool's list is checked next.
    if (te::BackgroundJobManager* m = taken->manager)
        m->pool.removeJob (taken.get(), false, timeoutMs);

    if (JobKeeper::hasLeftItsPool (*taken))
        return true;

    juce::Logger::outputDebugString ("A background job did not stop in time; it is kept until it does: " + taken->getJobName());
    JobKeeper::getInstance().keep (std::move (taken));
    return false;
}

int getNumJobsKeptAlive()
{
    JUCE_ASSERT_MESSAGE_THREAD
    return JobKeeper::getInstance().size();
}

void releaseStoppedJobs()
{
    JUCE_ASSERT_MESSAGE_THREAD
    JobKeeper::getInstance().releaseStopped();
}

//==============================================================================
RunningJobSlot::~RunningJobSlot()
{
    // A zero timeout keeps the owner's destruction from waiting: a queued job leaves the pool at
    // once, a running one goes to the keeper.
    if (*this != nullptr)
        removeAndReleaseJob (*this, 0);
}

//==============================================================================
std::shared_ptr<ProgressableJob> startJobWithProgressDialog (te::Engine& engine,
                                                             RunningJobSlot& runningJob,
                                                             const ProgressableJobFactory& factory,
                                                             std::function<void (const juce::Result&)> onFinished,
                                                             int removalTimeoutMs)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (runningJob == nullptr);

    auto target = std::make_shared<ProgressTarget>();
    // The callbacks are made before the job exists, so they share this box, filled in later. It is
    // weak because the job owns the callbacks, and a strong pointer would keep the job alive for
    // ever.
    auto weakJob = std::make_shared<std::weak_ptr<ProgressableJob>>();

    std::shared_ptr<ProgressDialog> dialog;

    // Without a display (a command-line run, the unit tests) the job runs all the same.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr)
    {
        dialog = std::make_shared<ProgressDialog> (TRANS ("Processing..."), [weakJob]
        {
            if (auto job = weakJob->lock())
                job->cancel();
        }, true);

        target->dialog = dialog.get();
    }

    juce::WeakReference<RunningJobSlot> slot (&runningJob);
    // Only looked up in the list of living engines later, never dereferenced, so it may outlive
    // the engine.
    auto* enginePtr = &engine;

    auto onProgress = [target] (float fraction) { target->set (fraction); };

    auto onCompletion = [target, dialog, slot, weakJob, enginePtr, removalTimeoutMs,
                         done = std::move (onFinished)] (const juce::Result& result) mutable
    {
        // Only the hand-over happens on the job's thread.
        juce::MessageManager::callAsync ([target, dialog, slot, weakJob, enginePtr, removalTimeoutMs, done, result]
        {
            juce::Logger::outputDebugString ("job finished");

            target->clear();

            if (dialog != nullptr)
                dialog->exitModalState (0);

            // This strong pointer keeps the job alive when the slot is emptied below, as its
            // runJob() may not have returned yet.
            auto finishedJob = weakJob->lock();

            // The slot is emptied only if it still holds this job; it may be gone or hold another
            // by now.
            if (auto* owner = slot.get(); owner != nullptr && *owner == finishedJob)
                owner->reset();

            removeAndReleaseJob (finishedJob, removalTimeoutMs);

            // Called last, so the callback finds the slot empty and may start the next job in it.
            if (done != nullptr && te::Engine::getEngines().contains (enginePtr))
                done (result);
        });
    };

    auto job = factory (std::move (onProgress), std::move (onCompletion));

    if (job == nullptr)
        return {};

    *weakJob = job;
    // Box and slot are filled before the job is queued, because it may complete on a pool thread
    // before addJob() returns.
    runningJob = job;
    engine.getBackgroundJobs().addJob (job.get(), false);

    // Even a job that is already done can't close the dialog too early: its completion waits in
    // the message queue until this function has returned.
    if (dialog != nullptr)
        dialog->enterModalState (true, nullptr, false);

    return job;
}

RunningJobSlot EditOperations::currentRenderJob;

} // namespace Brevane
