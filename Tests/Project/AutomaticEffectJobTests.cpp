// The automatic clean-up pass: the noise gate and the peak normalisation as
// heard in the files it writes, what it leaves of the edit and its undo
// history, and how a failure, a cancel or an empty edit end.

#include <gtest/gtest.h>
#include <mutex>
#include <set>

#include "Effects/NoiseGatePlugin.h"
#include "Project/AutomaticEffectJob.h"
#include "Project/EditOperations.h"
#include "Support/FileSizeLimit.h"
#include "Support/MessagePump.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

namespace voxlane_test
{
namespace
{

using namespace tracktion_engine;
namespace ops = Brevane::EditOperations;

constexpr double rate = 48000.0;
// One step of a 24-bit sample at full scale 1.0, as 2^23 is 8388608.
constexpr double lsb24 = 1.0 / 8388608.0;

// The floor keeps silence finite: a gain of 0 gives -240 dB instead of minus infinity.
double toDb (double gain)     { return 20.0 * std::log10 (std::max (1.0e-12, gain)); }

/** A 1 kHz tone at loudDb for a second, then the same tone at quietDb for two. */
juce::AudioBuffer<float> speechAndHum (float loudDb, float quietDb)
{
    const int second = (int) rate;
    juce::AudioBuffer<float> b (1, 3 * second);

    for (int i = 0; i < b.getNumSamples(); ++i)
    {
        auto level = juce::Decibels::decibelsToGain (i < second ? loudDb : quietDb);
        // At 48 kHz a 1 kHz period is 48 samples long, so sample 12 falls on the crest and the
        // peak of the buffer is the level itself, with no error from sampling between crests.
        b.setSample (0, i, level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate));
    }

    return b;
}

// Stays all zero for a file that can't be read, so a comparison with a real format fails instead
// of crashing.
struct FileFormat
{
    double sampleRate = 0.0;
    int numChannels = 0, bitsPerSample = 0;
};

FileFormat formatOf (const juce::File& f)
{
    juce::WavAudioFormat wav;
    // The stream's ownership passes to the reader; the true argument has it deleted if no reader
    // can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (f.createInputStream().release(), true));
    return reader == nullptr ? FileFormat() : FileFormat { reader->sampleRate, (int) reader->numChannels, (int) reader->bitsPerSample };
}

//==============================================================================
TEST (PeakNormaliser, RewritesToTheTargetPeakOrMovesWhatNeedsNothing)
{
    TemporaryFolder folder;
    // This is 10^(-1/20), a peak of -1 dBFS.
    const double target = 0.8912509381337456;

    // moved tells a file that was passed on from one that was rewritten: the source is gone after
    // a move and still there after a rewrite.
    struct Case { const char* name; int bits; float peak; bool moved; };
    const Case cases[] =
    {
        { "a quiet 24-bit file is raised", 24, 0.25f, false },
        { "a loud 24-bit file is lowered", 24, 0.99f, false },
        { "a silent file is moved", 24, 0.0f, true },
        { "a 16-bit file at any level is rewritten as 24-bit", 16, 0.5f, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto source = writeSineWav (folder.getChildFile (juce::String (c.name) + ".wav"), { rate, 2, c.bits, 0.5 }, 440.0, c.peak);
        auto sourceBytes = source.loadFileAsString();
        auto dest = folder.getChildFile ("out.wav");
        // Removes the previous case's output, so the checks below can't succeed on an old file.
        dest.deleteFile();

        std::vector<float> progress;
        auto result = Brevane::normaliseAudioFile (source, dest, target, 24, [&] (float p) { progress.push_back (p); }, {});

        ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_EQ (c.moved, ! source.exists());
        EXPECT_EQ (24, formatOf (dest).bitsPerSample);
        EXPECT_EQ (2, formatOf (dest).numChannels);
        ASSERT_FALSE (progress.empty());
        EXPECT_FLOAT_EQ (1.0f, progress.back());
        EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));

        auto out = readWav (dest);
        // Half a second of tone is rounded to 24 bits, so the peak may miss the target by one
        // step. Silence has no gain that would reach the target and must stay at 0.
        EXPECT_NEAR (c.peak == 0.0f ? 0.0 : target, out.getMagnitude (0, out.getNumSamples()), 1.0 * lsb24);
    }
}

TEST (PeakNormaliser, AFileAlreadyAtTheTargetIsMovedUnchanged)
{
    TemporaryFolder folder;
    // Rounded to float first, so that the peak read from the file and the target passed in are the
    // same number and no gain is needed.
    const float target = (float) 0.8912509381337456;
    juce::AudioBuffer<float> b (1, 1000);
    b.clear();
    b.setSample (0, 10, target);
    // A lower peak of the other sign, which must not be taken for the file's peak.
    b.setSample (0, 20, -0.5f);
    auto source = writeBufferWav (folder.getChildFile ("at.wav"), b, rate, 32);
    auto dest = folder.getChildFile ("out.wav");

    // Written as float, so it reads back exactly; asked for 32 bits, it is moved.
    ASSERT_TRUE (Brevane::normaliseAudioFile (source, dest, target, 32, {}, {}).wasOk());
    EXPECT_FALSE (source.exists());
    EXPECT_EQ (target, readWav (dest).getSample (0, 10));
}

TEST (PeakNormaliser, FailuresSayWhatFailedAndLeaveTheDestinationAlone)
{
    TemporaryFolder folder;
    auto dest = folder.getChildFile ("out.wav");
    // The text serves as a marker: a failure that touches the destination would replace or remove
    // it, and the check after the last failure would see that.
    ASSERT_TRUE (dest.replaceWithText ("earlier"));
    auto garbage = folder.getChildFile ("garbage.wav");
    ASSERT_TRUE (garbage.replaceWithText ("not audio at all"));
    // Ten seconds make 480000 samples, about 1.44 million bytes once written as 24-bit. That is
    // far over the limit set below, and long enough for the peak pass to ask about cancelling
    // several times.
    auto good = writeSineWav (folder.getChildFile ("good.wav"), { rate, 1, 16, 10.0 }, 440.0, 0.25f);

    EXPECT_EQ (juce::String ("Failed to create a input stream."),
               Brevane::normaliseAudioFile (folder.getChildFile ("missing.wav"), dest, 0.9, 24, {}, {}).getErrorMessage());
    EXPECT_EQ (juce::String ("Failed to create a reader."),
               Brevane::normaliseAudioFile (garbage, dest, 0.9, 24, {}, {}).getErrorMessage());

    // Cancelled during the peak pass.
    int asked = 0;
    EXPECT_EQ (juce::String ("canceled"),
               Brevane::normaliseAudioFile (good, dest, 0.9, 24, {}, [&] { return ++asked > 3; }).getErrorMessage());

    // The disk fills up while the new file is written.
    juce::Result full = juce::Result::ok();
    {
        // The limit ends with this scope, before the folder is examined. The result is therefore
        // kept in a variable declared outside.
        ScopedFileSizeLimit disk (100000);
        ASSERT_TRUE (disk.isApplied());
        full = Brevane::normaliseAudioFile (good, dest, 0.9, 24, {}, {});
    }

    EXPECT_EQ (juce::String ("Failed to write."), full.getErrorMessage());
    EXPECT_EQ (juce::String ("earlier"), dest.loadFileAsString());
    EXPECT_TRUE (good.existsAsFile());
    // The three are out.wav, garbage.wav and good.wav; a temporary file left by any of the
    // failures would make a fourth.
    EXPECT_EQ (3, folder.getFolder().getNumberOfChildFiles (juce::File::findFiles, "*")) << "nothing half-written is left";
}

//==============================================================================
/** A project with six audio tracks holding speech-like tone followed by hum
    below the gate's threshold, and the gate registered. */
class AutomaticEffectTest  : public ::testing::Test
{
protected:
    AutomaticEffectTest()
    {
        // The pass puts gates on the tracks, so the engine has to know the plugin type before a
        // pass starts.
        engine->getPluginManager().createBuiltInType<NoiseGatePlugin>();
        podcast().createDirectory();
        edit = std::make_unique<Edit> (Edit::Options { *engine, {}, ProjectItemID (0, 1) });
        // Gives the edit a place in the temporary folder, beside podcast(), without the file ever
        // being written by these tests.
        edit->editFileRetriever = [this] { return folder.getChildFile ("Show.vxe"); };
        edit->ensureNumberOfAudioTracks (7);
    }

    ~AutomaticEffectTest() override
    {
        // Members are destroyed in reverse order, which would take the job slot and the selection
        // before the edit. Resetting here ends the edit while both of them, the folder and the
        // engine still exist.
        edit.reset();
    }

    juce::File podcast() const          { return folder.getChildFile ("Podcast"); }
    AudioTrack& track (int i) const     { return *getAudioTracks (*edit)[i]; }

    // Each recording is three seconds long, one of tone at loudDb and two of hum at -70 dB. A
    // failed ASSERT leaves only this helper, not the test that called it.
    void addRecording (int trackIndex, const juce::String& name, float loudDb, double start = 0.0)
    {
        auto file = writeBufferWav (podcast().getChildFile (name + ".wav"), speechAndHum (loudDb, -70.0f), rate, 24);
        auto clip = track (trackIndex).insertWaveClip (name, file, { { start, start + 3.0 }, 0.0 }, false);
        ASSERT_TRUE (clip != nullptr);
    }

    /** The plugin types of every audio track. */
    juce::String pluginSummary() const
    {
        juce::StringArray tracks;

        for (auto* t : getAudioTracks (*edit))
        {
            juce::StringArray types;

            // Disabled plugins are marked, so a plugin that comes back switched off changes the
            // summary as much as one that is missing, added or in another place.
            for (auto* p : *t->pluginList)
                types.add (p->getPluginType() + (p->isEnabled() ? "" : "(off)"));

            tracks.add (types.joinIntoString (","));
        }

        return tracks.joinIntoString (" | ");
    }

    // Combines the source file and the start of each clip, so that both a replaced recording and a
    // moved clip show up when two summaries are compared.
    juce::String clipSummary() const
    {
        juce::StringArray tracks;

        for (auto* t : getAudioTracks (*edit))
        {
            juce::StringArray clips;

            for (auto* c : t->getClips())
                if (auto* ac = dynamic_cast<AudioClipBase*> (c))
                    clips.add (ac->getCurrentSourceFile().getFileName() + "@" + juce::String (c->getPosition().getStart()));

            tracks.add (clips.joinIntoString (","));
        }

        return tracks.joinIntoString (" | ");
    }

    juce::StringArray podcastFiles() const
    {
        juce::StringArray names;

        for (auto& f : podcast().findChildFiles (juce::File::findFiles, false))
            names.add (f.getFileName());

        // A directory listing has no fixed order; sorted, two lists can be compared directly.
        names.sort (true);
        return names;
    }

    QuietUIBehaviour* ui() const    { return dynamic_cast<QuietUIBehaviour*> (&engine->getUIBehaviour()); }

    /** Runs the command to its end; the result's message, or "ok". */
    juce::String runPass (std::function<void()> afterStart = {})
    {
        juce::String outcome;
        bool done = false;
        // The callback writes to locals of this method, so it has to arrive before runPass()
        // returns. That is why the loop below pumps until done is set.
        ops::runAutomaticEffect (*edit, selection, runningJob, [&] (const juce::Result& r)
        {
            outcome = r.wasOk() ? juce::String ("ok") : r.getErrorMessage();
            done = true;
        });

        // Runs after the command has returned but before this method pumps any messages, so a
        // cancel given here comes before anything that waits for the message loop.
        if (afterStart != nullptr)
            afterStart();

        EXPECT_TRUE (pumpMessagesUntil ([&] { return done; }, 60000));
        return outcome;
    }

    // Declared first and so destroyed last, since the edit and the selection are built on this
    // engine.
    TestEngine engine { std::make_unique<QuietUIBehaviour>() };
    TemporaryFolder folder;
    std::unique_ptr<Edit> edit;
    SelectionManager selection { *engine };
    Brevane::RunningJobSlot runningJob;
};

TEST_F (AutomaticEffectTest, SixTracksAreGatedTheFirstFourNormalisedAndTheEditKeepsOneUndoStep)
{
    // Different levels tell the two treatments apart: the first four must all end at the same
    // peak, the last two must keep their own.
    const float levels[] = { -20.0f, -12.0f, -30.0f, -6.0f, -20.0f, -9.0f };

    // The sixth recording starts half a second late, which shows whether its place in time
    // survives the render.
    for (int i = 0; i < 6; ++i)
        addRecording (i, "mic" + juce::String (i + 1), levels[i], i == 5 ? 0.5 : 0.0);

    // States the pass must not hear, and must give back.
    track (0).setMute (true);
    // This track is not normalised, so a fader heard by the render would show: its peak would be
    // -30 dB instead of the -20 dB expected below.
    track (4).getVolumePlugin()->setVolumeDb (-10.0f);
    // Closes the set-up's undo step, so that the single undo at the end reaches the pass alone.
    edit->getUndoManager().beginNewTransaction();

    const auto pluginsBefore = pluginSummary();
    const auto clipsBefore = clipSummary();

    ASSERT_EQ (juce::String ("ok"), runPass());
    EXPECT_EQ (nullptr, runningJob);

    EXPECT_EQ (pluginsBefore, pluginSummary()) << "the gates are gone again";
    EXPECT_FALSE (Brevane::AutomaticEffectJob::getWorkFolder (*engine).exists());
    EXPECT_TRUE (ui()->messages.isEmpty()) << ui()->messages.joinIntoString ("\n");
    EXPECT_TRUE (track (0).isMuted (false));
    EXPECT_NEAR (-10.0f, track (4).getVolumePlugin()->getVolumeDb(), 1.0e-3f);

    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (i);
        ASSERT_EQ (1, track (i).getClips().size());
        auto* clip = dynamic_cast<AudioClipBase*> (track (i).getClips()[0].get());
        ASSERT_NE (nullptr, clip);
        // The start is 0 even for the recording placed at 0.5 s: the render begins with the edit,
        // and the delay becomes silence at the head of the file.
        EXPECT_EQ (0.0, clip->getPosition().getStart());

        auto file = clip->getCurrentSourceFile();
        // The recording already holds the plain name in the same folder, so the new file takes the
        // next free number: mic1.wav gives mic1(2).wav.
        EXPECT_EQ ("mic" + juce::String (i + 1) + "(2).wav", file.getFileName());

        auto format = formatOf (file);
        EXPECT_EQ (96000.0, format.sampleRate);
        EXPECT_EQ (24, format.bitsPerSample);
        // Tracks 0 to 3 give mono files, the later ones stereo.
        EXPECT_EQ (i < 4 ? 1 : 2, format.numChannels);

        auto audio = readWav (file);
        // Positions count samples of the 96 kHz result, not of the 48 kHz recording. For the sixth
        // track, start is 48000, the half second of silence.
        const int second = 96000, start = i == 5 ? second / 2 : 0;

        // The tone: normalised to -1 dBFS on the first four tracks, as recorded on the others.
        auto peak = audio.getMagnitude (0, 0, audio.getNumSamples());
        // The normalised peak is held to a far closer tolerance than the merely rendered one,
        // whose level has only passed through the gate and the change of sample rate.
        if (i < 4)
            EXPECT_NEAR (-1.0, toDb (peak), 0.0001);
        else
            EXPECT_NEAR (levels[i], toDb (peak), 0.01);

        // The hum under the threshold is gated away by the end of the recording.
        EXPECT_LT (toDb (audio.getMagnitude (0, start + 5 * second / 2, second / 2)), -100.0);
        // This window covers 0.5 to 0.75 s of the tone, clear of the gate's opening. The quietest
        // recording is at -30 dB, so -31 dB holds for every track, raised or not. The check before
        // it takes the last half second, 2.5 to 3 s, where even ungated hum would lie far above
        // -100 dB.
        EXPECT_GT (toDb (audio.getMagnitude (0, start + second / 2, second / 4)), -31.0) << "the speech passes";
    }

    // One undo takes the whole pass back, and nothing of the gates comes back with it.
    edit->undo();
    EXPECT_EQ (clipsBefore, clipSummary());
    EXPECT_EQ (pluginsBefore, pluginSummary());
}

TEST_F (AutomaticEffectTest, OnlyLaterTracksAreMovedAsRenderedAndProgressEndsAtEightTenths)
{
    addRecording (4, "guest", -20.0f);
    // Index 6 is the seventh track; together with index 4 it gives two items, neither of them
    // among the first four tracks.
    addRecording (6, "music", -10.0f);

    edit->getUndoManager().beginNewTransaction();
    const auto pluginsBefore = pluginSummary();
    auto items = ops::makeAutomaticEffectItems (*edit);
    ASSERT_EQ (2, items.size());
    EXPECT_TRUE (items[0].stereo && ! items[0].normalise);

    // Locked, so a second reporting thread shows as a failure here rather than as a torn vector.
    std::vector<float> progress;
    std::set<juce::Thread::ThreadID> reportingThreads;
    std::mutex progressLock;
    juce::String outcome;
    // outcome is written before done is set, and done is atomic, so the waiting thread reads
    // outcome only once it is complete.
    std::atomic<bool> done { false };
    // Made directly and not through runAutomaticEffect(), so the test receives the progress itself
    // and can open the items' destination files afterwards.
    auto job = ops::createAutomaticEffectJob ({ edit.get(), items },
                                             [&] (float p)
                                             {
                                                 const std::lock_guard<std::mutex> lock (progressLock);
                                                 progress.push_back (p);
                                                 reportingThreads.insert (juce::Thread::getCurrentThreadId());
                                             },
                                             [&] (const juce::Result& r) { outcome = r.wasOk() ? "ok" : r.getErrorMessage(); done = true; });
    // The false leaves ownership with the test, so the pool must let go of the job before the
    // pointer here is destroyed; removeJob() below sees to that.
    engine->getBackgroundJobs().addJob (job.get(), false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return done.load(); }, 60000));
    engine->getBackgroundJobs().pool.removeJob (job.get(), false, 10000);

    EXPECT_EQ (juce::String ("ok"), outcome);
    EXPECT_EQ (pluginsBefore, pluginSummary());
    EXPECT_EQ (0, edit->getUndoManager().getNumActionsInCurrentTransaction()) << "the gates came and went without undo steps";
    ASSERT_FALSE (progress.empty());
    EXPECT_EQ (1u, reportingThreads.size()) << "progress comes from one thread only";
    // The render accounts for progress up to 0.8. With no item to normalise, nothing is reported
    // beyond it.
    EXPECT_FLOAT_EQ (0.8f, progress.back());
    EXPECT_FLOAT_EQ (0.8f, job->getCurrentTaskProgress());
    EXPECT_TRUE (std::is_sorted (progress.begin(), progress.end()));

    auto guest = readWav (items[0].destination);
    EXPECT_EQ (2, guest.getNumChannels());
    EXPECT_NEAR (-20.0, toDb (guest.getMagnitude (0, 0, guest.getNumSamples())), 0.01);
}

TEST_F (AutomaticEffectTest, StaleFilesInTheWorkFolderAreClearedAndAnEmptyEditEndsAtOnce)
{
    // create() makes the missing parent folder too, so the work folder exists before the pass
    // begins.
    auto stale = Brevane::AutomaticEffectJob::getWorkFolder (*engine).getChildFile ("old.wav");
    ASSERT_TRUE (stale.create());

    auto started = juce::Time::getMillisecondCounter();
    EXPECT_EQ (juce::String ("ok"), runPass());
    // The counter is unsigned, so the difference stays right even if it wraps round between the
    // two readings.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 3000u);
    EXPECT_FALSE (stale.getParentDirectory().exists());
    EXPECT_TRUE (podcastFiles().isEmpty());
}

TEST_F (AutomaticEffectTest, CancelLeavesTheEditAndNoFilesAndShowsNothing)
{
    for (int i = 0; i < 6; ++i)
        addRecording (i, "mic" + juce::String (i + 1), -20.0f);

    edit->getUndoManager().beginNewTransaction();
    const auto pluginsBefore = pluginSummary();
    const auto clipsBefore = clipSummary();
    const auto filesBefore = podcastFiles();

    EXPECT_EQ (juce::String ("canceled"), runPass ([this] { runningJob->cancel(); }));
    // Gives late messages time to arrive, so that a warning or a change made after the cancel
    // would be caught by the checks below.
    pumpMessagesFor (200);

    EXPECT_EQ (pluginsBefore, pluginSummary());
    EXPECT_EQ (clipsBefore, clipSummary());
    EXPECT_EQ (filesBefore, podcastFiles());
    EXPECT_FALSE (Brevane::AutomaticEffectJob::getWorkFolder (*engine).exists());
    EXPECT_TRUE (ui()->messages.isEmpty());
}

TEST_F (AutomaticEffectTest, CancelDuringTheRenderStopsItAndLeavesNothingBehind)
{
    // A minute of audio on each of six tracks keeps the render busy long enough for the cancel to
    // land in the middle of it.
    for (int i = 0; i < 6; ++i)
    {
        auto file = writeSineWav (podcast().getChildFile ("long" + juce::String (i + 1) + ".wav"), { rate, 1, 24, 60.0 }, 440.0, 0.3f);
        ASSERT_TRUE (track (i).insertWaveClip ("long", file, { { 0.0, 60.0 }, 0.0 }, false) != nullptr);
    }

    edit->getUndoManager().beginNewTransaction();
    const auto pluginsBefore = pluginSummary();
    const auto clipsBefore = clipSummary();
    const auto filesBefore = podcastFiles();

    auto outcome = runPass ([this]
    {
        // Progress above 0.01 shows that rendering has really begun; a cancel before that would
        // only repeat the previous test.
        ASSERT_TRUE (pumpMessagesUntil ([this] { return runningJob != nullptr && runningJob->getCurrentTaskProgress() > 0.01f; }, 30000));
        runningJob->cancel();
    });

    EXPECT_EQ (juce::String ("canceled"), outcome);
    // Waits for the renders to leave the manager before the files are listed, since one still
    // running could write after the check.
    EXPECT_TRUE (pumpMessagesUntil ([this] { return engine->getRenderManager().getJobs().isEmpty(); }, 10000));
    EXPECT_EQ (pluginsBefore, pluginSummary());
    EXPECT_EQ (clipsBefore, clipSummary());
    EXPECT_EQ (filesBefore, podcastFiles());
    EXPECT_FALSE (Brevane::AutomaticEffectJob::getWorkFolder (*engine).exists());
    EXPECT_TRUE (ui()->messages.isEmpty());
}

TEST_F (AutomaticEffectTest, AFullDiskFailsThePassWithATextAndLeavesTheEditAlone)
{
    for (int i = 0; i < 6; ++i)
        addRecording (i, "mic" + juce::String (i + 1), -20.0f);

    edit->getUndoManager().beginNewTransaction();
    const auto pluginsBefore = pluginSummary();
    const auto clipsBefore = clipSummary();
    const auto filesBefore = podcastFiles();

    juce::String outcome;
    {
        // Set only after the recordings exist, as each of them takes about 432000 bytes. A
        // three-second mono result at 96 kHz and 24 bits needs about 864000, so it can't fit.
        ScopedFileSizeLimit disk (400000);
        ASSERT_TRUE (disk.isApplied());
        outcome = runPass();
    }

    // Only the start of the text is fixed; what follows is the detail of the render that failed.
    EXPECT_TRUE (outcome.startsWith ("Failed to render tracks: ")) << outcome;
    ASSERT_EQ (1, ui()->messages.size());
    EXPECT_EQ ("Failed: " + outcome, ui()->messages[0]);
    EXPECT_EQ (pluginsBefore, pluginSummary());
    EXPECT_EQ (clipsBefore, clipSummary());
    EXPECT_EQ (filesBefore, podcastFiles()) << "the new files are gone";
    EXPECT_FALSE (Brevane::AutomaticEffectJob::getWorkFolder (*engine).exists());
}

} // namespace
} // namespace voxlane_test
