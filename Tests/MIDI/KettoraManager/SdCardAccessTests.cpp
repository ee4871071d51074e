/*
 * Runs card jobs against a simulated mixer and checks where the card, its volume and the audio
 * device end up, both when a job succeeds and when it fails. A job prepares the card, works on
 * files under the device root and then releases the card, mostly on a thread of its own while the
 * test thread handles the messages that close and reopen the audio device. Listener calls and
 * device stops and starts go into one shared list of events, so their order can be compared as a
 * whole. Times are read from the manual clock, so the waits checked are in its milliseconds. Tests
 * that loop over cases keep one mixer and fixture throughout, so a case has to leave the mixer fit
 * for the next one.
 */
#include "LinkFixture.h"
#include "App/Devices/DeviceReadiness.h"
#include "Support/CodecErrorLines.h"

using namespace Brevane;
using voxlane_test::LinkFixture;
using voxlane_test::SimulatedMixer;

namespace
{
    /** Notes the audio device stopping and starting, among the listener's events. */
    struct DeviceWatcher  : public juce::AudioIODeviceCallback
    {
        explicit DeviceWatcher (voxlane_test::RecordingListener& l) : events (l) {}

        // An audio callback has to fill the output buffers it is given, so they are cleared to
        // silence. Nothing is noted here, or the event list would fill with one entry per block.
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outs, int numOuts,
                                               int numSamples, const juce::AudioIODeviceCallbackContext&) override
        {
            for (int i = 0; i < numOuts; ++i)
                juce::FloatVectorOperations::clear (outs[i], numSamples);
        }

        // Both calls go through the listener's own add(), which takes its lock, so they may come
        // from whichever thread opens or closes the device.
        void audioDeviceAboutToStart (juce::AudioIODevice*) override    { events.add ("device started"); }
        void audioDeviceStopped() override                              { events.add ("device stopped"); }

        voxlane_test::RecordingListener& events;
    };

    // Starts each test with the mixer connected, the audio device watched, and both the event list
    // and the mixer's log empty.
    struct CardAccess  : public LinkFixture
    {
        CardAccess()
        {
            mixer.plugIn();
            // The heartbeat is what lets the manager find the mixer just plugged in, and pump()
            // then delivers the listener calls that this posts.
            tick();
            pump();
            audioDevices().addAudioCallback (&watcher);
            // Adding a callback to a running device calls audioDeviceAboutToStart at once, so this
            // drops a "device started" along with the connection events.
            listener.take();
            mixer.clearLog();
        }

        ~CardAccess() override
        {
            // The watcher is destroyed before the base class destructor runs, and that one still
            // pumps messages which may stop or start the device. The callback must be gone by
            // then.
            audioDevices().removeAudioCallback (&watcher);
        }

        bool deviceOpen()   { return audioDevices().getCurrentAudioDevice() != nullptr; }

        /** What the user is told before a card job starts, or empty when it may start. */
        juce::String readinessText (bool forWriting)
        {
            juce::String text;
            // The callback writes to a local by reference, so this relies on it running before
            // checkDeviceReady returns. If it is not called, the text stays empty.
            checkDeviceReady (*manager, forWriting, [&] (const juce::String& t) { text = t; });
            return text;
        }

        DeviceWatcher watcher { listener };
    };

    // The state bytes as they appear in sdState and in the mixer's list of requested states; idle,
    // for instance, is the 2 that a release sends.
    const juce::uint8 idle = 2, appWrite = 4, appRead = 5;
}

// The full round for both kinds of access. The reading case starts from what the writing case
// left, so it also shows that a second access works after a release.
TEST_F (CardAccess, PrepareWorkOnTheVolumeAndRelease)
{
    struct Case { const char* name; bool writing; juce::uint8 state; };
    const Case cases[] = { { "writing", true, appWrite }, { "reading", false, appRead } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        mixer.clearLog();
        listener.take();

        auto start = clock->getMilliseconds();
        ASSERT_TRUE (runJob ([&c] (KettoraManager& m) { return c.writing ? m.prepareForWriting() : m.prepareForReading(); }));
        // The time is the manual clock's, so a prepare that skipped its waits would show up here
        // however fast the test itself runs.
        EXPECT_GE (clock->getMilliseconds() - start, 4800);
        EXPECT_EQ (mixer.getCardState(), c.state);
        // The pause covers only the prepare itself: it is over although the card is still with the
        // computer.
        EXPECT_FALSE (manager->storageAccessPaused.load());

        const auto root = mixer.getMountPoint();
        EXPECT_EQ (manager->getDeviceRoot().getLocalFile(), root);
        EXPECT_EQ (manager->getDeviceSoundPadFolder().getLocalFile(), root.getChildFile ("SOUNDPAD"));
        EXPECT_EQ (manager->getPadListFile().getLocalFile(), root.getChildFile ("SOUNDPAD").getChildFile ("kettora.ppl"));
        EXPECT_TRUE (manager->getPadListFile().getLocalFile().existsAsFile());

        // The audio device closes on the message thread, the listeners hearing of it first.
        EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([this] { return ! deviceOpen(); }));
        EXPECT_EQ (listener.takeNames(), juce::StringArray ({ "will close", "device stopped" }));

        // Written through the mounted volume and looked for in the mixer's own store after the
        // release, which shows that the work reached the card.
        ASSERT_TRUE (manager->getDeviceRoot().getLocalFile().getChildFile ("PODCAST/Show.wav").replaceWithText ("take"));

        start = clock->getMilliseconds();
        EXPECT_TRUE (runJob ([] (KettoraManager& m) { return m.releaseStorage(); }));
        EXPECT_GE (clock->getMilliseconds() - start, 2500);

        EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([this] { return deviceOpen(); }));
        pump();
        EXPECT_EQ (listener.takeNames(), juce::StringArray ({ "device started", "reopened" }));

        EXPECT_EQ (mixer.getCardState(), SimulatedMixer::Idle);
        EXPECT_EQ (manager->sdState.load(), idle);
        EXPECT_FALSE (mixer.isVolumeShown());
        EXPECT_EQ (mixer.getEjectedRoots(), juce::StringArray (root.getFullPathName()));
        // One request for the app state and one for Idle is all that a round may send. The log is
        // cleared at the top of the loop, so the list holds this case only.
        EXPECT_EQ (mixer.getStatesRequested(), (std::vector<juce::uint8> { c.state, idle }));
        EXPECT_TRUE (mixer.getCardStore().getChildFile ("PODCAST/Show.wav").existsAsFile());
        // The root is forgotten with the release, so later code cannot go on using a path whose
        // volume is gone.
        EXPECT_TRUE (manager->getDeviceRoot().isEmpty());
        EXPECT_FALSE (manager->storageAccessPaused.load());
    }
}

TEST_F (CardAccess, ReleasingACardTheMixerHoldsSendsNoRequest)
{
    // The result says whether the card is back and free: true when it was Idle all along, false
    // when the mixer is busy with it.
    struct Case { const char* name; SimulatedMixer::CardState state; bool result; };
    const Case cases[] = { { "idle", SimulatedMixer::Idle, true }, { "busy", SimulatedMixer::Busy, false } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        mixer.setCardState (c.state);
        mixer.clearLog();

        const auto start = clock->getMilliseconds();
        EXPECT_EQ (runJob ([] (KettoraManager& m) { return m.releaseStorage(); }), c.result);
        // A release that really hands the card back takes at least 2500 ms, so staying under 200
        // shows that none of its waits were entered.
        EXPECT_LT (clock->getMilliseconds() - start, 200);

        // Asked where the card is, and nothing more.
        EXPECT_EQ (mixer.getTagsReceived(), (std::vector<juce::uint8> { 0x23 }));
        EXPECT_TRUE (mixer.getStatesRequested().empty());
        EXPECT_TRUE (mixer.getEjectedRoots().isEmpty());
        // With no events at all, the audio device was neither closed nor reopened for a release
        // that had nothing to give back.
        EXPECT_TRUE (listener.take().empty());
        EXPECT_TRUE (deviceOpen());
    }
}

TEST_F (CardAccess, AStateReachedAfterTheWaitIsStillHandedBack)
{
    // The card gets to App Write only after the prepare has given up, and the
    // last report the manager had said Idle.
    SimulatedMixer::Timing slow;
    // A prepare that gets nowhere gives up after at least 9000 ms. The 2000 ms added afterwards
    // bring the clock to 11000 or more, past the 9600 at which the card arrives.
    slow.appStateDelayMs = 9600;
    mixer.setTiming (slow);

    EXPECT_FALSE (runJob ([] (KettoraManager& m) { return m.prepareForWriting(); }));
    // This stale Idle is the point of the test: a release that went by sdState alone would take
    // the card as returned and leave it with the computer.
    ASSERT_EQ (manager->sdState.load(), idle);
    clock->advance (2000);
    ASSERT_EQ (mixer.getCardState(), SimulatedMixer::AppWrite);
    ASSERT_TRUE (mixer.isVolumeShown());

    EXPECT_TRUE (runJob ([] (KettoraManager& m) { return m.releaseStorage(); }));
    EXPECT_EQ (mixer.getCardState(), SimulatedMixer::Idle);
    EXPECT_FALSE (mixer.isVolumeShown());
    EXPECT_EQ (mixer.getEjectedRoots(), juce::StringArray (mixer.getMountPoint().getFullPathName()));
}

TEST_F (CardAccess, ACardThatNeverGetsThereFailsAfterTheWaitsWithTheHeartbeatBack)
{
    SimulatedMixer::Faults faults;
    faults.neverReachesRequestedState = true;
    mixer.setFaults (faults);

    const auto start = clock->getMilliseconds();
    EXPECT_FALSE (runJob ([] (KettoraManager& m) { return m.prepareForWriting(); }));
    const auto took = clock->getMilliseconds() - start;
    // The lower bound shows that the waits were used in full, the upper one that a failed prepare
    // does not go through them a second time.
    EXPECT_GE (took, 9000);
    EXPECT_LT (took, 10000);

    EXPECT_FALSE (manager->storageAccessPaused.load());
    EXPECT_TRUE (manager->getDeviceRoot().isEmpty());
    mixer.clearLog();
    tick();
    // One tick must send exactly one 0x01, so the heartbeat is running again after the failure and
    // was not left paused.
    EXPECT_EQ (mixer.countReceived (0x01), 1);

    // Releasing after a failed prepare counts as success, as the card is with the mixer. No volume
    // appeared, so there is none to eject.
    EXPECT_TRUE (runJob ([] (KettoraManager& m) { return m.releaseStorage(); }));
    EXPECT_TRUE (mixer.getEjectedRoots().isEmpty());
    EXPECT_TRUE (deviceOpen());
    // The audio device is closed only for an access that succeeds, so a failed prepare must not
    // interrupt the sound.
    EXPECT_FALSE (listener.takeNames().contains ("will close"));
}

TEST_F (CardAccess, OnlyAVolumeOfTheMixersDiskThatAppearsNowIsUsed)
{
    voxlane_test::TemporaryFolder elsewhere;

    // usedAndEjected is false where the volume is not recognised: the prepare then fails, and the
    // release must leave that volume alone while still asking for the card back.
    struct Case { const char* name; std::function<void()> setUp; bool prepared; bool usedAndEjected; };
    const Case cases[] = {
        { "another disk's name",    [&] { mixer.setDiskName ("Generic Flash Disk"); },                                   false, false },
        { "another mixer's card",   [&] { mixer.addOtherVolume ("DULM USB MASS STORAGE", elsewhere.getFolder()); },     true,  true },
        { "two partitions",         [&] { mixer.setSecondPartition (true); },                                           true,  true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.setUp();
        mixer.clearLog();

        EXPECT_EQ (runJob ([] (KettoraManager& m) { return m.prepareForWriting(); }), c.prepared);

        if (c.prepared)
            EXPECT_EQ (manager->getDeviceRoot().getLocalFile(), mixer.getMountPoint());
        else
            EXPECT_TRUE (manager->getDeviceRoot().isEmpty());

        EXPECT_TRUE (runJob ([] (KettoraManager& m) { return m.releaseStorage(); }));
        // The list is compared as a whole, so ejecting the other mixer's volume as well would fail
        // here.
        EXPECT_EQ (mixer.getEjectedRoots(), c.usedAndEjected ? juce::StringArray (mixer.getMountPoint().getFullPathName())
                                                             : juce::StringArray());
        EXPECT_EQ (mixer.getCardState(), SimulatedMixer::Idle);
        EXPECT_FALSE (mixer.isVolumeShown());

        mixer.setDiskName ("DULM USB MASS STORAGE");
        mixer.setSecondPartition (false);
        // The device reopens through a message after the release. Waiting for it means that the
        // next case starts with the device open.
        EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([this] { return deviceOpen(); }));
    }
}

TEST_F (CardAccess, AReleaseRightAfterThePrepareStillClosesAndReopensInOrder)
{
    bool prepared = false, released = false;

    // Nothing runs on the message thread until both are done.
    std::thread job ([&] { prepared = manager->prepareForReading(); released = manager->releaseStorage(); });
    job.join();
    EXPECT_TRUE (prepared);
    EXPECT_TRUE (released);
    // Closing and reopening are still only posted at this point, so the device has not been
    // touched.
    EXPECT_TRUE (deviceOpen());

    pump();
    // Handled the other way round, the reopening would find the device still open and the closing
    // would then leave it shut for good.
    EXPECT_EQ (listener.takeNames(), juce::StringArray ({ "will close", "device stopped", "device started", "reopened" }));
    EXPECT_TRUE (deviceOpen());
}

TEST_F (CardAccess, WithoutAnAudioDeviceNeitherStepActs)
{
    audioDevices().closeAudioDevice();
    // Drops the "device stopped" that closing the device by hand has just caused, so that the list
    // below shows the manager's doing alone.
    listener.take();

    EXPECT_TRUE (runJob ([] (KettoraManager& m) { return m.prepareForWriting() && m.releaseStorage(); }));
    pump();
    EXPECT_TRUE (listener.take().empty());
    // A release reopens only what its prepare closed: a device that was off beforehand stays off.
    EXPECT_FALSE (deviceOpen());
    EXPECT_EQ (mixer.getCardState(), SimulatedMixer::Idle);
}

// Each case breaks one thing, asks what the user would be told beforehand, and then tries the
// prepare anyway, since many of these faults show only once the card is asked for.
TEST_F (CardAccess, EveryFaultFailsThePrepareAndLeavesTheCardReleased)
{
    const juce::String notConnected ("Kettora is not connected.");
    const juce::String noCard ("Cannot access SD card. Please check if the SD card is not locked and inserted properly.");

    struct Case
    {
        const char* name;
        std::function<void (SimulatedMixer&)> inject;
        bool forWriting;
        // Empty where the check beforehand cannot see the fault, so that only the prepare itself
        // finds it.
        juce::String toldBeforehand;
        SimulatedMixer::CardState cardAfter;
    };

    // Wraps a change to the faults as an injector. It starts from default faults, so nothing
    // carries over from an earlier case.
    auto withFaults = [] (std::function<void (SimulatedMixer::Faults&)> f)
    {
        return [f] (SimulatedMixer& m)
        {
            SimulatedMixer::Faults faults;
            f (faults);
            m.setFaults (faults);
        };
    };

    const Case cases[] = {
        { "silence",             withFaults ([] (auto& f) { f.silent = true; }),                                  true,  notConnected, SimulatedMixer::Idle },
        { "broken frames",       withFaults ([] (auto& f) { f.malformedReplies = true; }),                        true,  {},           SimulatedMixer::Idle },
        { "late card answers",   withFaults ([] (auto& f) { f.lateReplyMs = 150; f.onlyTag = 0x23; f.onlyStateRequests = true; }), true, {}, SimulatedMixer::Idle },
        { "broken card answers", withFaults ([] (auto& f) { f.malformedReplies = true; f.onlyTag = 0x23; }),      false, {},           SimulatedMixer::Idle },
        { "never gets there",    withFaults ([] (auto& f) { f.neverReachesRequestedState = true; }),              false, {},           SimulatedMixer::Idle },
        { "no volume",           withFaults ([] (auto& f) { f.volumeNeverAppears = true; }),                      false, {},           SimulatedMixer::Idle },
        { "locked card",         [] (SimulatedMixer& m) { m.setWriteProtected (true); },                          true,  noCard,       SimulatedMixer::Idle },
        { "no card",             [] (SimulatedMixer& m) { m.setCardState (SimulatedMixer::Empty); },              false, noCard,       SimulatedMixer::Empty },
    };

    // Collects over all the cases and is read once after the loop, so it shows that an error line
    // was written but not which case wrote it.
    voxlane_test::CodecErrorLines lines;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.inject (mixer);
        // The manager learns of the new condition from this heartbeat. Without it the readiness
        // check would go by the healthy mixer of the case before.
        tick();
        pump();
        listener.take();

        EXPECT_EQ (readinessText (c.forWriting), c.toldBeforehand);

        EXPECT_FALSE (runJob ([&c] (KettoraManager& m) { return c.forWriting ? m.prepareForWriting() : m.prepareForReading(); }));
        // The release is run as it would be after a failed job. Its result is not checked here;
        // the state it leaves behind is.
        runJob ([] (KettoraManager& m) { return m.releaseStorage(); });
        // Lets late effects land before the state is read, such as answers held back by 150 ms or
        // a state change still under way.
        clock->advance (2000);
        pump();

        EXPECT_EQ ((int) mixer.getCardState(), (int) c.cardAfter);
        EXPECT_FALSE (mixer.isVolumeShown());
        EXPECT_TRUE (manager->getDeviceRoot().isEmpty());
        EXPECT_FALSE (manager->storageAccessPaused.load());
        EXPECT_TRUE (deviceOpen());
        EXPECT_FALSE (listener.takeNames().contains ("will close"));

        // Back to a healthy mixer for the next case.
        mixer.setFaults ({});
        mixer.setWriteProtected (false);
        mixer.setCardState (SimulatedMixer::Idle);
        tick();
        pump();
        // The mixer has to be recognised again, or the following cases would fail for this one's
        // reason. An assertion therefore ends the whole loop.
        ASSERT_EQ (manager->currentModelId.load(), 0);
    }

    EXPECT_TRUE (lines.take().contains ("vzmsg_midi:114:ERROR"));
}

TEST_F (CardAccess, TheHeartbeatGoesOnBesideACardAccess)
{
    std::atomic<bool> done { false };
    // A plain bool is enough, as it is read only after the join. The loop below polls done from
    // this thread, so that one has to be atomic.
    bool ok = false;
    std::thread job ([&] { ok = manager->prepareForWriting() && manager->releaseStorage(); done = true; });

    while (! done)
    {
        // Heartbeats come from the message thread while the job talks to the same mixer, so the
        // two kinds of exchange get interleaved. Neither may take the other's answers or lose the
        // connection.
        tick();
        voxlane_test::pumpMessagesFor (1);
    }

    job.join();
    pump();

    EXPECT_TRUE (ok);
    EXPECT_EQ (manager->currentModelId.load(), 0);
    EXPECT_EQ (mixer.getCardState(), SimulatedMixer::Idle);
    EXPECT_TRUE (deviceOpen());

    auto names = listener.takeNames();
    // indexOf gives -1 for a name that is not in the list, which would pass this check by itself.
    // Together with the next line it proves that both events came, in this order.
    EXPECT_LT (names.indexOf ("will close"), names.indexOf ("reopened"));
    EXPECT_GE (names.indexOf ("will close"), 0);
}

TEST_F (CardAccess, AVolumeNobodyMountedIsMountedForTheAccessAndEjectedAfterIt)
{
    // mountsByProgram is how often the manager has to mount the volume itself: once when nobody
    // else does, and not at all when the desktop already has.
    struct Case { const char* name; bool automounted; int mountsByProgram; };
    const Case cases[] = { { "no automounter", false, 1 }, { "the desktop's mount", true, 0 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        mixer.setAutomounted (c.automounted);
        mixer.clearLog();

        ASSERT_TRUE (runJob ([] (KettoraManager& m) { return m.prepareForWriting(); }));
        EXPECT_EQ (mixer.getMountsByProgram(), c.mountsByProgram);
        EXPECT_EQ (manager->getDeviceRoot().getLocalFile(), mixer.getMountPoint());
        ASSERT_TRUE (manager->getDeviceRoot().getLocalFile().getChildFile ("PODCAST/Show.wav").replaceWithText ("take"));

        EXPECT_TRUE (runJob ([] (KettoraManager& m) { return m.releaseStorage(); }));
        EXPECT_TRUE (manager->getStorageProblem().isEmpty());
        EXPECT_EQ (mixer.getEjectedRoots(), juce::StringArray (mixer.getMountPoint().getFullPathName()));
        // The eject must come before the Idle request. Taking the card back from under a mounted
        // volume could lose data not yet written to it.
        EXPECT_EQ (mixer.getIdleRequestsWhileMounted(), 0);
        EXPECT_EQ (mixer.getCardState(), SimulatedMixer::Idle);
        EXPECT_TRUE (mixer.getCardStore().getChildFile ("PODCAST/Show.wav").existsAsFile());
        EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([this] { return deviceOpen(); }));
    }
}

TEST_F (CardAccess, AVolumeThatCannotBeMountedOrEjectedKeepsTheCardAndSaysWhy)
{
    mixer.setAutomounted (false);
    SimulatedMixer::Faults faults;
    faults.mountRefused = true;
    mixer.setFaults (faults);

    // Refused at once, not tried again until the wait is over.
    const auto start = clock->getMilliseconds();
    EXPECT_FALSE (runJob ([] (KettoraManager& m) { return m.prepareForReading(); }));
    // The limit is 9800 ms: the 4800 that a working prepare takes at the least, plus 5000.
    EXPECT_LT (clock->getMilliseconds() - start, 4800 + 5000);
    EXPECT_EQ (manager->getStorageProblem(), "The SD card could not be mounted: Not authorized to perform operation");
    // Nothing got mounted, so no eject stands in the way and the card can go straight back.
    EXPECT_TRUE (runJob ([] (KettoraManager& m) { return m.releaseStorage(); }));
    EXPECT_EQ (mixer.getCardState(), SimulatedMixer::Idle);

    // Mounted, but the eject is refused: no Idle is asked for while it is mounted.
    mixer.setAutomounted (true);
    faults = {};
    faults.ejectRefused = true;
    mixer.setFaults (faults);
    mixer.clearLog();

    ASSERT_TRUE (runJob ([] (KettoraManager& m) { return m.prepareForWriting(); }));
    EXPECT_FALSE (runJob ([] (KettoraManager& m) { return m.releaseStorage(); }));
    EXPECT_TRUE (manager->getStorageProblem().startsWith ("The SD card could not be ejected, so the mixer did not get it back: "
                                                          "Could not unmount /dev/sdb1: target is busy\nEject the card"))
        << manager->getStorageProblem();
    // The log holds the prepare's request alone. The release stopped at the refused eject, which
    // is why the card is still in App Write and its volume still shown.
    EXPECT_EQ (mixer.getStatesRequested(), std::vector<juce::uint8> { appWrite });
    EXPECT_EQ (mixer.getCardState(), SimulatedMixer::AppWrite);
    EXPECT_TRUE (mixer.isVolumeShown());
    // The root is cleared, the pause is lifted and the audio device comes back although the
    // release failed, so only the card itself is left behind.
    EXPECT_TRUE (manager->getDeviceRoot().isEmpty());
    EXPECT_FALSE (manager->storageAccessPaused.load());
    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([this] { return deviceOpen(); }));

    // Once it can be ejected, the next access takes the card where it was and gives it back.
    mixer.setFaults ({});
    mixer.clearLog();
    ASSERT_TRUE (runJob ([] (KettoraManager& m) { return m.prepareForWriting() && m.releaseStorage(); }));
    // The card was still in App Write, so the prepare had no state to ask for. The only request
    // comes from the release.
    EXPECT_EQ (mixer.getStatesRequested(), std::vector<juce::uint8> { idle });
    EXPECT_EQ (mixer.getCardState(), SimulatedMixer::Idle);
    EXPECT_EQ (mixer.getIdleRequestsWhileMounted(), 0);
}

TEST_F (CardAccess, ACardLeftWithTheComputerIsUsedOrEjectedCleanlyFirst)
{
    // ejectedFirst counts the ejects made by the prepare alone, while requested covers the prepare
    // and the release together.
    struct Case { const char* name; SimulatedMixer::CardState leftIn; bool forWriting; std::vector<juce::uint8> requested; int ejectedFirst; };
    const Case cases[] = {
        { "left in the state wanted",  SimulatedMixer::AppWrite, true,  { idle },           0 },
        { "left in the other state",   SimulatedMixer::AppRead,  true,  { appWrite, idle }, 1 },
        { "left for reading",          SimulatedMixer::AppRead,  false, { idle },           0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // As a job that the program did not finish left it: exposed and mounted.
        mixer.setCardState (SimulatedMixer::Idle);
        ASSERT_TRUE (runJob ([&c] (KettoraManager& m) { return c.leftIn == SimulatedMixer::AppWrite ? m.prepareForWriting()
                                                                                                      : m.prepareForReading(); }));
        // A new manager stands for a restarted program: it knows nothing of the access begun by
        // the one it replaces. The listener is added again because the fixture's destructor
        // removes it from whichever manager is current.
        manager = makeManager();
        manager->addListener (&listener);
        // The old manager closed the device for its access and went without reopening it, and the
        // new one does not know of that, so the test opens it itself.
        audioDevices().restartLastAudioDevice();
        tick();
        ASSERT_TRUE (mixer.isVolumeShown());
        mixer.clearLog();

        ASSERT_TRUE (runJob ([&c] (KettoraManager& m) { return c.forWriting ? m.prepareForWriting() : m.prepareForReading(); }));
        EXPECT_EQ (manager->getDeviceRoot().getLocalFile(), mixer.getMountPoint());
        // Checked before the release, which ejects as well. Going from App Read to App Write needs
        // one eject here, then the requests 4 and 2; a card already in the wanted state needs just
        // the 2.
        EXPECT_EQ (mixer.getEjectedRoots().size(), c.ejectedFirst);

        EXPECT_TRUE (runJob ([] (KettoraManager& m) { return m.releaseStorage(); }));
        EXPECT_EQ (mixer.getStatesRequested(), c.requested);
        EXPECT_EQ (mixer.getIdleRequestsWhileMounted(), 0);
        EXPECT_EQ (mixer.getCardState(), SimulatedMixer::Idle);
        EXPECT_FALSE (mixer.isVolumeShown());
        EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([this] { return deviceOpen(); }));
    }
}

TEST_F (CardAccess, AMixerLastReportedBusyIsNeverAskedForIdle)
{
    // The ways in which the release's question about the card can go without a usable answer, or
    // get it only after something else has come in.
    enum class Query { late, unanswered, answeredByAnotherTag, answeredByATransportReportFirst };

    struct Case { const char* name; Query query; bool cardOnComputer; };
    const Case cases[] = {
        { "the state comes late",                        Query::late,                            false },
        { "the state never comes",                       Query::unanswered,                      false },
        { "another tag answers",                         Query::answeredByAnotherTag,            false },
        { "recording starts as the query goes",          Query::answeredByATransportReportFirst, false },
        { "another tag answers, the card on the computer", Query::answeredByAnotherTag,          true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The faults of the case before would hold back or spoil the answer to the heartbeat
        // below, and the manager has to hear Idle from it first.
        mixer.setFaults ({});
        mixer.setCardState (SimulatedMixer::Idle);
        tick();

        if (c.cardOnComputer)
        {
            // Exposed for a job, when the mixer reports, unasked, that it records.
            ASSERT_TRUE (runJob ([] (KettoraManager& m) { return m.prepareForWriting(); }));
            ASSERT_TRUE (mixer.isVolumeShown());
            // The last byte is the state reported, the 3 that sdState is expected to hold below.
            // The clock then moves on by 10 ms so that the report can arrive.
            mixer.sendItems ({ 0x23, 0x02, 3 });
            clock->advance (10);
        }
        else if (c.query == Query::answeredByATransportReportFirst)
        {
            // The manager last heard Idle; the record key is pressed just before the query.
            mixer.setCardState (SimulatedMixer::Busy);
            mixer.pressTransportKey (8);
        }
        else
        {
            mixer.setCardState (SimulatedMixer::Busy);
            tick();
        }

        // In the transport case no heartbeat follows the change to Busy, so sdState is not
        // expected to be 3 before the release asks.
        if (c.query != Query::answeredByATransportReportFirst)
        {
            ASSERT_EQ (manager->sdState.load(), 3);
        }

        // The faults touch tag 0x23 only, so the rest of the traffic goes on as usual and the
        // mixer still counts as connected.
        SimulatedMixer::Faults faults;
        faults.onlyTag = 0x23;
        faults.lateReplyMs = c.query == Query::late ? 150 : 0;
        faults.silent = c.query == Query::unanswered;
        faults.answerWith = c.query == Query::answeredByAnotherTag ? SimulatedMixer::Answer::bareAcknowledgement
                                                                   : SimulatedMixer::Answer::asAsked;
        mixer.setFaults (faults);
        mixer.clearLog();

        // Without a clear answer the last state heard decides, and that was Busy. Asking for Idle
        // now could disturb a recording.
        EXPECT_FALSE (runJob ([] (KettoraManager& m) { return m.releaseStorage(); }));

        // The computer lets go of a volume it holds all the same.
        EXPECT_TRUE (mixer.getStatesRequested().empty());
        EXPECT_EQ (mixer.getEjectedRoots(), c.cardOnComputer ? juce::StringArray (mixer.getMountPoint().getFullPathName())
                                                             : juce::StringArray());
        EXPECT_FALSE (mixer.isVolumeShown());
        EXPECT_TRUE (manager->getDeviceRoot().isEmpty());
        // A busy mixer is no storage problem: the release gives false, but there is nothing for
        // the user to put right.
        EXPECT_TRUE (manager->getStorageProblem().isEmpty()) << manager->getStorageProblem();
        EXPECT_FALSE (manager->storageAccessPaused.load());
        EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([this] { return deviceOpen(); }));
    }
}

TEST_F (CardAccess, AMixerGoneBeforeTheIdleRequestLeavesTheCardPossiblyWithTheComputer)
{
    ASSERT_TRUE (runJob ([] (KettoraManager& m) { return m.prepareForWriting(); }));

    // Its ports go with the card's volume, as when its drive is powered off.
    SimulatedMixer::Faults faults;
    // The ports vanish at the eject, between the two steps of the release, so the volume is let go
    // but the Idle request has no one to reach.
    faults.unplugsOnEject = true;
    mixer.setFaults (faults);
    mixer.clearLog();

    EXPECT_FALSE (runJob ([] (KettoraManager& m) { return m.releaseStorage(); }));
    // The manager cannot know whether the mixer took the card, so the message says only that it
    // may still be held.
    EXPECT_EQ (manager->getStorageProblem(),
               "The mixer did not confirm that it took the SD card back, so the card may still be held by the computer.");
    EXPECT_EQ (mixer.getEjectedRoots(), juce::StringArray (mixer.getMountPoint().getFullPathName()));
    EXPECT_FALSE (manager->storageAccessPaused.load());
    // The audio device comes back even though the mixer is gone, so a failed release does not
    // leave the program without sound.
    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([this] { return deviceOpen(); }));
}
