/*
 * Runs JUCE's message loop in slices of 5 ms between checks of a condition, so it must be called
 * on the message thread.
 */
#include "MessagePump.h"

namespace voxlane_test
{

bool pumpMessagesUntil (std::function<bool()> predicate, int timeoutMs)
{
    auto* mm = juce::MessageManager::getInstance();
    auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        if (predicate())
            return true;

        if (juce::Time::getMillisecondCounter() >= end)
            return predicate();

        mm->runDispatchLoopUntil (5);
    }
}

void pumpMessagesFor (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool pumpMessagesPostedSoFar (int timeoutMs)
{
    // The flag is shared because the message may still arrive after a timeout, when this call's
    // locals are gone.
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return pumpMessagesUntil ([delivered] { return *delivered; }, timeoutMs);
}

} // namespace voxlane_test
