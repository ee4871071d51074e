/*
 * Runs card-transfer jobs against a simulated mixer and checks what comes out: the result handed
 * to the completion, the card states requested and the files left behind. One group drives the
 * shared job frame through a probe job whose work is a lambda, covering exposure of the card,
 * failure, hand-back and the audio device's return. A second group calls the copy methods directly
 * on jobs that are not run, and a third runs the real import, save and load jobs with something
 * that is no file in their way. Cases in a table share one mixer and one manager, so each round
 * sets its own faults, logs or files before it makes its job.
 */
#include "TransferFixture.h"
#include "MIDI/TransferJobs/ImportPolyFileThread.h"
#include "MIDI/TransferJobs/ImportSingleSoundPadThread.h"
#include "MIDI/TransferJobs/ImportSoundPadsThread.h"
#include "MIDI/TransferJobs/LoadConfigThread.h"
#include "MIDI/TransferJobs/SaveConfigThread.h"
#include "Platform/FileSync.h"
#include "Project/ProjectManager.h"
#include "SoundPad/PadAssign.h"
#include "Support/FileSizeLimit.h"
#include "Support/SpecialFiles.h"
#include "Support/SyncLog.h"
#include "Support/WavFixtures.h"

using namespace Brevane;
using voxlane_test::SimulatedMixer;
using voxlane_test::SpecialFileKind;
using voxlane_test::TransferFixture;
using voxlane_test::bytesOf;
using voxlane_test::padListText;
using voxlane_test::writeBytes;

namespace
{
    /** A card job whose work the test gives. */
    struct ProbeJob  : public DeviceTransferJob
    {
        // The failure text is translated here, so a mapping has to be installed before the job is
        // constructed for it to affect this text.
        ProbeJob (KettoraManager& m, CardAccess cardAccess, const char* prepareFailure, std::function<void (ProbeJob&)> w)
            : DeviceTransferJob (m, cardAccess, TRANS (prepareFailure)), workToDo (std::move (w)) {}

        void work() override
        {
            // Counted before the given work is called, so a work that throws still counts as 1
            // run, and 0 means that the frame did not get this far.
            ++workRuns;
            reportProgress (0.5f);
            workToDo (*this);
        }

        using DeviceTransferJob::fail;
        using DeviceTransferJob::writeCardDocument;

        // Receives the job itself so that a lambda can call fail(), which the using declarations
        // above open to the tests.
        std::function<void (ProbeJob&)> workToDo;
        int workRuns = 0;
    };

    // Doubles as the translation key and as the expected text: TRANS returns its argument
    // unchanged while no mapping is installed.
    const char* const writingFailure = "Could not prepare kettora for writing.";
    // Compared with the states the mixer was asked for. A round in which the card goes back ends
    // with idle, for example 4 then 2 for a writing job.
    const juce::uint8 idle = 2, appWrite = 4, appRead = 5;

    // Adds no state; it gives the tests of the frame a suite name of their own.
    struct JobFrame  : public TransferFixture {};
}

TEST_F (JobFrame, WorkRunsOnTheExposedCardWhichGoesBackAfterwards)
{
    struct Case { const char* name; DeviceTransferJob::CardAccess access; juce::uint8 state; };
    const Case cases[] = { { "writing", DeviceTransferJob::CardAccess::forWriting, appWrite },
                           { "reading", DeviceTransferJob::CardAccess::forReading, appRead } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Both cases use the same mixer and listener. Without clearing them the second case would
        // find the first one's requests too: 4, 2, 5, 2 instead of 5, 2.
        mixer.clearLog();
        listener.take();

        SimulatedMixer::CardState stateDuringWork = SimulatedMixer::None;
        // Starts as false so that a work that never ran fails the check below.
        bool cardFilesVisible = false;

        // State and files are sampled inside the work because the card has already gone back when
        // run() returns.
        ProbeJob job (*manager, c.access, writingFailure, [&] (ProbeJob&)
        {
            stateDuringWork = mixer.getCardState();
            cardFilesVisible = manager->getDeviceRoot().getLocalFile().getChildFile ("kettora.sys").existsAsFile();
        });

        auto r = run (job);

        EXPECT_TRUE (r.result.wasOk()) << r.result.getErrorMessage();
        EXPECT_EQ (r.completions, 1);
        EXPECT_EQ (stateDuringWork, c.state);
        EXPECT_TRUE (cardFilesVisible);
        // 0.5 comes from ProbeJob::work(), so the frame has to report 0.1 before the work and 1.0
        // after it, and nothing else.
        EXPECT_EQ (r.progress, (std::vector<float> { 0.1f, 0.5f, 1.0f }));
        // The last progress value is the 1.0, and the completion must follow it by at least half a
        // second.
        EXPECT_GE (r.completedMs - r.lastProgressMs, 500);
        EXPECT_EQ (mixer.getStatesRequested(), (std::vector<juce::uint8> { c.state, idle }));
        expectCardHandedBack();

        // The audio device made way for the card and came back.
        pump();
        auto events = listener.takeNames();
        EXPECT_TRUE (events.contains ("will close"));
        EXPECT_TRUE (events.contains ("reopened"));
        // indexOf() gives -1 for a name that is absent, so this comparison would also hold if
        // "will close" were missing. The two checks above rule that out.
        EXPECT_LT (events.indexOf ("will close"), events.indexOf ("reopened"));
    }
}

// The rows end a job at three points: before its work, through fail() inside it, and through an
// exception leaving it. The same two requests, appWrite then idle, are expected each time, even
// when the volume never appeared.
TEST_F (JobFrame, EveryFailureReachesTheCompletionAndTheCardGoesBack)
{
    struct Case
    {
        const char* name;
        bool volumeNeverAppears;
        std::function<void (ProbeJob&)> work;
        const char* message;
        // 0 where the card is not exposed, since the work must not start without it.
        int workRuns;
    };

    const Case cases[] = {
        { "card not exposed",   true,  [] (ProbeJob&) {},                                                      writingFailure, 0 },
        { "step fails",         false, [] (ProbeJob& j) { j.fail (TRANS ("Failed to transfer ppl file")); },    "Failed to transfer ppl file", 1 },
        { "copy throws",        false, [] (ProbeJob&) { throw std::runtime_error ("There is not enough SD capacity."); },
                                                                                                                "There is not enough SD capacity.", 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SimulatedMixer::Faults faults;
        // Assigned in every round, so the fault of the first case does not carry over into the
        // next two.
        faults.volumeNeverAppears = c.volumeNeverAppears;
        mixer.setFaults (faults);
        mixer.clearLog();

        ProbeJob job (*manager, DeviceTransferJob::CardAccess::forWriting, writingFailure, c.work);
        auto r = run (job);

        // For a thrown exception the text of what() must arrive as the message, with nothing
        // added.
        EXPECT_EQ (r.result.getErrorMessage(), c.message);
        EXPECT_EQ (r.completions, 1);
        EXPECT_EQ (job.workRuns, c.workRuns);
        // A progress of 1.0 stands for success, so a failed job must not report it.
        EXPECT_EQ (std::count (r.progress.begin(), r.progress.end(), 1.0f), 0);
        EXPECT_EQ (mixer.getStatesRequested(), (std::vector<juce::uint8> { appWrite, idle }));
        expectCardHandedBack();
    }
}

// A refused mount and a refused eject differ in what the mixer may be told. After a refused mount
// the card can go back, so idle is requested; after a refused eject the computer still has the
// volume mounted, so the requests stop at appWrite.
TEST_F (JobFrame, AVolumeThatCannotBeMountedOrEjectedFailsTheJobAndSaysSo)
{
    const juce::String mountRefused ("The SD card could not be mounted: Not authorized to perform operation");
    const juce::String ejectRefused ("The SD card could not be ejected, so the mixer did not get it back: "
                                     "Could not unmount /dev/sdb1: target is busy\n"
                                     "Eject the card on this computer (in the file manager, for instance) before the mixer uses it again.");

    struct Case
    {
        const char* name;
        bool mountFails, ejectFails;
        std::function<void (ProbeJob&)> work;
        // The volume's trouble goes on a line after the failure that came first: a job that failed
        // in its work and then could not eject reports "Failed to transfer ppl file", a newline
        // and the eject text.
        juce::String message;
        std::vector<juce::uint8> statesRequested;
    };

    const Case cases[] = {
        { "mount refused",             true,  false, [] (ProbeJob&) {},  juce::String (writingFailure) + "\n" + mountRefused, { appWrite, idle } },
        { "eject refused",             false, true,  [] (ProbeJob&) {},  ejectRefused,                                       { appWrite } },
        { "eject refused after a failure", false, true, [] (ProbeJob& j) { j.fail (TRANS ("Failed to transfer ppl file")); },
                                                                          "Failed to transfer ppl file\n" + ejectRefused,    { appWrite } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SimulatedMixer::Faults faults;
        faults.mountRefused = c.mountFails;
        faults.ejectRefused = c.ejectFails;
        mixer.setFaults (faults);
        // Automounting is off only in the case where mounting is refused, because a volume that
        // was mounted already would not need the mount that is to fail.
        mixer.setAutomounted (! c.mountFails);
        mixer.clearLog();

        ProbeJob job (*manager, DeviceTransferJob::CardAccess::forWriting, writingFailure, c.work);
        auto r = run (job);

        EXPECT_EQ (r.result.getErrorMessage(), c.message);
        EXPECT_EQ (std::count (r.progress.begin(), r.progress.end(), 1.0f), 0);
        EXPECT_EQ (mixer.getStatesRequested(), c.statesRequested);
        // The rule behind the request lists: idle must not be requested while this computer has
        // the volume mounted.
        EXPECT_EQ (mixer.getIdleRequestsWhileMounted(), 0);
        // The volume stays visible exactly in the cases where the eject was refused.
        EXPECT_EQ (mixer.isVolumeShown(), c.ejectFails);
        // The audio device has to come back after a failed job too. Messages are pumped while
        // waiting, as the reopening may not have happened when run() returns.
        EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([this] { return deviceOpen(); }));

        // Once the volume can go, the next job takes the card where it is and gives it back.
        mixer.setFaults ({});
        mixer.setAutomounted (true);
        ProbeJob next (*manager, DeviceTransferJob::CardAccess::forWriting, writingFailure, [] (ProbeJob&) {});
        EXPECT_TRUE (run (next).result.wasOk());
        expectCardHandedBack();
    }
}

TEST_F (JobFrame, AMixerThatCannotTakeTheCardBackFailsTheJobAndSaysTheComputerMayHoldIt)
{
    // The mixer's ports go with the card's volume, so the Idle request goes nowhere.
    SimulatedMixer::Faults faults;
    faults.unplugsOnEject = true;
    mixer.setFaults (faults);

    ProbeJob job (*manager, DeviceTransferJob::CardAccess::forWriting, writingFailure, [] (ProbeJob&) {});
    auto r = run (job);

    EXPECT_EQ (r.result.getErrorMessage(),
               "The mixer did not confirm that it took the SD card back, so the card may still be held by the computer.");
    EXPECT_EQ (r.completions, 1);
    EXPECT_EQ (std::count (r.progress.begin(), r.progress.end(), 1.0f), 0);
    // The eject itself worked, so the volume is gone; what fails the job is the confirmation
    // expected after it.
    EXPECT_FALSE (mixer.isVolumeShown());
    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([this] { return deviceOpen(); }));
}

TEST_F (JobFrame, FailureTextsAreTranslated)
{
    // setCurrentMappings() takes ownership of the object and applies to the whole process. The
    // final true makes the lookup of keys ignore case.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (
        juce::File (juce::SystemStats::getEnvironmentVariable ("VOXLANE_TEST_SOURCE_DIR", {}))
            .getChildFile ("Assets/Translations/Japanese.txt"), true));

    // The work throws the English text, which is the key in the translation file. The frame
    // therefore has to translate an exception's message as well, not just texts that went through
    // TRANS before.
    ProbeJob job (*manager, DeviceTransferJob::CardAccess::forWriting, writingFailure,
                  [] (ProbeJob&) { throw std::runtime_error ("There is not enough SD capacity."); });
    auto r = run (job);
    // Null deletes the mapping installed above and brings back the untranslated texts that the
    // other tests compare with.
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    // The bytes are marked as UTF-8 explicitly, since juce::String does not take a plain char
    // pointer to be UTF-8.
    EXPECT_EQ (r.result.getErrorMessage(), juce::CharPointer_UTF8 ("SD \xe3\x82\xab\xe3\x83\xbc\xe3\x83\x89\xe3\x81\xae\xe7\xa9\xba\xe3\x81\x8d\xe5\xae\xb9\xe9\x87\x8f\xe3\x81\x8c\xe8\xb6\xb3\xe3\x82\x8a\xe3\x81\xbe\xe3\x81\x9b\xe3\x82\x93\xe3\x80\x82"));
}

//==============================================================================
namespace
{
    /** The copies alone: nothing of the card's protocol is needed for them. */
    struct FileCopies  : public TransferFixture
    {
        // The largest file copied here has 70000 bytes, so with 1000000 free the capacity plays no
        // part unless a test sets other figures.
        FileCopies()
        {
            manager->sdCapacity = 1000000;
            manager->sdUsed = 0;
        }

        // The job is not run. Its copy methods are called directly on local folders, so neither
        // the work nor the card's states come into it.
        std::unique_ptr<ProbeJob> makeJob()
        {
            return std::make_unique<ProbeJob> (*manager, DeviceTransferJob::CardAccess::forWriting, writingFailure, [] (ProbeJob&) {});
        }

        // The folders come before the members built from them. Members are initialised in
        // declaration order, so moving these down would derive the paths from folders not yet
        // constructed.
        voxlane_test::TemporaryFolder computer, cardSide;
        juce::File source = computer.getChildFile ("Sound Pad/bell.wav");
        juce::File cardFile = cardSide.getChildFile ("SOUNDPAD/bell.wav");
        juce::URL cardUrl { cardFile };
    };

    // Lists folders and hidden files as well, so a temporary file left by a copy shows up. Sorting
    // makes the result independent of the order in which the file system returns entries.
    juce::StringArray namesIn (const juce::File& folder)
    {
        juce::StringArray names;

        for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            names.add (f.getFileName());

        names.sort (false);
        return names;
    }
}

TEST_F (FileCopies, ACopyToTheCardReplacesTheFileOfThatName)
{
    writeBytes (source, 40000, 1);
    writeBytes (cardFile, 100, 7);

    EXPECT_TRUE (makeJob()->copyFileToDevice (cardUrl, source));
    EXPECT_EQ (bytesOf (cardFile), bytesOf (source));
    // A single name means that the copy left no temporary file next to the new one.
    EXPECT_EQ (namesIn (cardFile.getParentDirectory()), juce::StringArray ("bell.wav"));
}

TEST_F (FileCopies, EveryFileReplacedOnTheCardIsFollowedByASyncOfItsFolder)
{
    writeBytes (source, 40000, 1);
    writeBytes (cardFile, 100, 7);
    // Does not exist yet, and getSize() gives 0 for a missing file.
    const auto list = cardFile.getSiblingFile ("kettora.ppl");
    juce::StringArray seen;

    // What the folder held when it was synced: the new file in place.
    setFolderSyncObserver ([&] (const juce::File& folder)
    {
        seen.add (folder.getFileName() + ": " + juce::String (cardFile.getSize()) + " " + juce::String (list.getSize()));
    });

    auto job = makeJob();
    EXPECT_TRUE (job->copyFileToDevice (cardUrl, source));
    EXPECT_TRUE (job->writeCardDocument (juce::URL (list), juce::XmlElement ("ppl")));
    // The observer refers to this test's locals, so it has to be removed before they go out of
    // scope.
    setFolderSyncObserver (nullptr);

    // One entry for each replacement, in order. The first sync sees all 40000 bytes of the sound
    // and no list; the second sees the list in place too. A sync made before the replacement would
    // have shown 100 for the sound.
    EXPECT_EQ (seen, juce::StringArray ({ "SOUNDPAD: 40000 0", "SOUNDPAD: 40000 8" }));
}

TEST_F (FileCopies, ACopyFromAMissingFileLeavesTheDestination)
{
    writeBytes (cardFile, 100, 7);
    writeBytes (source, 50, 3);
    const auto before = bytesOf (source);
    auto job = makeJob();

    // Here "source" is the destination: copyFileFromDevice() takes the local target first and the
    // card's URL second. Its 50 bytes must survive a card file that is missing.
    EXPECT_FALSE (job->copyFileFromDevice (source, juce::URL (cardSide.getChildFile ("SOUNDPAD/gone.wav"))));
    EXPECT_FALSE (job->copyFileToDevice (cardUrl, computer.getChildFile ("Sound Pad/gone.wav")));

    EXPECT_EQ (bytesOf (source), before);
    // The old card file still has its 100 bytes, so a missing source is noticed before the
    // destination is touched for good.
    EXPECT_EQ (bytesOf (cardFile).getSize(), 100u);
    EXPECT_EQ (namesIn (source.getParentDirectory()), juce::StringArray ("bell.wav"));
}

TEST_F (FileCopies, ACopyFromTheCardReplacesTheDestinationWhole)
{
    writeBytes (cardFile, 70000, 5);
    // Old content that is shorter than the new and has another pattern, so leftovers or a partial
    // copy would show in the comparison.
    writeBytes (source, 10, 3);

    EXPECT_TRUE (makeJob()->copyFileFromDevice (source, cardUrl));
    EXPECT_EQ (bytesOf (source), bytesOf (cardFile));
    EXPECT_EQ (namesIn (source.getParentDirectory()), juce::StringArray ("bell.wav"));
}

TEST_F (FileCopies, ACopyFromTheCardReachesTheDiskBeforeItReplacesTheDestination)
{
    writeBytes (cardFile, 70000, 5);
    writeBytes (source, 10, 3);
    // Set up after both files were written, so those writes are not part of what it records.
    voxlane_test::SyncLog log { source };

    EXPECT_TRUE (makeJob()->copyFileFromDevice (source, cardUrl));
    EXPECT_TRUE (log.replacedDurably (0));
}

TEST_F (FileCopies, AShortCopyToTheCardKeepsTheOldFileAndExplainsALowCapacity)
{
    // The card fills up after 16 KiB. With the mixer's last report giving less
    // room than the file needs, the user hears of the capacity; otherwise the
    // caller reports the copy as failed.
    struct Case { const char* name; juce::uint64 capacity, used; int expected; };
    // The first row leaves 60000 - 30000 = 30000 bytes, less than the 64000 of the file, so the
    // capacity message is due (2). The second leaves 1000000, so the same short write just returns
    // false (1).
    const Case cases[] = { { "reported full",   60000, 30000, 2 },
                           { "reported roomy",  1000000, 0,   1 } };

    writeBytes (source, 64000, 1);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Written again for each case, so that a card file damaged in one round cannot affect the
        // next.
        writeBytes (cardFile, 100, 7);
        manager->sdCapacity = c.capacity;
        manager->sdUsed = c.used;
        auto job = makeJob();

        // Writing past 16384 bytes fails, so the copy breaks off part of the way. The outcome is
        // folded into a number: 0 copied, 1 returned false, 2 threw the capacity text, 3 threw
        // another runtime_error.
        const auto outcome = voxlane_test::runWithFileSizeLimit (16384, [&]
        {
            try
            {
                return job->copyFileToDevice (cardUrl, source) ? 0 : 1;
            }
            catch (const std::runtime_error& e)
            {
                return juce::String (e.what()) == "There is not enough SD capacity." ? 2 : 3;
            }
        });

        EXPECT_EQ (outcome, c.expected);
        EXPECT_EQ (bytesOf (cardFile).getSize(), 100u);
        EXPECT_EQ (namesIn (cardFile.getParentDirectory()), juce::StringArray ("bell.wav"));
    }
}

TEST_F (FileCopies, AShortCopyFromTheCardKeepsTheOldFile)
{
    writeBytes (cardFile, 64000, 5);
    writeBytes (source, 100, 3);
    const auto before = bytesOf (source);
    auto job = makeJob();

    // In this direction a short write has just one outcome, a false return. The lambda has no
    // catch because no capacity exception is expected here.
    const auto outcome = voxlane_test::runWithFileSizeLimit (16384, [&]
    {
        return job->copyFileFromDevice (source, cardUrl) ? 0 : 1;
    });

    EXPECT_EQ (outcome, 1);
    EXPECT_EQ (bytesOf (source), before);
    EXPECT_EQ (namesIn (source.getParentDirectory()), juce::StringArray ("bell.wav"));
}

TEST (CardFileNames, OnlyPlainNamesAreAccepted)
{
    struct Case { const char* name; bool plain; };
    // Two dots are refused only as a whole name or as a path step, so "take..2.wav" passes.
    // Backslashes and drive prefixes are refused whatever system the test runs on, "%41" is taken
    // as ordinary characters, and a control character such as the newline is refused.
    const Case cases[] = {
        { "bell.wav", true },           { "a b+%41.wav", true },        { "take..2.wav", true },
        { "", false },                  { ".", false },                 { "..", false },
        { "../bell.wav", false },       { "..\\bell.wav", false },      { "sub/bell.wav", false },
        { "/etc/passwd", false },       { "C:\\bell.wav", false },      { "C:bell.wav", false },
        { "bell\n.wav", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (DeviceTransferJob::isPlainFileName (c.name), c.plain);
    }
}

//==============================================================================
namespace
{
    /** The card, a project's sound folder, a saved configuration and a
        projects folder, for jobs that read what may not be a file. */
    struct CardReads  : public TransferFixture
    {
        // Only the parent of the saved configuration is created here; the configuration itself is
        // rebuilt for each case.
        CardReads()
        {
            soundPadFolder.createDirectory();
            projectsFolder.createDirectory();
            saved.getParentDirectory().createDirectory();
        }

        /** Every file below the computer's folder and the card, with its content,
            and the first pad: what a job could have saved. */
        juce::String everythingSaved()
        {
            // One line per entry, with its path relative to its root and its content, so an added,
            // removed or altered file changes the text. Comparing it before and after a job thus
            // covers whatever the job could have written.
            juce::StringArray lines;

            for (auto& root : { computer.getFolder(), mixer.getCardStore() })
                for (auto& f : root.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
                    lines.add (f.getRelativePathFrom (root) + " " + (f.isDirectory() ? juce::String ("folder")
                                                                    : voxlane_test::contentOf (f)));

            // Sorted because the order of a directory search is not fixed; the pad's line is added
            // afterwards and stays last.
            lines.sort (false);
            auto pad = pads.getPad (0, 0);
            return lines.joinIntoString ("\n") + "\npad: " + pad->filename.get() + "|" + pad->color.get();
        }

        // The order of these members matters: the pads are built on this tree, and the paths
        // further down on the temporary folder.
        juce::ValueTree projectState { "PROJECT" };
        PadAssign pads { projectState };
        voxlane_test::TemporaryFolder computer, elsewhere;
        juce::File soundPadFolder = computer.getChildFile ("Sound Pad");
        juce::File projectsFolder = computer.getChildFile ("Projects");
        juce::File saved = computer.getChildFile ("Kettora/20240101_120000");
        // The list of recent projects lies in a separate folder that everythingSaved() does not
        // visit, so writing it does not count as a change.
        ProjectManager projects { &engine.get(), elsewhere.getChildFile ("Recents.xml") };
    };
}

TEST_F (CardReads, WhatIsNoFileIsNeverOpenedAndFailsTheJobNamingIt)
{
    // Puts one sound in the list, which leads a job that reads the list on to bell.wav.
    const auto bellList = padListText ({ { 1, "bell.wav" } });

    struct Case
    {
        const char* name;
        bool onCard;                    // else on the computer
        const char* path;               // of what is no file
        // Supplies what the job reads before it comes to the entry under test, so that it fails
        // there and not earlier. For a sound this is a valid list naming bell.wav.
        std::function<void()> prepare;
        // A factory, because each pairing of case and kind needs a fresh job, made after its files
        // are in place.
        std::function<std::unique_ptr<DeviceTransferJob>()> makeJob;
        const char* before;             // what the failure text says before the name
    };

    auto importFromCard = [this] (const char* chosen)
    {
        auto job = std::make_unique<ImportPolyFileThread> (true, *manager, projects);
        job->projectsFolder = projectsFolder;
        // Takes the place of the file chooser and answers at once with the named file in the
        // folder where the chooser would start. The name is captured by value, since this function
        // has returned by the time the job asks.
        job->chooseFile = [chosen] (const juce::File& start, std::function<void (const juce::URL&)> choose)
        {
            choose (juce::URL (start.getChildFile (chosen)));
        };
        return job;
    };

    // The rows walk through the files that the jobs read, one at a time. For the later part of a
    // recording, for example, REC001_01.wav is a real recording and only REC001_02.wav is no file,
    // so the check must cover the parts the job finds itself and not just the chosen one.
    const Case cases[] = {
        { "the pad list of a set import", true, "SOUNDPAD/kettora.ppl", [] {},
          [this] { return std::make_unique<ImportSoundPadsThread> (*manager, pads, soundPadFolder); }, "" },
        { "a sound of a set import", true, "SOUNDPAD/bell.wav",
          [&] { ASSERT_TRUE (card ("SOUNDPAD/kettora.ppl").replaceWithText (bellList)); },
          [this] { return std::make_unique<ImportSoundPadsThread> (*manager, pads, soundPadFolder); }, "" },
        { "the sound of a single-pad import", true, "SOUNDPAD/bell.wav",
          [&] { ASSERT_TRUE (card ("SOUNDPAD/kettora.ppl").replaceWithText (bellList)); },
          [this] { auto job = std::make_unique<ImportSingleSoundPadThread> (*manager, pads.getPad (0, 0), soundPadFolder);
                   job->showInformation = nullptr;
                   return job; }, "" },
        { "the settings of a configuration save", true, "kettora.sys",
          [&] { ASSERT_TRUE (card ("SOUNDPAD/kettora.ppl").replaceWithText (padListText ({}))); },
          [this] { return std::make_unique<SaveConfigThread> (*manager, computer.getChildFile ("Kettora")); }, "" },
        { "a sound of a configuration save", true, "SOUNDPAD/bell.wav",
          [&] { ASSERT_TRUE (card ("SOUNDPAD/kettora.ppl").replaceWithText (bellList)); },
          [this] { return std::make_unique<SaveConfigThread> (*manager, computer.getChildFile ("Kettora")); }, "" },
        { "the pad list of a configuration load", false, "Kettora/20240101_120000/SOUNDPAD/kettora.ppl",
          [&] { ASSERT_TRUE (saved.getChildFile ("kettora.sys").replaceWithText ("saved settings")); },
          [this] { return std::make_unique<LoadConfigThread> (*manager, saved); }, "" },
        { "a sound of a configuration load", false, "Kettora/20240101_120000/SOUNDPAD/bell.wav",
          [&] { ASSERT_TRUE (saved.getChildFile ("SOUNDPAD/kettora.ppl").replaceWithText (bellList));
                ASSERT_TRUE (saved.getChildFile ("kettora.sys").replaceWithText ("saved settings")); },
          [this] { return std::make_unique<LoadConfigThread> (*manager, saved); }, "" },
        { "the settings of a configuration load", false, "Kettora/20240101_120000/kettora.sys", [] {},
          [this] { return std::make_unique<LoadConfigThread> (*manager, saved); }, "" },
        { "the recording chosen on the card", true, "PODCAST/REC001_01.wav",
          [&] { card ("PODCAST").createDirectory();
                ASSERT_TRUE (card ("PODCAST/notes.txt").replaceWithText ("x")); },
          [&] { return importFromCard ("REC001_01.wav"); }, "Import failed.\n" },
        { "a later part of it", true, "PODCAST/REC001_02.wav",
          [&] { ASSERT_EQ (voxlane_test::writeSineWav (card ("PODCAST/REC001_01.wav"), { 48000.0, 2, 24, 0.1 }, 440.0, 0.5f),
                           card ("PODCAST/REC001_01.wav")); },
          [&] { return importFromCard ("REC001_01.wav"); }, "Import failed.\n" },
    };

    for (auto kind : { SpecialFileKind::pipe, SpecialFileKind::socket, SpecialFileKind::device })
    {
        for (auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + ", " + getName (kind));
            // Puts the card and the saved configuration back to a known state, since the previous
            // round changed them. prepare() has to come after this, because it replaces some of
            // these defaults.
            card ("PODCAST").deleteRecursively();
            card ("SOUNDPAD/bell.wav").deleteFile();
            ASSERT_TRUE (card ("SOUNDPAD/kettora.ppl").replaceWithText ("<ppl/>"));
            ASSERT_TRUE (card ("kettora.sys").replaceWithText ("settings"));
            saved.deleteRecursively();
            // Creates the configuration's folder as well, as createDirectory() also makes missing
            // parents.
            saved.getChildFile ("SOUNDPAD").createDirectory();
            c.prepare();

            const auto where = c.onCard ? card (c.path) : computer.getChildFile (c.path);
            voxlane_test::SpecialFile entry (kind, where);

            if (! entry.wasMade())
            {
                // A device that cannot be made skips the case, while a pipe or socket that cannot
                // be made ends the test.
                ASSERT_EQ (kind, SpecialFileKind::device) << "could not make " << getName (kind);
                continue;      // only a user that may make devices can
            }

            // Taken once the entry is in place, so the entry is part of both texts and only the
            // job's own changes make a difference.
            const auto before = everythingSaved();
            // The test reaches the card through its store, but the job reads it at the mount
            // point, and the failure text must name the path the job used.
            const auto seenAs = c.onCard ? mixer.getMountPoint().getChildFile (c.path) : where;

            auto job = c.makeJob();
            auto r = run (*job);

            EXPECT_EQ (r.result.getErrorMessage(), c.before + seenAs.getFullPathName() + " is not a file and was not read.");
            // Opening a pipe for reading blocks until someone writes to it, so a job has to look
            // at the kind of entry first; refusing it after opening would come too late.
            EXPECT_FALSE (entry.wasOpened());
            EXPECT_EQ (everythingSaved(), before);
            expectCardHandedBack();
        }
    }
}
