/*
 * Checks how regions on a track are combined into one rendered file that replaces them, and what
 * is left after an undo, a cancel or a failed render. A test places recordings of constant value
 * with waveClip(), starts the work through combine(), then compares the layout, the files and the
 * samples. Because each source has its own value, a sample shows which region was playing at that
 * moment. The renders start from the message loop, so a combine can't finish until combine() pumps
 * it.
 */
#include "Project/EditOperationsFixture.h"
#include "Project/ClipCombine.h"
#include "Engine/audio_files/AudioFile.h"
#include "Engine/plugins/VolumeAndPanPlugin.h"
#include "Support/MessagePump.h"
#include "Support/TemporaryFolder.h"
#include "Support/FileSizeLimit.h"
#include "Support/WavFixtures.h"
#include <future>

using namespace Brevane;
namespace te = tracktion_engine;
using voxlane_test::pumpMessagesUntil;

namespace
{
    /** An edit saved as a project file in a temporary folder, with its "Podcast"
        folder beside it and source recordings elsewhere. */
    class CombineFixture  : public voxlane_test::EditOperationsFixture
    {
    public:
        CombineFixture() : EditOperationsFixture (2)
        {
            auto projectFile = folder.getChildFile ("Show/Show.vxp");
            // Also creates the Show folder; the Podcast folder is found beside this file.
            projectFile.create();
            edit->editFileRetriever = [projectFile] { return projectFile; };
        }

        juce::File podcast() const      { return folder.getChildFile ("Show/Podcast"); }

        juce::File source (const juce::String& name, double seconds, float value, int channels = 1)
        {
            // Kept out of the Podcast folder, so that podcastFiles() lists no recordings. Written
            // as 32-bit, the value is not rounded to 24 bits before the render.
            return voxlane_test::writeConstantWav (folder.getChildFile ("Elsewhere/" + name + ".wav"),
                                                   { 48000.0, channels, 32, seconds }, value);
        }

        te::Clip& waveClip (int trackIndex, const juce::File& file, double start, double end)
        {
            // The offset is 0, so a clip plays its file from the beginning. The file may be longer
            // than the clip.
            auto c = track (trackIndex).insertWaveClip (file.getFileNameWithoutExtension(), file, { { start, end }, 0.0 }, false);
            jassert (c != nullptr);
            return *c;
        }

        /** Runs a combine to its end; the number of onDone calls. */
        int combine (std::function<void (int& calls)> start)
        {
            // start receives a reference to calls, and the callback it hands over must count
            // there.
            int calls = 0;
            start (calls);
            pumpMessagesUntil ([&] { return calls > 0; }, 30000);
            // The condition is never true, so this pumps for the full 150 ms and a second,
            // unwanted onDone call is counted too.
            pumpMessagesUntil ([] { return false; }, 150);
            return calls;
        }

        juce::Array<juce::File> podcastFiles() const
        {
            return podcast().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
        }

        voxlane_test::TemporaryFolder folder;
    };
}

TEST (ClipCombine, AbuttingRegionsBecomeOneRegionPlayingTheirMixInTheProjectFolder)
{
    CombineFixture f;
    auto& a = f.waveClip (0, f.source ("take", 2.0, 0.25f), 1.0, 2.0);
    f.waveClip (0, f.source ("other", 2.0, -0.5f), 2.0, 2.5);
    // An empty file that occupies the name, so the result has to become take(2).wav.
    f.podcast().getChildFile ("take.wav").create();

    // Muted and faded down: the render is dry and at 0 dB, and the states come back.
    f.track (0).setMute (true);
    // If the render heard the fader, the first region's 0.25 would come out near 0.125; if it
    // heard the mute, as silence.
    f.track (0).getVolumePlugin()->setVolumeDb (-6.0f);
    f.startNewUndoStep();

    // An edit just before, still in the open undo step, is not part of the combine's.
    f.track (1).setName ("Guest");
    // Taken after the rename, so the undo must remove the combine and keep the name "Guest".
    auto before = f.xml();

    f.selection.deselectAll();
    f.selection.addToSelection (&a);
    f.selection.addToSelection (f.track (0).getClips()[1].get());

    EXPECT_EQ (f.combine ([&] (int& calls)
    {
        EditOperations::combineSelectedClips (*f.edit, f.selection, [&] { ++calls; });

        // As if the render took longer than the edit waits before it closes an undo step.
        f.edit->flushUndoTransactionTimer();
    }), 1);

    ASSERT_EQ (f.track (0).getClips().size(), 1);
    auto* combined = dynamic_cast<te::AudioClipBase*> (f.track (0).getClips()[0].get());
    ASSERT_NE (combined, nullptr);
    EXPECT_EQ (combined->getName(), "take(2)");
    EXPECT_NEAR (combined->getPosition().getStart(), 1.0, 1.0e-9);
    EXPECT_NEAR (combined->getPosition().getEnd(), 2.5, 1.0e-9);

    auto file = f.podcast().getChildFile ("take(2).wav");
    EXPECT_EQ (combined->getCurrentSourceFile(), file);

    te::AudioFile info (*f.engine, file);
    EXPECT_EQ (info.getNumChannels(), 1);
    EXPECT_EQ (info.getSampleRate(), 48000.0);
    EXPECT_EQ (info.getInfo().bitsPerSample, 24);

    auto samples = voxlane_test::readWav (file);
    // From 1.0 to 2.5 s is 1.5 s, and 1.5 x 48000 is 72000.
    ASSERT_EQ (samples.getNumSamples(), 72000);

    // Sample 47999 is the last of the first region and 48000 the first of the second, so a gap, an
    // overlap or a fade at the joint would show in one of them.
    for (int i : { 0, 47999 })
        EXPECT_NEAR (samples.getSample (0, i), 0.25f, 1.0e-6) << i;

    for (int i : { 48000, 71999 })
        EXPECT_NEAR (samples.getSample (0, i), -0.5f, 1.0e-6) << i;

    EXPECT_TRUE (f.track (0).isMuted (false));
    EXPECT_NEAR (f.track (0).getVolumePlugin()->getVolumeDb(), -6.0f, 0.01f);
    EXPECT_EQ (EditOperations::currentRenderJob, nullptr);
    EXPECT_TRUE (f.ui->warnings.isEmpty());

    // One undo takes the whole combine back.
    f.edit->undo();
    EXPECT_EQ (f.xml(), before);
}

TEST (ClipCombine, SelectedSpanTakesTheRegionsInsideItAndKeepsTheGapsSilent)
{
    CombineFixture f;
    auto& first = f.waveClip (0, f.source ("first", 4.0, 0.1f), 5.0, 8.0);
    f.waveClip (0, f.source ("middle", 1.0, 0.2f), 8.5, 9.0);
    auto& last = f.waveClip (0, f.source ("last", 4.0, 0.3f), 10.0, 12.0);
    f.waveClip (1, f.source ("alone", 1.0, 0.4f), 0.0, 1.0);

    f.selection.deselectAll();
    f.selection.addToSelection (&first);
    f.selection.addToSelection (&last);

    auto groups = EditOperations::getCombineGroups (f.selection);
    ASSERT_EQ (groups.size(), 1);
    // "middle" was not selected; it is taken because it lies between the two selected regions.
    // "alone" is on another track and stays out.
    EXPECT_EQ (f.names (groups[0]), "first middle last");

    EXPECT_EQ (f.combine ([&] (int& calls) { EditOperations::combineClips (*f.edit, groups, [&] { ++calls; }); }), 1);
    EXPECT_EQ (f.layout(), "first 5-12 | alone 0-1");

    auto samples = voxlane_test::readWav (f.podcast().getChildFile ("first.wav"));
    ASSERT_EQ (samples.getNumSamples(), 7 * 48000);

    struct Probe { double seconds; float value; };

    // The times are edit times and the file starts at 5 s. 7.99999 gives 2.99999 x 48000 =
    // 143999.52, cut to 143999, the last sample before the gap; 8.0 gives 144000, the first silent
    // one.
    for (auto p : { Probe { 5.0, 0.1f }, Probe { 7.99999, 0.1f }, Probe { 8.0, 0.0f }, Probe { 8.49999, 0.0f },
                    Probe { 8.5, 0.2f }, Probe { 8.99999, 0.2f }, Probe { 9.0, 0.0f }, Probe { 10.0, 0.3f }, Probe { 11.99999, 0.3f } })
        EXPECT_NEAR (samples.getSample (0, (int) ((p.seconds - 5.0) * 48000.0)), p.value, 1.0e-6) << p.seconds;
}

TEST (ClipCombine, GroupsComeFromSelectedTracksWithTwoOrMoreRegionsAndStereoTracksRenderTwoChannels)
{
    CombineFixture f;
    f.waveClip (0, f.source ("single", 1.0, 0.5f), 0.0, 1.0);
    f.waveClip (1, f.source ("left", 1.0, 0.5f), 0.0, 1.0);
    f.waveClip (1, f.source ("right", 1.0, 0.5f), 2.0, 3.0);
    EditOperations::setTrackStereo (f.track (1), true);

    // Both tracks are selected, but T0 holds a single region and so forms no group; it must come
    // through unchanged.
    f.select ({ "T0", "T1" });
    EXPECT_EQ (f.combine ([&] (int& calls) { EditOperations::combineSelectedClips (*f.edit, f.selection, [&] { ++calls; }); }), 1);

    EXPECT_EQ (f.layout(), "single 0-1 | left 0-3");
    te::AudioFile info (*f.engine, f.podcast().getChildFile ("left.wav"));
    EXPECT_EQ (info.getNumChannels(), 2);
    EXPECT_EQ (info.getSampleRate(), 48000.0);
}

TEST (ClipCombine, NothingToCombineEndsAtOnceAndTheJobItselfSaysSo)
{
    CombineFixture f;
    auto& only = f.waveClip (0, f.source ("only", 1.0, 0.5f), 0.0, 1.0);
    auto before = f.xml();

    int calls = 0;
    EditOperations::combineClipList (*f.edit, { &only }, [&] { ++calls; });
    // Checked without pumping any messages, so the callback must have run inside the call itself.
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (EditOperations::currentRenderJob, nullptr);
    EXPECT_EQ (f.xml(), before);
    EXPECT_TRUE (f.podcastFiles().isEmpty());

    // A job given nothing doesn't wait to be cancelled.
    juce::String result;
    auto job = EditOperations::createClipsCombineRenderJob ({ f.edit.get(), {} }, [] (float) {},
                                                           [&] (const juce::Result& r) { result = r.getErrorMessage(); });
    auto run = std::async (std::launch::async, [&] { return job->runJob(); });
    auto ended = run.wait_for (std::chrono::seconds (5)) == std::future_status::ready;

    // The destructor of a future from std::async waits for its thread, so a job that hangs must be
    // told to stop or the test would never end.
    if (! ended)
        job->signalJobShouldExit();

    EXPECT_TRUE (ended);
    // get() also waits for the thread to finish, which is why the result is read only after it.
    EXPECT_EQ (run.get(), juce::ThreadPoolJob::jobHasFinished);
    EXPECT_EQ (result, "There are no regions to combine.");
}

TEST (ClipCombine, CancelOrAFailedRenderLeavesTheRegionsAndNoFiles)
{
    struct Case { const char* name; bool cancel; const char* warning; };

    const Case cases[] =
    {
        { "cancel", true, "" },
        { "disk full, with a readable file left at the destination", false, "The regions could not be combined." },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CombineFixture f;
        auto& a = f.waveClip (0, f.source ("take", 30.0, 0.5f), 0.0, 30.0);
        auto& b = f.waveClip (0, f.source ("more", 30.0, 0.5f), 30.0, 60.0);
        f.startNewUndoStep();
        auto layoutBefore = f.layout();

        // Declared outside the callback below, so the limit stays in force while combine() pumps
        // and the renders run.
        std::unique_ptr<voxlane_test::ScopedFileSizeLimit> diskFull;
        // Remains -1 if onDone never runs, which the check for 0 then catches.
        int rendersStillRunning = -1;

        auto calls = f.combine ([&] (int& n)
        {
            // By the end every render has returned: none can write after the files are deleted.
            EditOperations::combineClipList (*f.edit, { &a, &b }, [&]
            {
                ++n;
                rendersStillRunning = 0;

                for (auto* r : f.engine->getRenderManager().getJobs())
                    rendersStillRunning += r->hasFinished() ? 0 : 1;
            });
            ASSERT_NE (EditOperations::currentRenderJob, nullptr);

            // Nothing has rendered yet: the renders start from the message loop.
            if (c.cancel)
            {
                EditOperations::currentRenderJob->cancel();
            }
            else
            {
                // A render that fails must not take a readable file it finds for its result.
                voxlane_test::writeConstantWav (f.podcast().getChildFile ("take.wav"), { 48000.0, 1, 16, 1.0 }, 0.5f);
                // Set after the planted file is written. That one takes about 96000 bytes and
                // would fit, but a minute of mono 24-bit audio needs about 8.6 million.
                diskFull = std::make_unique<voxlane_test::ScopedFileSizeLimit> (200000);
                ASSERT_TRUE (diskFull->isApplied());
            }
        });

        diskFull.reset();

        EXPECT_EQ (calls, 1);
        EXPECT_EQ (rendersStillRunning, 0);
        EXPECT_EQ (f.layout(), layoutBefore);
        EXPECT_EQ (f.ui->warnings.joinIntoString ("|"), c.warning);
        EXPECT_EQ (EditOperations::currentRenderJob, nullptr);
        // The planted take.wav must be gone as well, since it stood at the failed render's
        // destination.
        EXPECT_TRUE (f.podcastFiles().isEmpty());
    }
}
