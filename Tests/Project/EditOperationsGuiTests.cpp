// Pasting onto a track of the other channel count converts the clip's file in
// the background, with the import's progress dialog on a real display.

#include <gtest/gtest.h>

#include "Project/EditOperations.h"
#include "Project/Project.h"
#include "Project/ProjectManager.h"
#include "Support/MessagePump.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

using namespace Brevane;
namespace te = tracktion_engine;

// Copies a mono clip, pastes it onto two stereo tracks and pumps messages until both clips point
// at a converted file. The pasted clips exist at once and still play the mono file, so the test
// has two stages to check and two undo steps to take back.
TEST (EditOperationsGui, MonoClipPastedOnAStereoTrackPlaysAConvertedCopy)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;
    ProjectManager manager { &engine.get(), folder.getChildFile ("Recents.xml") };
    auto project = manager.createProject ("Show", folder.getFolder().getFullPathName(), false);
    ASSERT_NE (project, nullptr);

    auto& edit = *project->getEdit();
    te::SelectionManager selection { *engine };
    auto tracks = te::getAudioTracks (edit);
    // The channel counts come with the new project, and the test depends on them: a stereo first
    // track or a mono fifth or sixth one would leave nothing to convert.
    ASSERT_FALSE (EditOperations::isTrackStereo (*tracks[0]));
    ASSERT_TRUE (EditOperations::isTrackStereo (*tracks[4]));
    ASSERT_TRUE (EditOperations::isTrackStereo (*tracks[5]));

    auto take = voxlane_test::writeSineWav (project->getPodcastFolder().getChildFile ("take.wav"), { 48000.0, 1, 16, 2.0 }, 440.0);
    // The last argument makes the inserted clip the selection, which is what copySelection then
    // picks up.
    auto original = EditOperations::insertAudioFileAsClip (edit, selection, tracks[0], take, 0.0, true);
    ASSERT_NE (original, nullptr);
    EXPECT_EQ (original->state["source"].toString(), "Podcast/take.wav");
    EditOperations::copySelection (edit, selection);

    // One copied track onto two stereo tracks: one conversion serves both clips.
    selection.deselectAll();
    selection.addToSelection (tracks[4]);
    selection.addToSelection (tracks[5]);
    edit.getTransport().setCurrentPosition (10.0);
    // Starts a fresh undo step, so that undoing the paste stops at the state saved here and does
    // not take back the inserted original as well.
    edit.getUndoManager().beginNewTransaction();
    auto before = edit.state.toXmlString();

    EditOperations::pasteFromClipboard (edit, selection);
    ASSERT_EQ (tracks[4]->getClips().size(), 1);
    ASSERT_EQ (tracks[5]->getClips().size(), 1);
    auto pasted4 = tracks[4]->getClips().getFirst(), pasted5 = tracks[5]->getClips().getFirst();

    // The new source is set from the message loop, so the test has to pump it rather than sleep.
    // Twenty seconds is the limit, not the expected time.
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return pasted5->state["source"].toString() != "Podcast/take.wav"; }, 20000));
    // Gives a second conversion, if one had been started, time to show up as take(3).wav before
    // its absence is checked.
    voxlane_test::pumpMessagesFor (100);

    EXPECT_EQ (pasted4->state["source"].toString(), "Podcast/take(2).wav");
    EXPECT_EQ (pasted5->state["source"].toString(), "Podcast/take(2).wav");
    EXPECT_EQ (original->state["source"].toString(), "Podcast/take.wav");
    EXPECT_FALSE (project->getPodcastFolder().getChildFile ("take(3).wav").exists());

    double rate = 0.0;
    auto converted = voxlane_test::readWav (project->getPodcastFolder().getChildFile ("take(2).wav"), &rate);
    EXPECT_EQ (rate, 48000.0);
    ASSERT_EQ (converted.getNumChannels(), 2);
    // Two seconds at 48000 Hz are 96000 samples, so the conversion keeps the length.
    EXPECT_EQ (converted.getNumSamples(), 96000);

    // Compares every 1000th sample, 96 places in all; both channels must carry the same mono
    // signal.
    for (int i = 0; i < converted.getNumSamples(); i += 1000)
        EXPECT_EQ (converted.getSample (0, i), converted.getSample (1, i));

    // Two silent channels would also match each other, so the level is checked too.
    EXPECT_GT (converted.getMagnitude (0, 0, converted.getNumSamples()), 0.4f);

    // The repointing is an undo step of its own after the paste's.
    edit.undo();
    // The first undo gives the clip its mono source back but keeps it on the track; the second
    // removes the pasted clips, so their pointers are not used after it.
    EXPECT_EQ (pasted4->state["source"].toString(), "Podcast/take.wav");
    EXPECT_EQ (tracks[4]->getClips().size(), 1);
    edit.undo();
    EXPECT_EQ (edit.state.toXmlString(), before);
}

// Takes the paste back while its conversion is still pending, then lets the conversion finish. The
// late result must not bring the clip back or change the edit in another way.
TEST (EditOperationsGui, AClipUndoneBeforeItsCopyArrivesIsLeftAlone)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;
    ProjectManager manager { &engine.get(), folder.getChildFile ("Recents.xml") };
    auto project = manager.createProject ("Show", folder.getFolder().getFullPathName(), false);
    ASSERT_NE (project, nullptr);

    auto& edit = *project->getEdit();
    te::SelectionManager selection { *engine };
    auto tracks = te::getAudioTracks (edit);

    auto take = voxlane_test::writeSineWav (project->getPodcastFolder().getChildFile ("take.wav"), { 48000.0, 1, 16, 2.0 }, 440.0);
    ASSERT_NE (EditOperations::insertAudioFileAsClip (edit, selection, tracks[0], take, 0.0, true), nullptr);
    EditOperations::copySelection (edit, selection);
    selection.selectOnly (tracks[4]);
    edit.getUndoManager().beginNewTransaction();
    auto before = edit.state.toXmlString();

    EditOperations::pasteFromClipboard (edit, selection);
    ASSERT_EQ (tracks[4]->getClips().size(), 1);
    // No messages are pumped between paste and undo, so the clip is gone before a completion
    // handled by the message loop can reach it.
    edit.undo();
    ASSERT_EQ (edit.state.toXmlString(), before);

    // The converted file is still written although its clip is gone. It can appear on disk before
    // the completion has been handled, hence the further 300 ms of pumping before the edit is
    // compared.
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return project->getPodcastFolder().getChildFile ("take(2).wav").existsAsFile(); }, 20000));
    voxlane_test::pumpMessagesFor (300);
    EXPECT_EQ (edit.state.toXmlString(), before);
}
