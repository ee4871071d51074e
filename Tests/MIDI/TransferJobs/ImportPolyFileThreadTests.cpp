/*
 * Runs the job that turns a multichannel recording, kept as numbered WAV parts, into a new
 * project, and checks what it leaves on disk. A typical test writes its parts with writePart, runs
 * the job through import or makeJob, and reads the saved project back with clipsOf and markersOf.
 * The file chooser is replaced by a callback that answers at once from nameToChoose, so that name
 * has to be set before the job runs. Failing runs are judged by what must not exist afterwards: a
 * project folder, an entry in the recent projects, or a final progress of 1.
 */
#include "TransferFixture.h"
#include "Support/FileSizeLimit.h"

#include <cerrno>
#include <cstring>
#include "MIDI/TransferJobs/ImportPolyFileThread.h"
#include "Project/Project.h"
#include "Project/ProjectManager.h"
#include "Support/WavFixtures.h"

using namespace Brevane;
using voxlane_test::SimulatedMixer;

namespace
{
    /** A part as the mixer records it: 24-bit, 48 kHz, channel c at the level
        (c + 1) / 64, with cue points at these sample offsets. */
    juce::File writePart (const juce::File& file, int numChannels, int numSamples, std::vector<juce::uint32> cueOffsets = {})
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        // Multiples of 1/64 fit 24-bit samples exactly, so a test can compare a sample read back
        // with EXPECT_EQ. The levels also tell channels apart: the second channel holds 2/64 =
        // 0.03125, and of 12 channels the loudest holds 12/64 = 0.1875.
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), (float) (c + 1) / 64.0f, numSamples);

        // EXPECT_EQ reports a failed write but carries on, so a failure listed here explains the
        // import failures that follow it.
        EXPECT_EQ (voxlane_test::writeBufferWav (file, buffer, 48000.0, 24, voxlane_test::cuePointMetadata (cueOffsets)), file);
        return file;
    }

    // One audio clip as a saved project places it, with times in seconds. Tests compare whole
    // lists of these, so an extra clip or a wrong order fails as well as a wrong position.
    struct PlacedClip
    {
        juce::String track, file;
        double start, length;

        bool operator== (const PlacedClip& o) const
        {
            // Times go through sample counts and divisions, so they are compared within a
            // nanosecond, far less than one sample at 48 kHz (about 21 microseconds).
            return track == o.track && file == o.file && std::abs (start - o.start) < 1.0e-9 && std::abs (length - o.length) < 1.0e-9;
        }

        // GoogleTest finds this operator and prints clips as text when a comparison fails, instead
        // of as raw bytes.
        friend std::ostream& operator<< (std::ostream& os, const PlacedClip& c)
        {
            return os << c.track << ": " << c.file << " at " << c.start << " for " << c.length;
        }
    };

    // The order of the members matters: folder is initialised first because the paths and the
    // project manager below are built from it.
    struct ImportPolyFile  : public voxlane_test::TransferFixture
    {
        voxlane_test::TemporaryFolder folder;
        juce::File projectsFolder = folder.getChildFile ("Projects");
        juce::File recordings = folder.getChildFile ("Recordings");
        ProjectManager projects { &engine.get(), folder.getChildFile ("Recents.xml") };

        juce::String nameToChoose;              // empty: the chooser is cancelled
        // The folder the chooser was last opened in. It keeps its value from run to run, so it
        // means something only when the current run showed a chooser.
        juce::File startFolderSeen;
        int choosersShown = 0;

        ImportPolyFile()    { projectsFolder.createDirectory(); }

        // Makes a job that writes into the temporary projects folder and has a scripted chooser.
        // Callers may replace chooseFile again before they run the job, as import does.
        std::unique_ptr<ImportPolyFileThread> makeJob (bool fromDevice)
        {
            auto job = std::make_unique<ImportPolyFileThread> (fromDevice, *manager, projects);
            job->projectsFolder = projectsFolder;
            job->chooseFile = [this] (const juce::File& start, std::function<void (const juce::URL&)> chosen)
            {
                EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
                ++choosersShown;
                startFolderSeen = start;
                // The answer is given before the chooser returns. An empty URL stands for a
                // cancelled choice; otherwise the name is looked up in the folder the job asked to
                // start in.
                chosen (nameToChoose.isEmpty() ? juce::URL() : juce::URL (start.getChildFile (nameToChoose)));
            };
            return job;
        }

        /** Chooses the file in the recordings folder. */
        Run import (const juce::String& name)
        {
            nameToChoose = name;
            auto job = makeJob (false);
            // The init capture copies the scripted chooser before the assignment replaces it, so
            // inner is the one from makeJob and not this lambda. The folder the job asks for is
            // dropped here, which is why tests that check startFolderSeen against the job's own
            // choice use makeJob directly.
            job->chooseFile = [this, inner = job->chooseFile] (const juce::File&, std::function<void (const juce::URL&)> chosen)
            {
                inner (recordings, std::move (chosen));
            };
            auto r = run (*job);
            // Read after the run, since the job is destroyed when this method returns. It stays an
            // empty File when nothing was imported.
            imported = job->getImportedProjectFile();
            return r;
        }

        juce::File imported;

        // Opens the project file afresh, so it sees what was saved and not what the job held in
        // memory. The result goes track by track, with each track's clips in their own order;
        // tracks without audio clips add nothing, and a project without an edit gives an empty
        // list.
        std::vector<PlacedClip> clipsOf (const juce::File& projectFile)
        {
            Project project (projectFile, engine.get());
            std::vector<PlacedClip> clips;

            if (auto edit = project.getEdit())
                for (auto* track : tracktion_engine::getAudioTracks (*edit))
                    for (auto* clip : track->getClips())
                        if (auto* audio = dynamic_cast<tracktion_engine::AudioClipBase*> (clip))
                            clips.push_back ({ track->getName(), audio->getCurrentSourceFile().getFileName(),
                                               clip->getPosition().getStart(), clip->getPosition().getLength() });

            return clips;
        }

        // Works like clipsOf, but on the marker track: each marker's name and its start in
        // seconds.
        std::vector<std::pair<juce::String, double>> markersOf (const juce::File& projectFile)
        {
            Project project (projectFile, engine.get());
            std::vector<std::pair<juce::String, double>> markers;

            if (auto edit = project.getEdit())
                if (auto* track = edit->getMarkerTrack())
                    for (auto* clip : track->getClips())
                        markers.push_back ({ clip->getName(), clip->getPosition().getStart() });

            return markers;
        }

        // Lists loose files as well as folders, so anything a failed import leaves behind shows
        // up. Sorting removes the dependence on the order in which the file system lists them.
        juce::StringArray projectFolders() const
        {
            juce::StringArray names;

            for (auto& f : projectsFolder.findChildFiles (juce::File::findFilesAndDirectories, false))
                names.add (f.getFileName());

            names.sort (true);
            return names;
        }

        juce::StringArray recentPaths() const
        {
            juce::StringArray paths;

            for (auto& p : projects.getRecentProjects())
                paths.add (p.file.getFullPathName());

            return paths;
        }
    };

    // Lets a braced list be used inside a GoogleTest macro: the commas sit within the call's
    // parentheses, where the preprocessor does not split arguments.
    std::vector<float> expectedProgress (std::initializer_list<float> values)     { return values; }

    void expectProgress (const std::vector<float>& actual, const std::vector<float>& expected)
    {
        // Leaves this helper, not the calling test, when the sizes differ, and so keeps the loop
        // below from reading past the shorter list.
        ASSERT_EQ (actual.size(), expected.size());

        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR (actual[i], expected[i], 1.0e-5f) << "at " << i;
    }
}

//==============================================================================
TEST (ImportPolyFileNames, PartsAndProjectNamesComeFromTheChosenFile)
{
    voxlane_test::TemporaryFolder folder;

    // The contents are not audio, so parts can be found by name and existence alone.
    for (auto name : { "REC001_01.wav", "REC001_02.wav", "REC001_03.wav", "REC001_05.wav", "TAKE_1.wav", "LIVE.wav", "_01.wav" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("x"));

    struct Case
    {
        const char* chosen;
        juce::StringArray parts;
        const char* projectName;
    };

    // Whichever part is chosen, counting starts at 01 and stops at the first missing number.
    // REC001_05 exists but lies behind the gap at 04, so it is left out even when it is the chosen
    // file; REC001_04 does not exist and still leads to the same three parts.
    const Case cases[] {
        { "REC001_03.wav", { "REC001_01.wav", "REC001_02.wav", "REC001_03.wav" }, "REC001" },     // from 01, up to the gap
        { "REC001_05.wav", { "REC001_01.wav", "REC001_02.wav", "REC001_03.wav" }, "REC001" },
        { "REC001_04.wav", { "REC001_01.wav", "REC001_02.wav", "REC001_03.wav" }, "REC001" },
        { "REC002_02.wav", {}, "REC002" },                                                        // no part 01
        { "TAKE_1.wav",    { "TAKE_1.wav" }, "TAKE_1" },                                          // one digit: no part number
        { "LIVE.wav",      { "LIVE.wav" }, "LIVE" },
        { "_01.wav",       { "_01.wav" }, "_01" },                                                // never an empty name
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.chosen);
        juce::StringArray parts;

        for (auto& f : ImportPolyFileThread::findParts (folder.getChildFile (c.chosen)))
            parts.add (f.getFileName());

        EXPECT_EQ (parts, c.parts);
        EXPECT_EQ (ImportPolyFileThread::getProjectNameFor (folder.getChildFile (c.chosen)), c.projectName);
    }
}

//==============================================================================
TEST_F (ImportPolyFile, AllPartsFromTheFirstFollowEachOtherInOneProjectNamedAfterTheRecording)
{
    // At 48 kHz the 24000 samples last 0.5 s and the cue at 4800 lies at 0.1 s. Part 2 lasts 0.75
    // s and its cue at 12000 is 0.25 s in, so in the project it lands at 0.5 + 0.25 = 0.75 s.
    writePart (recordings.getChildFile ("REC001_01.wav"), 12, 24000, { 4800 });
    writePart (recordings.getChildFile ("REC001_02.wav"), 12, 36000, { 0, 12000 });
    writePart (recordings.getChildFile ("REC001_03.wav"), 12, 12000);

    // The last part is chosen, yet the import has to begin with part 01 and name the project
    // without the part number.
    auto r = import ("REC001_03.wav");

    ASSERT_TRUE (r.result.wasOk()) << r.result.getErrorMessage();
    EXPECT_EQ (imported, projectsFolder.getChildFile ("REC001/REC001.vxe"));
    EXPECT_EQ (choosersShown, 1);
    EXPECT_EQ (projectFolders(), juce::StringArray ({ "REC001" }));
    EXPECT_EQ (recentPaths(), juce::StringArray ({ imported.getFullPathName() }));

    // 0.5 s, 0.75 s and 0.25 s long: each part starts where the ones before it end.
    std::vector<PlacedClip> expected;
    const char* tracks[] = { "Mic1", "Mic2", "Mic3", "Mic4", "USB", "Smart Phone", "Bluetooth", "Sounds" };
    const char* files[] = { "kettora_mic1", "kettora_mic2", "kettora_mic3", "kettora_mic4",
                            "kettora_usb", "kettora_smartphone", "kettora_bluetooth", "kettora_sounds" };

    // The order matches clipsOf, which finishes one track before it goes to the next. Files of
    // later parts carry the part's place in brackets, as all parts share one folder.
    for (int t = 0; t < 8; ++t)
    {
        expected.push_back ({ tracks[t], juce::String (files[t]) + ".wav", 0.0, 0.5 });
        expected.push_back ({ tracks[t], juce::String (files[t]) + "(2).wav", 0.5, 0.75 });
        expected.push_back ({ tracks[t], juce::String (files[t]) + "(3).wav", 1.25, 0.25 });
    }

    EXPECT_EQ (clipsOf (imported), expected);

    // Part 1's cue at 0.1 s; part 2's at its start is none, its other at 0.25 s into it.
    auto markers = markersOf (imported);
    // Three cues were written but two markers are expected. The check also guards the indexing
    // below.
    ASSERT_EQ (markers.size(), 2u);
    EXPECT_EQ (markers[0].first, "New Marker");
    EXPECT_NEAR (markers[0].second, 0.1, 1.0e-9);
    EXPECT_NEAR (markers[1].second, 0.75, 1.0e-9);

    // The files on the tracks are the split's: mic 2 at its level, whole.
    auto mic2 = voxlane_test::readWav (projectsFolder.getChildFile ("REC001/Podcast/kettora_mic2(2).wav"));
    // Reading the last sample, 35999, shows that the split did not stop early or pad the end with
    // silence.
    ASSERT_EQ (mic2.getNumSamples(), 36000);
    EXPECT_EQ (mic2.getSample (0, 35999), 2.0f / 64.0f);

    // Each of three parts gets a third of 0.2 to 0.7; splits report per block.
    ASSERT_GE (r.progress.size(), 6u);
    // The checks below look at the first three and last two values, not at the number of reports
    // in between.
    EXPECT_FLOAT_EQ (r.progress[0], 0.1f);
    EXPECT_FLOAT_EQ (r.progress[1], 0.2f);
    // The first block is 16384 of part 1's 24000 samples, about 0.683 of it. A third of that,
    // times the span of 0.5, is about 0.114, so the third report is about 0.314.
    EXPECT_NEAR (r.progress[2], 0.2f + 0.5f * (16384.0f / 24000.0f / 3.0f), 1.0e-5f);
    EXPECT_EQ (std::vector<float> (r.progress.end() - 2, r.progress.end()), expectedProgress ({ 0.8f, 1.0f }));
    EXPECT_TRUE (std::is_sorted (r.progress.begin(), r.progress.end()));

    // The manager is left as it was: no project open.
    EXPECT_EQ (projects.getCurrentProject(), nullptr);
}

TEST_F (ImportPolyFile, AMissingPartEndsTheRecording)
{
    writePart (recordings.getChildFile ("REC001_01.wav"), 12, 4800);
    writePart (recordings.getChildFile ("REC001_02.wav"), 12, 4800);
    writePart (recordings.getChildFile ("REC001_04.wav"), 12, 4800);

    // Part 04 is the chosen file, but the gap at 03 cuts it off: two parts on eight tracks give 16
    // clips, where three would give 24.
    auto r = import ("REC001_04.wav");

    ASSERT_TRUE (r.result.wasOk()) << r.result.getErrorMessage();
    auto clips = clipsOf (imported);
    ASSERT_EQ (clips.size(), 16u);
    // The second clip of the first track. The parentheses around PlacedClip keep the macro from
    // splitting at the commas in the braces.
    EXPECT_EQ (clips[1], (PlacedClip { "Mic1", "kettora_mic1(2).wav", 0.1, 0.1 }));
}

TEST_F (ImportPolyFile, AStereoRecordingGoesOnTheFirstTrackAfterTheInputs)
{
    // Two channels are not split over the input tracks: the whole recording becomes one clip of
    // 4800 / 48000 = 0.1 s.
    writePart (recordings.getChildFile ("Mix.wav"), 2, 4800);

    auto r = import ("Mix.wav");

    ASSERT_TRUE (r.result.wasOk()) << r.result.getErrorMessage();
    EXPECT_EQ (clipsOf (imported), (std::vector<PlacedClip> { { "Additional 1", "kettora_2mix.wav", 0.0, 0.1 } }));
}

TEST_F (ImportPolyFile, ANameInUseGetsTheNextNumber)
{
    // An empty folder is enough to make the name count as taken. The number then goes into both
    // the folder's name and the project file's.
    projectsFolder.getChildFile ("REC001").createDirectory();
    writePart (recordings.getChildFile ("REC001_01.wav"), 12, 480);

    auto r = import ("REC001_01.wav");

    ASSERT_TRUE (r.result.wasOk()) << r.result.getErrorMessage();
    EXPECT_EQ (imported, projectsFolder.getChildFile ("REC001(2)/REC001(2).vxe"));
}

TEST_F (ImportPolyFile, ACancelledChoiceImportsNothingAndSucceeds)
{
    // The empty name makes the scripted chooser return an empty URL.
    auto r = import ({});

    EXPECT_TRUE (r.result.wasOk());
    EXPECT_EQ (imported, juce::File());
    EXPECT_EQ (choosersShown, 1);
    EXPECT_EQ (projectFolders(), juce::StringArray());
    // Progress jumps from 0.2 to 1, with no reports for splitting. Ending on 1 marks a success,
    // which is what the failing cases are checked not to do.
    expectProgress (r.progress, { 0.1f, 0.2f, 1.0f });
}

//==============================================================================
TEST_F (ImportPolyFile, AFailedRunLeavesNoProjectBehind)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        const char* chosen;
        juce::String message;
    };

    // In the first case part 1 is a good recording with a cue, so the damaged second part is what
    // fails, and the message gives that part's path. In the last case the file is a valid
    // recording too and is refused for its name.
    const std::vector<Case> cases {
        { "the second part is damaged",
          [&] { writePart (recordings.getChildFile ("REC001_01.wav"), 12, 4800, { 480 });
                recordings.getChildFile ("REC001_02.wav").replaceWithText ("not audio at all"); },
          "REC001_01.wav", "Import failed.\n" + recordings.getChildFile ("REC001_02.wav").getFullPathName() },
        { "no part 01",
          [&] { writePart (recordings.getChildFile ("REC002_02.wav"), 12, 4800); },
          "REC002_02.wav", "Import failed.\nThe first part of the recording (REC002_01.wav) was not found." },
        { "a name the mixer's computer leaves",
          [&] { writePart (recordings.getChildFile ("._REC003_01.wav"), 12, 4800); },
          "._REC003_01.wav", "You cannot import a poly file that starts with \"._\"." },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Parts of an earlier case must not be found by a later one.
        recordings.deleteRecursively();
        c.prepare();

        auto r = import (c.chosen);

        EXPECT_TRUE (r.result.failed());
        EXPECT_EQ (r.result.getErrorMessage(), c.message);
        EXPECT_EQ (imported, juce::File());
        EXPECT_EQ (projectFolders(), juce::StringArray());
        EXPECT_EQ (recentPaths(), juce::StringArray());
        // Looks at the stored file as well as the list in memory. "REC00" is common to the
        // recordings of all the cases.
        EXPECT_FALSE (folder.getChildFile ("Recents.xml").loadFileAsString().contains ("REC00"));
        EXPECT_EQ (projects.getCurrentProject(), nullptr);
        EXPECT_NE (r.progress.back(), 1.0f);
    }
}

TEST_F (ImportPolyFile, ADiskThatFillsUpNamesTheFileAndTheSystemsReason)
{
    // 200000 stereo samples at 3 bytes each make 1,200,000 bytes, four times the limit set below.
    // The recording is written before the limit applies.
    writePart (recordings.getChildFile ("REC001_01.wav"), 2, 200000);

    // Declared outside the block so the result outlives the limit, which ends with the block and
    // does not affect the checks.
    Run r;

    {
        // Room for the project file, not for the mix of the recording.
        voxlane_test::ScopedFileSizeLimit fullDisk (300000);
        ASSERT_TRUE (fullDisk.isApplied());
        r = import ("REC001_01.wav");
    }

    EXPECT_TRUE (r.result.failed());
    // A write past a process's file size limit fails with EFBIG, so the system's text for that
    // error is expected after the path.
    EXPECT_EQ (r.result.getErrorMessage(), "Import failed.\n" + projectsFolder.getChildFile ("REC001/Podcast/kettora_2mix.wav").getFullPathName()
                                            + " (" + juce::String (std::strerror (EFBIG)) + ")");
    EXPECT_EQ (projectFolders(), juce::StringArray());
}

TEST_F (ImportPolyFile, AProjectThatCannotBeCreatedIsAFailure)
{
    writePart (recordings.getChildFile ("REC001_01.wav"), 12, 480);
    // With a plain file in its place, no project folder can be created under this path.
    projectsFolder.deleteRecursively();
    ASSERT_TRUE (projectsFolder.replaceWithText ("a file where the folder should be"));

    auto r = import ("REC001_01.wav");

    EXPECT_TRUE (r.result.failed());
    EXPECT_TRUE (r.result.getErrorMessage().startsWith ("Import failed.\n")) << r.result.getErrorMessage();
    EXPECT_EQ (imported, juce::File());
    EXPECT_EQ (recentPaths(), juce::StringArray());
}

//==============================================================================
TEST_F (ImportPolyFile, FromTheCardTheChoiceStartsInItsRecordingsAndTheCardAlwaysGoesBack)
{
    struct Case
    {
        const char* name;
        std::function<void()> prepare;
        const char* chosen;           // empty: cancelled
        int choosers;
        juce::String message;         // empty: success
        bool imports;
    };

    // An empty folder ends the job before the chooser, while a folder with just a text file still
    // opens it. Files are prepared through card(), but messages and the chooser's start folder use
    // paths under the mount point, where the program sees the card.
    const std::vector<Case> cases {
        { "a recording",          [&] { writePart (card ("PODCAST/REC001_01.wav"), 12, 4800); }, "REC001_01.wav", 1, {}, true },
        { "cancelled",            [&] { writePart (card ("PODCAST/REC001_01.wav"), 12, 4800); }, "", 1, {}, false },
        { "only other files",     [&] { card ("PODCAST").createDirectory(); ASSERT_TRUE (card ("PODCAST/notes.txt").replaceWithText ("x")); }, "", 1, {}, false },
        { "no recording at all",  [&] { card ("PODCAST").createDirectory(); }, "", 0, "There is no Podcast file.", false },
        { "no recordings folder", [&] {}, "", 0, "There is no Podcast file.", false },
        { "a damaged recording",  [&] { card ("PODCAST").createDirectory(); ASSERT_TRUE (card ("PODCAST/REC001_01.wav").replaceWithText ("x")); }, "REC001_01.wav", 1,
          "Import failed.\n" + mixer.getMountPoint().getChildFile ("PODCAST/REC001_01.wav").getFullPathName(), false },
        { "the card is not handed over",
          [&] { SimulatedMixer::Faults f; f.neverReachesRequestedState = true; mixer.setFaults (f); },
          "", 0, "Could not prepare kettora for loading.", false },
        { "a recording that leads out of the card",
          [&] { writePart (folder.getChildFile ("outside/REC001_01.wav"), 12, 4800);
                card ("PODCAST").createDirectory();
                ASSERT_TRUE (folder.getChildFile ("outside/REC001_01.wav").createSymbolicLink (card ("PODCAST/REC001_01.wav"), true)); },
          "REC001_01.wav", 1, "Import failed.\n" + mixer.getMountPoint().getChildFile ("PODCAST/REC001_01.wav").getFullPathName()
                                  + " on the SD card leads to a place outside the card and was not used.", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        card ("PODCAST").deleteRecursively();
        // A fresh folder lets the count of projects below speak for this case alone.
        projectsFolder.deleteRecursively();
        projectsFolder.createDirectory();
        // Clears the previous case's faults before prepare, which may set its own.
        mixer.setFaults ({});
        c.prepare();
        choosersShown = 0;
        nameToChoose = c.chosen;

        // Goes around import, so startFolderSeen is the folder the job itself asked for.
        auto job = makeJob (true);
        auto r = run (*job);

        EXPECT_EQ (r.result.getErrorMessage(), c.message);
        EXPECT_EQ (choosersShown, c.choosers);

        if (c.choosers > 0)
        {
            EXPECT_EQ (startFolderSeen, mixer.getMountPoint().getChildFile ("PODCAST"));
        }

        EXPECT_EQ (job->getImportedProjectFile() != juce::File(), c.imports);
        EXPECT_EQ (projectFolders().size(), c.imports ? 1 : 0);
        // The fault is lifted before the card's state is checked, also for the case that set one.
        mixer.setFaults ({});
        expectCardHandedBack();
    }
}

TEST_F (ImportPolyFile, MessagesAndMarkerNamesAreInTheUsersLanguage)
{
    // The mappings are global to the process, and JUCE takes ownership of the object passed in.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
        juce::File (juce::SystemStats::getEnvironmentVariable ("VOXLANE_TEST_SOURCE_DIR", {}))
            .getChildFile ("Assets/Translations/Japanese.txt"), true));

    writePart (recordings.getChildFile ("._REC001_01.wav"), 12, 480);
    auto refused = import ("._REC001_01.wav");

    writePart (recordings.getChildFile ("REC002_01.wav"), 2, 4800, { 2400 });
    auto accepted = import ("REC002_01.wav");
    // Reset before the first ASSERT can leave the test, as later tests would otherwise get
    // translated messages.
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    // The escapes are UTF-8 bytes, and CharPointer_UTF8 makes juce::String read them as such; a
    // plain char pointer is meant for ASCII.
    EXPECT_EQ (refused.result.getErrorMessage(),
               juce::CharPointer_UTF8 ("\"._\" \xe3\x81\xa7\xe5\xa7\x8b\xe3\x81\xbe\xe3\x82\x8b\xe3\x83\x9d\xe3\x83\xaa\xe3\x83\x95\xe3\x82\xa1"
                                       "\xe3\x82\xa4\xe3\x83\xab\xe3\x81\xaf\xe3\x82\xa4\xe3\x83\xb3\xe3\x83\x9d\xe3\x83\xbc\xe3\x83\x88"
                                       "\xe3\x81\xa7\xe3\x81\x8d\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93\xe3\x80\x82"));

    ASSERT_TRUE (accepted.result.wasOk()) << accepted.result.getErrorMessage();
    // The project is opened after the mappings are gone, so the translated name has to come from
    // the saved project and not from a translation at reading time.
    auto markers = markersOf (imported);
    ASSERT_EQ (markers.size(), 1u);
    EXPECT_EQ (markers[0].first, juce::CharPointer_UTF8 ("\xe6\x96\xb0\xe3\x81\x97\xe3\x81\x84\xe3\x83\x9e\xe3\x83\xbc\xe3\x82\xab\xe3\x83\xbc"));
}
