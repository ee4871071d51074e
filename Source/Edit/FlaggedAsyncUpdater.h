#pragma once

#include <juce_events/juce_events.h>

/** An AsyncUpdater with named flags: a burst of changes sets some flags and
    costs one deferred update, whose handler tests and clears each flag. */
class FlaggedAsyncUpdater  : public juce::AsyncUpdater
{
public:
    void markAndUpdate (bool& flag)
    {
        flag = true;
        triggerAsyncUpdate();
    }

    /** Tests and clears a flag in one step, for the update handler. */
    static bool compareAndReset (bool& flag) noexcept
    {
        if (! flag)
            return false;

        flag = false;
        return true;
    }
};
