#include "Edit/EditPanelFixture.h"
#include "Edit/EditPlaceholders.h"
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
