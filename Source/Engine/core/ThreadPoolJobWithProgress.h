#pragma once

#include <juce_core/juce_core.h>
#include <atomic>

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

    /** A pointer to the manager that any thread may read while another sets it. */
    class ManagerPointer
    {
    public:
        ManagerPointer& operator= (BackgroundJobManager* m) noexcept    { pointer = m; return *this; }
        operator BackgroundJobManager*() const noexcept                 { return pointer.load(); }
        BackgroundJobManager* operator->() const noexcept               { return pointer.load(); }

    private:
        std::atomic<BackgroundJobManager*> pointer { nullptr };
    };

    /** Set by BackgroundJobManager::addJob; cleared by the manager when it goes,
        possibly while the job is being deleted on a pool thread. */
    ManagerPointer manager;

    JUCE_DECLARE_NON_COPYABLE (ThreadPoolJobWithProgress)
};

} // namespace tracktion_engine
