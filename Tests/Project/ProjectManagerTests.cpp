/*
 * Checks how ProjectManager opens, closes, creates and duplicates projects, and how it keeps the
 * list of recent ones, with real files in a temporary folder. The fixtures join an engine, a
 * manager and a list file, and catch the warnings meant for the user in a string array. A test
 * typically writes files or XML, calls the manager, then compares its answers with what is on
 * disk. Opening reaches listeners through the message queue, so those tests must pump messages,
 * while closing calls them directly. Where a manager's earlier state would blur the result, a test
 * makes a second manager on the same list file.
 */
#include <gtest/gtest.h>

#include "Engine/model/tracks/AudioTrack.h"
#include "Project/Project.h"
#include "Project/ProjectManager.h"
#include "Support/MessagePump.h"
#include "Support/SyncLog.h"
#include "Support/FileSizeLimit.h"
#include "Support/TestEngine.h"
#include "Support/UnwritableFolder.h"
#include "Support/WavFixtures.h"

#include <cstdlib>
#include <ctime>

using namespace Brevane;

namespace
{
    // Listeners share one log and put their name before each event, so the log shows the order of
    // calls across them.
    struct RecordingListener  : public ProjectManager::Listener
    {
        RecordingListener (juce::StringArray& l, juce::String n) : log (l), name (std::move (n)) {}

        void projectOpened (ProjectManager&, Project& p) override   { log.add (name + " opened " + p.getFile().getFileNameWithoutExtension()); }
        void projectAboutToClose (ProjectManager&) override         { log.add (name + " aboutToClose"); }
        void projectClosed (ProjectManager&) override               { log.add (name + " closed"); }

        juce::StringArray& log;
        juce::String name;
    };

    // Writes into an array owned by the fixture, which must outlive the engine that holds this
    // object. The alert's title is dropped and only its message is kept.
    struct RecordingUIBehaviour  : public tracktion_engine::UIBehaviour
    {
        explicit RecordingUIBehaviour (juce::StringArray& w) : warnings (w) {}
        void showWarningMessage (const juce::String& message) override    { warnings.add (message); }
        void showWarningAlert (const juce::String&, const juce::String& message) override    { warnings.add (message); }
        juce::StringArray& warnings;
    };

    struct ManagerFixture  : public ::testing::Test
    {
        // The order of these members matters: the engine's UI behaviour refers to the warnings,
        // and the manager uses the engine and the list file. Destruction runs the other way round,
        // so the manager goes first.
        juce::StringArray warnings;
        voxlane_test::TestEngine engine { std::make_unique<RecordingUIBehaviour> (warnings) };
        voxlane_test::TemporaryFolder folder;
        juce::File recentsFile = folder.getChildFile ("Recents.xml");
        ProjectManager manager { &engine.get(), recentsFile };

        // Hands back only the file; the project object is released on return. An empty File means
        // the creation failed, and an empty location means the temporary folder.
        juce::File createProjectFile (const char* name, const juce::String& location = {})
        {
            auto where = location.isEmpty() ? folder.getFolder().getFullPathName() : location;
            auto project = manager.createProject (name, where, false);
            return project != nullptr ? project->getFile() : juce::File();
        }

        // Parsed afresh from disk on each call, so it shows what was really saved. Null when the
        // file is missing or is not XML.
        std::unique_ptr<juce::XmlElement> recentsXml() const    { return juce::parseXML (recentsFile); }
    };

    /** Sets the process's time zone for one test. */
    struct ScopedTimeZone
    {
        // The zone belongs to the whole process, and the C library takes up a changed TZ for local
        // times after tzset(). The old value is kept for the destructor.
        explicit ScopedTimeZone (const char* zone)
        {
            if (auto* old = std::getenv ("TZ"))
                previous = old;

            ::setenv ("TZ", zone, 1);
            ::tzset();
        }

        ~ScopedTimeZone()
        {
            if (previous.isNotEmpty())
                ::setenv ("TZ", previous.toRawUTF8(), 1);
            else
                ::unsetenv ("TZ");

            ::tzset();
        }

        juce::String previous;
    };
}

TEST_F (ManagerFixture, OpeningMakesCurrentListsOnceAndTellsListenersLaterLastFirst)
{
    juce::StringArray log;
    RecordingListener first (log, "first"), second (log, "second");
    manager.addListener (&first);
    manager.addListener (&second);
    // Adding a listener again or adding null must change nothing: the log below has "first" once,
    // and after "second".
    manager.addListener (&first);
    manager.addListener (nullptr);

    auto file = createProjectFile ("Episode");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (log.isEmpty());   // creating tells nobody
    EXPECT_EQ (manager.getCurrentProject(), nullptr);

    auto opened = manager.openProject (file);
    ASSERT_NE (opened, nullptr);
    EXPECT_EQ (manager.getCurrentProject(), opened);
    EXPECT_TRUE (log.isEmpty());   // the notification comes through the message queue

    // Two entries are expected, one for each listener, and the one added later is told first.
    voxlane_test::pumpMessagesUntil ([&] { return log.size() == 2; }, 2000);
    EXPECT_EQ (log, juce::StringArray ({ "second opened Episode", "first opened Episode" }));

    // Drops the test's own reference, so that the project is really closed before it is opened
    // again.
    opened.reset();
    manager.closeProject();
    manager.openProject (file);
    // Lets the notification of the second opening go out while the listeners still exist.
    voxlane_test::pumpMessagesFor (20);

    auto xml = recentsXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROJECTS");
    // The project was created once and opened twice, yet it has a single entry.
    EXPECT_EQ (xml->getNumChildElements(), 1);

    auto* entry = xml->getChildElement (0);
    EXPECT_EQ (entry->getStringAttribute ("name"), "Episode");
    EXPECT_EQ (entry->getStringAttribute ("path"), file.getFullPathName());
    EXPECT_TRUE (entry->hasAttribute ("modified_time"));
    EXPECT_TRUE (entry->hasAttribute ("duration"));
}

TEST_F (ManagerFixture, ClosingTellsEveryListenerInReverseEvenWithNoProject)
{
    juce::StringArray log;
    RecordingListener a (log, "a"), b (log, "b");
    manager.addListener (&a);
    manager.addListener (&b);

    manager.closeProject();
    // Compared without pumping messages, so both calls must be made inside closeProject(). The
    // whole first round is over before the second begins.
    EXPECT_EQ (log, juce::StringArray ({ "b aboutToClose", "a aboutToClose", "b closed", "a closed" }));

    // A listener that leaves during the walk: the walk goes on from the new end.
    struct Leaving  : public ProjectManager::Listener
    {
        Leaving (ProjectManager& m, juce::StringArray& l) : manager (m), log (l) {}
        // Removes itself while the manager is walking its listeners. It logs first, and it must
        // not appear in the "closed" round.
        void projectAboutToClose (ProjectManager&) override     { log.add ("leaving"); manager.removeListener (this); }
        ProjectManager& manager;
        juce::StringArray& log;
    } leaving (manager, log);

    // Added last and so called first. The two others must still be called once each after the list
    // has shrunk.
    manager.addListener (&leaving);
    log.clear();
    manager.closeProject();
    EXPECT_EQ (log, juce::StringArray ({ "leaving", "b aboutToClose", "a aboutToClose", "b closed", "a closed" }));
}

TEST_F (ManagerFixture, OpeningSomethingThatIsNotAProjectChangesNothing)
{
    auto file = createProjectFile ("Good");
    auto current = manager.openProject (file);
    // Compared as text at the end, so even a refreshed time in an entry would be noticed.
    auto recentsBefore = recentsFile.loadFileAsString();

    auto bad = folder.getChildFile ("bad.vxe");
    bad.replaceWithText ("<NOTPROJECT/>");

    // Four ways to fail: the wrong root tag, a file that isn't there, a folder, and an empty File.
    // None may replace the current project.
    for (auto& f : { bad, folder.getChildFile ("missing.vxe"), folder.getFolder(), juce::File() })
        EXPECT_EQ (manager.openProject (f), nullptr);

    EXPECT_EQ (manager.getCurrentProject(), current);
    EXPECT_EQ (recentsFile.loadFileAsString(), recentsBefore);
}

TEST_F (ManagerFixture, OpeningRemovesWhatKilledImportsLeftInTheAudioFolder)
{
    auto file = createProjectFile ("Show");
    auto podcast = file.getSiblingFile ("Podcast");
    // Near misses that must survive: a finished recording, a name with the suffix but no leading
    // dot, and a matching name in a subfolder.
    auto kept = { podcast.getChildFile ("Interview.wav"), podcast.getChildFile ("Interview.wav.saving-0123abcd"),
                  podcast.getChildFile ("Sub/.Take.wav.saving-0123abcd") };
    // Has both marks of an unfinished import, the leading dot and the ".saving-" ending, and lies
    // directly in the audio folder.
    auto stale = podcast.getChildFile (".Interview.wav.saving-0123abcd");

    for (auto& f : kept)
        ASSERT_TRUE (f.getParentDirectory().createDirectory() && f.replaceWithText ("audio"));

    ASSERT_TRUE (stale.replaceWithText ("half an import"));

    ASSERT_NE (manager.openProject (file), nullptr);

    EXPECT_FALSE (stale.exists());

    for (auto& f : kept)
        EXPECT_TRUE (f.existsAsFile()) << f.getFileName();
}

TEST_F (ManagerFixture, ProjectsOfTheSameNameInDifferentFoldersKeepTheirOwnEntries)
{
    auto one = folder.getChildFile ("one");
    auto two = folder.getChildFile ("two");
    one.createDirectory();
    two.createDirectory();

    // Both projects have the same name, so only the path can tell their entries apart.
    auto fileOne = createProjectFile ("Same", one.getFullPathName());
    auto fileTwo = createProjectFile ("Same", two.getFullPathName());

    auto projectTwo = manager.openProject (fileTwo);
    auto* track = tracktion_engine::getAudioTracks (*projectTwo->getEdit()).getFirst();
    // A clip from 0 to 42 seconds makes the project 42 seconds long, and the save below carries
    // that length into the list.
    track->insertWaveClip ("long", {}, { { 0.0, 42.0 }, 0.0 }, false);
    ASSERT_TRUE (projectTwo->save());

    auto tree = manager.getRecentProjectsTree();
    ASSERT_EQ (tree.getNumChildren(), 2);

    for (auto entry : tree)
    {
        auto isTwo = entry["path"].toString() == fileTwo.getFullPathName();
        // An entry without a duration also reads as 0.0 here, so for the first project this shows
        // only that it did not get the other one's 42.
        EXPECT_EQ ((double) entry["duration"], isTwo ? 42.0 : 0.0) << entry["path"].toString();
    }
}

TEST_F (ManagerFixture, DuplicatesAreListedNotOpenedAndNeverCopiedIntoThemselves)
{
    auto file = createProjectFile ("Original");
    // Neither file is named in the project, so they reach the copy only if the whole folder is
    // copied, hidden files included.
    file.getSiblingFile ("Podcast").getChildFile ("take.wav").replaceWithText ("audio");
    file.getSiblingFile (".hidden").replaceWithText ("kept too");

    EXPECT_TRUE (manager.duplicateProject ("Copy", folder.getFolder().getFullPathName(), file).wasOk());

    auto copy = folder.getChildFile ("Copy/Copy.vxe");
    EXPECT_TRUE (copy.existsAsFile());
    // The project file takes the name of the copy and must not be there under its old name as
    // well.
    EXPECT_FALSE (folder.getChildFile ("Copy/Original.vxe").exists());
    EXPECT_TRUE (folder.getChildFile ("Copy/Podcast/take.wav").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Copy/.hidden").existsAsFile());
    EXPECT_EQ (manager.getCurrentProject(), nullptr);

    bool listed = false;
    // The copy has to be found by its path and have no duration, since it was never opened.
    for (auto entry : manager.getRecentProjectsTree())
        if (entry["path"].toString() == copy.getFullPathName())
            listed = ! entry.hasProperty ("duration");

    EXPECT_TRUE (listed);

    // The target lies inside the folder being copied, so a plain copy would keep meeting its own
    // output. The call has to fail before it leaves a folder behind.
    auto inside = manager.duplicateProject ("Nested", file.getParentDirectory().getFullPathName(), file);
    EXPECT_TRUE (inside.failed());
    EXPECT_FALSE (file.getSiblingFile ("Nested").exists());
}

TEST_F (ManagerFixture, ADuplicateCopiesSymbolicLinksAsLinksAndNeverWhatTheyPointAt)
{
    auto file = createProjectFile ("Original");
    auto project = file.getParentDirectory();
    auto elsewhere = folder.getChildFile ("Elsewhere");
    // create() also makes the missing parent folder.
    ASSERT_TRUE (elsewhere.getChildFile ("library.wav").create());

    // The target is kept as the text written into the link, relative or absolute, because the copy
    // must carry the same text.
    struct Link { const char* name; juce::String target; };
    const Link links[] = {
        { "Podcast/library", elsewhere.getFullPathName() },    // a tree outside the project
        { "Podcast/again", ".." },                              // the project folder itself
        { "take.wav", "Podcast/missing.wav" },                  // a file, not there
    };

    for (auto& link : links)
        ASSERT_TRUE (juce::File::createSymbolicLink (project.getChildFile (link.name), link.target, false)) << link.name;

    ASSERT_TRUE (manager.duplicateProject ("Copy", folder.getFolder().getFullPathName(), file).wasOk());

    for (auto& link : links)
    {
        SCOPED_TRACE (link.name);
        auto copied = folder.getChildFile ("Copy").getChildFile (link.name);
        EXPECT_TRUE (copied.isSymbolicLink());
        // Compares the raw link text, not the place it leads to, so a relative link turned into an
        // absolute one would fail.
        EXPECT_EQ (copied.getNativeLinkedTarget(), link.target);
    }

    EXPECT_TRUE (folder.getChildFile ("Copy/Copy.vxe").existsAsFile());
    // Still only library.wav: nothing was written through the link into the outside folder.
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (ManagerFixture, RecentProjectsAreNewestFirstWhateverTheTimeZone)
{
    auto existing = folder.getChildFile ("existing.vxe");
    existing.replaceWithText ("<PROJECT><EDIT/></PROJECT>");
    // The entry for this file has no time of its own, so the file's time of 12:00 UTC stands in
    // and puts it first.
    existing.setLastModificationTime (juce::Time::fromISO8601 ("2022-07-14T12:00:00.000Z"));

    recentsFile.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<PROJECTS>
  <PROJECT name="berlin" path="/p/berlin.vxe" modified_time="2022-07-14T10:31:05.250+02:00" duration="12.5"/>
  <PROJECT name="utc" path="/p/utc.vxe" modified_time="2022-07-14T09:00:00.000Z"/>
  <PROJECT name="noTimeMissingFile" path="/p/gone.vxe"/>
  <PROJECT name="noTimeExisting" path=")" + existing.getFullPathName() + R"("/>
</PROJECTS>)");

    // The list is read again under each zone. 10:31:05.250+02:00 is 08:31:05.250 UTC, so "berlin"
    // comes after "utc" at 09:00, although its text shows the later hour.
    for (auto* zone : { "UTC", "Europe/Berlin" })
    {
        SCOPED_TRACE (zone);
        ScopedTimeZone tz (zone);
        manager.loadRecentProjects();

        auto list = manager.getRecentProjects();
        ASSERT_EQ (list.size(), 4u);
        EXPECT_EQ (list[0].file, existing);
        EXPECT_EQ (list[1].file.getFileName(), "utc.vxe");
        EXPECT_EQ (list[2].file.getFileName(), "berlin.vxe");
        EXPECT_EQ (list[2].duration, 12.5);
        EXPECT_EQ (list[3].file.getFileName(), "gone.vxe");
        // With neither a time in the list nor a file to ask, the time is 0 and the entry sorts
        // last.
        EXPECT_EQ (list[3].modifiedTime, 0);
    }

    // Times are written as local time with milliseconds and the offset (Z at UTC).
    {
        ScopedTimeZone tz ("UTC");
        EXPECT_EQ (ProjectManager::timeToText (juce::Time::fromISO8601 ("2022-07-14T08:31:05.250Z")), "2022-07-14T08:31:05.250Z");
    }
    {
        // In July this zone is two hours ahead, so 08:31 UTC is written as 10:31 with +02:00 and
        // still means the same instant.
        ScopedTimeZone tz ("Europe/Berlin");
        EXPECT_EQ (ProjectManager::timeToText (juce::Time::fromISO8601 ("2022-07-14T08:31:05.250Z")), "2022-07-14T10:31:05.250+02:00");
    }
}

TEST_F (ManagerFixture, AnUnreadableListIsKeptAsBadAndTheListStartsEmpty)
{
    // The size is passed in because the garbage starts with a zero byte, where a length taken from
    // the text would stop at once. The callers subtract 1 to leave out the terminator.
    auto bytesOf = [] (const char* text, size_t size) { return juce::MemoryBlock (text, size); };
    const char garbage[] = "\x00\xff<<< garbage \xc3\x28";
    const char truncated[] = "<?xml version=\"1.0\"?>\n<PROJECTS>\n  <PROJECT name=\"Cut";
    const char wrongRoot[] = "<SETTINGS><PROJECT name=\"x\" path=\"/p/x.vxe\"/></SETTINGS>";
    const juce::MemoryBlock olderBad ("an older unreadable list", 24);
    // Well formed but 100000 levels deep; a parser that called itself for each level would need as
    // many nested calls. It must be treated as unreadable like the others.
    const auto tooDeep = "<PROJECTS>" + juce::String::repeatedString ("<PROJECT>", 100000) + "</PROJECTS>";

    // An empty file holds nothing worth keeping, so an older kept file stays.
    struct Case { const char* name; juce::MemoryBlock bytes; bool keptAside; };
    const Case cases[] = {
        { "binary garbage", bytesOf (garbage, sizeof (garbage) - 1),     true },
        { "truncated",      bytesOf (truncated, sizeof (truncated) - 1), true },
        { "wrong root",     bytesOf (wrongRoot, sizeof (wrongRoot) - 1), true },
        { "nested too deep", bytesOf (tooDeep.toRawUTF8(), tooDeep.getNumBytesAsUTF8()), true },
        { "empty",          {},                                          false },
    };

    auto bad = folder.getChildFile ("Recents.xml.bad");

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // An older kept file is planted in each round, so the comparison below tells whether it
        // was replaced or left alone.
        ASSERT_TRUE (bad.replaceWithData (olderBad.getData(), olderBad.getSize()));
        // Deleted and created anew, so that appending gives exactly the bytes of the case and the
        // empty case is still an existing file.
        ASSERT_TRUE (recentsFile.deleteFile() && recentsFile.create().wasOk());
        ASSERT_TRUE (recentsFile.appendData (c.bytes.getData(), c.bytes.getSize()));

        // The list is read during construction, so a new manager meets the damaged file with no
        // earlier state.
        ProjectManager fresh { &engine.get(), recentsFile };

        EXPECT_TRUE (fresh.getRecentProjects().empty());
        // Holds for the empty case too, where the older kept file is the one reported.
        EXPECT_EQ (fresh.getUnreadableRecentProjectsFile(), bad);
        juce::MemoryBlock kept;
        ASSERT_TRUE (bad.loadFileAsData (kept));
        EXPECT_EQ (kept, c.keptAside ? c.bytes : olderBad);

        // The next save writes a fresh list and leaves the kept file alone.
        auto project = fresh.createProject (c.name, folder.getFolder().getFullPathName(), false);
        ASSERT_NE (project, nullptr);
        auto xml = recentsXml();
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "PROJECTS");
        // Only the new project is listed; nothing is salvaged from the damaged list.
        ASSERT_EQ (xml->getNumChildElements(), 1);
        EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("path"), project->getFile().getFullPathName());

        juce::MemoryBlock keptAfterSave;
        bad.loadFileAsData (keptAfterSave);
        EXPECT_EQ (keptAfterSave, kept);
    }
}

TEST_F (ManagerFixture, ASaveReachesTheDiskBeforeItReplacesTheProjectFileAndTheList)
{
    auto project = manager.createProject ("Show", folder.getFolder().getFullPathName(), false);
    ASSERT_NE (project, nullptr);
    tracktion_engine::getAudioTracks (*project->getEdit())[0]->setName ("Host");
    // Puts other content in the list, so the save below has something to replace.
    ASSERT_TRUE (recentsFile.replaceWithText ("<RECENTS/>"));
    // Made just before the save, after the files have been written by other means. The indices
    // used below follow the order of the files given here.
    voxlane_test::SyncLog log { project->getFile(), recentsFile };

    ASSERT_TRUE (project->save());
    EXPECT_TRUE (log.replacedDurably (0));
    EXPECT_TRUE (log.replacedDurably (1));
}

TEST_F (ManagerFixture, CreationFailsCleanlyWhereNoFolderCanBeMade)
{
    // A plain file stands where the parent folder would be, so no folder can be made under it.
    auto blocker = folder.getChildFile ("blocker");
    blocker.replaceWithText ("a file where a folder should go");

    EXPECT_EQ (manager.createProject ("Show", blocker.getFullPathName(), false), nullptr);
    // A creation that fails must not leave an entry in the list either.
    EXPECT_TRUE (manager.getRecentProjects().empty());
}

TEST_F (ManagerFixture, OnlyProjectEntriesWithAnAbsolutePathAreListed)
{
    // Four entries fail one condition each: another tag, no path, an empty path and a relative
    // path. The one with an unusable duration stays and loses only that value.
    recentsFile.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<PROJECTS>
  <PROJECT name="kept" path="/p/kept.vxe" modified_time="2022-07-14T10:00:00.000Z" duration="3.5"/>
  <SETTING name="other tag" path="/p/setting.vxe"/>
  <PROJECT name="no path"/>
  <PROJECT name="empty path" path=""/>
  <PROJECT name="relative" path="p/relative.vxe"/>
  <PROJECT name="bad duration" path="/p/nan.vxe" modified_time="2022-07-14T09:00:00.000Z" duration="nan"/>
</PROJECTS>)");

    manager.loadRecentProjects();

    auto list = manager.getRecentProjects();
    // None of these files is there, so a missing file is no reason to drop an entry.
    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (list[0].file, juce::File ("/p/kept.vxe"));
    EXPECT_EQ (list[0].duration, 3.5);
    EXPECT_EQ (list[1].file, juce::File ("/p/nan.vxe"));
    // "nan" is read as 0.0 and not passed on as a number that would spoil sums and comparisons.
    EXPECT_EQ (list[1].duration, 0.0);
    EXPECT_EQ (manager.getRecentProjectsTree().getNumChildren(), 2);
    // Skipping single entries does not make the list unreadable, so nothing is put aside.
    EXPECT_FALSE (manager.getUnreadableRecentProjectsFile().exists());
}

TEST_F (ManagerFixture, AListThatCannotBeSavedSaysSoOnceARunAndKeepsTheOldFile)
{
    // The list in a folder of its own, so that only the list's folder is unwritable.
    auto listFolder = folder.getChildFile ("settings");
    ASSERT_TRUE (listFolder.createDirectory());
    auto listFile = listFolder.getChildFile ("Recents.xml");
    auto project = createProjectFile ("Show");

    {
        SCOPED_TRACE ("read-only folder");
        ProjectManager listed { &engine.get(), listFile };
        listed.addRecentProject (project.getFullPathName());
        ASSERT_TRUE (listed.saveRecentProjects().wasOk());
        auto before = listFile.loadFileAsString();
        // Only warnings from the failing saves below may count.
        warnings.clear();

        voxlane_test::ScopedUnwritableFolder unwritable (listFolder);

        // Permissions may not bind the user running this, root for example. Skipping leaves the
        // whole test, the block below included.
        if (! unwritable.isUnwritable())
            GTEST_SKIP() << "no way to make a folder unwritable here";

        listed.addRecentProject ("/p/another.vxe");
        EXPECT_TRUE (listed.saveRecentProjects().failed());
        // The project itself must open even though its entry can't be saved. This is the second
        // failed save or later, and there is still just one warning.
        EXPECT_NE (listed.openProject (project), nullptr);      // saves the list again
        EXPECT_EQ (warnings.size(), 1) << warnings.joinIntoString ("\n");
        EXPECT_TRUE (warnings[0].contains (listFile.getFullPathName()));
        EXPECT_EQ (listFile.loadFileAsString(), before);
    }

    {
        SCOPED_TRACE ("full disk");
        // A new manager has not warned yet, so one warning is expected here again.
        ProjectManager listed { &engine.get(), listFile };

        // An entry takes more than 30 bytes with its tag and path, so 100 of them go well beyond
        // the 2048 bytes allowed below and the write has to fail partway.
        for (int i = 0; i < 100; ++i)
            listed.addRecentProject ("/p/episode " + juce::String (i) + ".vxe");

        auto before = listFile.loadFileAsString();

        // 1: reported success, 2: told the user not exactly once.
        auto outcome = voxlane_test::runWithFileSizeLimit (2048, [&]
        {
            warnings.clear();
            auto first = listed.saveRecentProjects();
            auto second = listed.saveRecentProjects();

            if (first.wasOk() || second.wasOk())    return 1;
            if (warnings.size() != 1)               return 2;
            return 0;
        });

        EXPECT_EQ (outcome, 0);
        EXPECT_EQ (listFile.loadFileAsString(), before);
        // Only the list itself may be there, with no half-written temporary file beside it.
        EXPECT_EQ (listFolder.findChildFiles (juce::File::findFiles, false).size(), 1);
    }
}

//==============================================================================
namespace
{
    // Owns its warnings, unlike the behaviour above, so they live exactly as long as this object.
    struct WarningUI  : public tracktion_engine::UIBehaviour
    {
        void showWarningMessage (const juce::String& message) override    { warnings.add (message); }
        void showWarningAlert (const juce::String&, const juce::String& message) override    { warnings.add (message); }
        juce::StringArray warnings;
    };

    /** A project manager whose warnings are kept, and the file of a project "Interview". */
    struct WarningFixture
    {
        // Points into the UI behaviour that the engine is given, so it is usable only while the
        // engine lives. It must be declared before the engine: its null would otherwise be
        // assigned after the address had been stored.
        juce::StringArray* warnings = nullptr;
        // The address is taken before the object is handed to the engine; moving the unique_ptr
        // leaves the object where it is.
        voxlane_test::TestEngine engine { [this] { auto ui = std::make_unique<WarningUI>(); warnings = &ui->warnings; return ui; }() };
        voxlane_test::TemporaryFolder folder;
        ProjectManager manager { &engine.get(), folder.getChildFile ("Recents.xml") };
        juce::File file = folder.getChildFile ("Interview/Interview.vxe");

        // Makes the project's folder, so the tests can write the project file and its audio
        // straight into it.
        WarningFixture()    { file.getParentDirectory().createDirectory(); }
    };
}

TEST (ProjectManagerRepairs, AProjectWithUnusableNumbersWarnsOnceNamingItAndKeepsItsFileUntilSaved)
{
    WarningFixture f;
    auto* warnings = f.warnings;
    auto& engine = f.engine;
    auto& manager = f.manager;
    const auto file = f.file;

    // Two unusable values in one clip, an offset of nan and a gain of inf, must give a single
    // warning.
    file.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<PROJECT><EDIT><TRACK id="7" name="Mic1"><AUDIOCLIP id="30" name="take" source="take.wav" start="1" length="2" offset="nan" gain="inf"/></TRACK></EDIT></PROJECT>)");
    auto original = file.loadFileAsString();
    // The recording has to be there, or a warning about missing audio would mix with the one about
    // repairs. Its 3 seconds cover the clip's 2.
    voxlane_test::writeConstantWav (file.getSiblingFile ("take.wav"), { 48000.0, 1, 16, 3.0 }, 0.1f);

    auto project = manager.openProject (file);
    ASSERT_NE (project, nullptr);
    ASSERT_EQ (warnings->size(), 1);
    EXPECT_TRUE (warnings->getReference (0).contains ("\"Interview\"")) << warnings->getReference (0);
    EXPECT_TRUE (warnings->getReference (0).contains ("offset")) << warnings->getReference (0);
    // Opening repairs the values in memory only; the file stays byte for byte as it was until the
    // user saves.
    EXPECT_EQ (file.loadFileAsString(), original);

    // Opened again in the same run: no second warning.
    project = manager.openProject (file);
    ASSERT_NE (project, nullptr);
    EXPECT_EQ (warnings->size(), 1);

    // Saving writes the repaired values, and the saved file opens without any.
    ASSERT_TRUE (project->save());
    auto saved = juce::parseXML (file);
    ASSERT_NE (saved, nullptr);
    auto* clip = saved->getChildByName ("EDIT")->getChildByName ("TRACK")->getChildByName ("AUDIOCLIP");
    // The fallback of -1.0 tells a value saved as 0 from an attribute that was not saved at all.
    EXPECT_EQ (clip->getDoubleAttribute ("offset", -1.0), 0.0);
    EXPECT_EQ (clip->getDoubleAttribute ("gain", -1.0), 0.0);
    // Reads the saved file without the manager, whose warning has already been given and would
    // stay silent anyway.
    EXPECT_TRUE (Project (file, engine.get()).getRepairWarning().isEmpty());
}

TEST (ProjectManagerMissingAudio, OpeningNamesEveryFileThatCannotBeReadInOneBox)
{
    WarningFixture f;
    // A reference to the live list, so the boxes of later openings show up in it.
    const auto& warnings = *f.warnings;
    const auto file = f.file;

    // One file there, one gone (played by two regions), one that is no audio;
    // and a value that has to be repaired, told in the same box.
    voxlane_test::writeConstantWav (file.getSiblingFile ("host.wav"), { 48000.0, 1, 16, 3.0 }, 0.1f);
    const auto gone = file.getSiblingFile ("guest.wav");
    const auto notAudio = file.getSiblingFile ("notes.wav");
    // Exists but holds plain text, which must be reported differently from a file that isn't
    // there.
    notAudio.replaceWithText ("not a recording");
    file.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?>
<PROJECT><EDIT>
  <TRACK id="7" name="Mic1"><AUDIOCLIP id="30" name="host" source="host.wav" start="0" length="2" offset="nan"/></TRACK>
  <TRACK id="8" name="Mic2"><AUDIOCLIP id="31" name="guest" source="guest.wav" start="0" length="2" offset="0"/>
                            <AUDIOCLIP id="32" name="guest" source="guest.wav" start="3" length="2" offset="0"/></TRACK>
  <TRACK id="9" name="Mic3"><AUDIOCLIP id="33" name="notes" source="notes.wav" start="0" length="2" offset="0"/></TRACK>
</EDIT></PROJECT>)");

    ASSERT_NE (f.manager.openProject (file), nullptr);
    ASSERT_EQ (warnings.size(), 1);
    const auto text = warnings.getReference (0);
    EXPECT_TRUE (text.contains ("offset")) << text;
    EXPECT_TRUE (text.contains ("\"Interview\" are missing or cannot be read")) << text;
    // The folder stands on a line of its own and the file names follow, indented, beneath it.
    EXPECT_TRUE (text.contains (gone.getParentDirectory().getFullPathName() + "\n")) << text;
    EXPECT_TRUE (text.contains ("\n    guest.wav: The file can't be found.")) << text;
    // First and last position are the same, so the file is named once although two clips play it.
    EXPECT_EQ (text.indexOf ("guest.wav"), text.lastIndexOf ("guest.wav")) << text;
    EXPECT_TRUE (text.contains ("\n    notes.wav: ")) << text;
    EXPECT_FALSE (text.contains ("host.wav")) << text;

    // Still missing when opened again: told again (the repairs were told once).
    ASSERT_NE (f.manager.openProject (file), nullptr);
    // Missing audio is told at each opening, while the repaired offset, still nan in the unsaved
    // file, is not mentioned again.
    ASSERT_EQ (warnings.size(), 2);
    EXPECT_TRUE (warnings.getReference (1).contains ("guest.wav: "));
    EXPECT_FALSE (warnings.getReference (1).contains ("offset"));

    // The files back in place: nothing to tell.
    voxlane_test::writeConstantWav (gone, { 48000.0, 1, 16, 3.0 }, 0.1f);
    voxlane_test::writeConstantWav (notAudio, { 48000.0, 1, 16, 3.0 }, 0.1f);
    // Drops what the engine remembers about the audio files, so that the next opening looks at the
    // new ones on disk.
    f.engine->getAudioFileManager().clearFiles();
    ASSERT_NE (f.manager.openProject (file), nullptr);
    // The count stays at 2: the audio can be read now, and the repair was told at the first
    // opening.
    EXPECT_EQ (warnings.size(), 2);
}
