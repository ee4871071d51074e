/*
 * Hands a function to the message thread and blocks the caller on an event until it has run.
 * Called on the message thread itself it runs the function at once, since waiting there would
 * block the very thread that has to run it.
 */
#include "BlockingFunction.h"

namespace tracktion_engine
{

BlockingFunction::BlockingFunction (std::function<void()> f)
    : state (std::make_shared<State>())
{
    state->function = std::move (f);
}

bool BlockingFunction::hasBeenCalled() const
{
    return state->called.load();
}

bool BlockingFunction::triggerAndWaitForCallback()
{
    auto run = [] (State& s)
    {
        if (s.function != nullptr)
            s.function();

        // Set before the signal, so a waiter that wakes finds hasBeenCalled() true.
        s.called = true;
        s.finished.signal();
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        run (*state);
        return true;
    }

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();

    if (mm == nullptr)
        return false;

    // The state is shared with the posted message, so giving up early never leaves it dangling.
    if (! juce::MessageManager::callAsync ([s = state, run] { run (*s); }))
        return false;

    // Wakes every 50 ms to check for shutdown, when the posted call may not arrive.
    while (! state->finished.wait (50))
        if (mm->hasStopMessageBeenSent())
            return state->called.load();

    return true;
}

bool callBlocking (std::function<void()> f)
{
    BlockingFunction bf (std::move (f));
    return bf.triggerAndWaitForCallback();
}

} // namespace tracktion_engine
