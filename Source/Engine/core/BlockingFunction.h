#pragma once

#include <juce_events/juce_events.h>
#include <functional>

namespace tracktion_engine
{

/** Runs a function on the message thread and lets another thread wait until it
    has run. A message thread that is busy (for instance waiting in
    ThreadPool::removeJob) only delays the call; nothing is dropped. */
class BlockingFunction
{
public:
    explicit BlockingFunction (std::function<void()>);

    /** Posts the function and waits until it has run. Returns false only when the
        message loop is shutting down before it ran. On the message thread it
        calls the function directly. */
    bool triggerAndWaitForCallback();

    /** True once the function has run. */
    bool hasBeenCalled() const;

private:
    struct State
    {
        std::function<void()> function;
        juce::WaitableEvent finished;
        std::atomic<bool> called { false };
    };

    std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (BlockingFunction)
};

/** Runs the function on the message thread and returns once it has run. */
bool callBlocking (std::function<void()>);

} // namespace tracktion_engine
