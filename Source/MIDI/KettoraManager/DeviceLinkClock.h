#pragma once

#include <juce_core/juce_core.h>

namespace Brevane
{

/** Time as the device link uses it: the pauses and reply waits of the protocol
    with the mixer, and the computer's clock that the mixer's is set to. The
    program uses the system's; tests drive a clock of their own, so that waits
    of seconds take none. */
class DeviceLinkClock
{
public:
    virtual ~DeviceLinkClock() = default;

    /** A steady count of milliseconds, for measuring how long a wait has run. */
    virtual juce::int64 getMilliseconds() = 0;

    /** The computer's wall-clock time. */
    virtual juce::Time getCurrentTime() = 0;

    virtual void sleep (int milliseconds) = 0;

    /** Waits until the event is signalled or the time is up; true when it was
        signalled (an automatic-reset event is reset by the successful wait). */
    virtual bool wait (juce::WaitableEvent&, int milliseconds) = 0;

    /** The real clock. */
    static std::shared_ptr<DeviceLinkClock> getSystemClock();
};

} // namespace Brevane
