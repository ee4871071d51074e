/*
 * Forwards the device link's pauses, waits and time readings to JUCE through one stateless, shared
 * clock.
 */
#include "DeviceLinkClock.h"

namespace Brevane
{

namespace
{
    struct SystemClock  : public DeviceLinkClock
    {
        // Independent of the wall clock, so resetting that mid-wait does not distort the
        // measurement; the cast turns 12.9 into 12.
        juce::int64 getMilliseconds() override                  { return (juce::int64) juce::Time::getMillisecondCounterHiRes(); }
        juce::Time getCurrentTime() override                    { return juce::Time::getCurrentTime(); }
        void sleep (int milliseconds) override                  { juce::Thread::sleep (milliseconds); }
        bool wait (juce::WaitableEvent& e, int milliseconds) override   { return e.wait (milliseconds); }
    };
}

std::shared_ptr<DeviceLinkClock> DeviceLinkClock::getSystemClock()
{
    // Created on the first call; C++ makes this initialisation thread-safe.
    static auto clock = std::make_shared<SystemClock>();
    return clock;
}

} // namespace Brevane
