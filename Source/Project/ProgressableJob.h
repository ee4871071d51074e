#pragma once

#include "Engine/core/ThreadPoolJobWithProgress.h"
#include <functional>

namespace Brevane
{

/** A long step on the engine's background job pool, shown under a modal progress
    dialog. The starter sets both callbacks before the job is queued: the job
    calls them without testing them. The completion callback is called once per
    run, usually on the job's thread, so it only posts its work to the message
    thread. */
class ProgressableJob  : public tracktion_engine::ThreadPoolJobWithProgress
{
public:
    using tracktion_engine::ThreadPoolJobWithProgress::ThreadPoolJobWithProgress;

    ~ProgressableJob() override
    {
        // The callbacks usually hold the starter's pointer to this job: dropping
        // them first breaks that cycle before the base leaves the manager's list.
        completionCallback = nullptr;
        progressCallback = nullptr;
    }

    std::function<void (float)> progressCallback;
    std::function<void (const juce::Result&)> completionCallback;
};

} // namespace Brevane
