#pragma once

#include "MIDI/KettoraManager/DeviceLinkClock.h"
#include <condition_variable>
#include <map>
#include <mutex>

namespace voxlane_test
{

/** A device-link clock whose time passes only when someone waits on it: a
    sleep or a reply wait moves the time forward at once, first running, in time
    order and on the waiting thread, whatever was scheduled to happen before it
    ends (the simulated mixer's replies and state changes). A wait for an event
    ends as soon as a scheduled action has signalled it.

    Several threads may wait at once; one moves the time at a time, and the
    others see it move. So protocol waits of seconds take no real time, and an
    answer due within a wait always arrives before the wait gives up. */
class ManualClock  : public Brevane::DeviceLinkClock
{
public:
    /** The computer's clock starts at this local time. */
    explicit ManualClock (juce::Time start = juce::Time (2024, 4, 6, 10, 20, 30, 0, true));

    juce::int64 getMilliseconds() override;
    juce::Time getCurrentTime() override;
    void sleep (int milliseconds) override;
    bool wait (juce::WaitableEvent&, int milliseconds) override;

    /** Lets the time pass, as a test step. */
    void advance (int milliseconds);

    /** Runs the action once the time has passed this many milliseconds from now. */
    void schedule (int delayMilliseconds, std::function<void()> action);

private:
    bool advanceBy (int milliseconds, juce::WaitableEvent*);

    const juce::Time start;
    std::mutex lock;
    std::condition_variable timeMoved;
    juce::int64 now = 0;
    bool moving = false;
    juce::uint64 sequence = 0;
    std::map<std::pair<juce::int64, juce::uint64>, std::function<void()>> actions;

    JUCE_DECLARE_NON_COPYABLE (ManualClock)
};

} // namespace voxlane_test
