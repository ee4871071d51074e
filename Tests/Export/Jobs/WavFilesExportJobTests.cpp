// One WAV file per track: names, channel counts and content, names that come
// from outside, and what a failed or cancelled copy leaves in the folder.

#include "ExportJobFixture.h"
#include "Export/Jobs/WavFilesExportJob.h"
#include "Support/FileSizeLimit.h"
#include "Support/UnwritableFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace voxlane_test
{
namespace
{

using namespace Brevane;

// Runs WavFilesExportJob on small edits and compares the chosen folder with what the tracks should
// give. Each test adds tracks, builds a job on the target URL, drives it with the fixture's run,
// then checks state, message, file names and samples. Tracks carry distinct constant levels, so a
// file holding the wrong track's audio is noticed. The job also has a scratch folder, which exists
// once the job is constructed and must be gone after a run, a cancel in the queue or the job's
// destruction.
ExportOption wavFilesOption (double rate = 48000.0, int depth = 24)
{
    ExportOption option;
    option.exportType = ExportOption::wavFiles;
    option.sampleRate = rate;
    option.bitDepth = depth;
    return option;
}

struct WavFilesExportTest  : public ::testing::Test, public ExportJobFixture
{
    // Built from the fixture's folder, which as part of a base class exists before this member.
    // The directory itself is not created here, so a test can tell whether the job made it.
    juce::File target = folder.getChildFile ("chosen");
};

TEST_F (WavFilesExportTest, WritesOneFilePerTrackWithItsChannelsAndContent)
{
    // Five tracks with clips and one without: positions 1-4 are mono, the rest stereo.
    const char* names[] = { "Host", "Guest", "Caller", "Sidekick" };
    const float values[] = { 0.1f, 0.2f, 0.3f, 0.4f };

    for (int i = 0; i < 4; ++i)
        addTrack (names[i], values[i]);

    // Sits between the clips on purpose: it must give no file, yet it still takes the fifth
    // position, which makes Music the sixth track.
    edit->insertNewAudioTrack ("Empty");
    addTrack ("Music", 0.5f, 1.0, 2);

    WavFilesExportJob job (*edit, juce::URL (target), wavFilesOption (44100.0, 16), "Show");
    ASSERT_EQ (job.getState(), ExportJobState::rendering);
    EXPECT_EQ (job.getJobName(), "WavFiles Export Job");
    EXPECT_EQ (job.getCurrentTaskProgress(), 0.0f);

    run (job);
    ASSERT_EQ (job.getState(), ExportJobState::finished) << job.getErrorMessage();
    EXPECT_EQ (job.getCurrentTaskProgress(), 1.0f);

    // The names come back in alphabetical order, not in track order.
    EXPECT_EQ (listFileNames (target), juce::StringArray ({ "Show - Caller.wav", "Show - Guest.wav", "Show - Host.wav",
                                                            "Show - Music.wav", "Show - Sidekick.wav" }));

    const struct { const char* file; int channels; float value; } expected[] = {
        { "Show - Host.wav", 1, 0.1f }, { "Show - Guest.wav", 1, 0.2f }, { "Show - Caller.wav", 1, 0.3f },
        { "Show - Sidekick.wav", 1, 0.4f }, { "Show - Music.wav", 2, 0.5f },
    };

    for (auto& e : expected)
    {
        SCOPED_TRACE (e.file);
        double rate = 0.0;
        const auto audio = readWav (target.getChildFile (e.file), &rate);
        EXPECT_EQ (rate, 44100.0);
        ASSERT_EQ (audio.getNumChannels(), e.channels);
        EXPECT_EQ (audio.getNumSamples(), 44100);

        // Sample 22050 is the middle of the one-second file, away from both ends. The tolerance is
        // far below the 0.1 step between tracks, so swapped contents would fail.
        for (int ch = 0; ch < e.channels; ++ch)
            EXPECT_NEAR (audio.getSample (ch, 22050), e.value, 0.002f);
    }

    EXPECT_FALSE (exportFolder().exists());
}

TEST_F (WavFilesExportTest, NamesFromOutsideStayInTheFolderAndNeverShareAFile)
{
    // Path characters are dropped and the rest is kept: "../../escape" becomes "escape" and
    // "a/b\c" becomes "abc". Nothing is left of "..", so it falls back to "Track", and the second
    // "Host" gets a number instead of overwriting the first.
    const struct { const char* trackName; float value; const char* file; } cases[] = {
        { "../../escape",   0.1f, "Show - escape.wav" },
        { "Host",           0.2f, "Show - Host.wav" },
        { "Host",           0.3f, "Show - Host (2).wav" },
        { "a/b\\c",         0.4f, "Show - abc.wav" },
        { "..",             0.5f, "Show - Track.wav" },
    };

    for (auto& c : cases)
        addTrack (c.trackName, c.value, 0.5, 1);

    // A file of the same name outside the folder must not be touched.
    const auto outside = folder.getChildFile ("escape.wav");
    ASSERT_TRUE (outside.replaceWithText ("not ours"));
    // Taken after escape.wav is written and before the job is built, so the target folder is the
    // one addition allowed later.
    const auto before = listFileNames (folder.getFolder());

    WavFilesExportJob job (*edit, juce::URL (target), wavFilesOption(), "Show");
    run (job);
    ASSERT_EQ (job.getState(), ExportJobState::finished) << job.getErrorMessage();

    auto expectedOutside = before;
    expectedOutside.add ("chosen");
    // The arrays are compared element by element, so the added name has to be moved to its sorted
    // place.
    expectedOutside.sort (false);
    EXPECT_EQ (listFileNames (folder.getFolder()), expectedOutside);
    EXPECT_EQ (outside.loadFileAsString(), "not ours");
    EXPECT_EQ (listFileNames (target).size(), 5);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto audio = readWav (target.getChildFile (c.file));
        // The channel count follows the track's position, not its clip: all five are added with
        // the same arguments, but the fifth comes out stereo.
        ASSERT_EQ (audio.getNumChannels(), &c == cases + 4 ? 2 : 1);
        EXPECT_NEAR (audio.getSample (0, 100), c.value, 0.001f);
    }
}

TEST_F (WavFilesExportTest, AnEditWithoutClipsFailsBeforeItIsQueued)
{
    edit->ensureNumberOfAudioTracks (3);
    WavFilesExportJob job (*edit, juce::URL (target), wavFilesOption(), "Show");

    EXPECT_EQ (job.getState(), ExportJobState::failed);
    EXPECT_EQ (job.getErrorMessage(), "There's no tracks to export.");

    // Running a job that failed in its constructor must keep the failure and must not create the
    // target folder.
    run (job);
    EXPECT_EQ (job.getState(), ExportJobState::failed);
    EXPECT_FALSE (target.exists());
}

TEST_F (WavFilesExportTest, AJobThatNeverRanLeavesNoScratchFolder)
{
    {
        // Cancelled while still queued.
        addTrack ("Host", 0.1f);
        // Keeps the pool occupied so that the job stays in the queue and its run has not started
        // when cancel is called.
        BusyPool busy (engine->getBackgroundJobs().pool);
        WavFilesExportJob job (*edit, juce::URL (target), wavFilesOption(), "Show");
        engine->getBackgroundJobs().addJob (&job, false);
        ASSERT_TRUE (exportFolder().isDirectory());
        job.cancel();

        // A job that never ran must still raise this flag, or code waiting on it would wait on.
        // The scratch folder is checked while the job is alive, so cancel and not the destructor
        // has removed it.
        EXPECT_TRUE (job.finished.load());
        EXPECT_EQ (job.getState(), ExportJobState::cancelled);
        EXPECT_FALSE (exportFolder().exists());
    }
    {
        // Failed at creation, and never queued as the export launch does.
        tracktion_engine::Edit empty (tracktion_engine::Edit::Options { *engine, {}, tracktion_engine::ProjectItemID (0, 2) });
        empty.ensureNumberOfAudioTracks (2);
        // Held by pointer so that the destructor can be triggered at a chosen moment, between the
        // two checks of the scratch folder.
        auto job = std::make_unique<WavFilesExportJob> (empty, juce::URL (target), wavFilesOption(), "Show");
        ASSERT_EQ (job->getErrorMessage(), "There's no tracks to export.");
        ASSERT_TRUE (exportFolder().isDirectory());
        job.reset();
        EXPECT_FALSE (exportFolder().exists());
    }
}

TEST_F (WavFilesExportTest, AFailedCopyLeavesTheEarlierFilesAndNoPartialOnes)
{
    addTrack ("Host", 0.1f);
    addTrack ("Guest", 0.2f);
    addTrack ("Caller", 0.3f);

    ASSERT_TRUE (target.createDirectory());
    for (auto* name : { "Show - Host.wav", "Show - Guest.wav", "Show - Caller.wav" })
        ASSERT_TRUE (target.getChildFile (name).replaceWithText ("earlier export"));

    WavFilesExportJob job (*edit, juce::URL (target), wavFilesOption(), "Show");

    // The third copy meets a full disk after it opened.
    FullDiskFromCopy fullDisk (2, 1000);
    // Set before run, since the hook has to see the copies from the first one on; index 2 is the
    // third copy.
    job.beforeCopy = fullDisk.copyHook();

    run (job);
    // Lifted before the checks, so that the limit does not affect what the rest of the process
    // writes.
    ASSERT_TRUE (fullDisk.lift());

    EXPECT_EQ (job.getState(), ExportJobState::failed);
    // The full disk is imitated with a file size limit, hence EFBIG in the message.
    EXPECT_EQ (job.getErrorMessage(), "Failed to write to a dest file: " + target.getChildFile ("Show - Caller.wav").getFullPathName()
                                       + " (" + juce::String (std::strerror (EFBIG)) + ")");

    // All three names still hold the old text, including the two whose copies came before the
    // failing one. New files therefore may not replace old ones until every copy has succeeded.
    EXPECT_EQ (listFileNames (target), juce::StringArray ({ "Show - Caller.wav", "Show - Guest.wav", "Show - Host.wav" }));
    for (auto* name : { "Show - Host.wav", "Show - Guest.wav", "Show - Caller.wav" })
        EXPECT_EQ (target.getChildFile (name).loadFileAsString(), "earlier export") << name;

    EXPECT_FALSE (exportFolder().exists());
}

TEST_F (WavFilesExportTest, AReadOnlyFolderIsReportedWithTheUsersFileName)
{
    addTrack ("Host", 0.1f);
    ASSERT_TRUE (target.createDirectory());
    ScopedUnwritableFolder unwritable (target);

    // Some accounts, such as root, can write despite the permissions, and the test would then
    // prove nothing.
    if (! unwritable.isUnwritable())
        GTEST_SKIP() << "the folder cannot be made unwritable here";

    // What the system says to a new file there, asked on its own.
    const auto fd = ::open (target.getChildFile ("probe").getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    // Read straight after open, before another call can overwrite it.
    const auto error = errno;
    // The refusal also means that no probe file was left behind, which the empty listing at the
    // end relies on.
    ASSERT_LT (fd, 0);

    WavFilesExportJob job (*edit, juce::URL (target), wavFilesOption(), "Show");
    run (job);

    EXPECT_EQ (job.getState(), ExportJobState::failed);
    EXPECT_EQ (job.getErrorMessage(), "Failed to write to a dest file: " + target.getChildFile ("Show - Host.wav").getFullPathName()
                                       + " (" + juce::String (std::strerror (error)) + ")");
    EXPECT_TRUE (listFileNames (target).isEmpty());
}

TEST_F (WavFilesExportTest, CreatesAMissingFolderAndReplacesEarlierFiles)
{
    addTrack ("Host", 0.25f);
    const auto nested = target.getChildFile ("new/folder");

    WavFilesExportJob first (*edit, juce::URL (nested), wavFilesOption(), "Show");
    run (first);
    ASSERT_EQ (first.getState(), ExportJobState::finished) << first.getErrorMessage();

    // Uses another rate and depth so that the replacement can be told from the first export: 44100
    // samples instead of 48000 for the same second.
    WavFilesExportJob second (*edit, juce::URL (nested), wavFilesOption (44100.0, 16), "Show");
    run (second);
    ASSERT_EQ (second.getState(), ExportJobState::finished) << second.getErrorMessage();

    // A single name shows that the "(2)" numbering separates tracks within one export and does not
    // apply to files of an earlier one.
    EXPECT_EQ (listFileNames (nested), juce::StringArray ("Show - Host.wav"));
    double rate = 0.0;
    EXPECT_EQ (readWav (nested.getChildFile ("Show - Host.wav"), &rate).getNumSamples(), 44100);
    EXPECT_EQ (rate, 44100.0);
}

TEST (WavFilesTargets, AreNamedAfterTheProjectAndTheTrack)
{
    ExportJobFixture f;
    auto& host = f.addTrack ("Host", 0.1f);
    auto& guest = f.addTrack ("Guest", 0.1f);
    f.edit->insertNewAudioTrack ("No clips");

    const auto folder = f.folder.getChildFile ("out");
    const auto targets = getWavFilesTargets (*f.edit, juce::URL (folder), "Show");

    // The track without clips gets no entry, so a lookup by track must expect some to be absent.
    ASSERT_EQ (targets.size(), 2u);
    EXPECT_EQ (targets.at (&host).getLocalFile(), folder.getChildFile ("Show - Host.wav"));
    EXPECT_EQ (targets.at (&guest).getLocalFile(), folder.getChildFile ("Show - Guest.wav"));
}

} // namespace
} // namespace voxlane_test
