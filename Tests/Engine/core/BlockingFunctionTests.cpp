#include <gtest/gtest.h>
#include <thread>

#include "Engine/core/BlockingFunction.h"
#include "Support/MessagePump.h"

using namespace tracktion_engine;

TEST (BlockingFunction, CallBlockingFromAnotherThreadRunsOnTheMessageThreadBeforeReturning)
{
    std::atomic<bool> ranOnMessageThread { false }, returned { false }, result { false };
    int value = 0;

    // A thread of the test's own, joined at the end: the framework's self-deleting
    // threads can free their start lock while the starting thread still holds it.
    std::thread caller ([&]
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

    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return returned.load(); }));
    caller.join();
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

    std::thread caller ([&] { done = callBlocking ([] {}); });

    // Keep the message thread away from its queue for a while, as a thread-pool wait would.
    juce::Thread::sleep (300);
    EXPECT_FALSE (done.load());

    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return done.load(); }));
    caller.join();
}
