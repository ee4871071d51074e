/*
 * Runs projects through their life on a real engine: created in a temporary folder, inspected as
 * live objects and as files on disk, then closed and opened again or saved under a failure. The
 * fixture owns the engine, the folder and the manager, and its create() supplies the project most
 * tests start from. Edits are often followed by pumping the message loop, because changes may be
 * reported there before hasChanged() can see them. The reload tests drop their handles first, so
 * what they check comes from the saved file. The last test adds a plugin and follows one setting
 * through save, reopen and render.
 */
#include <gtest/gtest.h>

#include "Engine/model/tracks/AudioTrack.h"
#include "Engine/model/Edit.h"
#include "Engine/core/IDs.h"
#include "Engine/plugins/ExternalPlugin.h"
#include "Engine/plugins/PluginCache.h"
#include "Engine/plugins/PluginList.h"
#include "Engine/render/EditRenderJob.h"
#include "Engine/render/RenderOptions.h"
#include "Project/EditOperations.h"
#include "Project/Project.h"
#include "Project/ProjectManager.h"
#include "SoundPad/PadAssign.h"
#include "Support/FileSizeLimit.h"
#include "Support/MessagePump.h"
#include "Support/TestEngine.h"
#include "Support/TestPlugin.h"
#include "Support/WavFixtures.h"
#include "Support/UnwritableFolder.h"

#include <cerrno>
#include <csignal>
#include <cstring>

using namespace Brevane;

namespace
{
    // Members are built in the order written and destroyed in reverse, so the manager, which holds
    // a pointer to the engine and a recents file inside the folder, goes before both of them.
    struct ProjectFixture  : public ::testing::Test
    {
        voxlane_test::TestEngine engine;
        voxlane_test::TemporaryFolder folder;
        ProjectManager manager { &engine.get(), folder.getChildFile ("Recents.xml") };

        // The project gets its own folder below the temporary one: create ("Moving") yields
        // Moving/Moving.vxe with its Podcast folder beside it. A test that creates several
        // projects therefore gives each a different name.
        std::shared_ptr<Project> create (const char* name = "Show", bool blank = false)
        {
            return manager.createProject (name, folder.getFolder().getFullPathName(), blank);
        }
    };
}

TEST_F (ProjectFixture, NewProjectsGetTheTwelveDefaultTracks)
{
    struct Row { const char* name; bool stereo, additional, hidden; };

    // Rows stand in track order and are compared by index. Stereo and hidden hold for both kinds
    // of project; blank names change the name and the "additional" flag alone.
    const Row named[] = {
        { "Mic1", false, false, false }, { "Mic2", false, false, false }, { "Mic3", false, false, false }, { "Mic4", false, false, false },
        { "USB", true, false, false }, { "Smart Phone", true, false, false }, { "Bluetooth", true, false, false }, { "Sounds", true, false, false },
        { "Additional 1", true, true, true }, { "Additional 2", true, true, true }, { "Additional 3", true, true, true }, { "Additional 4", true, true, true },
    };

    for (bool blank : { false, true })
    {
        SCOPED_TRACE (blank ? "blank names" : "named");
        auto project = create (blank ? "Blank" : "Named", blank);
        ASSERT_NE (project, nullptr);

        auto tracks = tracktion_engine::getAudioTracks (*project->getEdit());
        ASSERT_EQ (tracks.size(), 12);

        for (int i = 0; i < 12; ++i)
        {
            auto& row = named[i];
            auto* t = tracks[i];
            SCOPED_TRACE (i);
            // In the blank project the number counts from the first track, so index 4 is
            // "Additional 5" where the named project has "USB", and the named project's
            // "Additional 1" at index 8 becomes "Additional 9".
            EXPECT_EQ (t->getName(), blank ? "Additional " + juce::String (i + 1) : juce::String (row.name));
            EXPECT_EQ (EditOperations::isTrackStereo (*t), row.stereo);
            EXPECT_EQ (t->state.hasProperty ("stereo"), row.stereo);    // mono tracks don't write it
            EXPECT_EQ ((bool) t->state["additional"], blank || row.additional);
            // The property has to be written even when false, unlike "stereo", which mono tracks
            // leave out.
            EXPECT_TRUE (t->state.hasProperty ("additional"));
            EXPECT_EQ (t->hidden.get(), row.hidden);

            auto volume = t->state.getChildWithProperty ("type", "volume");
            // The stored value is a fader position, not a gain: the library maps decibels to exp
            // ((dB - 6) / 20), so 0 dB gives exp (-0.3) = 0.7408182.
            EXPECT_NEAR ((float) volume["volume"], 0.7408182f, 1.0e-6f);   // 0 dB on the fader
        }
    }
}

TEST_F (ProjectFixture, SavedFileIsAProjectTreeThatReloadsTheSame)
{
    auto project = create();
    ASSERT_NE (project, nullptr);

    auto file = project->getFile();
    EXPECT_EQ (file.getFileName(), "Show.vxe");
    EXPECT_TRUE (project->getPodcastFolder().isDirectory());
    EXPECT_TRUE (project->getSoundPadFolder().isDirectory());
    // This folder is not made along with the project, in contrast to the two above.
    EXPECT_FALSE (project->getKettoraFolder().exists());

    auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_TRUE (text.contains ("\r\n"));
    // Once each CRLF pair is taken out, a line feed that remains would be a bare one, so this
    // catches mixed line endings that the check above lets through.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n'));

    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROJECT");
    ASSERT_NE (xml->getChildByName ("EDIT"), nullptr);

    int audioTracks = 0;
    // Counts direct children of EDIT tagged TRACK, so other kinds of child elements in the edit
    // don't disturb the twelve.
    for (auto* e : xml->getChildByName ("EDIT")->getChildIterator())
        if (e->hasTagName ("TRACK"))
            ++audioTracks;

    EXPECT_EQ (audioTracks, 12);

    auto* pads = xml->getChildByName ("PADASSIGN");
    ASSERT_NE (pads, nullptr);
    // Eight banks of eight pads. Indexes start at 0 and names at 1, so bank 7 is BANK8 and the
    // first pad of bank 0 is BANK1_1.
    EXPECT_EQ (pads->getNumChildElements(), 8);
    EXPECT_EQ (pads->getChildElement (7)->getStringAttribute ("name"), "BANK8");
    EXPECT_EQ (pads->getChildElement (0)->getNumChildElements(), 8);
    EXPECT_EQ (pads->getChildElement (0)->getChildElement (0)->getStringAttribute ("name"), "BANK1_1");

    // A ValueTree is a shared handle to its data, so a deep copy is needed to have something
    // independent to compare with after the project is released.
    auto savedTree = project->getState().createCopy();
    project.reset();

    // Built straight from the file, without openProject(), so the comparison covers plain loading.
    // Loading must not count as a change either, or a project would ask to be saved right after
    // opening.
    Project reloaded (file, *engine, &manager);
    ASSERT_TRUE (reloaded.isValid());
    EXPECT_TRUE (reloaded.getState().isEquivalentTo (savedTree));
    EXPECT_FALSE (reloaded.hasChanged());
}

TEST_F (ProjectFixture, FilesThatAreNotProjectsAreRejected)
{
    // Deep enough to overflow the stack of a parser that recurses per level.
    const int tooDeep = 100000;
    // Opening and closing tags match in number, so the text is well formed with the right root and
    // an EDIT. Its depth is the one ground left for rejecting it.
    const auto deep = "<PROJECT><EDIT>" + juce::String::repeatedString ("<TRACK>", tooDeep)
                        + juce::String::repeatedString ("</TRACK>", tooDeep) + "</EDIT></PROJECT>";

    struct Case { const char* name; juce::String content; };
    // The first two cases are valid XML that each lack one of the two things required: a PROJECT
    // root and an EDIT inside it. The rest fail as text.
    const Case cases[] = {
        { "other root", "<SOMETHING><EDIT/></SOMETHING>" },
        { "no edit", "<PROJECT><PADASSIGN/></PROJECT>" },
        { "empty", "" },
        { "not xml", "this is not a project" },
        { "truncated", "<PROJECT><EDIT><TRACK name=\"a\"" },
        { "nested too deep", deep },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto file = folder.getChildFile (juce::String (c.name) + ".vxe");
        file.replaceWithText (c.content);

        // The constructor can't return a failure, so a rejected file leaves an object that reports
        // itself invalid and holds neither edit nor pads. The manager turns the same case into a
        // null pointer.
        Project project (file, *engine, &manager);
        EXPECT_FALSE (project.isValid());
        EXPECT_EQ (project.getEdit(), nullptr);
        EXPECT_EQ (project.getPadAssign(), nullptr);
        EXPECT_FALSE (project.hasChanged());
        EXPECT_EQ (manager.openProject (file), nullptr);
        // Compared after both the constructor and the manager have had the file, so a rewrite by
        // either of them would show.
        EXPECT_EQ (file.loadFileAsString(), c.content);   // untouched
    }
}

TEST_F (ProjectFixture, AMovedProjectFolderStillFindsItsRelativeFiles)
{
    auto project = create ("Moving");
    auto edit = project->getEdit();
    auto take = project->getPodcastFolder().getChildFile ("take.wav");
    // The content is not audio. The test follows the clip's path and doesn't need the file to be
    // playable.
    take.replaceWithText ("x");

    auto* track = tracktion_engine::getAudioTracks (*edit).getFirst();
    // The clip is handed an absolute file, yet stores it relative to the project folder. That
    // stored form is what makes the project movable.
    auto clip = track->insertWaveClip ("take", take, { { 0.0, 1.0 }, 0.0 }, false);
    EXPECT_EQ (clip->getSourceFileReference(), "Podcast/take.wav");
    ASSERT_TRUE (project->save());

    auto oldFolder = project->getFile().getParentDirectory();
    // Both the project and the separately held edit are let go before the folder moves, so the
    // path found later comes from the saved file rather than from a live edit.
    project.reset();
    edit.reset();

    auto newFolder = folder.getChildFile ("Elsewhere/Moving");
    // The move renames the folder, which needs the new parent, Elsewhere, to exist already.
    newFolder.getParentDirectory().createDirectory();
    ASSERT_TRUE (oldFolder.moveFileTo (newFolder));

    Project moved (newFolder.getChildFile ("Moving.vxe"), *engine, &manager);
    ASSERT_TRUE (moved.isValid());
    auto* movedClip = dynamic_cast<tracktion_engine::AudioClipBase*> (tracktion_engine::getAudioTracks (*moved.getEdit()).getFirst()->getClips().getFirst().get());
    ASSERT_NE (movedClip, nullptr);
    // The stored "Podcast/take.wav" is resolved against where the project file is now, giving
    // Elsewhere/Moving/Podcast/take.wav.
    EXPECT_EQ (movedClip->getCurrentSourceFile(), newFolder.getChildFile ("Podcast/take.wav"));
}

TEST_F (ProjectFixture, ChangedFollowsTheEditAndThePadsUntilSaved)
{
    auto project = create();
    EXPECT_FALSE (project->hasChanged());

    auto* track = tracktion_engine::getAudioTracks (*project->getEdit()).getFirst();
    // The clip has no source file; inserting it is enough to alter the edit's tree.
    track->insertWaveClip ("c", {}, { { 1.0, 2.0 }, 0.0 }, false);
    // The edit's change gets some turns of the message loop to be noticed. The pad change further
    // down is checked without pumping, so that one has to count at once.
    voxlane_test::pumpMessagesFor (20);
    EXPECT_TRUE (project->hasChanged());

    ASSERT_TRUE (project->save());
    EXPECT_FALSE (project->hasChanged());

    // Written straight into the pad's tree with no undo manager, so a change must be noticed even
    // when it can't be undone.
    project->getPadAssign()->getBanks()[0]->getPads()[0]->state.setProperty ("filename", "bell.wav", nullptr);
    EXPECT_TRUE (project->hasChanged());
    ASSERT_TRUE (project->save());
    EXPECT_FALSE (project->hasChanged());
}

TEST_F (ProjectFixture, ReferencedFilesAreKeptOnceAndResolvedBelowTheProject)
{
    auto project = create();
    auto folderOfProject = project->getFile().getParentDirectory();

    // The flag goes with the kind of path: true for one relative to the project folder, false for
    // an absolute one. The repeated entry is dropped, so three calls leave two files.
    project->addReferencedFile ("Podcast/a.wav", true);
    project->addReferencedFile ("Podcast/a.wav", true);
    project->addReferencedFile ("/tmp/elsewhere.wav", false);

    EXPECT_EQ (project->getReferencedFiles().size(), 2);
    // The question is asked with a full path, so the relative entry has to be resolved below the
    // project folder before it can match. No file is created at either path; the lookup works on
    // paths.
    EXPECT_TRUE (project->isReferencedFile (folderOfProject.getChildFile ("Podcast/a.wav")));
    EXPECT_TRUE (project->isReferencedFile (juce::File ("/tmp/elsewhere.wav")));
}

TEST_F (ProjectFixture, AFailedSaveKeepsTheOldFileAndSaysSo)
{
    auto project = create ("ReadOnly");
    auto file = project->getFile();
    auto before = file.loadFileAsString();

    // Gives the project something unsaved, so the file would differ from "before" if the save got
    // through, and so hasChanged() has a true state to keep.
    tracktion_engine::getAudioTracks (*project->getEdit()).getFirst()->setName ("changed");
    voxlane_test::pumpMessagesFor (20);

    auto projectFolder = file.getParentDirectory();
    voxlane_test::ScopedUnwritableFolder unwritable (projectFolder);

    // Whether this works depends on where the tests run; on Linux, for one, root can write in
    // spite of the permission bits. The save would then succeed, so the test is skipped.
    if (! unwritable.isUnwritable())
        GTEST_SKIP() << "no way to make a folder unwritable here";

    auto result = project->saveWithResult();
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().isNotEmpty());
    EXPECT_FALSE (project->save());
    EXPECT_EQ (file.loadFileAsString(), before);
    // The failed save must not clear the changed state, or the unsaved work could be closed
    // without a warning.
    EXPECT_TRUE (project->hasChanged());
}

TEST_F (ProjectFixture, ASaveThatFailsPartWayKeepsTheOldFileAndSaysSo)
{
    // A write the disk takes only part of, at the last block, leaves no error
    // behind; a longer file goes on writing after it and gets the system's
    // reason. Either way the old file stays as it was and the user is told.
    struct Case { const char* name; int clips; long limit; bool withReason; };
    // One clip leaves a short file that is cut off in its last write, where the system gives no
    // error text. Two hundred clips leave more to write after the limit is hit, and that next
    // write does fail with a reason.
    const Case cases[] = {
        { "the last write comes up short", 1,   2048, false },
        { "a write fails with more to go", 200, 4096, true },
    };

    // EFBIG is the error a write gets once a file may not grow further. Its text is looked up here
    // so the message can be searched for the system's own wording.
    const juce::String reason (std::strerror (EFBIG));

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto project = create (c.name);
        ASSERT_NE (project, nullptr);
        auto file = project->getFile();
        auto* track = tracktion_engine::getAudioTracks (*project->getEdit()).getFirst();

        // Clips last 5 s and start 10 s apart, so they don't overlap: number 199 runs from 1990 s
        // to 1995 s. Their number is what sets the size of the saved file.
        for (int i = 0; i < c.clips; ++i)
            track->insertWaveClip ("take " + juce::String (i), {}, { { i * 10.0, i * 10.0 + 5.0 }, 0.0 }, false);

        voxlane_test::pumpMessagesFor (20);
        // Kept as raw bytes, so that even a change in encoding or line endings would count as a
        // difference.
        juce::MemoryBlock before;
        ASSERT_TRUE (file.loadFileAsData (before));
        auto filesBefore = file.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false);

        // Works out the size of the file a save would write, with the project's own XML format. If
        // it were within the limit the save would succeed and the case would prove nothing.
        auto size = project->getState().createXml()->toString (Project::getXmlFormat()).getNumBytesAsUTF8();
        ASSERT_GT (size, (size_t) c.limit);

        // The callback runs in a process of its own, so a failed expectation in there would not
        // reach this one. It reports by number instead, and the first check that fails decides
        // which.
        auto outcome = voxlane_test::runWithFileSizeLimit (c.limit, [&]
        {
            auto result = project->saveWithResult();
            auto message = result.getErrorMessage();

            if (result.wasOk())                                 return 1;
            if (! message.contains (file.getFullPathName()))    return 2;
            // Works in both directions: the long file must give the system's reason, and the short
            // write, which had none, must not claim it.
            if (message.contains (reason) != c.withReason)      return 3;
            return 0;
        });

        EXPECT_EQ (outcome, 0) << "1: reported success, 2: no file name, 3: reason missing or made up";
        juce::MemoryBlock after;
        ASSERT_TRUE (file.loadFileAsData (after));
        EXPECT_EQ (after, before);
        // The same number of entries as before means the failed save also cleared away whatever it
        // had written beside the project.
        EXPECT_EQ (file.getParentDirectory().findChildFiles (juce::File::findFilesAndDirectories, false).size(), filesBefore.size());

        // Without the limit the same project saves.
        EXPECT_TRUE (project->save());
        // Ties the size worked out above to what is really written, which confirms that the limit
        // did fall inside the file.
        EXPECT_EQ (file.getSize(), (juce::int64) size);
    }
}

TEST_F (ProjectFixture, ASaveKilledPartWayLeavesNothingProjectsAreFoundByAndOpeningCleansUp)
{
    auto project = create ("Killed");
    ASSERT_NE (project, nullptr);
    auto file = project->getFile();
    auto projectFolder = file.getParentDirectory();
    auto* track = tracktion_engine::getAudioTracks (*project->getEdit()).getFirst();

    // Makes the file much longer than the 4096 byte limit, so the process dies with the project
    // partly written.
    for (int i = 0; i < 200; ++i)
        track->insertWaveClip ("take " + juce::String (i), {}, { { i * 10.0, i * 10.0 + 5.0 }, 0.0 }, false);

    voxlane_test::pumpMessagesFor (20);
    juce::MemoryBlock before;
    ASSERT_TRUE (file.loadFileAsData (before));

    // The system kills the saving process when the file passes the limit,
    // part of the way through the project.
    auto outcome = voxlane_test::runWithFileSizeLimit (4096, [&]
    {
        // By default this signal ends the process. Without this line the write would come back
        // with an error and the save could tidy up after itself, which is the case tested above.
        std::signal (SIGXFSZ, SIG_DFL);
        project->save();
        return 0;
    });

    // Minus one stands for a callback that didn't live to return; a 0 would mean that save() came
    // back.
    ASSERT_EQ (outcome, -1) << "the save was not killed";

    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    EXPECT_EQ (after, before);

    // Sorted, because the order of a directory listing is up to the file system. Hidden entries
    // are listed too, so a leftover can't escape by being hidden.
    auto namesIn = [] (const juce::File& f)
    {
        juce::StringArray names;

        for (auto& child : f.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (child.getFileName());

        names.sort (false);
        return names.joinIntoString (", ");
    };

    // The partial file is there, but nothing looking for projects finds it.
    ASSERT_EQ (projectFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 4) << namesIn (projectFolder);
    // Four entries are expected: the project file, its two folders and the partial file. The
    // search for *.vxe must see just the first, so the partial file may not carry a name that
    // matches.
    auto found = projectFolder.findChildFiles (juce::File::findFiles, false, "*.vxe");
    EXPECT_EQ (found.size(), 1);
    EXPECT_EQ (found.getFirst(), file);

    // A duplicate does not take it along.
    ASSERT_TRUE (manager.duplicateProject ("Copy", folder.getFolder().getFullPathName(), file).wasOk());
    // The copy's project file takes the new name, and the partial file is not among the copied
    // entries.
    EXPECT_EQ (namesIn (folder.getChildFile ("Copy")), "Copy.vxe, Podcast, Sound Pad");

    // Opening the project removes it, and nothing else.
    project.reset();
    // The cleanup belongs to opening, so the test's own handle is dropped first and the project is
    // opened through the manager.
    ASSERT_NE (manager.openProject (file), nullptr);
    EXPECT_EQ (namesIn (projectFolder), "Killed.vxe, Podcast, Sound Pad");
}

TEST_F (ProjectFixture, OpeningRemovesLeftoversOfSavesKilledUnderTheFormerTemporaryNames)
{
    auto project = create ("Show");
    ASSERT_NE (project, nullptr);
    auto file = project->getFile();
    auto projectFolder = file.getParentDirectory();
    // Closed before the leftovers are planted, so the openProject() call below is the one that has
    // to deal with them.
    project.reset();

    // Saves used to write "<name>_temp<hex>.vxe" beside the project.
    struct Case { const char* name; bool removed; };
    // To be removed, a name needs this project's own name, "_temp", one to eight hex digits and
    // the .vxe extension. No digits, letters beyond f, a ninth digit, another project's name or
    // another extension each keep the file, since it could be the user's own.
    const Case cases[] = {
        { "Show_temp1a2b3c4d.vxe",  true },
        { "Show_temp9.vxe",         true },
        { "Show_temp.vxe",          false },
        { "Show_tempxyz.vxe",       false },
        { "Show_temp1a2b3c4d5.vxe", false },
        { "Other_temp1a2b.vxe",     false },
        { "Show_temp1a2b.wav",      false },
    };

    // Planted together before a single open, so the files to be removed and those to be kept are
    // told apart within the same cleanup.
    for (auto& c : cases)
        ASSERT_TRUE (projectFolder.getChildFile (c.name).replaceWithText ("partial"));

    ASSERT_NE (manager.openProject (file), nullptr);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (projectFolder.getChildFile (c.name).exists(), ! c.removed);
    }
}

//==============================================================================
namespace
{
    /** The edit mixed down to a 48 kHz float WAV, the way the export does it. */
    juce::AudioBuffer<float> renderMix (tracktion_engine::Edit& edit, const juce::File& dest)
    {
        using namespace tracktion_engine;

        // Records how the job ended and takes itself off the job's listeners from inside the
        // callback, as it is a local of the function below and doesn't outlive it.
        struct Finish  : public RenderManager::Job::Listener
        {
            void jobFinished (RenderManager::Job& job, bool ok) override   { finished = true; completedOk = ok; job.removeListener (this); }
            bool finished = false, completedOk = false;
        };

        auto options = RenderOptions::forGeneralExporter (edit);
        options->setFilename (dest.getFullPathName(), false);
        options->setFormat (RenderOptions::wav);
        // At this rate a 1 s clip comes out as exactly 48000 samples, the count the caller checks
        // before it compares.
        options->setSampleRate (48000);
        // Float samples spare the result the rounding of an integer format, which lets the caller
        // compare with a tolerance of 0.00001.
        options->setBitDepth (32);
        auto params = options->getRenderParameters (edit, nullptr, {});
        params.category = 0;

        Finish finish;
        auto job = EditRenderJob::getOrCreateRenderJob (edit.engine, params, false, false, false);

        // The empty buffer makes the caller's sample count check fail, so a job that couldn't be
        // made doesn't pass unnoticed.
        if (job == nullptr)
            return {};

        job->addListener (&finish);
        // The end of the job is waited for while messages are pumped; blocking this thread would
        // hold up whatever the job needs delivered here.
        voxlane_test::pumpMessagesUntil ([&] { return finish.finished; }, 60000);
        // Has to be EXPECT: the ASSERT forms return without a value and so can't be used in a
        // function that returns a buffer.
        EXPECT_TRUE (finish.completedOk) << dest.getFullPathName();
        return voxlane_test::readWav (dest);
    }
}

TEST_F (ProjectFixture, AnExternalPluginsSettingIsSavedReopenedTheSameAndHeardInTheRender)
{
    using namespace tracktion_engine;
    using voxlane_test::TestPlugin;

    auto description = TestPlugin::scan (*engine);
    // A failed scan shows up as a wrong name, and the bundle's path in the message tells where the
    // plugin was looked for.
    ASSERT_EQ (description.name, TestPlugin::name) << TestPlugin::getBundle().getFullPathName();

    auto project = create ("Plugged");
    ASSERT_NE (project, nullptr);
    auto edit = project->getEdit();
    auto* track = getAudioTracks (*edit).getFirst();
    voxlane_test::WavSpec spec;
    auto take = voxlane_test::writeSineWav (project->getPodcastFolder().getChildFile ("take.wav"), spec, 440.0, 0.9f);
    track->insertWaveClip ("take", take, { { 0.0, 1.0 }, 0.0 }, false);

    // Inserted at index 0, at the head of the track's plugin list.
    auto plugin = track->pluginList->insertPlugin (edit->getPluginCache().createNewPlugin (ExternalPlugin::xmlTypeName, description),
                                                   0, nullptr);
    auto* external = dynamic_cast<ExternalPlugin*> (plugin.get());
    ASSERT_NE (external, nullptr);
    ASSERT_NE (external->getAudioPluginInstance(), nullptr) << external->getLoadError();
    // Saved with the plugin still at its initial setting, so the change seen next can come from
    // the gain alone.
    ASSERT_TRUE (project->save());

    // The user turns the gain down to -12 dB: the project has changed.
    auto* gain = TestPlugin::findParameter (*external->getAudioPluginInstance(), "Gain");
    ASSERT_NE (gain, nullptr);
    // Parameters take values from 0 to 1, hence the conversion from decibels. The notifying call
    // is needed because a plain set would change the sound without telling the host, and the
    // project would not learn of it.
    gain->setValueNotifyingHost (TestPlugin::normalisedGain (-12.0f));
    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return project->hasChanged(); }, 5000));
    EXPECT_TRUE (plugin->isDirty());

    // Its settings reach the project's tree when the edit flushes the plugin.
    edit->flushPluginStateIfNeeded (*plugin);
    EXPECT_TRUE (plugin->state.hasProperty (IDs::state));
    ASSERT_TRUE (project->save());

    auto file = project->getFile();
    // The ID is kept because no pointer survives the close; it finds the same plugin in the
    // reopened edit.
    auto id = plugin->itemID;
    // The plugin is released before its edit, and the edit before the project. The raw pointers
    // external and gain are stale from here until they are assigned again below; track is not used
    // again.
    plugin = nullptr;
    edit.reset();
    project.reset();

    // Reopened: the same plugin with the same setting, and nothing to save.
    auto reopened = manager.openProject (file);
    ASSERT_NE (reopened, nullptr);
    edit = reopened->getEdit();
    plugin = edit->getPluginCache().findPluginFor (id);
    external = dynamic_cast<ExternalPlugin*> (plugin.get());
    ASSERT_NE (external, nullptr);
    ASSERT_NE (external->getAudioPluginInstance(), nullptr) << external->getLoadError();
    gain = TestPlugin::findParameter (*external->getAudioPluginInstance(), "Gain");
    ASSERT_NE (gain, nullptr);
    EXPECT_NEAR (gain->getValue(), TestPlugin::normalisedGain (-12.0f), 1.0e-6f);
    EXPECT_EQ (gain->getCurrentValueAsText(), "-12.00");
    // Gives a late notification from the freshly loaded plugin time to arrive, since that could
    // mark the project as changed after an immediate check had passed.
    voxlane_test::pumpMessagesFor (300);
    EXPECT_FALSE (reopened->hasChanged());

    // The render goes through it: 12 dB below the same mix without it, sample for sample.
    auto withPlugin = renderMix (*edit, folder.getChildFile ("with.wav"));
    // Switching the plugin off leaves clip, fader and routing alike in both renders, so the plugin
    // is the one difference between them.
    plugin->setEnabled (false);
    auto without = renderMix (*edit, folder.getChildFile ("without.wav"));
    ASSERT_EQ (withPlugin.getNumSamples(), 48000);
    ASSERT_EQ (without.getNumSamples(), 48000);
    ASSERT_EQ (withPlugin.getNumChannels(), without.getNumChannels());
    // Two silent renders would pass the comparison below, so the mix has to be clearly audible
    // first.
    EXPECT_GT (without.getMagnitude (0, 0, 48000), 0.3f);

    // 10 to the power of -12/20. A sample of 0.4 in the plain mix must come out as about 0.1005
    // with the plugin.
    const float expectedGain = 0.2511886f;   // -12 dB

    // Goes sample by sample, so a delay added by the plugin would fail as well as a wrong level.
    // The first mismatch ends the test instead of reporting thousands.
    for (int ch = 0; ch < without.getNumChannels(); ++ch)
        for (int i = 0; i < 48000; ++i)
            ASSERT_NEAR (withPlugin.getSample (ch, i), without.getSample (ch, i) * expectedGain, 1.0e-5f) << ch << ", " << i;
}
