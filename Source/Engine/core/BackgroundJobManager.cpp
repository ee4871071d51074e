/*
 * Keeps a locked list of jobs beside the thread pool that runs them; a listed job points back to
 * its manager.
 */
#include "BackgroundJobManager.h"

namespace tracktion_engine
{

BackgroundJobManager::BackgroundJobManager (int numThreads)
    : pool (juce::jmax (4, numThreads))
{
}

BackgroundJobManager::~BackgroundJobManager()
{
    // Done before taking listLock, so a job ending on a pool thread can still take itself off the
    // list during the wait of up to 10 seconds.
    pool.removeAllJobs (true, 10000);

    const juce::ScopedLock sl (listLock);

    // Jobs still listed may outlive the manager.
    for (auto* job : jobs)
        job->manager = nullptr;

    jobs.clear();
}

void BackgroundJobManager::addJob (ThreadPoolJobWithProgress* job, bool takeOwnership)
{
    jassert (job != nullptr);

    if (job == nullptr)
        return;

    // Set and listed before the pool gets the job, which may run and finish at once.
    job->manager = this;

    {
        const juce::ScopedLock sl (listLock);
        jobs.addIfNotAlreadyThere (job);
    }

    sendChangeMessage();
    pool.addJob (job, takeOwnership);
}

void BackgroundJobManager::removeJob (ThreadPoolJobWithProgress* job)
{
    {
        const juce::ScopedLock sl (listLock);

        if (! jobs.contains (job))
            return;

        jobs.removeFirstMatchingValue (job);
    }

    job->manager = nullptr;
    sendChangeMessage();
}

juce::Array<ThreadPoolJobWithProgress*> BackgroundJobManager::getJobs() const
{
    const juce::ScopedLock sl (listLock);
    return jobs;
}

int BackgroundJobManager::getNumJobs() const
{
    const juce::ScopedLock sl (listLock);
    return jobs.size();
}

} // namespace tracktion_engine
