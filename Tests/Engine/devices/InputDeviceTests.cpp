/*
 * Pairs, splits, routes and arms wave inputs, then checks the device list, the edit's state and
 * the captured output. A wave input is addressed by its position in the list, not by its channel:
 * making a stereo pair shortens the list and shifts the entries behind it, so positions are looked
 * up anew after a change. Settings such as end-to-end and merge mode belong to the device, while
 * target tracks and arming go through the playback context's input instances and are stored in the
 * edit. Changes to the audio device itself are partly reported by messages, which the tests must
 * pump before they look at the list.
 */
#include "Engine/PlaybackFixture.h"

using namespace tracktion_engine;
using namespace voxlane_test;

namespace
{
    // Names are gathered in list order, so one comparison checks order and number along with the
    // names.
    juce::StringArray waveInputNames (const DeviceManager& dm)
    {
        juce::StringArray names;

        for (int i = 0; i < dm.getNumWaveInDevices(); ++i)
            names.add (dm.getWaveInDevice (i)->getName());

        return names;
    }

    /** Gives the null device another number of inputs by closing and reopening it. */
    void setNumInputs (DeviceManager& dm, int numInputs)
    {
        // The count is set on the type before the restart, so that the device opened below has it.
        dm.getNullDeviceType()->setNumInputChannels (numInputs);
        dm.deviceManager.closeAudioDevice();
        dm.deviceManager.restartLastAudioDevice();
        // A failed ASSERT returns from this helper only and the calling test runs on, so a caller
        // has to check the count again itself.
        ASSERT_NE (dm.getNullDevice(), nullptr);

        // The list follows the JUCE manager's change message.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return dm.getNumWaveInDevices() == numInputs; }));
    }

    /** An engine on a settings folder the test keeps, so that a second engine reads what the first saved. */
    struct EngineOnFolder
    {
        explicit EngineOnFolder (const juce::File& folder)
        {
            // The settings object is shared by the whole process, so one left by an earlier engine
            // is dropped before the new engine is made.
            ApplicationSettings::deleteInstance();
            engine = std::make_unique<Engine> (std::make_unique<TestPropertyStorage> (folder), nullptr,
                                               std::make_unique<TestEngineBehaviour>());
        }

        ~EngineOnFolder()
        {
            // Members are destroyed only after the destructor's body, so without this reset the
            // settings would be deleted while the engine still exists.
            engine.reset();
            ApplicationSettings::deleteInstance();     // writes the settings file
        }

        std::unique_ptr<Engine> engine;
    };

    // Notes each property change as "Type.property", for the tree it listens to and for the trees
    // below it. Children being added or removed leave no entry.
    struct PropertyChangeLog  : public juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id) override
        {
            changes.add (v.getType().toString() + "." + id.toString());
        }

        juce::StringArray changes;
    };
}

//==============================================================================
TEST (WaveInputs, PairingFollowsTheChannelLayout)
{
    struct Case
    {
        // The change runs on a manager that already has numInputs mono inputs. The expected names
        // are in list order, and their number doubles as the first position past the end.
        const char* description;
        int numInputs;
        std::function<void (DeviceManager&)> change;
        juce::StringArray expected;
    };

    // The position is looked up when the returned function runs, not when it is made. In a
    // sequence, the second step therefore sees the list the first one left: after pair (1, true)
    // the pair sits at position 0, which is what pair (0, false) splits. The capture is by value
    // because both parameters are gone by then.
    auto pair = [] (int position, bool stereo)
    {
        return [=] (DeviceManager& dm) { dm.getWaveInDevice (position)->setStereoPair (stereo); };
    };

    const Case cases[] =
    {
        { "four mono inputs", 4, [] (DeviceManager&) {},
          { "Input 1", "Input 2", "Input 3", "Input 4" } },

        // Input 2 pairs with its even-aligned partner, so the pair is the list's first entry.
        { "stereo pair at position 1", 4, pair (1, true),
          { "Input 1 + Input 2", "Input 3", "Input 4" } },

        { "a pair split again", 4, [=] (DeviceManager& dm) { pair (1, true) (dm); pair (0, false) (dm); },
          { "Input 1", "Input 2", "Input 3", "Input 4" } },

        { "the last odd input has no partner", 5, pair (4, true),
          { "Input 1", "Input 2", "Input 3", "Input 4", "Input 5" } },

        // The program's loop over list positions while the list changes under it: a pair unless i is 1 to 4.
        { "twelve inputs paired by position", 12,
          [] (DeviceManager& dm)
          {
              // The count must be read again on each pass. Position 0 pairs inputs 1 and 2,
              // positions 1 to 4 are then inputs 3 to 6, and positions 5, 6 and 7 pair 7 + 8, 9 +
              // 10 and 11 + 12. Eight entries remain, so a loop to the original twelve would use
              // null pointers.
              for (int i = 0; i < dm.getNumWaveInDevices(); ++i)
                  dm.getWaveInDevice (i)->setStereoPair (! (i >= 1 && i <= 4));
          },
          { "Input 1 + Input 2", "Input 3", "Input 4", "Input 5", "Input 6",
            "Input 7 + Input 8", "Input 9 + Input 10", "Input 11 + Input 12" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        TestEngine engine;
        auto& dm = engine->getDeviceManager();

        setNumInputs (dm, c.numInputs);
        // Ends the test if the helper gave up early, since the steps below use positions without
        // checking for null.
        ASSERT_EQ (dm.getNumWaveInDevices(), c.numInputs);
        EXPECT_FALSE (dm.isWaveDeviceListOutOfDate());

        c.change (dm);
        EXPECT_EQ (waveInputNames (dm), c.expected);
        // Positions just outside the list at either end give null.
        EXPECT_EQ (dm.getWaveInDevice (c.expected.size()), nullptr);
        EXPECT_EQ (dm.getWaveInDevice (-1), nullptr);

        for (int i = 0; i < dm.getNumWaveInDevices(); ++i)
        {
            auto* d = dm.getWaveInDevice (i);
            EXPECT_EQ (d->getDeviceType(), InputDevice::waveDevice);
            // The expected name decides the layout: "Input 1 + Input 2" must be stereo with two
            // channels. Input 5 of five was asked to be stereo too, but must still report mono
            // with one.
            EXPECT_EQ (d->isStereoPair(), c.expected[i].contains (" + "));
            EXPECT_EQ (d->getChannelSet().size(), d->isStereoPair() ? 2 : 1);
        }
    }
}

TEST (WaveInputs, RepairingKeepsTheUntouchedInputsAndTheEditsRouting)
{
    PlaybackFixture f (3);
    auto& dm = f.devices();

    // Kept as a pointer so that the check after pairing compares identity, not just the name.
    auto* input3 = dm.getWaveInDevice (2);
    f.input (2).setTargetTrack (f.track (2), 0, false);
    f.input (2).setRecordingEnabled (f.track (2), true);
    input3->setEndToEnd (true);
    input3->setMergeMode (InputDevice::replace);

    // Joins input 2 to input 1, which moves input 3 from position 2 to position 1.
    dm.getWaveInDevice (1)->setStereoPair (true);

    // Input 3 is the same object, with its settings; its instance kept its routing.
    EXPECT_EQ (dm.getWaveInDevice (1), input3);
    EXPECT_TRUE (input3->isEndToEndEnabled());
    EXPECT_EQ (input3->getMergeMode(), (int) InputDevice::replace);
    // There is one instance per list entry, so the same index can be used for f.input() and
    // getWaveInDevice().
    ASSERT_EQ (f.context().waveInputs.size(), dm.getNumWaveInDevices());
    EXPECT_EQ (&f.input (1).owner, input3);
    EXPECT_TRUE (f.input (1).isRecordingEnabled (f.track (2)));

    // The pair gets an instance of its own; splitting it brings back "Input 1" and "Input 2".
    EXPECT_EQ (f.input (0).owner.getName(), "Input 1 + Input 2");
    dm.getWaveInDevice (0)->setStereoPair (false);
    EXPECT_EQ (f.input (0).owner.getName(), "Input 1");
    // After the split input 3 is back at position 2, still with the track it was given before the
    // pairing.
    EXPECT_EQ (f.input (2).getTargetTracks(), juce::Array<AudioTrack*> (&f.track (2)));
}

TEST (WaveInputs, PairingAndEnablementAreRememberedForTheNextEngine)
{
    TemporaryFolder settings;

    {
        // This engine has to be gone before the second is made, because its settings are written
        // to the file on destruction.
        EngineOnFolder first (settings.getFolder());
        auto& dm = first.engine->getDeviceManager();
        dm.getWaveInDevice (1)->setStereoPair (true);
        dm.getWaveInDevice (1)->setEnabled (false);     // "Input 3"
    }

    EngineOnFolder second (settings.getFolder());
    auto& dm = second.engine->getDeviceManager();
    // Twelve inputs less one for the pair. The disabled input keeps its place in the list, and its
    // neighbour at position 2 must have stayed enabled.
    ASSERT_EQ (dm.getNumWaveInDevices(), 11);
    EXPECT_EQ (dm.getWaveInDevice (0)->getName(), "Input 1 + Input 2");
    EXPECT_EQ (dm.getWaveInDevice (1)->getName(), "Input 3");
    EXPECT_FALSE (dm.getWaveInDevice (1)->isEnabled());
    EXPECT_TRUE (dm.getWaveInDevice (2)->isEnabled());
}

TEST (WaveInputs, InputLevelsAreMeasuredWhileTheDeviceRuns)
{
    PlaybackFixture f (1);
    auto* input = f.devices().getWaveInDevice (2);

    // No edit plays and none has a playback context: the input meter runs all the same.
    LevelMeasurer::Client client;
    input->levelMeasurer.addClient (client);
    ASSERT_TRUE (f.waitForDeviceTime (0.05));
    // The input's peak of 0.5 is 20 * log10 (0.5) = -6.02 dB. Reading also clears the level, so
    // each read covers only the time since the one before.
    EXPECT_NEAR (client.getAndClearAudioLevel (0).dB, -6.02, 0.1);
    EXPECT_NEAR (client.getAndClearAudioLevel (1).dB, -6.02, 0.1);     // mono on both sides

    input->setEnabled (false);
    ASSERT_TRUE (f.waitForDeviceTime (0.05));
    // This read is thrown away: it may hold sound from before the input was disabled. Only the
    // next one covers a stretch that was disabled throughout.
    client.getAndClearAudioLevel (0);
    ASSERT_TRUE (f.waitForDeviceTime (0.05));
    EXPECT_EQ (client.getAndClearAudioLevel (0).dB, -100.0f);

    // A client deleted while attached detaches itself.
    {
        LevelMeasurer::Client shortLived;
        input->levelMeasurer.addClient (shortLived);
        EXPECT_EQ (input->levelMeasurer.getNumClients(), 2);
    }

    EXPECT_EQ (input->levelMeasurer.getNumClients(), 1);
    input->levelMeasurer.removeClient (client);
    EXPECT_EQ (input->levelMeasurer.getNumClients(), 0);
}

//==============================================================================
TEST (InputRouting, LivesInTheEditAndSurvivesSaveAndReload)
{
    PlaybackFixture f (3);
    // Starts from an empty history, so that canUndo() further down answers for the routing calls
    // alone.
    f.edit->getUndoManager().clearUndoHistory();
    // A ValueTree is a handle to shared data, so this one shows later changes to the edit without
    // being fetched again.
    auto inputDevices = f.edit->state.getChildWithName (IDs::INPUTDEVICES);
    const auto untouched = inputDevices.toXmlString();

    // Making the context's inputs adds nothing to the edit.
    EXPECT_EQ (f.context().waveInputs.size(), 12);
    EXPECT_EQ (inputDevices.toXmlString(), untouched);

    auto& input2 = f.input (1);
    input2.setTargetTrack (f.track (0), 0, false);
    input2.setTargetTrack (f.track (2), 0, false);     // replaces the first
    EXPECT_EQ (input2.getTargetTracks(), juce::Array<AudioTrack*> (&f.track (2)));
    // Giving an input a target track doesn't arm it.
    EXPECT_FALSE (input2.isRecordingEnabled (f.track (2)));

    PropertyChangeLog log;
    // Listens around this one call only, so the log shows that arming writes a single property and
    // leaves the route alone.
    inputDevices.addListener (&log);
    input2.setRecordingEnabled (f.track (2), true);
    inputDevices.removeListener (&log);
    EXPECT_EQ (log.changes, juce::StringArray ("INPUTDEVICEDESTINATION.armed"));
    EXPECT_TRUE (input2.isRecordingEnabled (f.track (2)));
    EXPECT_EQ (input2.getTrackToRecordInto(), &f.track (2));

    f.input (0).setTargetTrack (f.track (1), 1, false);    // another index: kept, but never recorded into
    f.input (0).setRecordingEnabled (f.track (1), true);
    EXPECT_EQ (f.input (0).getTrackToRecordInto(), nullptr);

    auto device2 = inputDevices.getChildWithProperty (IDs::name, "Input 2");
    // One child, although two tracks were set: the second call replaced the first destination
    // instead of adding to it.
    ASSERT_EQ (device2.getNumChildren(), 1);
    auto destination = device2.getChild (0);
    EXPECT_EQ (destination.getType(), IDs::INPUTDEVICEDESTINATION);
    EXPECT_EQ (destination[IDs::targetTrack].toString(), f.track (2).itemID.toString());
    EXPECT_EQ ((int) destination[IDs::targetIndex], 0);
    EXPECT_TRUE ((bool) destination[IDs::armed]);

    // Routing isn't undoable and doesn't count as a change to save.
    EXPECT_FALSE (f.edit->getUndoManager().canUndo());

    // Saved and loaded into a new edit, the routing comes back by device name.
    const auto saved = f.edit->state.toXmlString();
    // The old edit goes before the new one is made, so the routing below can only have come from
    // the saved text.
    f.edit.reset();
    f.edit = f.makeEdit (juce::ValueTree::fromXml (saved));
    EXPECT_EQ (f.input (1).owner.getName(), "Input 2");
    EXPECT_EQ (f.input (1).getTargetTracks(), juce::Array<AudioTrack*> (&f.track (2)));
    EXPECT_TRUE (f.input (1).isRecordingEnabled (f.track (2)));
    EXPECT_EQ (f.input (0).destinations.size(), 1);
    EXPECT_EQ (f.input (0).destinations[0].targetIndex, 1);
    // Loading and resolving the routes must not rewrite the state.
    EXPECT_EQ (f.edit->state.toXmlString(), saved);

    // Removing routes.
    f.input (1).removeTargetTrack (f.track (2));
    EXPECT_TRUE (f.input (1).getTargetTracks().isEmpty());
    f.input (0).clearFromTracks();
    EXPECT_EQ (f.input (0).destinations.size(), 0);
    EXPECT_TRUE (f.ui->warnings.isEmpty());
}

TEST (InputRouting, MonitoringPlaysTheInputThroughItsTrack)
{
    PlaybackFixture f (2);
    // The input is never armed here: monitoring needs only the route and the device's end-to-end
    // setting.
    f.input (3).setTargetTrack (f.track (1), 0, false);
    f.input (3).owner.setEndToEnd (true);

    // Through the track's volume: -6 dB on the fader halves the input.
    f.track (1).getVolumePlugin()->setVolumeDb (-6.0206f);
    auto out = f.captureOutput (0.2);
    auto tone = measureTone (out, 1, f.rate());
    EXPECT_NEAR (tone.frequency, PlaybackFixture::inputFrequency (3), 8.0);
    // The fader turns the peak of 0.5 into 0.25, and a sine's RMS is its peak over the square root
    // of two, about 0.177.
    EXPECT_NEAR (tone.rms, 0.25 / std::sqrt (2.0), 0.01);

    // A muted track doesn't pass its input on.
    f.track (1).setMute (true);
    out = f.captureOutput (0.1);
    EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
}

TEST (InputRouting, SurvivesClosingAndReopeningTheDevice)
{
    PlaybackFixture f (2);
    // The context and the instance are kept as pointers, to show later that reopening the device
    // didn't replace them.
    auto* context = f.transport().ensureContextAllocated();
    f.routeAndArm ({ 0, 1 });
    // Only input 2 is monitored, so its frequency in the output identifies it.
    f.input (1).owner.setEndToEnd (true);
    auto* instance = &f.input (1);
    f.transport().play (false);

    auto& dm = f.devices();
    dm.deviceManager.closeAudioDevice();
    ASSERT_EQ (dm.deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (dm.getNumWaveInDevices(), 12);
    EXPECT_FALSE (dm.isWaveDeviceListOutOfDate());
    // Lets messages caused by closing arrive while there is still no device, so that whatever they
    // trigger has happened before the restart.
    pumpMessagesFor (50);

    dm.deviceManager.restartLastAudioDevice();
    ASSERT_NE (dm.getNullDevice(), nullptr);
    // Closing destroyed the old device object, so the new one is given its tones again.
    for (int ch = 0; ch < 12; ++ch)
        f.device().setInputSine (ch, PlaybackFixture::inputFrequency (ch), PlaybackFixture::inputPeak);

    EXPECT_EQ (f.transport().getCurrentPlaybackContext(), context);
    EXPECT_EQ (&f.input (1), instance);
    EXPECT_TRUE (f.transport().isPlaying());

    for (int i : { 0, 1 })
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (f.input (i).getTargetTracks(), juce::Array<AudioTrack*> (&f.track (i)));
        EXPECT_TRUE (f.input (i).isRecordingEnabled (f.track (i)));
    }

    // Playback and monitoring go on: input 2 comes out through track 2, and the position moves.
    const auto before = f.transport().getCurrentPosition();
    auto out = f.captureOutput (0.2);
    EXPECT_NEAR (measureTone (out, 0, f.rate()).frequency, PlaybackFixture::inputFrequency (1), 8.0);
    // The capture asks for 0.2 s, so a position that moves by 0.1 s or less counts as stalled.
    EXPECT_GT (f.transport().getCurrentPosition(), before + 0.1);
}
