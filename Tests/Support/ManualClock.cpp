/*
 * Keeps a millisecond count that stands still until a thread sleeps, waits or advances. These
 * calls end in advanceBy, which steps from one due action to the next and stops at the end of the
 * wait or once the event is signalled. The moving flag lets one thread at a time run an action.
 */
#include "ManualClock.h"

namespace voxlane_test
{

ManualClock::ManualClock (juce::Time startTime)  : start (startTime) {}

juce::int64 ManualClock::getMilliseconds()
{
    const std::lock_guard<std::mutex> l (lock);
    return now;
}

juce::Time ManualClock::getCurrentTime()
{
    const std::lock_guard<std::mutex> l (lock);
    return start + juce::RelativeTime::milliseconds (now);
}

void ManualClock::sleep (int milliseconds)                          { advanceBy (milliseconds, nullptr); }
bool ManualClock::wait (juce::WaitableEvent& e, int milliseconds)   { return advanceBy (milliseconds, &e); }
void ManualClock::advance (int milliseconds)                        { advanceBy (milliseconds, nullptr); }

void ManualClock::schedule (int delayMilliseconds, std::function<void()> action)
{
    const std::lock_guard<std::mutex> l (lock);
    // The sequence number keeps actions due at the same millisecond in the order they were
    // scheduled.
    actions.emplace (std::make_pair (now + juce::jmax (0, delayMilliseconds), sequence++), std::move (action));
}

bool ManualClock::advanceBy (int milliseconds, juce::WaitableEvent* event)
{
    std::unique_lock<std::mutex> l (lock);
    const auto end = now + juce::jmax (0, milliseconds);

    for (;;)
    {
        if (event != nullptr && event->wait (0))
            return true;

        if (now >= end)
            return false;

        if (moving)
        {
            // An action must not sleep on this clock, as moving stays true until it returns.
            timeMoved.wait (l);
            continue;
        }

        if (! actions.empty() && actions.begin()->first.first <= end)
        {
            auto next = actions.begin();
            now = juce::jmax (now, next->first.first);
            auto action = std::move (next->second);
            actions.erase (next);

            // Run without the lock: the action may read the time or schedule more.
            moving = true;
            l.unlock();
            action();
            l.lock();
            moving = false;
            timeMoved.notify_all();
            continue;
        }

        // With actions due at 30 and 50, a sleep of 40 from 0 stops at 30, then at 40.
        now = end;
        timeMoved.notify_all();
    }
}

} // namespace voxlane_test
