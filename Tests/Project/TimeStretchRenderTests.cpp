// Rendering tracks alone into files, and flattening the tracks for the
// time-stretch mode: what the new files hold, what happens to the regions and
// track states, and what a failed, cancelled or empty run leaves.

#include <gtest/gtest.h>

#include "Project/EditOperations.h"
#include "Project/TimeStretchRender.h"
#include "Project/TracksRenderJob.h"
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

// Sample rate of the sources. The flattened files are expected at 96000, so one second is 48000
// samples in a source and 96000 in a flattened file.
constexpr double rate = 48000.0;

/** Upward zero crossings per second over a range of a channel. */
double measureFrequency (const juce::AudioBuffer<float>& b, int start, int end, double sampleRate)
{
    int crossings = 0;
    auto* d = b.getReadPointer (0);

    // Starts one sample in, because each step looks back at the one before. Only a step from below
    // zero to zero or above counts, so a sample of exactly zero isn't counted twice and silence
    // gives 0.
    for (int i = start + 1; i < end; ++i)
        if (d[i - 1] < 0.0f && d[i] >= 0.0f)
            ++crossings;

    // For example, 1500 crossings between samples 120000 and 264000 at 96000 Hz give 1500 x 96000
    // / 144000 = 1000 Hz. One crossing more or less at the ends shifts that by under 1 Hz.
    return crossings * sampleRate / (end - start);
}

/** The first and one past the last sample louder than the threshold. */
juce::Range<int> findSound (const juce::AudioBuffer<float>& b, float threshold)
{
    // A first of -1 means nothing loud has been met yet. Only the outermost loud samples count, so
    // the zero crossings inside a tone don't split it.
    int first = -1, last = -1;

    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (0, i)) > threshold)
        {
            if (first < 0)
                first = i;

            last = i;
        }

    // The range is half open, hence last + 1, which makes its length the number of samples
    // spanned. Silence gives an empty range at 0.
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

// What a WAV file's header says. All fields stay zero when the file can't be opened, so a test
// comparing them fails with readable values and no null reader is touched.
struct FileFormat
{
    double sampleRate = 0.0;
    int numChannels = 0, bitsPerSample = 0;
    juce::int64 length = 0;
};

FileFormat formatOf (const juce::File& f)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (f.createInputStream().release(), true));

    if (reader == nullptr)
        return {};

    return { reader->sampleRate, (int) reader->numChannels, (int) reader->bitsPerSample, reader->lengthInSamples };
}

/** A project folder with its "Podcast" folder, an edit saved beside it and a selection. */
class TimeStretchRenderTest  : public ::testing::Test
{
protected:
    TimeStretchRenderTest()
    {
        podcast().createDirectory();
        edit = std::make_unique<Edit> (Edit::Options { *engine, {}, ProjectItemID (0, 1) });
        // Gives the edit a file path beside the Podcast folder, where the tests look for the
        // flattened files. The fixture only names Show.vxe and doesn't write it.
        edit->editFileRetriever = [this] { return folder.getChildFile ("Show.vxe"); };
        // More tracks than any test fills, so each run also meets tracks without regions.
        edit->ensureNumberOfAudioTracks (4);
    }

    ~TimeStretchRenderTest() override
    {
        // The edit goes before the selection manager and the job slot, which are declared after it
        // and would otherwise be destroyed first.
        edit.reset();
    }

    juce::File podcast() const      { return folder.getChildFile ("Podcast"); }
    AudioTrack& track (int i) const { return *getAudioTracks (*edit)[i]; }

    WaveAudioClip& addClip (AudioTrack& t, const juce::File& source, double start, double end)
    {
        // The zero offset makes every region play its source from the beginning, wherever it lies
        // on the track. The final false leaves regions already there untouched.
        auto clip = t.insertWaveClip (source.getFileNameWithoutExtension(), source, { { start, end }, 0.0 }, false);
        jassert (clip != nullptr);
        return *clip;
    }

    /** Runs the flattening and waits for its onDone; false when it never came. */
    bool flatten (std::function<void()> afterStart = {})
    {
        // A count and not a flag, so that a second call of onDone shows up in the check below.
        int done = 0;
        ops::renderTracksForTimeStretch (*edit, selection, [&done] (const juce::Result&) { ++done; }, runningJob);

        if (afterStart != nullptr)
            afterStart();

        auto finished = pumpMessagesUntil ([&] { return done > 0; }, 30000);
        // Goes on pumping after the first result to give a wrongly repeated one the chance to
        // arrive.
        pumpMessagesFor (50);
        EXPECT_LE (done, 1);
        return finished;
    }

    /** Each audio track's regions (file, start, end) and its mute, solo and fader. */
    juce::String tracksSummary() const
    {
        juce::StringArray tracks;

        for (auto* t : getAudioTracks (*edit))
        {
            juce::String s;
            // The false arguments ask for the track's own switches, leaving out what other tracks
            // impose on it. A muted track without solo at -6 dB starts with "M--6.00dB"; two
            // decimals hide rounding in the fader's conversion.
            s << (t->isMuted (false) ? "M" : "-") << (t->isSolo (false) ? "S" : "-")
              << juce::String (t->getVolumePlugin()->getVolumeDb(), 2) << "dB";

            // Clips that aren't audio are left out of the text, so a change to one would not show
            // in a comparison.
            for (auto* c : t->getClips())
                if (auto* ac = dynamic_cast<AudioClipBase*> (c))
                    s << " " << ac->getCurrentSourceFile().getFileName() << "@" << c->getPosition().getStart()
                      << "-" << c->getPosition().getEnd();

            tracks.add (s);
        }

        return tracks.joinIntoString (" | ");
    }

    /** Tones on the first two tracks and an item for each into the "out" folder,
        rendered one at a time, so the second render waits its turn behind the first. */
    std::pair<Brevane::TrackRenderItem, Brevane::TrackRenderItem> twoTracksRenderedOneAtATime (double seconds, double outputRate)
    {
        for (int i = 0; i < 2; ++i)
            addClip (track (i), writeSineWav (podcast().getChildFile ("tone" + juce::String (i + 1) + ".wav"),
                                              { rate, 1, 24, seconds }, 440.0, 0.5f), 0.0, seconds);

        auto out = folder.getChildFile ("out");
        EXPECT_TRUE (out.createDirectory());
        // With one render at a time per edit, the second item can't start until the first has
        // ended, which the cancel tests depend on.
        engine->getRenderManager().setMaxRendersPerEdit (1);

        // Both items are mono (the false) and 24-bit. The tracks must outlive the items, which
        // hold plain pointers to them.
        return { { &track (0), out.getChildFile ("first.wav"), false, 24, outputRate },
                 { &track (1), out.getChildFile ("second.wav"), false, 24, outputRate } };
    }

    juce::StringArray podcastFiles() const
    {
        juce::StringArray names;

        for (auto& f : podcast().findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
            names.add (f.getFileName());

        // A folder search promises no order, so the names are sorted to compare equal to a fixed
        // list.
        names.sort (true);
        return names;
    }

    int numHiddenFiles() const
    {
        // The first count includes hidden files and podcastFiles() doesn't, so the difference is
        // the hidden ones, such as a temporary file left behind. It holds only while Podcast has
        // no sub-folders, which the second count would include.
        return podcast().getNumberOfChildFiles (juce::File::findFiles) - podcastFiles().size();
    }

    // Declared first and so destroyed last, since the edit and the selection manager are built on
    // it.
    TestEngine engine;
    TemporaryFolder folder;
    std::unique_ptr<Edit> edit;
    SelectionManager selection { *engine };
    Brevane::RunningJobSlot runningJob;
};

//==============================================================================
TEST_F (TimeStretchRenderTest, NeedsTrackRenderOnlyForTracksThatAreNotOneRegionFromZero)
{
    auto sine = writeSineWav (podcast().getChildFile ("sine.wav"), { rate, 1, 24, 1.0 });

    struct Case { const char* name; std::vector<std::pair<double, double>> clips; bool expected; };
    const Case cases[] =
    {
        { "no regions", {}, false },
        { "one region from 0", { { 0.0, 1.0 } }, false },
        { "one region from 0.5 s", { { 0.5, 1.5 } }, true },
        { "two regions", { { 0.0, 1.0 }, { 2.0, 3.0 } }, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (auto* clip : track (1).getClips())
            clip->removeFromParentTrack();

        // Track 0 gets a region that needs no render in every case, so the answer hangs on track 1
        // alone. Both tracks are emptied between cases; a region left over would make two on a
        // track and turn the answer to true.
        addClip (track (0), sine, 0.0, 1.0);

        for (auto& [start, end] : c.clips)
            addClip (track (1), sine, start, end);

        EXPECT_EQ (c.expected, ops::needsTrackRender (*edit));

        for (auto* clip : track (0).getClips())
            clip->removeFromParentTrack();
    }
}

TEST_F (TimeStretchRenderTest, HalfSpeedRegionBecomesOneRegionFromZeroOfDoubleLengthAtTheSamePitch)
{
    // One second of 1 kHz, played at half speed with the pitch kept, from 1 s to 3 s.
    auto sine = writeSineWav (podcast().getChildFile ("take.wav"), { rate, 1, 24, 1.0 }, 1000.0, 0.5f);
    // The range is already the stretched length: one second of source at a ratio of 0.5 lasts 2 s,
    // from 1 s to 3 s. The check below makes sure the settings left it so.
    auto& stretched = addClip (track (0), sine, 1.0, 3.0);
    stretched.setTimeStretchMode (TimeStretcher::soundtouchBetter);
    stretched.setSpeedRatio (0.5);
    ASSERT_NEAR (2.0, stretched.getPosition().getLength(), 1.0e-9);

    // A stereo track with two regions; take.wav is taken, so its file is take(2).wav.
    auto dc = writeConstantWav (podcast().getChildFile ("dc.wav"), { rate, 2, 24, 1.0 }, 0.25f);
    ops::setTrackStereo (track (2), true);
    // Half a second each, at 0.5 s and 2 s, which leaves a silent gap from 1 s to 2 s to look for
    // in the result.
    addClip (track (2), dc, 0.5, 1.0);
    addClip (track (2), dc, 2.0, 2.5);

    // States a render must not hear, and must give back.
    track (0).setMute (true);
    track (2).getVolumePlugin()->setVolumeDb (-6.0f);
    edit->getUndoManager().beginNewTransaction();

    ASSERT_TRUE (flatten());
    EXPECT_EQ (nullptr, runningJob);

    // Each new file takes the name of its track's source with a number added. The two tracks
    // without regions yield no file.
    EXPECT_EQ (juce::StringArray ({ "dc(2).wav", "dc.wav", "take(2).wav", "take.wav" }), podcastFiles());
    EXPECT_EQ (0, numHiddenFiles());

    ASSERT_EQ (1, track (0).getClips().size());
    auto* flat = dynamic_cast<WaveAudioClip*> (track (0).getClips()[0].get());
    ASSERT_NE (nullptr, flat);
    EXPECT_EQ (0.0, flat->getPosition().getStart());
    // The new region ends where the old one did. The second before the old start is now silence
    // inside the file.
    EXPECT_NEAR (3.0, flat->getPosition().getEnd(), 1.0e-6);
    EXPECT_EQ (podcast().getChildFile ("take(2).wav"), flat->getCurrentSourceFile());
    EXPECT_TRUE (selection.isSelected (track (2).getClips()[0].get()));

    auto takeFormat = formatOf (podcast().getChildFile ("take(2).wav"));
    EXPECT_EQ (96000.0, takeFormat.sampleRate);
    EXPECT_EQ (1, takeFormat.numChannels);
    EXPECT_EQ (24, takeFormat.bitsPerSample);
    // 3 s at 96000 Hz.
    EXPECT_EQ (288000, takeFormat.length);

    double fileRate = 0.0;
    auto take = readWav (podcast().getChildFile ("take(2).wav"), &fileRate);
    // The threshold is a tenth of the tone's peak of 0.5, low enough to find its edges.
    auto sound = findSound (take, 0.05f);
    // The tolerance of 4000 samples, about 42 ms, allows for the stretcher's soft edges.
    EXPECT_NEAR (96000, sound.getStart(), 4000) << "the sound still starts at 1 s";
    EXPECT_NEAR (192000, sound.getLength(), 4000) << "twice the source's second";
    // Measures from 1.25 s to 2.75 s, well inside the tone. Plain slowing down without keeping the
    // pitch would give 500 Hz here.
    EXPECT_NEAR (1000.0, measureFrequency (take, 120000, 264000, fileRate), 5.0) << "at the source's pitch";
    EXPECT_NEAR (0.5f, take.getMagnitude (0, 120000, 144000), 0.05f) << "muted track rendered anyway";

    // The stereo track: two channels, its regions at full level, silence between them.
    ASSERT_EQ (1, track (2).getClips().size());
    auto dcFormat = formatOf (podcast().getChildFile ("dc(2).wav"));
    EXPECT_EQ (2, dcFormat.numChannels);
    EXPECT_EQ (96000.0, dcFormat.sampleRate);
    auto dcRendered = readWav (podcast().getChildFile ("dc(2).wav"));
    // Sample 72000 is 0.75 s, inside the first region. With the fader heard it would be near
    // 0.125.
    EXPECT_NEAR (0.25f, dcRendered.getSample (1, 72000), 1.0e-4f) << "rendered at 0 dB, not at the fader's -6 dB";
    // Samples 100000 to 180000 are about 1.04 s to 1.88 s, inside the gap between the regions.
    EXPECT_EQ (0.0f, dcRendered.getMagnitude (0, 100000, 80000));

    EXPECT_TRUE (track (0).isMuted (false));
    EXPECT_NEAR (-6.0f, track (2).getVolumePlugin()->getVolumeDb(), 1.0e-3f);
    EXPECT_TRUE (track (1).getClips().isEmpty());
}

TEST_F (TimeStretchRenderTest, OneUndoTakesTheWholeFlatteningBackHoweverLongTheRenderTakes)
{
    auto sine = writeSineWav (podcast().getChildFile ("take.wav"), { rate, 1, 24, 1.0 });
    addClip (track (0), sine, 0.5, 1.5);
    track (0).setMute (true);
    // A solo on another track would silence track 0 if the render heard it, so the run has to work
    // around it and an undo has to bring it back.
    track (1).setSolo (true);
    track (2).getVolumePlugin()->setVolumeDb (-6.0f);
    // Closes the set-up's undo step, so the single undo below can't reach into it.
    edit->getUndoManager().beginNewTransaction();
    // The whole state as text, so anything the undo fails to restore shows, not just the regions.
    auto before = edit->state.toXmlString();

    // As if the render took longer than the edit waits before it closes an undo step.
    ASSERT_TRUE (flatten ([this] { edit->flushUndoTransactionTimer(); }));
    ASSERT_EQ (1, track (0).getClips().size());
    EXPECT_EQ (0.0, track (0).getClips()[0]->getPosition().getStart());

    edit->undo();
    EXPECT_EQ (before, edit->state.toXmlString()) << "the regions and the mute, solo and fader states, in one step";
    EXPECT_TRUE (track (0).isMuted (false));
    EXPECT_TRUE (track (1).isSolo (false));
}

TEST_F (TimeStretchRenderTest, ARenderThatCannotCompleteLeavesTheRegionsAndNoFiles)
{
    auto noise = writeSineWav (podcast().getChildFile ("long.wav"), { rate, 1, 24, 20.0 }, 440.0, 0.5f);
    // Starting at 0.5 s makes the track one that needs a render.
    addClip (track (1), noise, 0.5, 20.0);
    track (1).setSolo (true);
    edit->getUndoManager().beginNewTransaction();
    auto before = tracksSummary();
    auto filesBefore = podcastFiles();

    {
        // Room for the sources as they are, not for 20 s at 96 kHz.
        ScopedFileSizeLimit disk (200000);
        ASSERT_TRUE (disk.isApplied());
        // True only says that onDone came. The failure itself shows in the files and tracks
        // checked below.
        ASSERT_TRUE (flatten());
    }

    EXPECT_EQ (filesBefore, podcastFiles()) << "the reserved file is gone again";
    EXPECT_EQ (0, numHiddenFiles());
    EXPECT_EQ (before, tracksSummary());
    EXPECT_TRUE (track (1).isSolo (false));
}

TEST_F (TimeStretchRenderTest, CancelStopsTheRenderLeavesTheRegionsAndDeletesTheReservedFiles)
{
    auto sine = writeSineWav (podcast().getChildFile ("long.wav"), { rate, 1, 24, 30.0 }, 440.0, 0.5f);
    edit->getUndoManager().beginNewTransaction();
    addClip (track (0), sine, 1.0, 30.0);
    track (0).setMute (true);
    // The region and the mute share the step before this one. Anything the cancelled run recorded
    // would land in a step of its own, and the undo at the end would take that back instead of the
    // region.
    edit->getUndoManager().beginNewTransaction();
    auto before = tracksSummary();

    int done = 0;
    ops::renderTracksForTimeStretch (*edit, selection, [&done] (const juce::Result&) { ++done; }, runningJob);
    // The slot is filled by the time the call returns, so a cancel is possible before any message
    // is handled.
    ASSERT_NE (nullptr, runningJob);

    runningJob->cancel();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return done > 0; }, 30000));
    // Time for a late second onDone to arrive and for the stopped render to leave the manager's
    // list.
    pumpMessagesFor (300);

    EXPECT_EQ (1, done);
    EXPECT_EQ (juce::StringArray ({ "long.wav" }), podcastFiles());
    EXPECT_EQ (0, numHiddenFiles());
    EXPECT_EQ (before, tracksSummary());
    EXPECT_TRUE (engine->getRenderManager().getJobs().isEmpty()) << "the render was stopped";

    // The run left no step of its own: the next undo takes back what was done before it.
    edit->flushUndoTransactionTimer();
    edit->undo();
    EXPECT_TRUE (track (0).getClips().isEmpty());
    EXPECT_FALSE (track (0).isMuted (false));
}

TEST_F (TimeStretchRenderTest, AnEditWithoutRegionsEndsAtOnceAndChangesNothing)
{
    auto before = tracksSummary();
    auto started = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (flatten());
    // The unsigned subtraction stays right even when the millisecond counter wraps round between
    // the two readings.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 2000u);
    EXPECT_EQ (before, tracksSummary());
    EXPECT_TRUE (podcastFiles().isEmpty());
}

//==============================================================================
struct JobOutcome
{
    // Appended to on the message thread only, through makeJob's posted message, so the tests can
    // read it there without a lock.
    juce::StringArray results;
    std::atomic<int> numResults { 0 };
};

/** The job (its renders started), whose result lands in the outcome. */
std::shared_ptr<Brevane::TracksRenderJob> makeJob (const Brevane::TracksRenderParams& params, JobOutcome& outcome)
{
    return ops::createTracksRenderJob (params, [] (float) {}, [&outcome] (const juce::Result& r)
    {
        // The result is turned into text at once and posted, so it doesn't matter which thread the
        // job reports from. The outcome is held by reference and must still exist when the message
        // runs, which is why the tests wait for numResults.
        juce::MessageManager::callAsync ([&outcome, text = r.wasOk() ? juce::String ("ok") : r.getErrorMessage()]
        {
            outcome.results.add (text);
            // Raised after the text is added, so a count above zero means the text is there.
            ++outcome.numResults;
        });
    });
}

std::shared_ptr<Brevane::TracksRenderJob> startJob (Engine& engine, const Brevane::TracksRenderParams& params, JobOutcome& outcome)
{
    auto job = makeJob (params, outcome);
    // The false keeps the pool from owning the job: the shared pointer does, and finishJob must
    // take the job out of the pool before letting go of it.
    engine.getBackgroundJobs().addJob (job.get(), false);
    return job;
}

void finishJob (Engine& engine, std::shared_ptr<Brevane::TracksRenderJob>& job)
{
    // Waits up to 10 s for the job to leave the pool, without interrupting it. Dropping the last
    // reference earlier would leave the pool with a pointer to a deleted job.
    engine.getBackgroundJobs().pool.removeJob (job.get(), false, 10000);
    job.reset();
}

TEST_F (TimeStretchRenderTest, JobWithNoItemsSucceedsAtOnce)
{
    JobOutcome outcome;
    auto job = startJob (*engine, { edit.get(), {} }, outcome);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return outcome.numResults > 0; }, 1000));
    EXPECT_EQ (juce::StringArray ({ "ok" }), outcome.results);
    // With no renders there is nothing to average, and the progress stays at 0 even though the job
    // succeeded.
    EXPECT_EQ (0.0f, job->getCurrentTaskProgress());
    finishJob (*engine, job);
}

TEST_F (TimeStretchRenderTest, JobRendersEachItemAloneAndFailsWhenOneRenderFails)
{
    auto a = writeConstantWav (podcast().getChildFile ("a.wav"), { rate, 1, 24, 1.0 }, 0.5f);
    auto b = writeConstantWav (podcast().getChildFile ("b.wav"), { rate, 1, 24, 1.0 }, -0.25f);
    addClip (track (0), a, 0.0, 1.0);
    addClip (track (1), b, 0.5, 1.0);

    auto out = folder.getChildFile ("out");
    ASSERT_TRUE (out.createDirectory());
    // The destination already exists, so the checks on a.wav below also show that a render
    // replaces what was there.
    ASSERT_TRUE (out.getChildFile ("a.wav").replaceWithText ("an old file"));

    Brevane::TrackRenderItem itemA { &track (0), out.getChildFile ("a.wav"), false, 24, 48000.0 };
    // Differs from the first item in channels and bit depth, to show that each render follows its
    // own item's settings.
    Brevane::TrackRenderItem itemB { &track (1), out.getChildFile ("b.wav"), true, 16, 48000.0 };

    JobOutcome outcome;
    auto job = startJob (*engine, { edit.get(), { itemA, itemB } }, outcome);
    EXPECT_EQ (2, job->getRenders().size());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return outcome.numResults > 0; }, 30000));
    EXPECT_EQ (juce::StringArray ({ "ok" }), outcome.results);
    EXPECT_FLOAT_EQ (1.0f, job->getCurrentTaskProgress());
    finishJob (*engine, job);

    auto renderedA = readWav (out.getChildFile ("a.wav"));
    auto renderedB = readWav (out.getChildFile ("b.wav"));
    ASSERT_EQ (1, renderedA.getNumChannels());
    ASSERT_EQ (2, renderedB.getNumChannels());
    ASSERT_EQ (48000, renderedA.getNumSamples());
    EXPECT_NEAR (0.5f, renderedA.getSample (0, 100), 1.0e-6f) << "track a alone";
    // The first 24000 samples are the half second before b's region. Track a plays 0.5 throughout
    // it, so exact silence shows that a was not mixed in.
    EXPECT_EQ (0.0f, renderedB.getMagnitude (0, 0, 24000)) << "track b alone, silent before its region";
    // Sample 30000 is 0.625 s, inside the region. Channel 1 shows that the mono source reaches
    // both sides, and the tolerance is about three 16-bit steps.
    EXPECT_NEAR (-0.25f, renderedB.getSample (1, 30000), 1.0e-4f);
    EXPECT_EQ (16, formatOf (out.getChildFile ("b.wav")).bitsPerSample);

    // The same again with no room on the disk: a failure naming the files, and no files.
    JobOutcome failed;
    {
        ScopedFileSizeLimit disk (20000);
        ASSERT_TRUE (disk.isApplied());
        job = startJob (*engine, { edit.get(), { itemA, itemB } }, failed);
        // Waits inside the scope, so the limit holds until the job has reported. At 48000 x 3 and
        // 48000 x 4 bytes, both files are too large for 20000.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return failed.numResults > 0; }, 30000));
    }

    finishJob (*engine, job);
    ASSERT_EQ (1, failed.results.size());
    EXPECT_TRUE (failed.results[0].startsWith ("The render did not complete: ")) << failed.results[0];
    EXPECT_TRUE (failed.results[0].contains ("a.wav"));
    // The good files of the first run are gone too, since the second run wrote to the same
    // destinations.
    EXPECT_FALSE (out.getChildFile ("a.wav").exists());
    EXPECT_FALSE (out.getChildFile ("b.wav").exists());
}

TEST_F (TimeStretchRenderTest, CancelStopsARenderWhoseTurnComesJustAfterIt)
{
    // A minute at 96 kHz, so that the first render is still going when the cancel comes.
    auto [first, second] = twoTracksRenderedOneAtATime (60.0, 96000.0);
    auto out = first.destination.getParentDirectory();

    // The job is cancelled while it waits for its renders, or while it still
    // waits for a thread of its own (its renders already going).
    struct Case { const char* name; bool jobStillQueued; };
    const Case cases[] = { { "job running", false }, { "job still queued", true } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& pool = engine->getBackgroundJobs().pool;
        // A manual-reset event, so one signal frees every thread waiting on it. The shared pointer
        // keeps it alive for pool jobs that outlast this pass of the loop.
        auto letGo = std::make_shared<juce::WaitableEvent> (true);

        JobOutcome outcome;
        // Only made here, not yet given to the pool, so the threads can be taken before the job
        // asks for one.
        auto job = makeJob ({ edit.get(), { first, second } }, outcome);

        // The first render is on the pool ahead of them, so these take every other thread.
        if (c.jobStillQueued)
            for (int i = 1; i < pool.getNumThreads(); ++i)
                pool.addJob ([letGo] { letGo->wait (30000); });

        engine->getBackgroundJobs().addJob (job.get(), false);

        // Held here the whole time, as anyone polling the renders' progress holds them:
        // the second render, waiting behind the first, starts as the cancel stops the first.
        auto renders = job->getRenders();
        ASSERT_EQ (2, renders.size());
        // Progress above zero proves that the first render really has a thread, which the count of
        // waiters relies on.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return renders[0]->getCurrentTaskProgress() > 0.0f; }, 30000));
        ASSERT_FALSE (renders[1]->isRunning());

        if (c.jobStillQueued)
            ASSERT_FALSE (job->isRunning());
        else
            ASSERT_TRUE (pumpMessagesUntil ([&] { return job->isRunning(); }, 30000));

        job->cancel();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return outcome.numResults > 0; }, 30000));
        // This job's text is "canceled" with one l, unlike the "cancelled" a pad render reports.
        EXPECT_EQ (juce::StringArray ({ "canceled" }), outcome.results);

        // The job may report before its renders have wound down, so their end is awaited
        // separately before their results and files are checked.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return renders[0]->hasFinished() && renders[1]->hasFinished(); }, 30000));
        EXPECT_FALSE (renders[0]->hasCompletedOk());
        EXPECT_FALSE (renders[1]->hasCompletedOk()) << "the render after the cancel did not run";
        EXPECT_EQ (0, out.getNumberOfChildFiles (juce::File::findFiles));

        // Frees the held threads before finishJob waits on the pool, in case the job is still
        // queued behind them.
        letGo->signal();
        finishJob (*engine, job);
    }
}

TEST_F (TimeStretchRenderTest, CancelAfterOneRenderCompletedLeavesNoneOfTheFiles)
{
    // Short enough for the first render to complete, unlike in the test above.
    auto [first, second] = twoTracksRenderedOneAtATime (5.0, 48000.0);
    auto out = first.destination.getParentDirectory();

    JobOutcome outcome;
    auto job = startJob (*engine, { edit.get(), { first, second } }, outcome);
    auto renders = job->getRenders();
    ASSERT_EQ (2, renders.size());

    // No message is handled meanwhile, so the second render stays in its queue
    // and the job has not heard that the first one ended: the cancel meets one
    // render complete with its file in place and one still to come.
    auto waitWithoutMessages = [] (const std::function<bool()>& condition)
    {
        for (auto deadline = juce::Time::getMillisecondCounter() + 30000; juce::Time::getMillisecondCounter() < deadline;)
        {
            if (condition())
                return true;

            juce::Thread::sleep (2);
        }

        return false;
    };

    ASSERT_TRUE (waitWithoutMessages ([&] { return renders[0]->hasFinished(); }));
    ASSERT_TRUE (renders[0]->hasCompletedOk());
    ASSERT_TRUE (first.destination.existsAsFile());

    job->cancel();
    // Still without messages: the job has to handle the cancel and delete the finished file
    // without help from the message thread.
    ASSERT_TRUE (waitWithoutMessages ([&] { return job->hasCompleted(); }));
    EXPECT_FALSE (first.destination.exists()) << "the completed render's file was left behind";

    // The result travels as a posted message, so it can't be seen until messages are pumped again.
    // The second render gets its turn here too and must end without completing.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return outcome.numResults > 0 && renders[1]->hasFinished(); }, 30000));
    EXPECT_EQ (juce::StringArray ({ "canceled" }), outcome.results);
    EXPECT_FALSE (renders[1]->hasCompletedOk());
    EXPECT_EQ (0, out.getNumberOfChildFiles (juce::File::findFiles));

    finishJob (*engine, job);
}

} // namespace
} // namespace voxlane_test
