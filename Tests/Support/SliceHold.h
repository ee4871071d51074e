#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <thread>

namespace voxlane_test
{

/** Holds a time-slice thread in one slice of its own, as a slow disk or a slow
    folder would, until the thread has been told to stop and a given time has
    passed since: a thread of this object watches for the stop and lets go.
    Whoever stops the thread then has to wait that long, and finishedItsSlice()
    shows whether the slice came to its end or the thread was cut off in it. */
class SliceHold  : public juce::TimeSliceClient
{
public:
    /** Takes the running thread for its next slice, waiting until it is in
        it, and lets go of it once the thread has been told to stop and this
        many milliseconds have passed. */
    SliceHold (juce::TimeSliceThread&, int millisecondsAfterStop);

    /** Never touches the thread, which may be gone. */
    ~SliceHold() override;

    bool isHolding() const noexcept                     { return holding; }

    bool finishedItsSlice() const noexcept              { return finished.load(); }

    /** When the hold ended, on juce::Time::getMillisecondCounterHiRes; 0 before. */
    double getLetGoTime() const noexcept                { return letGoAt.load(); }

    int useTimeSlice() override;

private:
    juce::WaitableEvent entered, release, ended;
    std::atomic<bool> finished { false }, watching { true };
    bool holding = false;
    std::atomic<double> letGoAt { 0.0 };
    std::thread watcher;

    JUCE_DECLARE_NON_COPYABLE (SliceHold)
};

} // namespace voxlane_test
