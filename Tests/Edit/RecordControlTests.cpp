/*
 * Exercises recording through the edit panel, from pressing record to the take file and clip that
 * result. SetUp opens a project with one armed track; a test then toggles record or calls the
 * panel's mixer listener and reads the transport, the clips and the disk. Engine changes arrive
 * through the message loop, so the tests pump messages until a state is reached before they check
 * it. The last two tests cover the wave inputs: routing that returns after a device reopens, and
 * the layout chosen for an interface and a track count.
 */
#include "Edit/EditPanelFixture.h"
#include "Edit/EditHooks.h"
#include "App/EngineHelpers.h"
#include "MIDI/KettoraManager/KettoraManager.h"

using namespace Brevane;
namespace te = tracktion_engine;

namespace
{
    struct RecordControlTest  : public voxlane_test::EditPanelFixture
    {
        juce::File projectFile;

        void SetUp() override
        {
            projectFile = createProject ("Show");
            ASSERT_NE (open (projectFile), nullptr);

            // Only the first track records.
            for (auto* t : tracks())
                armTrack (*t, false);

            // The name becomes part of the recorded file's name, so take (1) looks for
            // Show_Host_Take_1.wav.
            tracks()[0]->setName ("Host");
            armTrack (*tracks()[0], true);
        }

        te::TransportControl& transport()   { return edit().getTransport(); }

        // Pumps messages until the running transport gets there, and returns false if the wait
        // runs out first. Callers assert on the result, so a stalled transport ends the test at
        // that point.
        bool waitUntilPosition (double seconds)
        {
            return voxlane_test::pumpMessagesUntil ([&] { return transport().getCurrentPosition() >= seconds; }, 10000);
        }

        juce::File take (int n)
        {
            return projectFile.getSiblingFile ("Podcast").getChildFile ("Show_Host_Take_" + juce::String (n) + ".wav");
        }

        /** Opens the null device under another name, as if that interface had been chosen. */
        void openInputDevice (const juce::String& name)
        {
            auto& devices = engine->getDeviceManager();
            devices.getNullDeviceType()->setDeviceName (name);

            // Starting from the current setup changes nothing but the device names.
            // setAudioDeviceSetup returns an error text, which is empty when the device opened.
            auto setup = devices.deviceManager.getAudioDeviceSetup();
            setup.inputDeviceName = setup.outputDeviceName = name;
            ASSERT_EQ (devices.deviceManager.setAudioDeviceSetup (setup, false), juce::String());

            // The input list and the screen follow the JUCE manager's change message.
            ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&]
            {
                return ! devices.isWaveDeviceListOutOfDate() && panel->lastInputDeviceName == name;
            }));
        }

        void keepAudioTracks (int numTracks)
        {
            // Takes tracks from the end so that the remaining indices hold, and fetches the list
            // again on each turn because it has changed. The call after the loop handles the
            // opposite case, where the previous case left too few tracks.
            while (tracks().size() > numTracks)
            {
                auto state = tracks().getLast()->state;
                state.getParent().removeChild (state, nullptr);
            }

            edit().ensureNumberOfAudioTracks (numTracks);
        }

        juce::Array<te::InputDeviceInstance*> waveInputs()
        {
            juce::Array<te::InputDeviceInstance*> inputs;

            for (auto* input : transport().getCurrentPlaybackContext()->getAllInputs())
                if (input->owner.getDeviceType() == te::InputDevice::waveDevice)
                    inputs.add (input);

            return inputs;
        }

        /** Each wave input as its device channels, then ">t" for each audio track it
            feeds ("a" when armed there), and "m" while it is monitored. */
        juce::String layout()
        {
            juce::StringArray parts;

            for (auto* input : waveInputs())
            {
                auto* wave = dynamic_cast<te::WaveInputDevice*> (&input->owner);
                auto text = channelsOf (*input);

                // For example, "2>0a" is device channel 2 feeding the first track, armed, and
                // "6+7m" is a pair that feeds no track and is monitored.
                for (auto* t : input->getTargetTracks())
                    text << ">" << tracks().indexOf (t) << (input->isRecordingEnabled (*t) ? "a" : "");

                if (wave->isEndToEndEnabled())
                    text << "m";

                parts.add (text);
            }

            return parts.joinIntoString (" ");
        }
    };
}

TEST_F (RecordControlTest, RecordFromTwoSecondsForOneGivesOneTakeOnTheArmedTrack)
{
    transport().setCurrentPosition (2.0);

    EditHooks::toggleRecord (*panel);
    ASSERT_TRUE (transport().isRecording());
    ASSERT_TRUE (waitUntilPosition (3.0));

    EditHooks::toggleRecord (*panel);
    EXPECT_FALSE (transport().isRecording());
    EXPECT_FALSE (transport().isPlaying());

    EXPECT_TRUE (take (1).existsAsFile());
    auto clips = tracks()[0]->getClips();
    ASSERT_EQ (clips.size(), 1);
    EXPECT_EQ (clips[0]->getName(), "Show_Host_Take_1");
    EXPECT_NEAR (clips[0]->getPosition().getStart(), 2.0, 1.0e-9);
    // The stop comes after the message loop has seen the position pass 3 s, so the length needs a
    // wide tolerance. The start was set beforehand and must match.
    EXPECT_NEAR (clips[0]->getPosition().getLength(), 1.0, 0.2);
    EXPECT_TRUE (tracks()[1]->getClips().isEmpty());
}

TEST_F (RecordControlTest, RecordWhilePlayingStopsAndRecordsFromThePosition)
{
    transport().play (false);
    ASSERT_TRUE (waitUntilPosition (0.5));

    EditHooks::toggleRecord (*panel);
    ASSERT_TRUE (transport().isRecording());
    // The start is read back and given just a lower bound, because playback moves on between the
    // wait and the toggle.
    auto start = transport().loopPoint1.get();
    EXPECT_GE (start, 0.5);
    EXPECT_EQ (transport().loopPoint2.get(), 172800.0);

    EditHooks::toggleRecord (*panel);
    EXPECT_FALSE (transport().isRecording());
}

TEST_F (RecordControlTest, MixerRecordKeyStartsAndStopsOnlyWhenItChangesSomething)
{
    KettoraManager manager;
    auto& listener = static_cast<KettoraManager::Listener&> (*panel);

    listener.recordingStateChanged (manager, false);
    EXPECT_FALSE (transport().isPlaying());

    listener.recordingStateChanged (manager, true);
    ASSERT_TRUE (transport().isRecording());

    // A repeated start must neither stop the running take nor begin another, which is why take 2
    // must not exist at the end.
    listener.recordingStateChanged (manager, true);
    EXPECT_TRUE (transport().isRecording());
    ASSERT_TRUE (waitUntilPosition (0.3));

    listener.recordingStateChanged (manager, false);
    EXPECT_FALSE (transport().isRecording());
    EXPECT_EQ (tracks()[0]->getClips().size(), 1);
    EXPECT_TRUE (take (1).existsAsFile());
    EXPECT_FALSE (take (2).existsAsFile());
}

TEST_F (RecordControlTest, RoutingAndArmingComeBackAfterTheDeviceClosesAndReopens)
{
    // Fetches the inputs afresh at each use, so that no instance pointer from before the device
    // closed is used after it reopens.
    auto inputs = [this] { return edit().getTransport().getCurrentPlaybackContext()->getAllInputs(); };

    // Track 0 records from the fourth input, armed; track 1 from the second, not armed.
    for (auto* input : inputs())
        input->clearFromTracks();

    inputs()[3]->setTargetTrack (*tracks()[0], 0, false);
    inputs()[1]->setTargetTrack (*tracks()[1], 0, false);
    armTrack (*tracks()[0], true);
    // Names are kept instead of pointers, as they can still be compared once the device has been
    // reopened.
    auto fourth = inputs()[3]->owner.getName(), second = inputs()[1]->owner.getName();

    KettoraManager manager;
    auto& listener = static_cast<KettoraManager::Listener&> (*panel);
    // This has to come before the device closes and the inputs are cleared, while the routing can
    // still be read.
    listener.audioDeviceWillClose (manager);

    auto& devices = engine->getDeviceManager().deviceManager;
    devices.closeAudioDevice();
    voxlane_test::pumpMessagesFor (50);
    devices.restartLastAudioDevice();
    voxlane_test::pumpMessagesFor (50);

    // Whatever the reopen kept, the saved list is what brings the routing back.
    for (auto* input : inputs())
        input->clearFromTracks();

    listener.audioDeviceReopened (manager);

    // Each routed input carries its track's meter again, and no other input keeps one.
    for (int i = 0; i < inputs().size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (inputs()[i]->owner.levelMeasurer.getNumClients(), (i == 1 || i == 3) ? 1 : 0);
    }

    ASSERT_NE (getInputInstanceForTrack (*tracks()[0]), nullptr);
    EXPECT_EQ (getInputInstanceForTrack (*tracks()[0])->owner.getName(), fourth);
    EXPECT_TRUE (isTrackArmed (*tracks()[0]));
    ASSERT_NE (getInputInstanceForTrack (*tracks()[1]), nullptr);
    EXPECT_EQ (getInputInstanceForTrack (*tracks()[1])->owner.getName(), second);
    EXPECT_FALSE (isTrackArmed (*tracks()[1]));
}

TEST_F (RecordControlTest, SetUpPairsAndRoutesTheInputsAsTheInterfaceWants)
{
    // The mixer's first pair stays unrouted and monitored, its four microphones are
    // mono; any other interface is all mono. Routed inputs are armed and not monitored.
    struct Case { const char* device; int numTracks; const char* layout; int tracksAfter; };
    // With three tracks on the first device, microphones 2, 3 and 4 take tracks 0, 1 and 2, and
    // the inputs from 5 on stay unrouted and monitored. With no track at all, one is created for
    // the first input to be routed, so tracksAfter is 1.
    const Case cases[] = {
        { "Kettora Prime USB", 8,  "0+1m 2>0a 3>1a 4>2a 5>3a 6+7>4a 8+9>5a 10+11>6a", 8 },
        { "Generic 12ch",      12, "0>0a 1>1a 2>2a 3>3a 4>4a 5>5a 6>6a 7>7a 8>8a 9>9a 10>10a 11>11a", 12 },
        { "Kettora Prime USB", 3,  "0+1m 2>0a 3>1a 4>2a 5m 6+7m 8+9m 10+11m", 3 },
        { "Generic 12ch",      5,  "0>0a 1>1a 2>2a 3>3a 4>4a 5m 6m 7m 8m 9m 10m 11m", 5 },
        { "Kettora Prime USB", 0,  "0+1m 2>0a 3m 4m 5m 6+7m 8+9m 10+11m", 1 },
        { "Generic 12ch",      0,  "0>0a 1m 2m 3m 4m 5m 6m 7m 8m 9m 10m 11m", 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.device) + ", " + juce::String (c.numTracks) + " tracks");
        openInputDevice (c.device);
        keepAudioTracks (c.numTracks);

        // Clears what the previous case or the device change routed, so that the layout comes from
        // the call below alone.
        for (auto* input : waveInputs())
            input->clearFromTracks();

        panel->setUpRecordingInputs();

        EXPECT_EQ (layout(), juce::String (c.layout));
        EXPECT_EQ (tracks().size(), c.tracksAfter);
    }
}
