#pragma once

#include <gtest/gtest.h>

#include "MIDI/KettoraManager/KettoraManager.h"
#include "Support/ManualClock.h"
#include "Support/MessagePump.h"
#include "Support/SimulatedMixer.h"
#include "Support/TestEngine.h"

#include <thread>

namespace voxlane_test
{

/** Hears everything the manager tells its listeners, with the thread it came on. */
struct RecordingListener  : public Brevane::KettoraManager::Listener
{
    struct Event
    {
        juce::String what;
        bool onMessageThread;
    };

    void connectionStateChanged (Brevane::KettoraManager&) override     { add ("connection"); }
    void audioDeviceWillClose (Brevane::KettoraManager&) override       { add ("will close"); }
    void audioDeviceReopened (Brevane::KettoraManager&) override        { add ("reopened"); }
    void recordingStateChanged (Brevane::KettoraManager&, bool recording) override     { add (recording ? "recording" : "not recording"); }

    void sdCardStatusChanged (Brevane::KettoraManager& m, juce::uint64 capacity, juce::uint64 used, bool locked, juce::uint8 state) override
    {
        add ("card " + juce::String ((juce::int64) capacity) + " " + juce::String ((juce::int64) used) + " "
               + juce::String ((int) locked) + " " + juce::String ((int) state));

        if (onCardStatus != nullptr)
            onCardStatus (m);
    }

    void add (const juce::String& what)
    {
        const juce::ScopedLock sl (lock);
        events.push_back ({ what, juce::MessageManager::existsAndIsCurrentThread() });
    }

    std::vector<Event> take()
    {
        const juce::ScopedLock sl (lock);
        return std::exchange (events, {});
    }

    juce::StringArray takeNames()
    {
        juce::StringArray names;

        for (auto& e : take())
            names.add (e.what);

        return names;
    }

    std::function<void (Brevane::KettoraManager&)> onCardStatus;
    juce::CriticalSection lock;
    std::vector<Event> events;
};

/** A manager on a simulated mixer and a manual clock, with a test engine whose
    null audio device is the one closed for card access. */
struct LinkFixture  : public ::testing::Test
{
    LinkFixture()
    {
        manager = makeManager();
        manager->addListener (&listener);
    }

    ~LinkFixture() override
    {
        // Card jobs left on the engine's pool (giving the card back after a
        // failure, say) hold the manager: it goes only once they have ended.
        pumpMessagesUntil ([this] { return engine->getBackgroundJobs().pool.getNumJobs() == 0; }, 10000);
        manager->removeListener (&listener);
        manager.reset();
    }

    std::unique_ptr<Brevane::KettoraManager> makeManager()
    {
        Brevane::KettoraManager::Connections c;
        c.ports = mixer.createPortProvider();
        c.volumes = mixer.createVolumeProvider();
        c.clock = clock;
        c.getAudioDeviceManager = [this] { return &audioDevices(); };
        return std::make_unique<Brevane::KettoraManager> (std::move (c));
    }

    juce::AudioDeviceManager& audioDevices()    { return engine->getDeviceManager().deviceManager; }

    /** One heartbeat, then the time runs on to the next. */
    void tick()
    {
        const auto start = clock->getMilliseconds();
        manager->timerCallback();
        clock->advance ((int) juce::jmax ((juce::int64) 0, start + 500 - clock->getMilliseconds()));
    }

    /** The posted listener calls. */
    void pump()     { pumpMessagesFor (20); }

    /** Runs a card operation on a job thread while this, the message thread, handles messages. */
    bool runJob (std::function<bool (Brevane::KettoraManager&)> job)
    {
        std::atomic<bool> done { false }, result { false };
        std::thread thread ([&] { result = job (*manager); done = true; });
        pumpMessagesUntil ([&] { return done.load(); }, 60000);
        thread.join();
        pump();
        return result;
    }

    TestEngine engine;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    SimulatedMixer mixer { *clock };
    std::unique_ptr<Brevane::KettoraManager> manager;
    RecordingListener listener;
};

} // namespace voxlane_test
