#pragma once

#include <juce_events/juce_events.h>
#include <functional>

namespace voxlane_test
{

/** Runs the message loop until the predicate holds or the time is up.
    Returns the predicate's last answer. */
bool pumpMessagesUntil (std::function<bool()> predicate, int timeoutMs = 5000);

/** Runs the message loop for a while. */
void pumpMessagesFor (int milliseconds);

/** Runs the message loop until every message posted before the call has been
    delivered (messages are delivered in the order they were posted). False if
    that takes longer than the time given. */
bool pumpMessagesPostedSoFar (int timeoutMs = 5000);

} // namespace voxlane_test
