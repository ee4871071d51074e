/*
 * Follows a mixer's recording from files on disk to an open project, by way of the start screen's
 * read command. The test writes two WAV parts, answers the file choice through a static hook and
 * pumps messages until the edit screen replaces the start screen. It then checks where the project
 * was put and that the parts follow each other on one track.
 */
#include <gtest/gtest.h>

#include "App/Application.h"
#include "App/MainComponent.h"
#include "Engine/model/tracks/AudioTrack.h"
#include "MIDI/TransferJobs/ImportPolyFileThread.h"
#include "Project/Project.h"
#include "Project/ProjectManager.h"
#include "Project/ProjectPanel.h"
#include "Project/StartScreenFixture.h"
#include "Support/MessagePump.h"
#include "Support/TestEngine.h"

using namespace Brevane;

namespace
{
    /** The application object without its start-up, a mixer link that finds no
        mixer, and the user's home in the test's own folder. */
    struct RecordingImportOnScreen  : public ::testing::Test
    {
        voxlane_test::TestEngine engine;
        voxlane_test::TemporaryFolder folder;
        // Declared after the folder it points into and before the application, so the home is
        // already redirected when the managers are created.
        voxlane_test::ScopedHome home { folder.getChildFile ("home") };
        Application app;

        RecordingImportOnScreen()
        {
            app.projectManager = std::make_unique<ProjectManager> (&engine.get(), folder.getChildFile ("Recents.xml"));
            app.kettoraManager = std::make_unique<KettoraManager>();
        }

        ~RecordingImportOnScreen() override
        {
            // The hook captures the running test by reference. Clearing it here also covers a test
            // that an ASSERT ends early.
            ImportPolyFileThread::choiceOverride = nullptr;
            app.kettoraManager.reset();
            app.projectManager.reset();
        }
    };
}

TEST_F (RecordingImportOnScreen, AMixerRecordingReadFromTheStartScreenOpensAsANewProject)
{
    // A stereo recording of two parts, chosen by its second.
    juce::WavAudioFormat wav;

    for (auto name : { "Show_01.wav", "Show_02.wav" })
    {
        auto file = folder.getChildFile ("card").getChildFile (name);
        file.getParentDirectory().createDirectory();
        auto out = file.createOutputStream();
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), 48000.0, 2, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        // The writer owns the stream once it has been created; on failure the stream stays with
        // the caller. Hence the release comes only after the null check.
        out.release();
        juce::AudioBuffer<float> buffer (2, 24000);
        buffer.clear();
        // The writer is destroyed at the end of each pass, which completes the WAV header and
        // closes the file before the import reads it.
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    ImportPolyFileThread::choiceOverride = [&] (const juce::File&, std::function<void (const juce::URL&)> chosen)
    {
        chosen (juce::URL (folder.getChildFile ("card/Show_02.wav")));
    };

    {
        MainComponent main;
        // Runs the delayed step at once instead of waiting out the pause.
        main.projectPanel->callAfterPause = [] (int, std::function<void()> f) { f(); };
        ASSERT_TRUE (main.projectPanel->getReadButton().isEnabled());

        main.projectPanel->readRecording();
        ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return ! main.isStartScreenShowing(); }, 30000));

        auto project = app.projectManager->getCurrentProject();
        ASSERT_NE (project, nullptr);
        EXPECT_EQ (project->getFile().getFileName(), "Show.vxe");
        // Two levels up, because the project file sits in a folder of its own inside Projects.
        EXPECT_EQ (project->getFile().getParentDirectory().getParentDirectory(),
                   juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("ORVANT Voxlane/Projects"));

        auto clips = tracktion_engine::getAudioTracks (*project->getEdit())[8]->getClips();
        ASSERT_EQ (clips.size(), 2);
        // Each part holds 24000 frames at 48000 Hz, so the second clip starts at 24000 / 48000 =
        // 0.5 seconds.
        EXPECT_DOUBLE_EQ (clips[1]->getPosition().getStart(), 0.5);
        EXPECT_FALSE (main.projectPanel->isImportRunning());
    }
}
