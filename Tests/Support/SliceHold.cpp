#include "SliceHold.h"

namespace voxlane_test
{

SliceHold::SliceHold (juce::TimeSliceThread& thread, int millisecondsAfterStop)
{
    watcher = std::thread ([this, &thread, millisecondsAfterStop]
    {
        // The thread is told to stop only while this waits on it, so it is still there.
        while (watching && ! thread.threadShouldExit())
            std::this_thread::sleep_for (std::chrono::milliseconds (2));

        const auto stopAt = juce::Time::getMillisecondCounterHiRes();

        while (watching && juce::Time::getMillisecondCounterHiRes() - stopAt < millisecondsAfterStop)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        letGoAt = juce::Time::getMillisecondCounterHiRes();
        release.signal();
    });

    thread.addTimeSliceClient (this);
    thread.moveToFrontOfQueue (this);
    holding = entered.wait (10000);
}

SliceHold::~SliceHold()
{
    watching = false;
    watcher.join();

    // A slice let go just now may still be on its way out.
    if (holding)
        ended.wait (1000);
}

int SliceHold::useTimeSlice()
{
    entered.signal();
    release.wait (-1);
    finished = true;
    ended.signal();
    return -1;      // done with the thread
}

} // namespace voxlane_test
