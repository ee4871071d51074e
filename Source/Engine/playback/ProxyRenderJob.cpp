/*
 * Runs time-stretch renders on the background pool and reports how they ended. startIfNeeded()
 * lists the proxy file and queues a job; runJob() renders, takes the file off the list and posts
 * the result to the listeners. The list has a lock because pool threads change it too, while the
 * listener array is used on the message thread alone.
 */
#include "ProxyRenderJob.h"
#include "Engine/core/BackgroundJobManager.h"
#include "Engine/core/Engine.h"

namespace tracktion_engine
{

namespace
{
    // Jobs still making their file, so one proxy is never made twice at once.
    struct RunningJobs
    {
        juce::CriticalSection lock;
        // Parallel arrays: one index is one job, so entries are added and removed in pairs.
        // Removal looks up the proxy file, as two jobs may share a source.
        juce::Array<juce::File> files, sources;   // the proxy each job makes, and what it is made from
    };

    RunningJobs& getRunningJobs()
    {
        static RunningJobs running;
        return running;
    }

    void removeRunningJob (const juce::File& proxyFile)
    {
        auto& running = getRunningJobs();
        const juce::ScopedLock sl (running.lock);
        auto index = running.files.indexOf (proxyFile);

        // Finding nothing is normal, since runJob() and the destructor both call this for the same
        // job.
        if (index >= 0)
        {
            running.files.remove (index);
            running.sources.remove (index);
        }
    }

    juce::Array<ProxyRenderJob::Listener*>& getListeners()
    {
        static juce::Array<ProxyRenderJob::Listener*> listeners;
        return listeners;
    }
}

//==============================================================================
ProxyRenderJob::ProxyRenderJob (Engine& e, const TimeStretchProxy::Params& p)
    : ThreadPoolJobWithProgress (TRANS("Stretching") + " " + p.source.getFileName()),
      proxyFile (p.getProxyFile (e)),
      engine (e),
      params (p)
{
}

ProxyRenderJob::~ProxyRenderJob()
{
    // A job deleted before it ran never reaches the removal in runJob(), and a leftover entry
    // would stop this proxy from being started again.
    removeRunningJob (proxyFile);
}

bool ProxyRenderJob::startIfNeeded (Engine& engine, const TimeStretchProxy::Params& params)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto file = params.getProxyFile (engine);

    if (file.existsAsFile())
        return false;

    {
        auto& running = getRunningJobs();
        const juce::ScopedLock sl (running.lock);

        if (running.files.contains (file))
            return false;

        // Listed before the job is queued, because a pool thread may finish it and remove the
        // entry before addJob() returns.
        running.files.add (file);
        running.sources.add (params.source);
    }

    engine.getBackgroundJobs().addJob (new ProxyRenderJob (engine, params), true);
    return true;
}

bool ProxyRenderJob::isBeingMade (const juce::File& file)
{
    auto& running = getRunningJobs();
    const juce::ScopedLock sl (running.lock);
    return running.files.contains (file);
}

bool ProxyRenderJob::isMakingProxyOf (const juce::File& sourceFile)
{
    auto& running = getRunningJobs();
    const juce::ScopedLock sl (running.lock);
    return running.sources.contains (sourceFile);
}

void ProxyRenderJob::addListener (Listener* l)
{
    JUCE_ASSERT_MESSAGE_THREAD
    getListeners().addIfNotAlreadyThere (l);
}

void ProxyRenderJob::removeListener (Listener* l)
{
    JUCE_ASSERT_MESSAGE_THREAD
    getListeners().removeFirstMatchingValue (l);
}

juce::ThreadPoolJob::JobStatus ProxyRenderJob::runJob()
{
    auto ok = TimeStretchProxy::render (engine, params, [this] { return shouldExit(); }, &progress);

    // Off the list before anyone hears of it, so a rebuild sees the file as made.
    removeRunningJob (proxyFile);

    // The file and result are captured by value, as the job may be gone when the message arrives.
    juce::MessageManager::callAsync ([file = proxyFile, ok]
    {
        // Walks a copy, so callbacks may add or remove listeners. If the first removes the second,
        // the check below skips it.
        auto toTell = getListeners();

        for (auto* l : toTell)
            if (getListeners().contains (l))
                l->proxyJobFinished (file, ok);
    });

    return jobHasFinished;
}

} // namespace tracktion_engine
