/*
 * Checks how the start screen lists, opens and deletes recent projects, and how its clock sync
 * switch and read button follow settings and the mixer. A list test builds project folders, writes
 * the recents list, and only then makes the panel that shows it. It then acts on rows and compares
 * the files on disk, the stored list and what the fixture recorded. Opening, warnings and the
 * delete question go to hooks in the fixture, so a deletion takes two steps: the row's button
 * asks, and the test answers. The rules on which folders may be deleted are also tested directly
 * through deleteProjectFolder.
 */
#include <gtest/gtest.h>

#include "App/Settings/SettingKeys.h"
#include "Engine/tracktion_engine.h"
#include "Support/MessagePump.h"
#include "StartScreenFixture.h"

using namespace Brevane;

namespace
{
    /** The start screen at the main window's size, watched by the test. */
    struct StartScreen  : public voxlane_test::StartScreenFixture
    {
        juce::Array<juce::File> opened;
        juce::StringArray warnings;
        // Holds the panel's callback between the question and the test's answer. It is empty when
        // no question is open.
        std::function<void (bool)> pendingDeleteAnswer;
        juce::StringArray deleteQuestions;

        // The caller owns the panel. Its hooks point back to this fixture, so it must not outlive
        // the test body.
        std::unique_ptr<ProjectPanel> makePanel()
        {
            auto panel = std::make_unique<ProjectPanel>();
            panel->setSize (1280, 800);
            panel->onOpenProject = [this] (const juce::File& f) { opened.add (f); };
            panel->showWarning = [this] (const juce::String& text) { warnings.add (text); };
            panel->askToDelete = [this] (const juce::String& text, std::function<void (bool)> answer)
            {
                deleteQuestions.add (text);
                pendingDeleteAnswer = std::move (answer);
            };
            return panel;
        }

        // Names in the order shown. A row without an item is left out, so the result can be
        // shorter than the row count.
        juce::StringArray rowNames (ProjectPanel& panel)
        {
            juce::StringArray names;

            for (int row = 0; row < panel.getNumRows(); ++row)
                if (auto* item = panel.getList().getItem (row))
                    names.add (item->name.getText());

            return names;
        }

        void answerDelete (bool confirmed)
        {
            // Fails when the panel has not asked since the last answer. The ASSERT leaves only
            // this helper, not the calling test.
            ASSERT_NE (pendingDeleteAnswer, nullptr);
            // Emptied before the call, so a new question asked from within the answer is kept.
            auto answer = std::exchange (pendingDeleteAnswer, nullptr);
            answer (confirmed);
        }
    };

    // The panel adds a line break and the folder's path to this sentence, as the desktop test
    // below expects.
    const char* const notOwnFolder = "Only the entry was removed from the list: the folder holding this project is not a project folder of its own, so nothing was deleted.";
}

//==============================================================================
TEST_F (StartScreen, DeletesOnlyAFolderThatIsTheProjectsOwn)
{
    auto root = folder.getChildFile ("tree");

    struct Case
    {
        const char* what;
        // Run only when its turn comes in the loop, so one case's files are made after the cases
        // before it have been judged.
        std::function<juce::File()> make;   // the project file; everything else is built around it
        ProjectDeletion expected;
    };

    // The two flags of makeProjectFolder stand for the Podcast and Sound Pad folders, in that
    // order. To be deleted, a folder needs a .vxe file of its own name and at least one of these
    // sub-folders, and must be an ordinary place. The home, desktop and documents cases have the
    // full shape of a project folder, so only their location can get them refused.
    const Case cases[] = {
        { "project folder with both sub-folders", [&] { return makeProjectFolder (root, "Show"); }, ProjectDeletion::folderDeleted },
        { "project folder with Sound Pad only", [&] { return makeProjectFolder (root, "Pads", false, true); }, ProjectDeletion::folderDeleted },
        { "project folder with Podcast only", [&] { return makeProjectFolder (root, "Talk", true, false); }, ProjectDeletion::folderDeleted },
        { "project file copied into another folder", [&]
          {
              // The copy is Other.vxe inside a folder named Podcast, so deleting its parent would
              // take a part of the real project.
              auto f = makeProjectFolder (root, "Desk");
              auto copy = root.getChildFile ("Desk/Podcast/Other.vxe");
              f.copyFileTo (copy);
              return copy;
          }, ProjectDeletion::notAProjectFolder },
        { "project file copied into a folder of the user's that holds a Podcast folder", [&]
          {
              // The Podcast folder alone must not be enough: Show.vxe does not carry the name of
              // its folder, Archive, which also holds an unrelated document.
              auto archive = root.getChildFile ("Archive");
              archive.getChildFile ("Podcast").createDirectory();
              archive.getChildFile ("tax return.pdf").replaceWithText ("keep me");
              auto copy = archive.getChildFile ("Show.vxe");
              makeProjectFolder (root.getChildFile ("originals"), "Show").copyFileTo (copy);
              return copy;
          }, ProjectDeletion::notAProjectFolder },
        { "folder without Podcast or Sound Pad", [&] { return makeProjectFolder (root, "Bare", false, false); }, ProjectDeletion::notAProjectFolder },
        { "a file of another type named after the folder", [&]
          {
              // Folder name and sub-folders are right here, so the file type is the only thing
              // that can lead to a refusal.
              auto f = makeProjectFolder (root, "Notes");
              auto other = f.withFileExtension (".txt");
              f.moveFileTo (other);
              return other;
          }, ProjectDeletion::notAProjectFolder },
        { "project file that has gone", [&] { return root.getChildFile ("Gone/Gone.vxe"); }, ProjectDeletion::alreadyGone },
        { "the user's home folder", [&] { return makeProjectFolder (folder.getFolder(), "home"); }, ProjectDeletion::notAProjectFolder },
        { "the user's desktop folder", [&] { return makeProjectFolder (folder.getChildFile ("home"), "Desktop"); }, ProjectDeletion::notAProjectFolder },
        { "the user's documents folder", [&] { return makeProjectFolder (folder.getChildFile ("home"), "Documents"); }, ProjectDeletion::notAProjectFolder },
        { "a folder above the home folder", [&] { return makeProjectFolder (folder.getFolder().getParentDirectory(), folder.getFolder().getFileName()); }, ProjectDeletion::notAProjectFolder },
        { "a project folder reached through a link", [&]
          {
              // Seen through the link, the path links/Linked/Linked.vxe has matching names and
              // both sub-folders, so the link itself has to be noticed.
              auto real = makeProjectFolder (root.getChildFile ("real"), "Linked");
              root.getChildFile ("links").createDirectory();
              real.getParentDirectory().createSymbolicLink (root.getChildFile ("links/Linked"), true);
              return root.getChildFile ("links/Linked/Linked.vxe");
          }, ProjectDeletion::notAProjectFolder },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto file = c.make();
        auto projectFolder = file.getParentDirectory();
        // Taken before the call, because the case of the missing file has nothing that could
        // survive it.
        auto existedBefore = file.existsAsFile();

        EXPECT_EQ (deleteProjectFolder (file), c.expected);

        if (c.expected == ProjectDeletion::folderDeleted)
        {
            EXPECT_FALSE (projectFolder.exists());
        }
        else if (existedBefore)
        {
            EXPECT_TRUE (file.existsAsFile());
        }
    }

    // Looks once more at the neighbours after all cases have run: the link's target, the project
    // whose copy was refused, and the user's document.
    EXPECT_TRUE (folder.getChildFile ("home").isDirectory());
    EXPECT_TRUE (root.getChildFile ("real/Linked/Linked.vxe").existsAsFile());
    EXPECT_TRUE (root.getChildFile ("Desk/Desk.vxe").existsAsFile());
    EXPECT_TRUE (root.getChildFile ("Archive/tax return.pdf").existsAsFile());
}

TEST_F (StartScreen, DeletingAProjectFolderLeavesWhatItsLinksPointTo)
{
    auto outside = folder.getChildFile ("elsewhere");
    outside.createDirectory();
    outside.getChildFile ("take.wav").replaceWithText ("audio");
    auto file = makeProjectFolder (folder.getChildFile ("projects"), "Show");
    // One link to a folder and one to a file, placed in different sub-folders, so both kinds are
    // met while the project is deleted.
    outside.createSymbolicLink (file.getSiblingFile ("Podcast/linked folder"), true);
    outside.getChildFile ("take.wav").createSymbolicLink (file.getSiblingFile ("Sound Pad/linked.wav"), true);

    EXPECT_EQ (deleteProjectFolder (file), ProjectDeletion::folderDeleted);
    EXPECT_FALSE (file.getParentDirectory().exists());
    // A missing file would read as an empty string, so this checks both that the target exists and
    // that it is unchanged.
    EXPECT_EQ (outside.getChildFile ("take.wav").loadFileAsString(), "audio");
}

//==============================================================================
TEST_F (StartScreen, ListsNewestFirstByTheListsTimeAndShowsTheFilesOwnDate)
{
    auto projects = folder.getChildFile ("projects");
    auto a = makeProjectFolder (projects, "Alpha");
    auto b = makeProjectFolder (projects, "Bravo");
    auto c = makeProjectFolder (projects, "Charlie");

    // The files' own times run the other way round from the list's.
    a.setLastModificationTime (juce::Time (2020, 0, 1, 10, 0));
    b.setLastModificationTime (juce::Time (2021, 5, 2, 11, 30));
    c.setLastModificationTime (juce::Time (2022, 11, 3, 23, 59));

    // By these times the order is Alpha, Charlie, Bravo. The files' own dates would give Charlie,
    // Bravo, Alpha, so the two sources cannot be confused.
    writeRecents ({ { a, "2024-03-01T10:00:00.000Z", 3725.0 },
                    { b, "2024-01-01T10:00:00.000Z", 59.9 },
                    { c, "2024-02-01T10:00:00.000Z" } });

    auto panel = makePanel();

    EXPECT_EQ (rowNames (*panel), juce::StringArray ("Alpha", "Charlie", "Bravo"));

    auto* alpha = panel->getList().getItem (0);
    auto* bravo = panel->getList().getItem (2);
    ASSERT_NE (alpha, nullptr);
    ASSERT_NE (bravo, nullptr);
    EXPECT_EQ (alpha->date.getText(), "2020-01-01 10:00");
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Bravo's 59.9 is cut to 59, not rounded up
    // to a minute.
    EXPECT_EQ (alpha->length.getText(), "01:02:05");
    EXPECT_EQ (bravo->date.getText(), "2021-06-02 11:30");
    EXPECT_EQ (bravo->length.getText(), "00:00:59");

    // The panel writes the list back at once, in the current format.
    EXPECT_TRUE (recentsText().contains ("Charlie.vxe"));
}

TEST_F (StartScreen, ASingleClickOpensTheRowAndSoDoKeyboardDownAndReturn)
{
    auto projects = folder.getChildFile ("projects");
    auto a = makeProjectFolder (projects, "Alpha");
    auto b = makeProjectFolder (projects, "Bravo");
    writeRecents ({ { a, "2024-03-01T10:00:00.000Z" }, { b, "2024-01-01T10:00:00.000Z" } });

    auto panel = makePanel();
    auto* second = panel->getList().getItem (1);
    ASSERT_NE (second, nullptr);

    click (*second);
    EXPECT_EQ (opened, juce::Array<juce::File> (b));

    opened.clear();
    // With no row selected the down key goes to the first one. Had Bravo stayed selected, the key
    // could not have reached Alpha.
    panel->getList().deselectAllRows();
    panel->getList().keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    panel->getList().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (opened, juce::Array<juce::File> (a));
}

TEST_F (StartScreen, AMissingProjectFileWarnsKeepsTheEntryAndDeleteRemovesOnlyTheEntry)
{
    auto projects = folder.getChildFile ("projects");
    auto moved = makeProjectFolder (projects, "Moved");
    writeRecents ({ { moved, "2024-03-01T10:00:00.000Z" } });
    // The whole folder is moved after the list is written, so the entry points to a path that no
    // longer exists.
    moved.getParentDirectory().moveFileTo (folder.getChildFile ("somewhere else"));

    auto panel = makePanel();
    click (*panel->getList().getItem (0));

    EXPECT_TRUE (opened.isEmpty());
    EXPECT_EQ (warnings, juce::StringArray ("The selected project file cannot be found."));
    EXPECT_EQ (panel->getNumRows(), 1);

    // Calling onClick directly runs the handler at once, so unlike with triggerClick() no messages
    // need pumping.
    panel->getList().getItem (0)->deleteButton.onClick();
    EXPECT_EQ (deleteQuestions, juce::StringArray ("The project will be deleted. Are you sure?"));
    answerDelete (true);

    EXPECT_EQ (panel->getNumRows(), 0);
    EXPECT_FALSE (recentsText().contains ("Moved"));
    // The list is still written with its root when the last entry goes, rather than left empty or
    // removed.
    EXPECT_TRUE (recentsText().contains ("PROJECTS"));
    // Still only the warning from the click: removing an entry whose file is already gone adds
    // none.
    EXPECT_EQ (warnings.size(), 1);
    EXPECT_TRUE (folder.getChildFile ("somewhere else/Moved.vxe").existsAsFile());
}

TEST_F (StartScreen, DeleteRemovesTheProjectFolderAndItsEntryOnlyWhenConfirmed)
{
    auto projects = folder.getChildFile ("projects");
    auto show = makeProjectFolder (projects, "Show");
    auto keep = makeProjectFolder (projects, "Keep");
    writeRecents ({ { show, "2024-03-01T10:00:00.000Z" }, { keep, "2024-01-01T10:00:00.000Z" } });

    auto panel = makePanel();
    // Show has the newest time in the list and is therefore row 0, both here and at the second
    // attempt.
    panel->getList().getItem (0)->deleteButton.onClick();
    answerDelete (false);

    EXPECT_TRUE (show.existsAsFile());
    EXPECT_EQ (panel->getNumRows(), 2);

    panel->getList().getItem (0)->deleteButton.onClick();
    answerDelete (true);

    EXPECT_FALSE (show.getParentDirectory().exists());
    EXPECT_TRUE (keep.existsAsFile());
    EXPECT_EQ (rowNames (*panel), juce::StringArray ("Keep"));
    EXPECT_FALSE (recentsText().contains ("Show.vxe"));
    EXPECT_TRUE (recentsText().contains ("Keep.vxe"));
    EXPECT_TRUE (warnings.isEmpty());
}

TEST_F (StartScreen, DeletingAProjectOpenedFromTheDesktopRemovesOnlyItsEntryAndSaysSo)
{
    auto desktop = folder.getChildFile ("home/Desktop");
    // With a Podcast folder beside the project file the desktop looks partly like a project
    // folder, which makes this the case where a wrong deletion would cost the most.
    desktop.getChildFile ("Podcast").createDirectory();
    desktop.getChildFile ("holiday.jpg").replaceWithText ("picture");
    auto copied = desktop.getChildFile ("Show.vxe");
    makeProjectFolder (folder.getChildFile ("projects"), "Show").copyFileTo (copied);
    writeRecents ({ { copied, "2024-03-01T10:00:00.000Z" } });

    auto panel = makePanel();
    panel->getList().getItem (0)->deleteButton.onClick();
    answerDelete (true);

    EXPECT_TRUE (copied.existsAsFile());
    EXPECT_TRUE (desktop.getChildFile ("holiday.jpg").existsAsFile());
    EXPECT_EQ (panel->getNumRows(), 0);
    // The user is told which folder was left alone. The entry goes even though no file was
    // deleted.
    EXPECT_EQ (warnings, juce::StringArray (juce::String (notOwnFolder) + "\n" + desktop.getFullPathName()));
}

//==============================================================================
TEST_F (StartScreen, TheSyncSwitchIsSavedAtOnceAndRearmsTheMixersClockSync)
{
    auto panel = makePanel();
    auto& toggle = panel->getAutoSyncToggle();
    auto settingsFile = engine.getSettingsFolder().getChildFile ("Settings.xml");

    EXPECT_FALSE (toggle.getToggleState());

    for (auto on : { true, false })
    {
        SCOPED_TRACE (on ? "on" : "off");
        // Set before each change, so the false expected below can only come from the switch.
        // Turning it off clears the flag just as turning it on does.
        kettora().clockSynced = true;

        // The synchronous notification runs the handler before this call returns, which is why the
        // file can be read straight afterwards.
        toggle.setToggleState (on, juce::sendNotificationSync);

        // On disk before any save delay could have run.
        auto xml = juce::parseXML (settingsFile);
        ASSERT_NE (xml, nullptr);
        // Stays empty when the setting is not in the file, and then matches neither "1" nor "0".
        juce::String stored;

        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == "automatically_sync_time")
                stored = value->getStringAttribute ("val");

        EXPECT_EQ (stored, on ? "1" : "0");
        EXPECT_EQ (kettora().automaticClockSync.load(), on);
        EXPECT_FALSE (kettora().clockSynced.load());
    }

    // A new screen starts in the stored state.
    writeSetting (SettingKeys::automaticallySyncTime, true);
    // The loop left the first panel's switch off, so an "on" here must have been read from the
    // setting.
    EXPECT_TRUE (makePanel()->getAutoSyncToggle().getToggleState());
}

TEST_F (StartScreen, TheReadButtonFollowsTheMixersConnection)
{
    auto panel = makePanel();
    EXPECT_EQ (panel->getReadButton().getButtonText(), "Read Kettora File");

    // Changing the model alone does not reach the panel, so the listener call that a real
    // connection would cause is made by hand.
    kettora().currentModelId = 1;
    panel->connectionStateChanged (kettora());
    EXPECT_EQ (panel->getReadButton().getButtonText(), "Read from Kettora");

    // Going back to -1 shows that the button also follows a lost connection, not only a new one.
    kettora().currentModelId = -1;
    panel->connectionStateChanged (kettora());
    EXPECT_EQ (panel->getReadButton().getButtonText(), "Read Kettora File");
}
