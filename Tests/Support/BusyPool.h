#pragma once

#include <atomic>
#include <memory>

#include <juce_core/juce_core.h>

#include "Support/MessagePump.h"

namespace voxlane_test
{

/** Keeps every thread of a pool busy while it lives, so that a job added
    meanwhile waits in the queue. The filling jobs share their state with it,
    so one that starts late (a loaded machine) never touches a gone object. */
struct BusyPool
{
    explicit BusyPool (juce::ThreadPool& p) : pool (p)
    {
        for (int i = 0; i < pool.getNumThreads(); ++i)
            pool.addJob ([state = state] { ++state->busy; state->release.wait (10000); --state->busy; ++state->ended; });

        pumpMessagesUntil ([this] { return state->busy.load() == pool.getNumThreads(); }, 5000);
    }

    ~BusyPool()
    {
        state->release.signal();
        pumpMessagesUntil ([this] { return state->ended.load() == pool.getNumThreads(); }, 10000);
    }

    struct State
    {
        juce::WaitableEvent release { true };
        std::atomic<int> busy { 0 }, ended { 0 };
    };

    juce::ThreadPool& pool;
    std::shared_ptr<State> state = std::make_shared<State>();
};

} // namespace voxlane_test
