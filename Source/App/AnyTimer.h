#pragma once

#include <juce_events/juce_events.h>

namespace Brevane
{

/** A timer whose tick is a std::function; set onTimer before starting it. */
class AnyTimer  : public juce::Timer
{
public:
    AnyTimer() = default;
    ~AnyTimer() override     { stopTimer(); }

    std::function<void()> onTimer;

    void timerCallback() override
    {
        if (onTimer != nullptr)
            onTimer();
    }

    JUCE_DECLARE_NON_COPYABLE (AnyTimer)
};

} // namespace Brevane
