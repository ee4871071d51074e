// The File List's filter, its tree of the project folder, the watcher that
// follows changes on disk, the restorer of open folders and selection, and
// files dropped onto the tree.

#include "FileTreeFixture.h"
#include "App/Application.h"
#include "Project/Project.h"
#include "Project/ProjectManager.h"
#include "SoundPad/CopyFilesToSoundPadDirectory.h"

#include <unistd.h>

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    using Watcher = MyFileTreeComponent::DirectoryContentsChangeWatcher;

    // Counts delivered callbacks. juce::ChangeBroadcaster posts its message and merges repeats
    // that are still waiting, so a test has to pump messages before it reads count.
    struct ChangeCounter  : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override     { ++count; }
        int count = 0;
    };

    // Records what the tree tells its listeners. The tests register a local object, so they take
    // it off the tree again before it goes out of scope.
    struct BrowserEvents  : public juce::FileBrowserListener
    {
        void selectionChanged() override                                        { ++selectionChanges; }
        void fileClicked (const juce::File& f, const juce::MouseEvent&) override { clicked.add (f); }
        void fileDoubleClicked (const juce::File& f) override                   { doubleClicked.add (f); }
        void browserRootChanged (const juce::File&) override                    {}

        int selectionChanges = 0;
        juce::Array<juce::File> clicked, doubleClicked;
    };

    // The cast is to a reference, so an engine with another UI behaviour throws here instead of
    // yielding an empty list. The result refers to the live list, so calling it again shows
    // messages that have arrived since.
    const juce::StringArray& messagesOf (TestEngine& engine)
    {
        return dynamic_cast<QuietUIBehaviour&> (engine->getUIBehaviour()).messages;
    }

    // Builds a left-button event whose press position and time equal its current ones and whose
    // drag flag is false, so it reads as a plain click at p. The point is in the coordinates of c,
    // which is both the event component and the originator.
    juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> p, int numClicks = 1)
    {
        auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, p, now, numClicks, false };
    }
}

//==============================================================================
TEST (MyFileFilter, ListsOnlyThePodcastAndSoundPadFoldersAndHidesProjectAndEditFiles)
{
    // The paths are placed below /tmp but not created by the test, so the expected answers come
    // from the name and from isFolder, which picks the filter method to ask.
    struct Case { const char* path; bool isFolder; bool listed; };
    const Case cases[] = {
        { "Show/Show.vxe",              false, false },
        { "Show/Show.VXE",              false, true  },     // the test is case-sensitive
        { "Show/Show.edit",             false, false },
        { "Show/Show.Edit",             false, true  },
        { "Show/Show.vxe.bak",          false, true  },
        { "Show/Podcast/take.wav",      false, true  },
        { "Show/notes.txt",             false, true  },
        { "Show/x.vxe/take",            false, true  },     // a dot in a folder name is no extension
        { "Show/.vxe",                  false, false },
        { "Show/Podcast",               true,  true  },
        { "Show/Sound Pad",             true,  true  },
        { "Show/podcast",               true,  false },
        { "Show/Sound pad",             true,  false },
        { "Show/Kettora",               true,  false },
        { "Show/Kettora/Podcast",       true,  true  },     // at any depth
        { "Show/Podcast/Old",           true,  false },
    };

    MyFileFilter filter;
    EXPECT_EQ (filter.getDescription(), "");

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        auto file = juce::File ("/tmp").getChildFile (c.path);
        EXPECT_EQ (c.isFolder ? filter.isDirectorySuitable (file) : filter.isFileSuitable (file), c.listed);
    }
}

//==============================================================================
TEST (FileListWatcher, ListsEveryFileBelowTheFolderHiddenOnesTooButNoFolders)
{
    TemporaryFolder folder;
    auto root = folder.getFolder();
    // File::create also makes missing parent folders, so Podcast and Deeper exist by the time the
    // link is placed inside Deeper. b.wav is made before a.wav so that creation order cannot pass
    // for sorted order.
    root.getChildFile ("Podcast/b.wav").create();
    root.getChildFile ("Podcast/a.wav").create();
    root.getChildFile ("Podcast/Deeper/c.wav").create();
    // An empty folder must leave no trace in the listing; it has no line in the expected result.
    root.getChildFile ("Sound Pad").createDirectory();
    root.getChildFile (".hidden").create();
    // A link back up the tree must not send the listing round for ever.
    ASSERT_EQ (symlink (root.getFullPathName().toRawUTF8(), root.getChildFile ("Podcast/Deeper/loop").getFullPathName().toRawUTF8()), 0);

    std::atomic<bool> stop { false };
    auto paths = Watcher::listFilesBelow (root, stop);

    juce::StringArray relative;
    for (auto& p : paths)
        relative.add (juce::File (p).getRelativePathFrom (root));

    // The order is by character code: "." comes before "P", and the "D" of Deeper (68) before the
    // "a" of a.wav (97). A sort that ignored case would put Deeper/c.wav last. The link called
    // loop appears neither as a file nor as a second copy of the tree.
    EXPECT_EQ (relative, juce::StringArray ({ ".hidden", "Podcast/Deeper/c.wav", "Podcast/a.wav", "Podcast/b.wav" }));

    // An empty File and a folder that does not exist both give an empty list, not an error.
    EXPECT_TRUE (Watcher::listFilesBelow (juce::File(), stop).isEmpty());
    EXPECT_TRUE (Watcher::listFilesBelow (root.getChildFile ("missing"), stop).isEmpty());
}

TEST (FileListWatcher, AnyDifferenceInTheListingIsAChangeLetterCaseIncluded)
{
    // The last case rests on b.wav and B.wav being two different names, so the test stops here on
    // a platform where JUCE ignores case in file names.
    ASSERT_TRUE (juce::File::areFileNamesCaseSensitive());

    const juce::StringArray before { "/p/Podcast/a.wav", "/p/Podcast/b.wav" };
    // Both rename cases keep the number of paths at two, so comparing sizes would miss them; the
    // entries themselves have to be compared.
    struct Case { const char* name; juce::StringArray after; bool changed; };
    const Case cases[] = {
        { "same",               { "/p/Podcast/a.wav", "/p/Podcast/b.wav" },                         false },
        { "added",              { "/p/Podcast/a.wav", "/p/Podcast/b.wav", "/p/Podcast/c.wav" },     true  },
        { "removed",            { "/p/Podcast/a.wav" },                                             true  },
        { "renamed",            { "/p/Podcast/a.wav", "/p/Podcast/c.wav" },                         true  },
        { "case-only rename",   { "/p/Podcast/a.wav", "/p/Podcast/B.wav" },                         true  },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (Watcher::listsDiffer (before, c.after), c.changed);
    }
}

TEST_F (FileTreeFixture, TheWatcherPollsEverySecondAndReportsAddedRenamedAndRemovedFiles)
{
    write ("Podcast/take.wav");
    showTree();

    auto& watcher = tree->getWatcher();
    EXPECT_EQ (watcherInterval, 1000);
    EXPECT_EQ (watcher.getFolder(), project);

    ChangeCounter changes;
    watcher.addChangeListener (&changes);

    // poll() only asks for a scan, so the number of completed polls is read first and messages are
    // pumped until it has risen. The extra 20 ms then let the change callback arrive before the
    // caller reads the count.
    auto pollOnce = [&]
    {
        auto before = watcher.getNumPollsCompleted();
        watcher.poll();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return watcher.getNumPollsCompleted() > before; }));
        pumpMessagesFor (20);   // the change message is asynchronous
    };

    // The listing runs on the scanning thread: while that is busy, a poll
    // returns at once and its result waits.
    {
        // Occupies the scanning thread: entered tells the test that the thread is held, release
        // lets it go, and the 5000 ms limit ends the hold even if nobody signals. Returning -1
        // asks the TimeSliceThread not to call this client again.
        struct Busy  : public juce::TimeSliceClient
        {
            int useTimeSlice() override     { entered.signal(); release.wait (5000); return -1; }
            juce::WaitableEvent entered, release;
        } busy;

        thread.addTimeSliceClient (&busy);
        // The poll must come after the thread is known to be held; otherwise the scan could run
        // before the client and the test would show nothing.
        ASSERT_TRUE (busy.entered.wait (5000));

        const auto started = juce::Time::getMillisecondCounterHiRes();
        watcher.poll();
        // The thread stays held until release is signalled further down, so a poll that waited for
        // its own scan would take seconds, far beyond 50 ms.
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 50.0);
        pumpMessagesFor (50);
        // Messages were pumped while the thread was held, so a zero here means the result is
        // really waiting for the scan and not just for the message loop.
        EXPECT_EQ (watcher.getNumPollsCompleted(), 0);

        busy.release.signal();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return watcher.getNumPollsCompleted() == 1; }));
        // busy is local to this block, so it is taken off the thread before it is destroyed.
        thread.removeTimeSliceClient (&busy);
        pumpMessagesFor (20);
    }

    const auto afterFirst = changes.count;     // the first listing differs from the empty one
    EXPECT_EQ (afterFirst, 1);

    // The steps build on each other: new.wav becomes other.wav, then Other.wav, and is then
    // deleted. Reordering them would leave a later step without its file.
    struct Step { const char* name; std::function<void()> act; bool changed; };
    const Step steps[] = {
        { "nothing",            [] {},                                                                                          false },
        { "added",              [&] { write ("Podcast/new.wav"); },                                                             true  },
        { "renamed",            [&] { project.getChildFile ("Podcast/new.wav").moveFileTo (project.getChildFile ("Podcast/other.wav")); }, true },
        { "case-only rename",   [&] { project.getChildFile ("Podcast/other.wav").moveFileTo (project.getChildFile ("Podcast/Other.wav")); }, true },
        { "removed",            [&] { project.getChildFile ("Podcast/Other.wav").deleteFile(); },                               true  },
        { "hidden file added",  [&] { project.getChildFile (".state").create(); },                                              true  },
    };

    // A running total that is never reset, so one surplus or missing message fails the step where
    // it happens. Starting from 1, the expected counts are 1, 2, 3, 4, 5 and 6.
    auto expected = afterFirst;

    for (auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        s.act();
        pollOnce();
        expected += s.changed ? 1 : 0;
        EXPECT_EQ (changes.count, expected);
    }

    watcher.removeChangeListener (&changes);
}

//==============================================================================
TEST_F (FileTreeFixture, ShowsTheTwoFoldersWithTheirFilesAndNothingElse)
{
    write ("Podcast/b take.wav");
    write ("Podcast/a take.wav");
    write ("Sound Pad/bell.wav");
    project.getChildFile ("Show.vxe").replaceWithText ("<PROJECT/>");
    project.getChildFile ("Show.edit").replaceWithText ("<EDIT/>");
    write ("Kettora/backup.wav");
    // Differs from "Podcast" only in its first letter. Where file names are case-sensitive it is a
    // separate folder, and neither it nor lower.wav may get a row.
    write ("podcast/lower.wav");

    showTree();

    EXPECT_EQ (rowPaths(), juce::StringArray ({ "Podcast", "Podcast/a take.wav", "Podcast/b take.wav", "Sound Pad", "Sound Pad/bell.wav" }));

    auto* take = rowFor ("Podcast/a take.wav");
    ASSERT_NE (take, nullptr);
    EXPECT_FALSE (take->isFolder());
    // The unique name is the bare file name with its extension, not a path.
    EXPECT_EQ (take->getUniqueName(), "a take.wav");
    EXPECT_EQ (take->getFileSizeText(), juce::File::descriptionOfSizeInBytes (take->file.getSize()));
    EXPECT_EQ (take->getModificationTimeText(), take->file.getLastModificationTime().formatted ("%d %b '%y %H:%M"));
    EXPECT_EQ (take->getItemHeight(), 26);
    EXPECT_EQ (take->getDragSourceDescription().toString(), "XXX");
    EXPECT_TRUE (rowFor ("Podcast")->isFolder());
}

TEST_F (FileTreeFixture, FollowsFilesAddedRenamedAndRemovedOnDiskKeepingOpenFoldersSelectionAndScroll)
{
    for (auto name : { "a", "b", "c", "d", "e", "f" })
        write (juce::String ("Podcast/") + name + ".wav");

    write ("Sound Pad/bell.wav");
    // The tree is kept low so that it has to scroll. With "Sound Pad" closed there are eight rows;
    // at the 26 pixels checked for a file row above, that makes 208 against a height of 100.
    showTree (300, 100);

    auto& watcher = tree->getWatcher();
    // From here scans come from the test's own poll() calls, so a refresh belongs to the step that
    // caused it.
    watcher.stopTimer();

    BrowserEvents events;
    tree->addListener (&events);

    // The user closed "Sound Pad", selected a take and scrolled down.
    rowFor ("Sound Pad")->setOpen (false);
    rowFor ("Podcast/c.wav")->setSelected (true, true);
    // A viewport limits its position to the size of its content. Until the rows have been laid
    // out, a request for 40 could end up as less, which is why the position is read back and
    // asserted below.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return tree->getViewport()->getViewHeight() < tree->getViewport()->getViewedComponent()->getHeight(); }));
    tree->getViewport()->setViewPosition (0, 40);
    const auto scroll = tree->getViewport()->getViewPositionY();
    ASSERT_EQ (scroll, 40);

    // The steps carry on from each other's files. None of them touches c.wav, the selected take,
    // so the selection can be found again after each one. bell.wav is missing from the rows
    // because its folder stays closed.
    struct Step { const char* name; std::function<void()> act; juce::StringArray rows; };
    const Step steps[] = {
        { "added",   [&] { write ("Podcast/g.wav"); },
          { "Podcast", "Podcast/a.wav", "Podcast/b.wav", "Podcast/c.wav", "Podcast/d.wav", "Podcast/e.wav", "Podcast/f.wav", "Podcast/g.wav", "Sound Pad" } },
        { "renamed", [&] { project.getChildFile ("Podcast/a.wav").moveFileTo (project.getChildFile ("Podcast/h.wav")); },
          { "Podcast", "Podcast/b.wav", "Podcast/c.wav", "Podcast/d.wav", "Podcast/e.wav", "Podcast/f.wav", "Podcast/g.wav", "Podcast/h.wav", "Sound Pad" } },
        { "removed", [&] { project.getChildFile ("Podcast/g.wav").deleteFile(); },
          { "Podcast", "Podcast/b.wav", "Podcast/c.wav", "Podcast/d.wav", "Podcast/e.wav", "Podcast/f.wav", "Podcast/h.wav", "Sound Pad" } },
    };

    for (auto& s : steps)
    {
        SCOPED_TRACE (s.name);
        const auto selectionChangesBefore = events.selectionChanges;
        s.act();
        watcher.poll();

        // Within the poll's scan and the restorer's 100 ms ticks; no fixed wait. On a
        // loaded machine the restore can come and go between two looks at it.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return tree->getRestorer().hasPendingState() || rowPaths() == s.rows; }, 10000));
        // The state must be gone before the rows are compared, or openness and selection might
        // still be on their way. 3000 ms leaves room for the eleven ticks of 100 ms after which a
        // state is dropped.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! tree->getRestorer().hasPendingState(); }, 3000));
        ASSERT_TRUE (waitUntilListed ([&] { return rowPaths() == s.rows; }));

        EXPECT_EQ (rowPaths(), s.rows);
        EXPECT_FALSE (rowFor ("Sound Pad")->isOpen());
        EXPECT_EQ (selectedPaths(), juce::StringArray ("Podcast/c.wav"));
        EXPECT_EQ (tree->getViewport()->getViewPositionY(), scroll);
        // Listeners hear of a selection change although the same file ends up selected, because
        // the rows were refreshed in between.
        EXPECT_GT (events.selectionChanges, selectionChangesBefore);
    }

    tree->removeListener (&events);
}

TEST_F (FileTreeFixture, TheSavedStateIsDroppedAfterElevenTicksWhenTheSelectedFileWasDeleted)
{
    write ("Podcast/a.wav");
    write ("Podcast/b.wav");
    write ("Sound Pad/bell.wav");
    showTree();
    tree->getWatcher().stopTimer();

    // Closing the folder makes the saved state differ from the default openness, so the last check
    // can tell which of the two was applied.
    rowFor ("Sound Pad")->setOpen (false);
    rowFor ("Podcast/b.wav")->setSelected (true, true);

    BrowserEvents events;
    tree->addListener (&events);

    // The saved state still names b.wav as selected, and with the file gone that selection can
    // never be restored.
    project.getChildFile ("Podcast/b.wav").deleteFile();
    tree->getWatcher().poll();

    auto& restorer = tree->getRestorer();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return restorer.hasPendingState(); }));
    EXPECT_EQ (restorer.getTimerInterval(), 100);
    restorer.stopTimer();       // ticks are driven here

    // On a loaded machine the timer may have ticked before it was stopped.
    const int ticksSoFar = 10 - restorer.getRetriesLeft();
    ASSERT_GE (ticksSoFar, 0);
    ASSERT_LT (ticksSoFar, 10);
    ASSERT_TRUE (waitUntilListed ([&] { return rowPaths().contains ("Sound Pad/bell.wav"); })) << rowPaths().joinIntoString (", ") << " loading " << (int) list->isStillLoading();

    // Taken after the timer was stopped and the listing has settled, so later changes come from
    // the ticks driven below.
    const auto changesBefore = events.selectionChanges;

    // Continues where the timer left off. After 2 earlier ticks the loop runs ticks 3 to 10 and
    // the retries go from 7 down to 0. At 0 the state is still pending; it takes one more tick to
    // drop it.
    for (int tick = ticksSoFar + 1; tick <= 10; ++tick)
    {
        SCOPED_TRACE (tick);
        restorer.timerCallback();
        EXPECT_TRUE (restorer.hasPendingState());
        EXPECT_EQ (restorer.getRetriesLeft(), 10 - tick);
    }

    // Retrying is silent. The eleventh tick, which finds no retries left, gives up the state and
    // sends exactly one selection change.
    EXPECT_EQ (events.selectionChanges, changesBefore);
    restorer.timerCallback();

    EXPECT_FALSE (restorer.hasPendingState());
    EXPECT_EQ (events.selectionChanges, changesBefore + 1);
    EXPECT_TRUE (selectedPaths().isEmpty());
    EXPECT_TRUE (rowFor ("Sound Pad")->isOpen());       // default openness, not the saved state

    tree->removeListener (&events);
}

TEST_F (FileTreeFixture, AStateWithoutSelectionIsRestoredAtTheFirstTick)
{
    write ("Podcast/a.wav");
    write ("Sound Pad/bell.wav");
    showTree();

    rowFor ("Sound Pad")->setOpen (false);
    // The state is taken while the folder is closed and the folder is then opened again, so a
    // successful restore is visible as the row closing.
    auto state = tree->getOpennessState (true);
    rowFor ("Sound Pad")->setOpen (true);

    BrowserEvents events;
    tree->addListener (&events);

    auto& restorer = tree->getRestorer();
    // The state is handed over to the restorer. No messages are pumped before the timer is
    // stopped, so the call below is the very first tick.
    restorer.restoreLater (std::move (state));
    restorer.stopTimer();
    restorer.timerCallback();

    EXPECT_FALSE (restorer.hasPendingState());
    EXPECT_FALSE (rowFor ("Sound Pad")->isOpen());
    EXPECT_EQ (events.selectionChanges, 1);

    tree->removeListener (&events);
}

TEST_F (FileTreeFixture, SelectingAFileWaitsForItsFolderWithoutBlocking)
{
    write ("Podcast/a.wav");
    write ("Podcast/b.wav");
    // List and tree are put together here because the selection must be asked for before the
    // listing has finished, whereas the tests that call showTree() read rows straight after it.
    list = std::make_unique<juce::DirectoryContentsList> (&filter, thread);
    list->setDirectory (project, true, true);
    tree = std::make_unique<MyFileTreeComponent> (*list, *engine);
    tree->getWatcher().stopTimer();
    // Folder rows open by default, so Podcast can list its files without the test opening it.
    tree->setDefaultOpenness (true);
    tree->setSize (300, 300);

    // Asked while the scanning thread is held, so nothing can be listed: the
    // answer must come later, from a timer, not from waiting here.
    {
        struct Busy  : public juce::TimeSliceClient
        {
            // May hold the thread for up to 10 seconds, so a setSelectedFile() that waited for the
            // listing would clearly overrun the 100 ms allowed below.
            int useTimeSlice() override     { entered.signal(); release.wait (10000); return -1; }
            juce::WaitableEvent entered, release;
        } busy;

        thread.addTimeSliceClient (&busy);
        ASSERT_TRUE (busy.entered.wait (5000));

        const auto started = juce::Time::getMillisecondCounterHiRes();
        tree->setSelectedFile (project.getChildFile ("Podcast/b.wav"));
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 100.0);

        busy.release.signal();
        thread.removeTimeSliceClient (&busy);
    }

    EXPECT_TRUE (pumpMessagesUntil ([&] { return selectedPaths() == juce::StringArray ("Podcast/b.wav"); })) << rowPaths().joinIntoString (", ") << " / " << selectedPaths().joinIntoString (", ")
        << " podcast open " << (rowFor ("Podcast") != nullptr && rowFor ("Podcast")->isOpen()) << " children " << (rowFor ("Podcast") != nullptr ? rowFor ("Podcast")->getNumSubItems() : -1)
        << " root loading " << list->isStillLoading();

    // A path differing only in letter case is another file here.
    tree->setSelectedFile (project.getChildFile ("Podcast/B.wav"));
    pumpMessagesFor (100);
    // Asking for a file that is not there clears the selection; b.wav does not stay selected.
    EXPECT_TRUE (selectedPaths().isEmpty());
}

TEST_F (FileTreeFixture, ARepeatedChangeOfAListingKeepsRowsOpennessAndSelection)
{
    write ("Podcast/a.wav");
    write ("Sound Pad/bell.wav");
    showTree();

    rowFor ("Sound Pad")->setOpen (false);
    rowFor ("Podcast/a.wav")->setSelected (true, true);
    // Kept to compare pointers afterwards: an equal address shows that the row was left in place,
    // where equal paths alone would also fit rows that had been rebuilt.
    auto* podcastRow = rowFor ("Podcast");

    // The scan's last change message often arrives after the rows were built.
    list->sendSynchronousChangeMessage();

    EXPECT_EQ (rowFor ("Podcast"), podcastRow);
    EXPECT_EQ (rowPaths(), juce::StringArray ({ "Podcast", "Podcast/a.wav", "Sound Pad" }));
    EXPECT_EQ (selectedPaths(), juce::StringArray ("Podcast/a.wav"));
}

TEST_F (FileTreeFixture, AClickSelectsTheRowAndTellsTheListenersButADoubleClickOpensNothing)
{
    write ("Podcast/a.wav");
    write ("Sound Pad/bell.wav");
    showTree();

    BrowserEvents events;
    tree->addListener (&events);

    auto* row = rowFor ("Podcast/a.wav");
    // The row's own view is the first child of the component the tree made for it. A TreeView has
    // such components just for rows on or near the screen, so the row has to be visible.
    auto* view = dynamic_cast<FileListTreeItem::ItemView*> (tree->getItemComponent (row)->getChildComponent (0));
    ASSERT_NE (view, nullptr);

    view->mouseDown (eventAt (*view, { 40.0f, 10.0f }));
    view->mouseUp (eventAt (*view, { 40.0f, 10.0f }));

    EXPECT_EQ (events.clicked, juce::Array<juce::File> (project.getChildFile ("Podcast/a.wav")));
    EXPECT_EQ (selectedPaths(), juce::StringArray ("Podcast/a.wav"));
    // Only a lower bound, since one click may report the selection more than once.
    EXPECT_GE (events.selectionChanges, 1);

    auto* folderRow = rowFor ("Sound Pad");
    auto* folderView = tree->getItemComponent (folderRow)->getChildComponent (0);
    folderView->mouseDown (eventAt (*folderView, { 40.0f, 10.0f }));
    folderView->mouseUp (eventAt (*folderView, { 40.0f, 10.0f }));
    folderView->mouseDown (eventAt (*folderView, { 40.0f, 10.0f }, 2));
    folderView->mouseDoubleClick (eventAt (*folderView, { 40.0f, 10.0f }, 2));
    folderView->mouseUp (eventAt (*folderView, { 40.0f, 10.0f }, 2));

    // The folder was open before the clicks, so a double click that toggled it would have closed
    // it.
    EXPECT_TRUE (folderRow->isOpen());
    EXPECT_TRUE (events.doubleClicked.isEmpty());

    tree->removeListener (&events);
}

//==============================================================================
class FileTreeDrops  : public FileTreeFixture
{
protected:
    // Gives the drop tests one file in each folder and a separate folder of files to drag in, and
    // replaces the sound pad copy with a recorder.
    void SetUp() override
    {
        write ("Podcast/take.wav");
        write ("Sound Pad/bell.wav");
        showTree();

        outside.getChildFile ("take.wav").replaceWithData ("", 0);
        // Shares its name with the file already in Podcast, so a copy has to find a free name. Its
        // rate of 44100 Hz also gives the sound pad copy something to convert.
        writeSineWav (outside.getChildFile ("take.wav"), { 44100.0, 2, 16, 0.2 });
        writeSineWav (outside.getChildFile ("music.WAV"), { 48000.0, 1, 24, 0.2 });
        outside.getChildFile ("notes.txt").replaceWithText ("not audio");

        // Answers before it returns, so a test can check the outcome right after the drop.
        // soundPadResult is read at the time of the call, which lets a test change it between
        // drops.
        tree->copyToSoundPads = [this] (const juce::StringArray& paths, std::function<void (const juce::Result&)> done)
        {
            soundPadCalls.add (paths);
            done (soundPadResult);
        };
    }

    // The position is relative to the top left of the tree, as filesDropped() gets its
    // coordinates. The row must exist, because the pointer is not checked here.
    int rowCentreY (const juce::String& relativePath)
    {
        return rowFor (relativePath)->getItemPosition (true).getCentreY();
    }

    /** Drops once the row is on screen: a finished drop makes the rows anew. */
    void dropOn (const juce::String& relativePath, const juce::StringArray& paths)
    {
        // A failed ASSERT leaves just this helper: the calling test goes on without the drop and
        // then fails on its own checks.
        ASSERT_TRUE (waitUntilListed ([&] { return rowFor (relativePath) != nullptr && tree->getItemComponent (rowFor (relativePath)) != nullptr; }));
        tree->filesDropped (paths, 10, rowCentreY (relativePath));
    }

    // Gives full paths in the outside folder whether or not the files exist, which the
    // "missing.wav" case relies on.
    juce::StringArray dropped (std::initializer_list<const char*> names)
    {
        juce::StringArray paths;
        for (auto n : names)
            paths.add (outside.getChildFile (n).getFullPathName());
        return paths;
    }

    juce::StringArray podcastFiles() const
    {
        juce::StringArray names;
        for (auto& f : project.getChildFile ("Podcast").findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());
        // The order in which a folder is read is not fixed, so the names are sorted with case
        // taken into account. "take(2).wav" comes before "take.wav" because "(" (40) is lower than
        // "." (46).
        names.sort (false);
        return names;
    }

    TemporaryFolder outsideFolder;
    // Initialised from outsideFolder, so it has to be declared after it.
    juce::File outside { outsideFolder.getFolder() };
    juce::Array<juce::StringArray> soundPadCalls;
    juce::Result soundPadResult = juce::Result::ok();
};

TEST_F (FileTreeDrops, OnlyDragsHoldingAnAudioFileAreWelcome)
{
    struct Case { std::initializer_list<const char*> names; bool wanted; };
    // One audio file is enough to accept a mixed drag. missing.wav has a suitable extension but no
    // file behind it, so the name alone does not decide.
    const Case cases[] = {
        { { "notes.txt" },                  false },
        { { "notes.txt", "music.WAV" },     true  },    // extension compared ignoring case
        { { "take.wav" },                   true  },
        { { "missing.wav" },                false },
        { {},                               false },
    };

    for (auto& c : cases)
    {
        auto paths = dropped (c.names);
        SCOPED_TRACE (paths.joinIntoString (", "));
        EXPECT_EQ (tree->isInterestedInFileDrag (paths), c.wanted);
    }
}

TEST_F (FileTreeDrops, IntoPodcastTheFilesAreCopiedUnderUniqueNamesAndTheSelectionComesBackQuietly)
{
    // The selection lies in the other folder, so it cannot be confused with a row that the drop
    // selects for a moment in Podcast.
    rowFor ("Sound Pad/bell.wav")->setSelected (true, true);

    BrowserEvents events;
    tree->addListener (&events);

    tree->filesDropped (dropped ({ "take.wav", "music.WAV", "notes.txt" }), 10, rowCentreY ("Podcast/take.wav"));

    // The selection is back at once and nobody heard of the temporary one.
    EXPECT_EQ (selectedPaths(), juce::StringArray ("Sound Pad/bell.wav"));
    // Checked before messages are pumped, so the zero covers what filesDropped() itself does.
    EXPECT_EQ (events.selectionChanges, 0);

    // Waits for the disk and the tree: the copies appear first, and the new row follows once the
    // change has been noticed. Three files are the old take.wav and two copies; the text file is
    // left out.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return podcastFiles().size() == 3 && rowFor ("Podcast/take(2).wav") != nullptr; }, 10000));
    EXPECT_EQ (podcastFiles(), juce::StringArray ({ "music.WAV", "take(2).wav", "take.wav" }));
    EXPECT_EQ (project.getChildFile ("Podcast/take(2).wav").loadFileAsString(), outside.getChildFile ("take.wav").loadFileAsString());
    EXPECT_TRUE (soundPadCalls.isEmpty());

    // The text file is named in one warning.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return messagesOf (engine).size() == 1; }));
    EXPECT_TRUE (messagesOf (engine)[0].contains ("notes.txt"));

    // Dropped on the folder row itself, the same.
    tree->filesDropped (dropped ({ "take.wav" }), 10, rowCentreY ("Podcast"));
    // take.wav and take(2).wav are both taken by now, so the next free number is 3.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return podcastFiles().contains ("take(3).wav"); }, 10000));

    tree->removeListener (&events);
}

TEST_F (FileTreeDrops, OnSoundPadTheFilesGoToTheSoundPadsAndAFailureIsShown)
{
    const auto paths = dropped ({ "take.wav", "notes.txt" });

    dropOn ("Sound Pad", paths);
    dropOn ("Sound Pad/bell.wav", paths);

    ASSERT_EQ (soundPadCalls.size(), 2);
    // The dropped paths are passed on complete, notes.txt included, and no warning comes from the
    // tree itself, unlike a drop into Podcast.
    EXPECT_EQ (soundPadCalls[0], paths);
    EXPECT_EQ (soundPadCalls[1], paths);
    EXPECT_EQ (podcastFiles(), juce::StringArray ("take.wav"));
    EXPECT_TRUE (messagesOf (engine).isEmpty());

    soundPadResult = juce::Result::fail ("write error");
    dropOn ("Sound Pad", paths);
    // The text of the failed result is shown unchanged.
    EXPECT_EQ (messagesOf (engine), juce::StringArray ("write error"));

    // The user's own cancel needs no alert.
    soundPadResult = juce::Result::fail ("canceled");
    dropOn ("Sound Pad", paths);
    // The count is still the one from the write error before it. A juce::Result carries nothing
    // but its message, so "canceled" is what sets this failure apart.
    EXPECT_EQ (messagesOf (engine).size(), 1);
}

TEST_F (FileTreeDrops, ADropOutsidePodcastIsCopiedIntoTheOpenProjectsSoundPads)
{
    // copyFilesToSoundPadDirectory() gets just paths and a callback, so an application with an
    // open project is set up before the drop.
    Brevane::Application app;
    app.projectManager = std::make_unique<Brevane::ProjectManager> (&engine.get(), folder.getChildFile ("Recents.xml"));
    auto file = project.getChildFile ("Show.vxe");

    {
        // Lives in its own block, so this object is gone before the manager opens the saved file.
        Brevane::Project created (file, engine.get(), app.projectManager.get());
        ASSERT_TRUE (created.save());
    }

    ASSERT_NE (app.projectManager->openProject (file), nullptr);

    juce::String outcome;
    // Puts the real copy in place of the recorder from SetUp. The callback notes the outcome and
    // still calls done, so the tree gets its answer as usual.
    tree->copyToSoundPads = [&] (const juce::StringArray& paths, std::function<void (const juce::Result&)> done)
    {
        copyFilesToSoundPadDirectory (paths, [&outcome, done] (const juce::Result& r)
        {
            outcome = r.wasOk() ? "ok" : r.getErrorMessage();
            done (r);
        });
    };

    tree->filesDropped (dropped ({ "take.wav" }), 10, rowCentreY ("Sound Pad"));

    ASSERT_TRUE (pumpMessagesUntil ([&] { return outcome.isNotEmpty(); }, 10000));
    EXPECT_EQ (outcome, "ok");

    double rate = 0.0;
    auto copy = readWav (project.getChildFile ("Sound Pad/take.wav"), &rate);
    EXPECT_EQ (rate, 48000.0);
    EXPECT_EQ (copy.getNumChannels(), 2);
    // The source holds 0.2 s at 44100 Hz, which is 8820 samples; after conversion to 48000 Hz it
    // is 9600.
    EXPECT_EQ (copy.getNumSamples(), 9600);     // 0.2 s at 48 kHz
    EXPECT_TRUE (messagesOf (engine).isEmpty());

    // The project is closed while its manager still exists, and the short pump lets messages
    // posted by the closing be handled before the manager goes.
    app.projectManager->closeProject();
    pumpMessagesFor (20);
    app.projectManager.reset();
}

TEST_F (FileTreeDrops, BelowTheLastRowNothingHappens)
{
    // 30 pixels is more than the height of a row, so the point is clear of the last one. The
    // assertion below keeps it inside the tree, in its empty part.
    auto below = rowFor ("Sound Pad/bell.wav")->getItemPosition (true).getBottom() + 30;
    ASSERT_LT (below, tree->getHeight());

    tree->filesDropped (dropped ({ "take.wav" }), 10, below);
    // Nothing is expected to happen, so there is no condition to wait for and a fixed time has to
    // do.
    pumpMessagesFor (300);

    EXPECT_TRUE (soundPadCalls.isEmpty());
    EXPECT_EQ (podcastFiles(), juce::StringArray ("take.wav"));
    EXPECT_TRUE (selectedPaths().isEmpty());
}
