/*
 * Drives the edit screen without a display and checks what reaches the edit, the transport and the
 * labels. A test usually creates and opens a project, which gives the panel its edit, then sets a
 * selection, range or play position and sends a key press through the panel's command manager.
 * Results are read back from the tracks, the undo manager or the messages the fixture collects in
 * place of message boxes. Clicks, label changes and meter levels arrive through the message queue,
 * so messages have to be pumped before they are checked. The sum of the meter levels is tested
 * alone, with no panel.
 */
#include "EditPanelFixture.h"

#include "Engine/devices/InputDeviceInstance.h"
#include "Engine/playback/EditPlaybackContext.h"
#include "Engine/plugins/VolumeAndPanPlugin.h"
#include "App/EngineHelpers.h"
#include "Project/EditOperations.h"
#include "Support/UnwritableFolder.h"

using namespace Brevane;
using voxlane_test::EditPanelFixture;
namespace te = tracktion_engine;

namespace
{
    // JUCE's commandModifier is Command on macOS and Ctrl on Windows and Linux, so the key tests
    // are the same on all three.
    constexpr auto ctrl = juce::ModifierKeys::commandModifier;
    constexpr auto shift = juce::ModifierKeys::shiftModifier;

    juce::Array<juce::KeyPress> keysOf (EditPanel& panel, juce::CommandID id)
    {
        return panel.commandManager.getKeyMappings()->getKeyPressesAssignedToCommand (id);
    }

    // Gives the index of the first menu that holds the command, or -1 if none does. An item counts
    // only if it belongs to the panel's command manager, so a plain item that happens to have the
    // same number isn't taken for the command. The iterator doesn't go into submenus.
    int menuOf (EditPanel& panel, juce::CommandID id)
    {
        for (int m = 0; m < 5; ++m)
        {
            auto menu = panel.getMenuForIndex (m, {});
            juce::PopupMenu::MenuItemIterator it (menu);

            while (it.next())
                if (it.getItem().commandManager == &panel.commandManager && it.getItem().itemID == id)
                    return m;
        }

        return -1;
    }
}

TEST_F (EditPanelFixture, TheCommandTableGivesNamesCategoriesKeysAndMenus)
{
    // keys is compared as a whole, so the order of several keys for one command counts too. menu
    // is the index that menuOf gives, with -1 for a command that is in no menu.
    struct Case
    {
        int id;
        const char* name;
        const char* category;
        juce::Array<juce::KeyPress> keys;
        int menu;
    };

    // Some keys differ only by Shift: Ctrl+V is Insert and Ctrl+Shift+V Paste, Ctrl+X is Remove
    // and Ctrl+Shift+X Delete. The ids 3, 11 and 18 are missing here and in the list below.
    const Case cases[] =
    {
        { 1,  "Project",               "Project",  {}, 0 },
        { 2,  "Save",                  "File",     { juce::KeyPress ('s', ctrl, 0) }, 1 },
        { 4,  "Export",                "File",     {}, 1 },
        { 5,  "Audio Interface",       "Settings", {}, 2 },
        { 6,  "Kettora - Save Config", "Settings", {}, 2 },
        { 7,  "Kettora - Load Config", "Settings", {}, 2 },
        { 8,  "Sound Pad Settings",    "Settings", {}, 2 },
        { 9,  "Show Project File",     "Debug",    {}, -1 },
        { 10, "Show App Setting File", "Debug",    {}, -1 },
        { 12, "Open Help",             "Help",     {}, 3 },
        { 13, "About",                 "Help",     {}, 3 },
        { 14, "Undo",                  "Edit",     { juce::KeyPress ('z', ctrl, 0) }, -1 },
        { 15, "Redo",                  "Edit",     { juce::KeyPress ('z', ctrl | shift, 0) }, -1 },
        { 16, "Copy",                  "Edit",     { juce::KeyPress ('c', ctrl, 0) }, -1 },
        { 17, "Paste",                 "Edit",     { juce::KeyPress ('v', ctrl | shift, 0) }, -1 },
        { 19, "Multi Select",          "Edit",     {}, -1 },
        { 20, "Region Mute",           "Edit",     { juce::KeyPress ('m', ctrl, 0) }, -1 },
        { 21, "Region Play",           "Edit",     { juce::KeyPress ('m', ctrl | shift, 0) }, -1 },
        { 22, "Combine",               "Edit",     { juce::KeyPress ('u', ctrl, 0) }, -1 },
        { 23, "Split",                 "Edit",     { juce::KeyPress ('e', ctrl, 0) }, -1 },
        { 24, "Insert",                "Edit",     { juce::KeyPress ('v', ctrl, 0) }, -1 },
        { 25, "Remove",                "Edit",     { juce::KeyPress ('x', ctrl, 0) }, -1 },
        { 26, "Delete",                "Edit",     { juce::KeyPress ('x', ctrl | shift, 0), juce::KeyPress (juce::KeyPress::deleteKey),
                                                     juce::KeyPress (juce::KeyPress::backspaceKey) }, -1 },
        { 27, "Play/Stop",             "Edit",     { juce::KeyPress (juce::KeyPress::spaceKey) }, -1 },
        { 28, "Zoom Down",             "Edit",     { juce::KeyPress (juce::KeyPress::leftKey, ctrl, 0) }, -1 },
        { 29, "Zoom Up",               "Edit",     { juce::KeyPress (juce::KeyPress::rightKey, ctrl, 0) }, -1 },
    };

    juce::Array<juce::CommandID> all;
    panel->getAllCommands (all);
    // The order is checked as well as the content: 12 and 13 come before 9 and 10. A new command
    // has to be added both here and to the cases.
    EXPECT_EQ (all, juce::Array<juce::CommandID> ({ 1, 2, 4, 5, 6, 7, 8, 12, 13, 9, 10, 14, 15, 16, 17, 19, 20, 21,
                                                    22, 23, 24, 25, 26, 27, 28, 29 }));

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::ApplicationCommandInfo info (c.id);
        panel->getCommandInfo (c.id, info);
        EXPECT_EQ (info.shortName, c.name);
        EXPECT_EQ (info.categoryName, c.category);
        EXPECT_EQ (keysOf (*panel, c.id), c.keys);
        EXPECT_EQ (menuOf (*panel, c.id), c.menu);
    }

    EXPECT_EQ (panel->getMenuBarNames(), juce::StringArray ({ "", "File", "Settings", "Help" }));
    EXPECT_EQ (panel->getMenuForIndex (4, {}).getNumItems(), 0);
}

TEST_F (EditPanelFixture, CommandsAreEnabledByTheEditAndRestWithoutOne)
{
    auto isActive = [this] (juce::CommandID id)
    {
        juce::ApplicationCommandInfo info (id);
        panel->getCommandInfo (id, info);
        return (info.flags & juce::ApplicationCommandInfo::isDisabled) == 0;
    };

    // No project open: no command target, nothing acts.
    for (auto id : { 2, 13, 14, 27 })
        EXPECT_FALSE (isActive (id)) << id;

    // A key press that no command takes returns false, and the empty message list shows that Save
    // didn't run either.
    EXPECT_FALSE (press (juce::KeyPress ('s', ctrl, 0)));
    EXPECT_TRUE (messages.empty());

    open (createProject ("Show"));
    auto* track = tracks()[0];
    EditOperations::insertAudioFileAsClip (edit(), *panel->selectionManager, track, wav ("a.wav", 4.0), 1.0, false);
    // Ends the undo step that holds the insert. The insert stays undoable, which is why 14 (Undo)
    // is in each list below, while 15 (Redo) is in none, as nothing is undone here.
    edit().getUndoManager().beginNewTransaction();
    panel->selectionManager->deselectAll();

    // The situations run in order on the same edit, so what one sets stays for the next: the play
    // position 2.0 from the second still holds in the third. Each setUp therefore also clears or
    // replaces the selection it doesn't want.
    struct Case
    {
        const char* situation;
        std::function<void()> setUp;
        juce::Array<int> enabled;
    };

    // The region runs from 1.0 to 5.0, so position 2.0 is inside it. Selecting it adds 16, 23, 25
    // and 26 (Copy, Split, Remove, Delete) to the first list; the range keeps these with nothing
    // selected and adds 20 and 21 (Region Mute, Region Play). Nothing has been copied, and 17 and
    // 24 (Paste, Insert) are in no list.
    const Case cases[] =
    {
        { "nothing selected, no range", [this] { panel->selectionManager->deselectAll(); EditOperations::clearSelectedRange (edit()); },
          { 1, 2, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 19, 27, 28, 29 } },
        { "the region selected, play position inside it",
          [this, track] { panel->selectionManager->selectOnly (track->getClips()[0].get()); edit().getTransport().setCurrentPosition (2.0); },
          { 1, 2, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 16, 19, 23, 25, 26, 27, 28, 29 } },
        { "a range over the region", [this] { panel->selectionManager->deselectAll(); EditOperations::setSelectedRange (edit(), 1.5, 2.5); },
          { 1, 2, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 16, 19, 20, 21, 23, 25, 26, 27, 28, 29 } },
    };

    juce::Array<juce::CommandID> all;
    panel->getAllCommands (all);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.situation);
        c.setUp();
        juce::Array<int> enabled;

        for (auto id : all)
            if (isActive (id))
                enabled.add (id);

        // getAllCommands lists 12 and 13 before 9 and 10, while the expected lists are in rising
        // order.
        enabled.sort();
        auto text = [] (const juce::Array<int>& ids) { juce::StringArray s; for (auto i : ids) s.add (juce::String (i)); return s.joinIntoString (" "); };
        EXPECT_EQ (text (enabled), text (c.enabled));
    }
}

// One edit is carried through all the steps, so each expected length builds on the step before: 4
// s at first, then 5, 4, 3 and 3 again.
TEST_F (EditPanelFixture, KeyPressesRunTheEditCommandsOnTheEdit)
{
    open (createProject ("Keys"));
    auto& sm = *panel->selectionManager;
    auto* track = tracks()[0];
    auto numClips = [track] { return track->getClips().size(); };
    EditOperations::insertAudioFileAsClip (edit(), sm, track, wav ("a.wav", 4.0), 0.0, false);
    // Keeps the insert in an undo step of its own, so that undoing the split below goes back to
    // one region and not to an empty track.
    edit().getUndoManager().beginNewTransaction();

    // Ctrl+E splits the selected region at the play position.
    sm.selectOnly (track->getClips()[0].get());
    edit().getTransport().setCurrentPosition (1.0);
    EXPECT_TRUE (press (juce::KeyPress ('e', ctrl, 0)));
    EXPECT_EQ (numClips(), 2);
    edit().getUndoManager().beginNewTransaction();

    // Ctrl+Z takes it back, Ctrl+Shift+Z does it again.
    EXPECT_TRUE (press (juce::KeyPress ('z', ctrl, 0)));
    EXPECT_EQ (numClips(), 1);
    EXPECT_TRUE (press (juce::KeyPress ('z', ctrl | shift, 0)));
    EXPECT_EQ (numClips(), 2);
    edit().getUndoManager().beginNewTransaction();

    // Ctrl+C copies the range, Ctrl+V inserts it at the play position, moving what follows.
    sm.deselectAll();
    sm.selectOnly (track);
    // The range 0.0 to 1.0 is one second long, so inserting its copy at 0.0 moves the 4 s already
    // there on by 1 s and the edit ends at 5.0.
    EditOperations::setSelectedRange (edit(), 0.0, 1.0);
    EXPECT_TRUE (press (juce::KeyPress ('c', ctrl, 0)));
    edit().getTransport().setCurrentPosition (0.0);
    EXPECT_TRUE (press (juce::KeyPress ('v', ctrl, 0)));
    EXPECT_NEAR (edit().getLength(), 5.0, 0.001);
    edit().getUndoManager().beginNewTransaction();

    // Ctrl+X removes the range from the track and closes the gap; Delete and Backspace leave it.
    sm.selectOnly (track);
    // Remove closes the gap: the second cut out at the start pulls the rest back, 5.0 - 1.0 = 4.0.
    EditOperations::setSelectedRange (edit(), 0.0, 1.0);
    EXPECT_TRUE (press (juce::KeyPress ('x', ctrl, 0)));
    EXPECT_NEAR (edit().getLength(), 4.0, 0.001);
    edit().getUndoManager().beginNewTransaction();

    sm.selectOnly (track);
    // This range is the last second of the edit. Nothing follows it, so Delete shortens the edit
    // to 3.0 although it moves nothing.
    EditOperations::setSelectedRange (edit(), 3.0, 4.0);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_NEAR (edit().getLength(), 3.0, 0.001);
    sm.selectOnly (track);
    // This range lies in the middle. Material from 2.0 to 3.0 stays where it is, so the length is
    // still 3.0 and there are regions on both sides of the gap.
    EditOperations::setSelectedRange (edit(), 1.0, 2.0);
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_NEAR (edit().getLength(), 3.0, 0.001);   // the gap stays
    EXPECT_TRUE (track->getClips().size() >= 2);

    // Ctrl+S saves and says so.
    EXPECT_TRUE (press (juce::KeyPress ('s', ctrl, 0)));
    // A single message also shows that none of the edit commands above brought one of its own.
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0].text, "Saved.");
    EXPECT_EQ (messages[0].title, "");
    EXPECT_FALSE (app.projectManager->getCurrentProject()->hasChanged());
}

TEST_F (EditPanelFixture, CopyThenPasteOrInsertPutsTheRegionAtThePlayPosition)
{
    // A region selected with no range, copied with Ctrl+C; the play position moved
    // before it. Paste lays the copy at the play position, Insert also moves the
    // rest of the track on by the region's length.
    struct Case
    {
        const char* command;
        juce::KeyPress key;
        std::vector<double> starts, ends;
    };

    // The copied region runs from 10.16 to 12.16 and the later one from 30.0 to 32.0. Both
    // commands put the copy at 5.17 to 7.17. Paste leaves the other two alone; Insert moves them
    // on by 2.0, to 12.16 and 32.0.
    const Case cases[] =
    {
        { "Paste",  juce::KeyPress ('v', ctrl | shift, 0), { 5.17, 10.16, 30.0 }, { 7.17, 12.16, 32.0 } },
        { "Insert", juce::KeyPress ('v', ctrl, 0),         { 5.17, 12.16, 32.0 }, { 7.17, 14.16, 34.0 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.command);
        open (createProject (c.command));
        auto& sm = *panel->selectionManager;
        auto* track = tracks()[0];
        auto region = EditOperations::insertAudioFileAsClip (edit(), sm, track, wav ("take.wav", 2.0), 10.16, false);
        EditOperations::insertAudioFileAsClip (edit(), sm, track, wav ("later.wav", 2.0), 30.0, false);
        ASSERT_NE (region, nullptr);

        sm.selectOnly (region.get());
        // With no range set, Copy has only the selected region to go by, so the copy is the whole
        // region of 2.0 s.
        EditOperations::clearSelectedRange (edit());
        EXPECT_TRUE (press (juce::KeyPress ('c', ctrl, 0)));
        edit().getTransport().setCurrentPosition (5.17);
        EXPECT_TRUE (press (c.key));

        auto clips = track->getClips();
        ASSERT_EQ (clips.size(), (int) c.starts.size());

        for (int i = 0; i < clips.size(); ++i)
        {
            // The tolerance is far below one sample, so a copy moved to a nearby sample or grid
            // line would fail.
            EXPECT_NEAR (clips[i]->getPosition().getStart(), c.starts[(size_t) i], 1.0e-9) << i;
            EXPECT_NEAR (clips[i]->getPosition().getEnd(), c.ends[(size_t) i], 1.0e-9) << i;
        }

        app.projectManager->closeProject();
    }
}

TEST_F (EditPanelFixture, AFailedSaveSaysSoAndTheProjectStaysChanged)
{
    auto file = createProject ("Locked");
    open (file);
    tracks()[0]->setName ("changed");
    // Lets whatever the new name posted run before the folder is locked.
    voxlane_test::pumpMessagesFor (20);

    voxlane_test::ScopedUnwritableFolder locked (file.getParentDirectory());

    // Some accounts can write regardless of a folder's permissions, such as root on Linux; a
    // failed save can't be brought about there.
    if (! locked.isUnwritable())
        GTEST_SKIP() << "the folder cannot be made unwritable here";

    EXPECT_TRUE (press (juce::KeyPress ('s', ctrl, 0)));
    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0].icon, juce::MessageBoxIconType::WarningIcon);
    // Only the beginning is compared, which leaves the rest of the message free to vary.
    EXPECT_TRUE (messages[0].text.startsWith ("The project could not be saved.")) << messages[0].text;
    EXPECT_TRUE (app.projectManager->getCurrentProject()->hasChanged());
}

TEST_F (EditPanelFixture, AboutNamesTheProgramVersionAndBuild)
{
    open (createProject ("About"));
    juce::ApplicationCommandTarget::InvocationInfo info (EditPanel::about);
    panel->perform (info);

    ASSERT_EQ (messages.size(), 1u);
    EXPECT_EQ (messages[0].title, "About ORVANT Voxlane");
    auto lines = juce::StringArray::fromLines (messages[0].text);
    ASSERT_EQ (lines.size(), 3);
    // The version and build are written out here, so they have to be changed along with the
    // program's.
    EXPECT_EQ (lines[1], "Version 1.1.0   Build 0112");
    // Looked up the same way in the test, so it holds in any language, and also with no
    // translation loaded, when juce::translate gives the key itself back.
    EXPECT_EQ (lines[2], juce::translate ("COPY_RIGHT"));   // the rights notice lives in the translation files
}

TEST_F (EditPanelFixture, OpeningAttachesTheEditReadyToRecordWithNothingToUndo)
{
    auto file = createProject ("Attach");

    // Store a project that plays in a loop over an odd range with the master lowered.
    {
        auto project = app.projectManager->openProject (file);
        voxlane_test::pumpMessagesUntil ([this] { return panel->getEditComponent() != nullptr; }, 3000);
        auto e = project->getEdit();
        // Each value stored here differs from the one expected after opening: looping on, a loop
        // from 3.0 to 7.5, the master at -6 dB and punch in/out off. The checks below can
        // therefore pass only if opening sets them anew.
        e->getTransport().looping = true;
        e->getTransport().loopPoint1 = 3.0;
        e->getTransport().loopPoint2 = 7.5;
        e->getMasterVolumePlugin()->setVolumeDb (-6.0f);
        e->recordingPunchInOut = false;
        ASSERT_TRUE (project->saveWithResult().wasOk());
        app.projectManager->closeProject();
    }

    EXPECT_EQ (panel->getEditComponent(), nullptr);
    EXPECT_FALSE (panel->areCommandsActive());

    auto project = open (file);
    ASSERT_NE (project, nullptr);
    auto& transport = edit().getTransport();

    EXPECT_FALSE (transport.isPlaying());
    EXPECT_FALSE (transport.looping.get());
    EXPECT_EQ (transport.loopPoint1.get(), 0.0);
    EXPECT_EQ (transport.loopPoint2.get(), 172800.0);
    EXPECT_TRUE (edit().recordingPunchInOut.get());
    EXPECT_TRUE (edit().playInStopEnabled.get());
    EXPECT_NEAR (edit().getMasterVolumePlugin()->getVolumeDb(), 0.0f, 0.001f);
    // The settings made on opening must not be left as undo steps, or the user's first Ctrl+Z
    // would take back something they never did.
    EXPECT_FALSE (edit().getUndoManager().canUndo());
    EXPECT_TRUE (panel->areCommandsActive());
    // Change notices can arrive by message, so the project is asked only after they have had time
    // to come in.
    voxlane_test::pumpMessagesFor (50);
    EXPECT_FALSE (project->hasChanged());

    // The null device's 12 inputs feed the 12 tracks, one each, armed and not monitored.
    auto audioTracks = tracks();
    ASSERT_EQ (audioTracks.size(), 12);
    auto* context = transport.getCurrentPlaybackContext();
    ASSERT_NE (context, nullptr);
    ASSERT_EQ (context->waveInputs.size(), 12);

    // Input i has to feed track i and no other, so a swapped pair fails just as a missing one
    // does.
    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE (i);
        auto targets = context->waveInputs[i]->getTargetTracks();
        ASSERT_EQ (targets.size(), 1);
        EXPECT_EQ (targets[0], audioTracks[i]);
        EXPECT_TRUE (isTrackArmed (*audioTracks[i]));
        EXPECT_FALSE (isInputMonitoringEnabled (*audioTracks[i]));
    }

    EXPECT_EQ (panel->startValueLabel.getText(), "00:00:00.00");
    EditOperations::setSelectedRange (edit(), 3.5, 3.5);
    voxlane_test::pumpMessagesFor (20);
    EXPECT_EQ (panel->lengthValueLabel.getText(), "00:00:00.00");
    // 65.25 - 3.5 = 61.75 s, which is 1 minute and 1.75 s; the end, 65.25, reads as 1 minute and
    // 5.25 s.
    EditOperations::setSelectedRange (edit(), 3.5, 65.25);
    voxlane_test::pumpMessagesFor (20);
    EXPECT_EQ (panel->startValueLabel.getText(), "00:00:03.50");
    EXPECT_EQ (panel->endValueLabel.getText(), "00:01:05.25");
    EXPECT_EQ (panel->lengthValueLabel.getText(), "00:01:01.75");
}

TEST_F (EditPanelFixture, ClosingWhilePlayingStopsFirstAndLeavesNoCommandTarget)
{
    open (createProject ("Close"));
    // Taken before closing because the panel gives up its own pointer then, and the transport
    // still has to be asked afterwards. The name hides the fixture's edit(), which reads the
    // panel's pointer.
    auto edit = panel->edit;
    edit->getTransport().play (false);
    ASSERT_TRUE (edit->getTransport().isPlaying());

    app.projectManager->closeProject();

    EXPECT_FALSE (edit->getTransport().isPlaying());
    EXPECT_EQ (panel->getEditComponent(), nullptr);
    EXPECT_EQ (panel->edit, nullptr);
    EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (edit->getTransport().isPlaying());
}

TEST_F (EditPanelFixture, ARemovedRegionsFileStaysKnownToTheProjectButARemovedTracksDoesNot)
{
    auto project = open (createProject ("Files"));
    auto& sm = *panel->selectionManager;
    auto first = wav ("first.wav", 1.0);
    auto second = wav ("second.wav", 1.0);
    EditOperations::insertAudioFileAsClip (edit(), sm, tracks()[0], first, 0.0, false);
    EditOperations::insertAudioFileAsClip (edit(), sm, tracks()[1], second, 0.0, false);
    auto known = [&] (const juce::File& f) { return project->getReferencedFiles().contains (f); };
    auto before = project->getReferencedFiles().size();

    tracks()[0]->getClips()[0]->removeFromParentTrack();
    EXPECT_TRUE (known (first));
    // Removing the region makes the list one entry longer, not shorter.
    EXPECT_EQ (project->getReferencedFiles().size(), before + 1);

    // A ValueTree refers to shared data, so trackState stays valid after it has been taken out of
    // its parent. The track is removed through the state with the undo manager, which makes the
    // removal undoable, and its file is still no longer listed.
    auto trackState = tracks()[1]->state;
    trackState.getParent().removeChild (trackState, &edit().getUndoManager());
    EXPECT_FALSE (known (second));
}

TEST_F (EditPanelFixture, ThePadPanelSilencesEveryCommandUntilItCloses)
{
    open (createProject ("Pads"));

    panel->padButton.triggerClick();
    voxlane_test::pumpMessagesFor (20);
    ASSERT_TRUE (panel->padPanel->isVisible());
    EXPECT_TRUE (panel->headerOverlay.isVisible());
    // Save would leave a message and the space bar would start playback, so the checks below show
    // that neither ran, beyond what press returns.
    EXPECT_FALSE (press (juce::KeyPress ('s', ctrl, 0)));
    EXPECT_FALSE (press (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (edit().getTransport().isPlaying());
    EXPECT_TRUE (messages.empty());

    panel->padButton.triggerClick();
    voxlane_test::pumpMessagesFor (20);
    EXPECT_FALSE (panel->padPanel->isVisible());
    EXPECT_TRUE (press (juce::KeyPress ('s', ctrl, 0)));
    EXPECT_EQ (messages.size(), 1u);
}

TEST_F (EditPanelFixture, TheTopBarKeepsItsPlacesAtAnyWidth)
{
    struct Case
    {
        int width;
        std::vector<juce::Rectangle<int>> left;     // Menu, Skip Back, Play, Skip Forward, Record
        std::vector<juce::Rectangle<int>> right;    // PAD, Automatic, TimeStreatch, Status
    };

    // Buttons are 70 wide and are cut to the room that is left. At 200 the left side gets 70, 70
    // and 60, and the last two have width 0 at x = 200; the right side gets the same from the
    // other edge, ending at x = 0. Each side has the whole bar to itself, so they overlap when it
    // is narrow.
    const Case cases[] =
    {
        { 1280, { { 0, 0, 70, 70 }, { 70, 0, 70, 70 }, { 140, 0, 70, 70 }, { 210, 0, 70, 70 }, { 280, 0, 70, 70 } },
                { { 1210, 0, 70, 70 }, { 1140, 0, 70, 70 }, { 1070, 0, 70, 70 }, { 1000, 0, 70, 70 } } },
        { 200,  { { 0, 0, 70, 70 }, { 70, 0, 70, 70 }, { 140, 0, 60, 70 }, { 200, 0, 0, 70 }, { 200, 0, 0, 70 } },
                { { 130, 0, 70, 70 }, { 60, 0, 70, 70 }, { 0, 0, 60, 70 }, { 0, 0, 0, 70 } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.width);
        panel->setSize (c.width, 600);
        juce::Component* left[] = { &panel->menuButton, &panel->skipBackButton, &panel->playButton, &panel->skipForwardButton, &panel->recordButton };
        juce::Component* right[] = { &panel->padButton, &panel->automaticButton, &panel->timeStretchButton, &panel->statusButton };

        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (left[i]->getBounds(), c.left[(size_t) i]) << i;

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (right[i]->getBounds(), c.right[(size_t) i]) << i;

        // The position label keeps fixed bounds, so at a width of 200 it lies wholly past the
        // right edge; the toolbar does follow the width.
        EXPECT_EQ (panel->positionLabel.getBounds(), juce::Rectangle<int> (499, 8, 268, 34));
        EXPECT_EQ (panel->toolbar->getBounds(), juce::Rectangle<int> (0, 70, c.width, 51));
    }
}

TEST_F (EditPanelFixture, TheRefreshRunsWhilePlayingAndUntilTheMetersHaveFallen)
{
    // The meters' clock, from before they are first fed.
    double now = 1000.0;

    for (auto* meter : { &panel->leftLevelMeter, &panel->rightLevelMeter })
        meter->setClock ([&now] { return now; });

    open (createProject ("Refresh"));
    auto& transport = edit().getTransport();
    auto* context = transport.getCurrentPlaybackContext();
    ASSERT_NE (context, nullptr);

    // Stopped with nothing to show, it waits.
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([this] { return ! panel->isTimerRunning(); }));

    // Playing runs it, and the read-out follows the position; stopping lets it rest again.
    transport.play (false);
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([this] { return panel->isTimerRunning(); }));
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([this] { return panel->positionLabel.getText() != "00:00:00.00"; }));
    transport.stop (false, false);
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([this] { return ! panel->isTimerRunning(); }));

    // A position set while stopped is shown.
    transport.setCurrentPosition (65.25);
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([this] { return panel->positionLabel.getText() == "00:01:05.25"; }));

    // Master levels, as the audio thread measures a block, and whatever that posted.
    auto measure = [&] (float peak)
    {
        // All samples have the same value, so the block's peak is exactly the one asked for, on
        // both channels. The level reaches the panel by message, which is why the messages posted
        // so far are run before returning.
        std::vector<float> samples (512, peak);
        const float* channels[] = { samples.data(), samples.data() };
        context->masterLevels.processChannels (channels, 2, 512);
        return voxlane_test::pumpMessagesPostedSoFar();
    };

    // A level below the meters' floor leaves it waiting; one above wakes it.
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([this] { return ! panel->isTimerRunning(); }));
    ASSERT_TRUE (measure (0.0005f));    // -66 dB
    EXPECT_FALSE (panel->isTimerRunning());
    ASSERT_TRUE (measure (0.5f));       // -6 dB
    EXPECT_TRUE (panel->isTimerRunning());

    // Then it runs, on the meters' clock, until the bar and its peak marker are down.
    struct Step
    {
        double seconds;
        bool running;
    };

    const double start = now;
    // Time counts from the -6 dB block. One second later the meters are still not at rest, and at
    // 1.1 s they are, so the refresh has to stop between the two.
    const Step steps[] = { { 0.0, true }, { 0.5, true }, { 1.0, true }, { 1.1, false } };

    for (auto& step : steps)
    {
        SCOPED_TRACE (step.seconds);
        now = start + step.seconds;
        // Called directly so that each step is exactly one tick at a chosen time. The loop pumps
        // no messages, so the panel's timer adds no ticks of its own.
        panel->timerCallback();
        EXPECT_EQ (panel->isTimerRunning(), step.running);
    }

    EXPECT_TRUE (panel->leftLevelMeter.isAtRest());
    EXPECT_TRUE (panel->rightLevelMeter.isAtRest());
}

TEST (EditPanelMeters, MasterLevelsAreThePowerSumOfTracksAndMaster)
{
    struct Case
    {
        const char* situation;
        juce::Array<bool> stereo;
        std::map<std::pair<int, int>, float> levels;    // client, channel -> dB; -100 otherwise
        float masterLeft, masterRight;
        double left, right;
    };

    // Levels are added as linear gains: -20 dB is 0.1, so two such tracks give 0.2, about -14 dB.
    // A mono track uses channel 0 for both sides, and its 0 dB on channel 1 must be ignored. In
    // the last case only client 0 exists: its 1e-5 and the master's 1e-5 give 2e-5, about -94 dB,
    // where reading client 1 would give about 0 dB.
    const Case cases[] =
    {
        { "no tracks, silence",        {},              {},                                  -100.0f, -100.0f, -100.0, -100.0 },
        { "no tracks, master alone",   {},              {},                                  -6.0f, -12.0f, -6.0, -12.0 },
        { "a mono track on both sides", { false },      { { { 0, 0 }, -20.0f }, { { 0, 1 }, 0.0f } },  -100.0f, -100.0f, -20.0, -20.0 },
        { "a stereo track split",      { true },        { { { 0, 0 }, -20.0f }, { { 0, 1 }, -40.0f } }, -100.0f, -100.0f, -20.0, -40.0 },
        { "two equal tracks add 6 dB", { false, false }, { { { 0, 0 }, -20.0f }, { { 1, 0 }, -20.0f } }, -100.0f, -100.0f,
          20.0 * std::log10 (2.0 * 0.1), 20.0 * std::log10 (2.0 * 0.1) },
        { "a track past the clients adds nothing", juce::Array<bool> (false, false), { { { 1, 0 }, 0.0f } }, -100.0f, -100.0f,
          20.0 * std::log10 (2.0e-5), 20.0 * std::log10 (2.0e-5) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.situation);
        // The word "past" in the situation's text picks the single client, so rewording that text
        // changes what is tested.
        auto numClients = juce::String (c.situation).contains ("past") ? 1 : 16;
        auto read = [&c] (int client, int channel)
        {
            auto it = c.levels.find ({ client, channel });
            return it != c.levels.end() ? it->second : -100.0f;
        };

        auto result = EditPanel::sumMeterLevels (c.stereo, numClients, read, c.masterLeft, c.masterRight);

        // -100 dB sums to 1e-5, well below what the meters show; allow for it.
        EXPECT_NEAR (result.first, c.left, 0.01);
        // The allowance is tightest for the stereo track's right side: 0.01 + 0.00001 is about
        // 0.0087 dB above -40, just inside 0.01.
        EXPECT_NEAR (result.second, c.right, 0.01);
    }
}

TEST_F (EditPanelFixture, TheDestructorEmptiesTheEnginesOwnTemporaryFolderOnly)
{
    auto temporary = engine->getTemporaryFileManager().getTempDirectory();
    temporary.getChildFile ("render.wav").replaceWithText ("x");
    // Lies next to the folder, not in it, so it would be lost if the destructor emptied the
    // parent.
    auto beside = temporary.getSiblingFile ("keep.txt");
    beside.replaceWithText ("keep");

    EXPECT_EQ (EditPanel::getTemporaryFolderToDelete (engine.get()), temporary);
    // If the engine used the system's temporary folder itself, deleting it would take other
    // programs' files along.
    EXPECT_NE (temporary, juce::File::getSpecialLocation (juce::File::tempDirectory));

    // Runs the destructor within the test so that its effect can be checked; the fixture's own
    // reset later finds the pointer empty.
    panel.reset();

    EXPECT_FALSE (temporary.exists());
    EXPECT_TRUE (beside.existsAsFile());
}
