#pragma once

#include <juce_core/juce_core.h>

namespace tracktion_engine
{

class BackgroundJobManager;

/** A pool job that reports its progress as a fraction from 0 to 1. */
class ThreadPoolJobWithProgress  : public juce::ThreadPoolJob
{
public:
    explicit ThreadPoolJobWithProgress (const juce::String& name);

    /** Takes the job off its manager's list; removing it from the pool is the owner's business. */
    ~ThreadPoolJobWithProgress() override;

    virtual float getCurrentTaskProgress() = 0;
    virtual bool canCancel() const          { return false; }

    /** Set by BackgroundJobManager::addJob. */
    BackgroundJobManager* manager = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ThreadPoolJobWithProgress)
};

} // namespace tracktion_engine
