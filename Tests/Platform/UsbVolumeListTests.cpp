/*
 * Runs UsbVolumeList against a fake provider and checks what the list passes on, refuses and
 * reports. A test fills a shared FakeState, gives the list a FakeVolumes that reads it, drives the
 * list, then compares the state and the callbacks' results. The list owns the provider while the
 * test keeps its own reference to the state, so the state can still be read after the list is
 * destroyed. Refresh notices arrive through the message loop, so a test must pump messages before
 * it can expect one.
 */
#include <gtest/gtest.h>

#include "Platform/UsbVolumeList.h"
#include "Support/MessagePump.h"

#include <thread>
#include <utility>

namespace
{
    /** What a FakeVolumes saw; it outlives the list that owns the provider. */
    struct FakeState
    {
        juce::CriticalSection lock;
        juce::Array<UsbVolumeList::Volume> volumes;
        juce::StringArray ejected;
        juce::Result ejectResult { juce::Result::ok() };
        std::function<void()> duringEject;
        std::function<void()> watcher;
        // Counts the calls that clear the watcher as well as those that set it.
        int watchCalls = 0;
    };

    struct FakeVolumes  : UsbVolumeList::Provider
    {
        explicit FakeVolumes (std::shared_ptr<FakeState> s) : state (std::move (s)) {}

        juce::Array<UsbVolumeList::Volume> scan() override
        {
            const juce::ScopedLock sl (state->lock);
            return state->volumes;
        }

        juce::Result eject (const UsbVolumeList::Volume& v) override
        {
            // Recorded before the hook and the result, so a refused volume still counts as having
            // reached the provider.
            state->ejected.add (v.rootPath);

            if (state->duringEject != nullptr)
                state->duringEject();

            return state->ejectResult;
        }

        void watch (std::function<void()> f) override
        {
            state->watcher = std::move (f);
            ++state->watchCalls;
        }

        std::shared_ptr<FakeState> state;
    };

    UsbVolumeList::Volume volume (const char* root)
    {
        return { juce::String (root) + ": DULM USB MASS STORAGE", root, 1 };
    }

    std::shared_ptr<FakeState> twoVolumes()
    {
        auto state = std::make_shared<FakeState>();
        state->volumes = { volume ("/media/u/ONE"), volume ("/media/u/TWO") };
        return state;
    }

    struct Outcome
    {
        int calls = 0;
        bool ok = false;
        juce::String message;

        UsbVolumeList::EjectCallback callback()
        {
            // Captures this, so the Outcome must stay in place until the list has made its last
            // call.
            return [this] (bool o, const juce::String& m) { ++calls; ok = o; message = m; };
        }
    };
}

TEST (UsbVolumeList, EjectTakesOnlyAnIndexOfTheListAndReportsFailureAsError)
{
    struct Case { const char* what; int index; bool providerFails; bool ok; const char* message; const char* ejected; };
    const Case cases[] =
    {
        { "before the first",  -1, false, false, "invalid index", "" },
        { "one past the last",  2, false, false, "invalid index", "" },
        { "the last",           1, false, true,  "",              "/media/u/TWO" },
        { "provider refuses",   0, true,  false, "Error",         "/media/u/ONE" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto state = twoVolumes();

        // The provider's own text must not reach the caller: the table expects plain "Error" for
        // this case.
        if (c.providerFails)
            state->ejectResult = juce::Result::fail ("Could not unmount /dev/sdb1: target is busy");

        UsbVolumeList list (std::make_unique<FakeVolumes> (state));
        Outcome outcome;
        list.eject (c.index, outcome.callback());

        EXPECT_EQ (outcome.calls, 1);
        EXPECT_EQ (outcome.ok, c.ok);
        EXPECT_EQ (outcome.message, c.message);
        EXPECT_EQ (state->ejected.joinIntoString (","), c.ejected);
        EXPECT_FALSE (list.isEjecting());
    }
}

TEST (UsbVolumeList, EjectFromWithinAnEjectIsRefusedAsNested)
{
    auto state = twoVolumes();
    UsbVolumeList list (std::make_unique<FakeVolumes> (state));
    Outcome inner, outer;
    bool ejectingInside = false, nested = false;

    state->duringEject = [&]
    {
        // exchange() returns the old value, so only the first eject starts an inner one; the eject
        // at the end of the test passes straight through.
        if (std::exchange (nested, true))
            return;

        ejectingInside = list.isEjecting();
        list.eject (1, inner.callback());
    };

    list.eject (0, outer.callback());

    EXPECT_TRUE (ejectingInside);
    EXPECT_EQ (inner.calls, 1);
    EXPECT_FALSE (inner.ok);
    EXPECT_EQ (inner.message, "nested invocation");
    EXPECT_EQ (outer.calls, 1);
    EXPECT_TRUE (outer.ok);
    EXPECT_EQ (state->ejected, juce::StringArray ({ "/media/u/ONE" }));

    // Once finished, the next eject runs.
    Outcome after;
    list.eject (1, after.callback());
    EXPECT_TRUE (after.ok);
}

TEST (UsbVolumeList, RefreshFromAnotherThreadNotifiesOnTheMessageThreadWithTheNewList)
{
    auto state = twoVolumes();
    UsbVolumeList list (std::make_unique<FakeVolumes> (state));
    // Delivers whatever the construction left queued before the counters are attached, so it can't
    // pass for the refresh's notice.
    voxlane_test::pumpMessagesFor (20);

    struct Listener  : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override    { ++calls; }
        int calls = 0;
    } listener;

    list.addChangeListener (&listener);

    int changes = 0;
    bool onMessageThread = true;
    juce::StringArray seen;

    list.onChange = [&]
    {
        ++changes;
        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();

        for (auto& v : list.getVolumes())
            seen.add (v.rootPath);
    };

    {
        // The scope frees the lock before the thread starts; held across join(), it would block a
        // scan() on that thread forever.
        const juce::ScopedLock sl (state->lock);
        state->volumes.remove (0);
    }

    std::thread job ([&] { list.refresh(); });
    job.join();

    // Nothing has pumped messages since the refresh, so a change counted here would have come
    // directly from the job thread.
    EXPECT_EQ (changes, 0);
    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return changes > 0 && listener.calls > 0; }));
    EXPECT_TRUE (onMessageThread);
    // The paths pile up over all onChange calls, so a second notice would show as a repeated path.
    EXPECT_EQ (seen, juce::StringArray ({ "/media/u/TWO" }));

    list.removeChangeListener (&listener);
}

TEST (UsbVolumeList, ProviderChangeNoticesRefreshTheListUntilTheListGoes)
{
    auto state = twoVolumes();

    {
        UsbVolumeList list (std::make_unique<FakeVolumes> (state));
        ASSERT_NE (state->watcher, nullptr);

        state->volumes.add (volume ("/media/u/THREE"));
        state->watcher();
        EXPECT_EQ (list.getVolumes().size(), 3);
    }

    // One call installs the watcher and one, with an empty function, clears it as the list goes.
    EXPECT_EQ (state->watchCalls, 2);
    EXPECT_EQ (state->watcher, nullptr);
}
