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

            tracks()[0]->setName ("Host");
            armTrack (*tracks()[0], true);
        }

        te::TransportControl& transport()   { return edit().getTransport(); }

        bool waitUntilPosition (double seconds)
        {
            return voxlane_test::pumpMessagesUntil ([&] { return transport().getCurrentPosition() >= seconds; }, 10000);
        }

        juce::File take (int n)
        {
            return projectFile.getSiblingFile ("Podcast").getChildFile ("Show_Host_Take_" + juce::String (n) + ".wav");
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
    EXPECT_NEAR (clips[0]->getPosition().getLength(), 1.0, 0.2);
    EXPECT_TRUE (tracks()[1]->getClips().isEmpty());
}

TEST_F (RecordControlTest, RecordWhilePlayingStopsAndRecordsFromThePosition)
{
    transport().play (false);
    ASSERT_TRUE (waitUntilPosition (0.5));

    EditHooks::toggleRecord (*panel);
    ASSERT_TRUE (transport().isRecording());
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
    auto inputs = [this] { return edit().getTransport().getCurrentPlaybackContext()->getAllInputs(); };

    // Track 0 records from the fourth input, armed; track 1 from the second, not armed.
    for (auto* input : inputs())
        input->clearFromTracks();

    inputs()[3]->setTargetTrack (*tracks()[0], 0, false);
    inputs()[1]->setTargetTrack (*tracks()[1], 0, false);
    armTrack (*tracks()[0], true);
    auto fourth = inputs()[3]->owner.getName(), second = inputs()[1]->owner.getName();

    KettoraManager manager;
    auto& listener = static_cast<KettoraManager::Listener&> (*panel);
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
