/*
 * Queues render jobs per edit, runs them on the background pool and tells listeners how they
 * ended. A job goes from created to queued to running to ended; the manager makes these changes on
 * the message thread, while runJob() works on a pool thread and posts its end back as a message to
 * jobEnded(). Reference counts show whether anyone still wants a job: a 20 ms timer and
 * shouldStop() both give up one that only the manager holds. Queues hold plain pointers, so a
 * job's entry in the jobs array must outlast its place in the queue.
 */
#include "RenderManager.h"
#include "Engine/core/BackgroundJobManager.h"
#include "Engine/model/Edit.h"
#include "Engine/core/Engine.h"

namespace tracktion_engine
{

//==============================================================================
RenderManager::Job::Job (Engine& e, const juce::String& name, Edit* ed, const juce::File& dest)
    : ThreadPoolJobWithProgress (name),
      engine (e),
      destFile (dest),
      edit (ed),
      editRef (ed)
{
}

RenderManager::Job::~Job()
{
    // The manager keeps a running job alive until the pool has let go of it.
    jassert (state != State::running);
}

// A listener added after the end was reported would otherwise wait for ever, so it gets its own
// jobFinished call, posted as a message.
void RenderManager::Job::addListener (Listener* l)
{
    if (l == nullptr)
        return;

    const juce::ScopedLock sl (listenerLock);

    if (! listeners.addIfNotAlreadyThere (l))
        return;

    if (endReported && ! reportingEnd)
    {
        juce::MessageManager::callAsync ([job = Ptr (this), l]
        {
            // The listener may have been removed before the message arrives; its pointer is only
            // compared until it is found in the list.
            const juce::ScopedLock lock (job->listenerLock);

            if (job->listeners.contains (l))
                l->jobFinished (*job, job->completedOk.load());
        });
    }
}

// Callbacks run with this lock held, so a removal from another thread waits for a round of calls
// under way. A listener may remove itself from inside a callback, as the lock is re-entrant.
void RenderManager::Job::removeListener (Listener* l)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.removeFirstMatchingValue (l);
}

void RenderManager::Job::stop()
{
    {
        const juce::ScopedLock sl (stopLock);
        stopped = true;
    }

    signalJobShouldExit();
}

// The answer sticks: once true it stays true, even if someone takes a new reference later.
// Otherwise a render could abandon its work while a new caller believes it has joined it.
bool RenderManager::Job::shouldStop() const
{
    const juce::ScopedLock sl (stopLock);

    // While queued or running the manager holds one reference; nobody else means nobody waits.
    if (! stopped && (shouldExit() || getReferenceCount() <= 1))
        stopped = true;

    return stopped;
}

// Shares stopLock with shouldStop(), so either the new reference is taken before the count is
// looked at, or the stop is seen here and the caller gets nullptr.
RenderManager::Job::Ptr RenderManager::Job::takeIfStillWanted()
{
    const juce::ScopedLock sl (stopLock);

    if (stopped || hasFinished() || shouldExit())
        return {};

    return Ptr (this);
}

juce::ThreadPoolJob::JobStatus RenderManager::Job::runJob()
{
    // Posted ahead of the message that ends the job, so listeners hear jobStarted before
    // jobFinished.
    juce::MessageManager::callAsync ([job = Ptr (this)] { job->reportStarted(); });

    bool ok = false;

    if (! shouldStop())
    {
        try
        {
            ok = render();
        }
        catch (const std::exception& e)
        {
            juce::Logger::writeToLog ("Render failed: " + juce::String (e.what()));
            ok = false;
        }
    }

    if (ok)
        progress = 1.0f;

    // Stored before finished is set, so code that waits for that flag finds the final result.
    completedOk = ok;
    finished = true;

    // The Ptr keeps the job alive until the message is delivered; if the manager has gone by then,
    // nothing is called.
    juce::MessageManager::callAsync ([job = Ptr (this), m = renderManager]
    {
        if (auto* rm = m.get())
            rm->jobEnded (*job);
    });

    return jobHasFinished;
}

void RenderManager::Job::callListeners (const std::function<void (Listener&)>& callback)
{
    const juce::ScopedLock sl (listenerLock);

    // Listeners may remove themselves or others while being called.
    for (auto* l : juce::Array<Listener*> (listeners))
        if (listeners.contains (l))
            callback (*l);
}

void RenderManager::Job::reportStarted()
{
    callListeners ([this] (Listener& l) { l.jobStarted (*this); });
}

// Reports the end once at most; later calls return at the endReported check.
void RenderManager::Job::reportFinished()
{
    const juce::ScopedLock sl (listenerLock);

    if (endReported)
        return;

    endReported = true;
    reportingEnd = true;
    const bool ok = completedOk.load();
    callListeners ([this, ok] (Listener& l) { l.jobFinished (*this, ok); });
    reportingEnd = false;
}

//==============================================================================
RenderManager::RenderManager (Engine& e)
    : engine (e)
{
}

RenderManager::~RenderManager()
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopTimer();

    auto& backgroundJobs = engine.getBackgroundJobs();

    // All jobs are told to exit before any is waited for, so running ones wind down side by side.
    for (auto* job : jobs)
        job->signalJobShouldExit();

    for (auto* job : jobs)
    {
        if (job->state == Job::State::running)
        {
            if (! backgroundJobs.pool.removeJob (job, true, Engine::jobShutdownTimeoutMs))
            {
                // Still inside render() after the wait: leaking it is safer than
                // deleting it under the pool thread's feet.
                job->incReferenceCount();
            }

            backgroundJobs.removeJob (job);
        }

        job->state = Job::State::ended;
    }

    // The queues' plain pointers go before the references that keep the jobs alive.
    queues.clear();
    jobs.clear();
}

// Takes a job only in its created state, so a job can't be queued twice.
void RenderManager::addJob (const Job::Ptr& job)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (job == nullptr || job->state != Job::State::created)
        return;

    job->renderManager = this;
    job->state = Job::State::queued;
    jobs.add (job);

    auto& queue = queues[job->edit];
    queue.push_back (job.get());

    // Running jobs stay in their queue until they end, so a size of 1 means the edit was idle
    // before. Adding A and then B while A is active calls editRendersStarted for A only.
    if (queue.size() == 1)
        if (auto* e = job->editRef.get())
            callEditRenderListeners ([e] (EditRenderListener& l) { l.editRendersStarted (*e); });

    startQueuedJobs (queue);

    if (! isTimerRunning())
        startTimer (20);
}

// The job comes back with a reference already taken, so it can't be given up as unwanted between
// being found and being used.
RenderManager::Job::Ptr RenderManager::findJob (const juce::File& destFile) const
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto* job : jobs)
        if (job->destFile == destFile && job->canBeShared())
            if (auto wanted = job->takeIfStillWanted())
                return wanted;

    return {};
}

// The returned array holds a reference to each job, so keeping it also keeps abandoned renders
// going.
juce::ReferenceCountedArray<RenderManager::Job> RenderManager::getJobs() const
{
    return jobs;
}

bool RenderManager::isRenderingEdit (const Edit& e) const
{
    // Empty queues are erased, so an entry exists just while the edit has queued or running jobs.
    return queues.find (const_cast<Edit*> (&e)) != queues.end();
}

// Zero, or anything below it, means no limit. A lower limit leaves running jobs alone and only
// holds back new starts; a higher one takes effect at once.
void RenderManager::setMaxRendersPerEdit (int n)
{
    JUCE_ASSERT_MESSAGE_THREAD
    maxRendersPerEdit = juce::jmax (0, n);

    for (auto& entry : queues)
        startQueuedJobs (entry.second);
}

void RenderManager::addEditRenderListener (EditRenderListener* l)       { editRenderListeners.addIfNotAlreadyThere (l); }
void RenderManager::removeEditRenderListener (EditRenderListener* l)    { editRenderListeners.removeFirstMatchingValue (l); }

void RenderManager::callEditRenderListeners (const std::function<void (EditRenderListener&)>& callback)
{
    for (auto* l : juce::Array<EditRenderListener*> (editRenderListeners))
        if (editRenderListeners.contains (l))
            callback (*l);
}

// EditRenderJob's constructor calls this before it builds its graph, so listeners hear of the job
// before it is queued.
void RenderManager::editRenderJobCreated (Edit& e)
{
    callEditRenderListeners ([&e] (EditRenderListener& l) { l.editRenderJobCreated (e); });
}

//==============================================================================
void RenderManager::startJob (Job& job)
{
    job.state = Job::State::running;
    engine.getBackgroundJobs().addJob (&job, false);
}

// Starts jobs in the order they were added. With a limit of 2, A running and B and C queued, the
// count goes from 1 to 2 with B, and C waits.
void RenderManager::startQueuedJobs (std::deque<Job*>& queue)
{
    auto numRunning = (int) std::count_if (queue.begin(), queue.end(), [] (Job* j) { return j->state == Job::State::running; });

    for (auto* job : queue)
    {
        if (maxRendersPerEdit > 0 && numRunning >= maxRendersPerEdit)
            break;

        if (job->state == Job::State::queued)
        {
            startJob (*job);
            ++numRunning;
        }
    }
}

void RenderManager::jobEnded (Job& job)
{
    if (job.state != Job::State::running)
        return;

    // The job has left render(); wait for the pool to let go of it before it can be deleted.
    auto& backgroundJobs = engine.getBackgroundJobs();
    backgroundJobs.pool.removeJob (&job, false, Engine::jobShutdownTimeoutMs);
    backgroundJobs.removeJob (&job);

    // removeFromQueue() drops the manager's own reference, which could be the last one.
    Job::Ptr keepAlive (&job);
    job.state = Job::State::ended;
    // Resources go before listeners are told, and the job leaves its queue after that, so the next
    // render waiting on the limit starts once this one has been fully reported.
    job.releaseResources();
    job.reportFinished();
    removeFromQueue (job);
}

// Ends a job that never reached runJob(), so the result and the finished flag are set here. Its
// listeners get jobFinished without a jobStarted.
void RenderManager::finishWithoutRunning (Job& job)
{
    Job::Ptr keepAlive (&job);
    job.state = Job::State::ended;
    job.completedOk = false;
    job.finished = true;
    job.releaseResources();
    job.reportFinished();
    removeFromQueue (job);
}

// The caller must hold its own reference, since the job is still used after it leaves the array.
void RenderManager::removeFromQueue (Job& job)
{
    jobs.removeObject (&job);

    auto found = queues.find (job.edit);

    if (found == queues.end())
        return;

    auto& queue = found->second;
    queue.erase (std::remove (queue.begin(), queue.end(), &job), queue.end());

    if (queue.empty())
    {
        // Erased before the listeners are called, so isRenderingEdit() is already false for them.
        // job.edit serves only as a key here; editRef gives nullptr once the edit is gone, and
        // then nobody is told.
        queues.erase (found);

        if (auto* e = job.editRef.get())
            callEditRenderListeners ([e] (EditRenderListener& l) { l.editRendersFinished (*e); });
    }
    else
    {
        startQueuedJobs (queue);
    }

    if (jobs.isEmpty())
        stopTimer();
}

void RenderManager::timerCallback()
{
    // Look for jobs nobody but the manager wants any more.
    auto snapshot = jobs;   // one more reference to each while we look
    auto& backgroundJobs = engine.getBackgroundJobs();

    // Walks the copy because finishWithoutRunning() removes jobs from the real array.
    for (auto* job : snapshot)
    {
        // The pool drops a job told to exit before a thread picks it up, without
        // running it: end it here, or every later render of its edit waits for ever.
        // A job sets its finished flag before the pool lets go of it, so asking the
        // pool first tells a dropped job from one whose end is on its way.
        if (job->state == Job::State::running && ! backgroundJobs.pool.contains (job) && ! job->hasFinished())
        {
            backgroundJobs.removeJob (job);
            finishWithoutRunning (*job);
            continue;
        }

        // The array and the snapshot account for two references, so a count of 3 means someone
        // outside still holds the job and 2 means nobody does.
        if (job->getReferenceCount() > 2)
            continue;

        // A running job is only asked to exit and ends later through jobEnded(); a queued one can
        // be ended on the spot.
        if (job->state == Job::State::running)
            job->signalJobShouldExit();
        else if (job->state == Job::State::queued)
            finishWithoutRunning (*job);
    }

    if (jobs.isEmpty())
        stopTimer();
}

} // namespace tracktion_engine
