// Launching an export from the edit screen, with a scripted job and no display:
// mute and solo cleared for the export and put back, and the result reported.

#include <gtest/gtest.h>

#include "Export/ExportLaunch.h"
#include "Project/EditOperations.h"
#include "Engine/core/BackgroundJobManager.h"
#include "Support/MessagePump.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

using namespace Brevane;
using voxlane_test::pumpMessagesUntil;
namespace te = tracktion_engine;

namespace
{
    /** Ends in the state the test gives it, once the test lets it. */
    class ScriptedJob  : public IExportJobBase
    {
    public:
        // The launcher meets the job in the initial state; end is what run() puts in its place
        // once released. With failed as the initial state the job is over before it ever runs.
        ScriptedJob (ExportJobState initial, ExportJobState end, juce::String text, juce::String noteWhenFinished = {})
            : IExportJobBase ("Scripted"), endState (end), message (std::move (text)), note (std::move (noteWhenFinished))
        {
            status.set (initial);
        }

        // Called from this destructor because a virtual call made in the base destructor could no
        // longer reach this class's cleanUp() and status.
        ~ScriptedJob() override                         { cleanUpOnce(); }

        float getCurrentTaskProgress() override         { return 0.5f; }
        ExportJobState getState() const override        { return status.getState(); }
        juce::String getErrorMessage() const override   { return getState() == ExportJobState::failed ? message : juce::String(); }
        juce::String getCompletionNote() const override { return getState() == ExportJobState::finished ? note : juce::String(); }

        // Signalled by startAndFinish(), by a test, or at the latest by the fixture's destructor.
        // The event keeps a signal sent before run() has begun to wait, so releasing early is
        // harmless.
        juce::WaitableEvent release;

    private:
        ExportJobStatus status;
        ExportJobState endState;
        juce::String message, note;

        ExportJobStatus& getStatus() override           { return status; }
        void cleanUp() override                         {}

        void run() override
        {
            if (getState() == ExportJobState::failed)
                return;

            // The result of the wait is ignored: a job nobody releases takes its end state after
            // ten seconds instead of hanging its thread.
            release.wait (10000);
            status.set (endState);
        }
    };

    struct Report
    {
        juce::MessageBoxIconType icon;
        juce::String text;
    };

    struct ExportLaunchTest  : public ::testing::Test
    {
        // Members are destroyed in reverse order, so the engine, declared first, outlives the
        // edit, the launcher and the last job.
        voxlane_test::TestEngine engine;
        std::unique_ptr<te::Edit> edit;
        ExportLaunch launch;
        std::vector<Report> reports;
        // A second owner of the job, so that its state can still be read after the launcher has
        // let go. Each call of the scripted createJob replaces it.
        std::shared_ptr<ScriptedJob> made;
        // What states() gave at the moment createJob was called, which shows whether mute and solo
        // were cleared before the job was made.
        juce::String statesAtCreation;
        int reattached = 0;

        ExportLaunchTest()
        {
            edit = std::make_unique<te::Edit> (te::Edit::Options { *engine, {}, te::ProjectItemID (0, 1) });
            edit->ensureNumberOfAudioTracks (3);
            launch.showResult = [this] (auto icon, auto& text) { reports.push_back ({ icon, text }); };
            launch.onReattachMeter = [this] { ++reattached; };
        }

        ~ExportLaunchTest() override
        {
            // This body runs before the members are destroyed. A test that stopped at a failed
            // assertion may have left the job waiting, and it should not sit out its ten seconds.
            if (made != nullptr)
                made->release.signal();
        }

        // Has to come before startExport(), which gets its job from the createJob set here.
        void script (ExportJobState initial, ExportJobState end, juce::String text = {}, juce::String note = {})
        {
            // The four arguments are captured by value, as they are gone when the launcher calls
            // this; the fixture is captured by pointer, so the results land in its members.
            launch.createJob = [=] (te::Edit& e, const juce::URL&, const ExportOption&) -> std::shared_ptr<IExportJobBase>
            {
                statesAtCreation = states (e);
                made = std::make_shared<ScriptedJob> (initial, end, text, note);
                return made;
            };
        }

        /** Per audio track: "m" muted, "s" soloed, "-" neither. */
        static juce::String states (const te::Edit& e)
        {
            juce::String s;

            // Passing false asks for the track's own mute or solo, not one it gets through another
            // track. Solo on the first of three tracks and mute on the third gives "s - m"; one
            // track with both gives "ms".
            for (auto* t : te::getAudioTracks (e))
                s << (t->isMuted (false) ? "m" : "") << (t->isSolo (false) ? "s" : "") << (t->isMuted (false) || t->isSolo (false) ? "" : "-") << " ";

            return s.trimEnd();
        }

        // Runs one scripted export from start to report. The wait relies on reattached being 0
        // beforehand, so a test that calls this repeatedly must reset it.
        void startAndFinish()
        {
            launch.startExport (*edit, {}, juce::URL (juce::File ("/tmp/x.wav")));

            // A job that failed at creation has nothing to release, and the launcher does not
            // count as exporting then.
            if (made != nullptr && made->getState() != ExportJobState::failed)
            {
                // No race with the job's end, as run() is still held by the event.
                EXPECT_TRUE (launch.isExporting());
                made->release.signal();
            }

            // Waits for both signs of the end, whichever comes first. A timeout is not reported
            // here but shows in the expectations that follow.
            pumpMessagesUntil ([&] { return ! launch.isExporting() && reattached > 0; }, 10000);
        }
    };
}

TEST_F (ExportLaunchTest, MuteAndSoloAreClearedForTheExportAndRestored)
{
    auto tracks = te::getAudioTracks (*edit);
    tracks[0]->setSolo (true);
    tracks[2]->setMute (true);
    script (ExportJobState::rendering, ExportJobState::finished);

    startAndFinish();

    EXPECT_EQ (statesAtCreation, "- - -");
    EXPECT_EQ (states (*edit), "s - m");
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (reports[0].text, "Complete");
    // The launcher has dropped its reference, though made still keeps the job alive.
    EXPECT_EQ (launch.getJob(), nullptr);
}

TEST_F (ExportLaunchTest, TracksAddedDuringTheExportEndUnmuted)
{
    te::getAudioTracks (*edit)[1]->setMute (true);
    script (ExportJobState::rendering, ExportJobState::finished);
    // Started by hand, because the tracks have to change between the start and the release, which
    // startAndFinish() leaves no room for.
    launch.startExport (*edit, {}, juce::URL (juce::File ("/tmp/x.wav")));

    // The fourth track arrives after the mutes were cleared, so there is no earlier state to give
    // it back. Its mute and solo, set during the export, end off, while the second track regains
    // its mute.
    edit->ensureNumberOfAudioTracks (4);
    te::getAudioTracks (*edit)[3]->setMute (true);
    te::getAudioTracks (*edit)[3]->setSolo (true);
    made->release.signal();
    pumpMessagesUntil ([&] { return ! launch.isExporting(); }, 10000);

    EXPECT_EQ (states (*edit), "- m - -");
}

// Cancelling is silent, and a failure shows its message below "Failed". An end state that is
// neither, here copied, counts as a failure without a message.
TEST_F (ExportLaunchTest, ResultsAreReportedByEndState)
{
    struct Case { const char* name; ExportJobState initial, end; juce::String text; int numReports; juce::String report; };
    const Case cases[] = {
        { "cancelled", ExportJobState::rendering, ExportJobState::cancelled, {}, 0, {} },
        { "failed", ExportJobState::rendering, ExportJobState::failed, "Failed to render.", 1, "Failed\n\nFailed to render." },
        { "failed at creation", ExportJobState::failed, ExportJobState::failed, "Failed to write to the target file.", 1,
          "Failed\n\nFailed to write to the target file." },
        { "ended unfinished", ExportJobState::rendering, ExportJobState::copied, {}, 1, "Failed" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        reports.clear();
        // A count left from the case before would satisfy half of the wait in startAndFinish() at
        // once.
        reattached = 0;
        te::getAudioTracks (*edit)[0]->setSolo (true);
        script (c.initial, c.end, c.text);

        startAndFinish();

        EXPECT_EQ (states (*edit), "s - -");
        // Stops the test here on a wrong count, so that reports[0] is never read from an empty
        // vector.
        ASSERT_EQ ((int) reports.size(), c.numReports);

        if (c.numReports > 0)
        {
            EXPECT_EQ (reports[0].text, c.report);
            EXPECT_EQ (reports[0].icon, juce::MessageBoxIconType::WarningIcon);
        }
    }
}

TEST_F (ExportLaunchTest, TheJobsNoteStandsUnderComplete)
{
    script (ExportJobState::rendering, ExportJobState::finished, {}, "Delivered at -17.0 LUFS.");

    startAndFinish();

    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].icon, juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (reports[0].text, "Complete\n\nDelivered at -17.0 LUFS.");
}

TEST_F (ExportLaunchTest, AJobFailedAtCreationIsNeverQueued)
{
    script (ExportJobState::failed, ExportJobState::failed, "reason");
    launch.startExport (*edit, {}, juce::URL (juce::File ("/tmp/x.wav")));

    // No messages are pumped before these checks: the report has to be there when startExport()
    // returns.
    EXPECT_FALSE (launch.isExporting());
    ASSERT_EQ (reports.size(), 1u);
    // Still false because no pool ran the job, which is what tells this case from one that was
    // queued and ended quickly.
    EXPECT_FALSE (made->finished.load());
    EXPECT_EQ (engine->getBackgroundJobs().getNumJobs(), 0);
}

TEST_F (ExportLaunchTest, NoJobIsAFailure)
{
    te::getAudioTracks (*edit)[2]->setMute (true);
    launch.createJob = [] (auto&, auto&, auto&) { return std::shared_ptr<IExportJobBase>(); };
    launch.startExport (*edit, {}, juce::URL (juce::File ("/tmp/x.wav")));

    // The mute is back although there was no job whose end could have triggered it.
    EXPECT_EQ (states (*edit), "- - m");
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].text, "Failed");
}

// createJob is left as the launcher has it, so a real mix is rendered. The only sound is on a
// muted track beside an empty soloed one: with either flag in force the file would be silent.
TEST_F (ExportLaunchTest, TheRealExportHearsTracksThatSoloWouldHide)
{
    voxlane_test::TemporaryFolder folder;
    auto sound = voxlane_test::writeSineWav (folder.getChildFile ("s.wav"), { 44100.0, 2, 16, 2.0 }, 440.0, 0.5f);
    te::getAudioTracks (*edit)[1]->insertWaveClip ("s", sound, { { 0.0, 2.0 }, 0.0 }, false);
    te::getAudioTracks (*edit)[0]->setSolo (true);      // a soloed track with nothing on it
    te::getAudioTracks (*edit)[1]->setMute (true);

    ExportOption o;
    // Without normalization the sine keeps its level, so the peak can be compared with the 0.5 it
    // was written at.
    o.loudnessNormalization = false;
    auto target = folder.getChildFile ("Show.wav");
    launch.startExport (*edit, o, juce::URL (target));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! launch.isExporting(); }, 30000));

    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].text, "Complete");
    EXPECT_EQ (states (*edit), "s m -");
    auto mix = voxlane_test::readWav (target);
    // Two seconds at 44100 Hz make 88200 samples.
    ASSERT_EQ (mix.getNumSamples(), 88200);
    EXPECT_NEAR (mix.getMagnitude (0, 0, mix.getNumSamples()), 0.5f, 0.01f);
    // The renders have to leave the manager before the folder and the edit they work with are
    // destroyed.
    pumpMessagesUntil ([&] { return engine->getRenderManager().getJobs().isEmpty(); }, 10000);
}

TEST_F (ExportLaunchTest, AnExportWithAudioFilesMissingIsNoPlainSuccess)
{
    voxlane_test::TemporaryFolder folder;
    auto sound = voxlane_test::writeSineWav (folder.getChildFile ("s.wav"), { 44100.0, 2, 16, 2.0 }, 440.0, 0.5f);
    auto gone = voxlane_test::writeSineWav (folder.getChildFile ("gone.wav"), { 44100.0, 2, 16, 2.0 }, 440.0, 0.5f);
    te::getAudioTracks (*edit)[0]->insertWaveClip ("s", sound, { { 0.0, 2.0 }, 0.0 }, false);
    te::getAudioTracks (*edit)[1]->insertWaveClip ("gone", gone, { { 1.0, 3.0 }, 0.0 }, false);
    // Deleted only after its clip was inserted, so the edit still refers to the file.
    ASSERT_TRUE (gone.deleteFile());
    // Drops what the engine kept about the files when the clips went in, so that the export looks
    // at the disk again.
    edit->engine.getAudioFileManager().clearFiles();

    ExportOption o;
    o.loudnessNormalization = false;
    launch.startExport (*edit, o, juce::URL (folder.getChildFile ("Show.wav")));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! launch.isExporting(); }, 30000));

    // The export went through, and says which regions came out silent.
    ASSERT_EQ (reports.size(), 1u);
    // The text starts like a success, but the icon is a warning. Missing files are listed by name
    // beneath their folder, and the file that was found is not mentioned.
    EXPECT_EQ (reports[0].icon, juce::MessageBoxIconType::WarningIcon);
    EXPECT_TRUE (reports[0].text.startsWith ("Complete\n\n")) << reports[0].text;
    EXPECT_TRUE (reports[0].text.contains (folder.getFolder().getFullPathName() + "\n    gone.wav: ")) << reports[0].text;
    EXPECT_FALSE (reports[0].text.contains ("s.wav")) << reports[0].text;
    EXPECT_TRUE (folder.getChildFile ("Show.wav").existsAsFile());
    pumpMessagesUntil ([&] { return engine->getRenderManager().getJobs().isEmpty(); }, 10000);
}
