#include <gtest/gtest.h>

#include "Engine/core/BlockingFunction.h"
#include "Support/MessagePump.h"

using namespace tracktion_engine;

TEST (BlockingFunction, CallBlockingFromAnotherThreadRunsOnTheMessageThreadBeforeReturning)
{
    std::atomic<bool> ranOnMessageThread { false }, returned { false }, result { false };
    int value = 0;

    juce::Thread::launch ([&]
    {
        result = callBlocking ([&]
        {
            ranOnMessageThread = juce::MessageManager::existsAndIsCurrentThread();
            value = 42;
        });

        // The function ran completely before callBlocking returned.
        if (value == 42)
            returned = true;
    });

    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return returned.load(); }));
    EXPECT_TRUE (result.load());
    EXPECT_TRUE (ranOnMessageThread.load());
}

TEST (BlockingFunction, OnTheMessageThreadItCallsDirectly)
{
    bool called = false;
    BlockingFunction f ([&] { called = true; });

    EXPECT_FALSE (f.hasBeenCalled());
    EXPECT_TRUE (f.triggerAndWaitForCallback());
    EXPECT_TRUE (called);
    EXPECT_TRUE (f.hasBeenCalled());
}

TEST (BlockingFunction, ABusyMessageThreadOnlyDelaysTheCall)
{
    std::atomic<bool> done { false };

    juce::Thread::launch ([&] { done = callBlocking ([] {}); });

    // Keep the message thread away from its queue for a while, as a thread-pool wait would.
    juce::Thread::sleep (300);
    EXPECT_FALSE (done.load());

    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return done.load(); }));
}
