// The File List panel's place beside the edit screen, and its preview's
// duration text and delete refusal, without a display.

#include "Edit/EditPanelFixture.h"
#include "Edit/Files/FileListPanel.h"
#include "Project/EditOperations.h"
#include "SoundPad/PadAssign.h"
#include "Support/SliceHold.h"

using namespace Brevane;
using namespace voxlane_test;
namespace te = tracktion_engine;

TEST (FileListPanel, SlidesToTheRightEdgeAndLeavesOnlyItsTabWhenCollapsed)
{
    struct Case
    {
        int pw, ph;
        bool expanded;
        juce::Rectangle<int> expected;
    };

    const Case cases[] = {
        { 1280, 800, true,  { 856, 230, 424, 530 } },
        { 1280, 800, false, { 1206, 230, 424, 530 } },
        { 300,  800, true,  { 0, 230, 300, 530 } },        // narrower than the panel: full width
        { 300,  800, false, { 350, 230, 300, 530 } },      // and collapsing still moves 350
        { 1280, 269, true,  { 856, 230, 424, 0 } },        // less than 270 high: no height
        { 1280, 100, true,  { 856, 100, 424, 0 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pw) + " x " + juce::String (c.ph) + (c.expanded ? " expanded" : " collapsed"));
        EXPECT_EQ (c.expected, FileListPanel::getSlideBounds (c.pw, c.ph, c.expanded));
    }
}

TEST (AudioFilePreviewText, DurationIsWholeHoursMinutesAndSeconds)
{
    const std::pair<double, const char*> cases[] = {
        { 3725.5, "01:02:05" }, { 0.0, "00:00:00" }, { 59.999, "00:00:59" }, { 36000.0, "10:00:00" }, { -3.0, "00:00:00" },
    };

    for (auto& [seconds, text] : cases)
    {
        SCOPED_TRACE (seconds);
        EXPECT_EQ (juce::String (text), AudioFilePreviewComponent::formatDuration (seconds));
    }
}

namespace
{
    struct FileListOnScreen  : public EditPanelFixture
    {
        FileListOnScreen()
        {
            project = open (createProject ("Files"));
            fileList = dynamic_cast<FileListPanel*> (panel->fileListPanel.get());
        }

        juce::File podcastFile (const juce::String& name)
        {
            auto file = project->getFile().getSiblingFile ("Podcast").getChildFile (name);
            file.getParentDirectory().createDirectory();
            return writeSineWav (file, { 48000.0, 1, 16, 0.5 }, 440.0, 0.5f);
        }

        te::Clip* addRegion (int trackIndex, const juce::File& file)
        {
            auto clip = EditOperations::insertAudioFileAsClip (edit(), *panel->selectionManager, tracks()[trackIndex], file, 0.0, false);
            edit().getUndoManager().beginNewTransaction();
            return clip.get();
        }

        std::shared_ptr<Project> project;
        FileListPanel* fileList = nullptr;
    };
}

TEST_F (FileListOnScreen, DeleteRefusesEveryFileTheProjectCouldStillNeed)
{
    ASSERT_NE (nullptr, fileList);
    auto& preview = *fileList->preview;

    auto playing = podcastFile ("playing.wav");
    auto removedRegion = podcastFile ("removed region.wav");
    auto removedTrack = podcastFile ("removed track.wav");
    auto repointed = podcastFile ("repointed.wav");
    auto replacement = podcastFile ("replacement.wav");
    auto free = podcastFile ("free.wav");

    addRegion (0, playing);
    addRegion (1, removedRegion)->removeFromParentTrack();
    edit().getUndoManager().beginNewTransaction();

    addRegion (2, removedTrack);
    auto trackState = tracks()[2]->state;
    trackState.getParent().removeChild (trackState, &edit().getUndoManager());
    edit().getUndoManager().beginNewTransaction();

    // A region pointed at another file: the old one is only reachable through undo.
    auto* moved = addRegion (3, repointed);
    moved->state.setProperty (te::IDs::source, replacement.getFullPathName(), &edit().getUndoManager());
    edit().getUndoManager().beginNewTransaction();

    const std::pair<juce::File, bool> cases[] = {
        { playing, true }, { removedRegion, true }, { removedTrack, true }, { repointed, true }, { replacement, true }, { free, false },
    };

    for (auto& [file, inUse] : cases)
    {
        SCOPED_TRACE (file.getFileName());
        EXPECT_EQ (inUse, preview.isInUse (file));
    }
}

TEST_F (FileListOnScreen, ThePreviewFollowsTheSelectionAndDeletesOnlyFreeFiles)
{
    ASSERT_NE (nullptr, fileList);
    auto& preview = *fileList->preview;
    auto& tree = *fileList->tree;

    auto first = podcastFile ("first.wav");
    auto second = podcastFile ("second.wav");
    addRegion (0, second);

    // The folder watcher's timed rescans, which select again after a while, are not
    // what is tested here. One listing, as its timer would start it, brings the rows
    // up to date: folders listed before the files were written are listed again,
    // and the selection that rescan brings back has come back before the test selects.
    auto& watcher = tree.getWatcher();
    watcher.stopTimer();
    const auto polls = watcher.getNumPollsCompleted();
    watcher.poll();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return watcher.getNumPollsCompleted() > polls; }, 30000));
    pumpMessagesFor (100);  // the watcher's change message starts the rescan
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! tree.getRestorer().hasPendingState(); }, 30000));

    auto select = [&] (const juce::File& f)
    {
        auto selected = pumpMessagesUntil ([&]
        {
            tree.setSelectedFile (f);
            return tree.getSelectedFile (0) == f;
        }, 30000);  // the folder is scanned on a background thread, slow on a loaded machine

        pumpMessagesFor (50);   // the player's change messages
        return selected;
    };

    ASSERT_TRUE (select (first));
    EXPECT_EQ (juce::URL (first), preview.player.currentURL);
    EXPECT_EQ (juce::String ("first.wav"), preview.nameLabel->getText());

    // Playing on while the same file is selected again; another file stops it and waits.
    preview.togglePlayback();
    ASSERT_TRUE (preview.player.transportSource.isPlaying());
    preview.selectionChanged();
    EXPECT_TRUE (preview.player.transportSource.isPlaying());

    ASSERT_TRUE (select (second));
    EXPECT_EQ (juce::URL (second), preview.player.currentURL);
    EXPECT_FALSE (preview.player.transportSource.isPlaying());

    // A folder empties the display.
    ASSERT_TRUE (select (first.getParentDirectory()));
    EXPECT_TRUE (preview.player.currentURL.isEmpty());
    EXPECT_EQ (juce::String(), preview.nameLabel->getText());
    EXPECT_FALSE (preview.playButton.isVisible());

    // Deleting: asked first, then a file in use stays and a free one goes.
    int asked = 0;
    AudioFilePreviewComponent::askDeleteOverride = [&] (const juce::String& text, std::function<void (bool)> answer)
    {
        ++asked;
        EXPECT_EQ (juce::String ("Are you sure you want to delete the file?\nFiles in use will not be deleted."), text);
        answer (true);
    };

    ASSERT_TRUE (select (second));
    preview.confirmDelete();
    EXPECT_TRUE (second.existsAsFile());

    ASSERT_TRUE (select (first));
    preview.confirmDelete();
    EXPECT_FALSE (first.existsAsFile());
    EXPECT_EQ (2, asked);
    AudioFilePreviewComponent::askDeleteOverride = nullptr;

    // Closing the project stops what plays.
    ASSERT_TRUE (select (second));
    preview.togglePlayback();
    ASSERT_TRUE (preview.player.transportSource.isPlaying());
    app.projectManager->closeProject();
    EXPECT_FALSE (preview.player.transportSource.isPlaying());
}

TEST_F (FileListOnScreen, AFolderReadSlowerThanAnyTimeLimitIsWaitedFor)
{
    // The folder thread stays in one slow slice for 11 s after it is told to
    // stop: longer than it was ever given.
    auto list = std::make_unique<FileListPanel>();
    SliceHold hold (list->directoryThread, 11000);
    ASSERT_TRUE (hold.isHolding());

    list.reset();
    const auto goneAt = juce::Time::getMillisecondCounterHiRes();

    EXPECT_TRUE (hold.finishedItsSlice()) << "the folder thread was cut off";
    EXPECT_GE (goneAt, hold.getLetGoTime());
}
