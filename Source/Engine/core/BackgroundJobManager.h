#pragma once

#include <juce_events/juce_events.h>
#include "ThreadPoolJobWithProgress.h"

namespace tracktion_engine
{

/** The engine's pool for long work (renders, exports, transfers) and the list of
    jobs on it. The list broadcasts a change (asynchronously, on the message
    thread) whenever a job is added or leaves it. */
class BackgroundJobManager  : public juce::ChangeBroadcaster
{
public:
    explicit BackgroundJobManager (int numThreads);
    ~BackgroundJobManager() override;

    /** Puts the job on the list and on the pool. With takeOwnership false the
        pool never deletes it: the caller keeps it and removes it from the pool. */
    void addJob (ThreadPoolJobWithProgress*, bool takeOwnership);

    /** Takes a job off the list only; it stays on the pool. */
    void removeJob (ThreadPoolJobWithProgress*);

    juce::Array<ThreadPoolJobWithProgress*> getJobs() const;
    int getNumJobs() const;

private:
    // The list must outlive the pool: owned jobs leave the list in their destructors.
    juce::CriticalSection listLock;
    juce::Array<ThreadPoolJobWithProgress*> jobs;

public:
    juce::ThreadPool pool;

    JUCE_DECLARE_NON_COPYABLE (BackgroundJobManager)
};

} // namespace tracktion_engine
