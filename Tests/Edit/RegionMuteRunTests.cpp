/*
 * Checks that muting a time range, or what lies outside it, writes numbered copies of the source
 * files and points the clips at them, leaving the originals alone. Most tests place clips on
 * constant-level files, set the selected range, start the command through the panel and pump
 * messages until its worker is gone. They then compare clip sources, sample values, the number of
 * files and the warnings shown. The last test skips the worker and hands made-up results straight
 * to the finishing step.
 */
#include "Edit/EditPanelFixture.h"
#include "Edit/EditHooks.h"
#include "Edit/RegionMuteRun.h"
#include "Project/EditOperations.h"
#include "Project/RegionMuteWorker.h"
#include "App/EngineHelpers.h"

using namespace Brevane;
namespace te = tracktion_engine;

namespace
{
    struct RegionMuteRunTest  : public voxlane_test::EditPanelFixture
    {
        juce::File podcast, take;

        void SetUp() override
        {
            auto projectFile = createProject ("Show");
            ASSERT_NE (open (projectFile), nullptr);
            podcast = projectFile.getSiblingFile ("Podcast");
            // Six seconds of mono at 48 kHz make 288000 samples, each at 1.0, so a sample read
            // from a copy is directly the gain applied there.
            take = voxlane_test::writeConstantWav (podcast.getChildFile ("take.wav"), { 48000.0, 1, 32, 6.0 }, 1.0f);
            ASSERT_NE (getOrInsertAudioTrackAt (edit(), 1), nullptr);
            panel->selectionManager->deselectAll();
        }

        te::AudioClipBase* addClip (int track, double start, double end, double offset, const juce::File& file)
        {
            auto clip = tracks()[track]->insertWaveClip ("clip", file, { { start, end }, offset }, false);
            return clip.get();
        }

        /** The file the clip starting at that time plays now (clips are replaced when repointed). */
        juce::File sourceAt (int track, double start)
        {
            // Looks a clip up by track and start because pointers kept from addClip may be stale
            // after a run. Without a match it returns an empty File, which fails the comparison
            // with a real one.
            for (auto* c : EditOperations::getAudioClipsInRange (edit(), {}))
                if (c->getTrack() == tracks()[track] && std::abs (c->getPosition().getStart() - start) < 1.0e-9)
                    return c->getCurrentSourceFile();

            return {};
        }

        /** Runs the command and waits until the panel has let its worker go. */
        bool run (bool muteOutside, std::function<void()> afterStart = {})
        {
            EditHooks::processRegionMute (*panel, muteOutside);

            // Runs before messages are pumped, so a caller can still reach the worker through the
            // panel, as the cancel test does.
            if (afterStart != nullptr)
                afterStart();

            return voxlane_test::pumpMessagesUntil ([this] { return panel->regionMuteWorker == nullptr; }, 30000);
        }

        juce::StringArray& warnings()
        {
            return dynamic_cast<voxlane_test::QuietUIBehaviour&> (engine->getUIBehaviour()).messages;
        }

        int numFilesInPodcast()     { return podcast.getNumberOfChildFiles (juce::File::findFiles); }
    };

    struct Probe { int sample; float value; };

    void expectSamples (const juce::File& file, int length, std::initializer_list<Probe> probes)
    {
        SCOPED_TRACE (file.getFileName().toStdString());
        auto out = voxlane_test::readWav (file);
        ASSERT_EQ (out.getNumSamples(), length);

        for (auto& p : probes)
            EXPECT_NEAR (out.getSample (0, p.sample), p.value, 1.0e-6) << "sample " << p.sample;
    }
}

TEST_F (RegionMuteRunTest, MuteWritesNumberedCopiesSilencingTheRangeInEachClipsOwnFileTime)
{
    // A trimmed clip (offset 2 s at 10 s) and one at 10.5 s share take.wav; 11 s to 12 s
    // is 3 s to 4 s of the first clip's file and 0.5 s to 1.5 s of the second's.
    addClip (0, 10.0, 13.0, 2.0, take);
    addClip (1, 10.5, 14.0, 0.0, take);
    EditOperations::setSelectedRange (edit(), 11.0, 12.0);

    ASSERT_TRUE (run (false));

    auto second = podcast.getChildFile ("take(2).wav"), third = podcast.getChildFile ("take(3).wav");
    EXPECT_EQ (sourceAt (0, 10.0), second);
    EXPECT_EQ (sourceAt (1, 10.5), third);

    // The cut starts at 3 s, sample 144000, and ends at 4 s, sample 192000. Each ramp begins at
    // its boundary and lasts 480 samples, or 10 ms: the gain falls from 479/480 at 144000 to 0 at
    // 144479, then rises from 1/480 at 192000 to 1 at 192479.
    expectSamples (second, 288000, { { 143999, 1.0f }, { 144000, 479.0f / 480 }, { 144479, 0.0f },
                                     { 191999, 0.0f }, { 192000, 1.0f / 480 }, { 192479, 1.0f }, { 287999, 1.0f } });
    // The same ramps in this clip's file time: down from 24000 (0.5 s) to 24479, up from 72000
    // (1.5 s) to 72479.
    expectSamples (third, 288000, { { 23999, 1.0f }, { 24479, 0.0f }, { 71999, 0.0f }, { 72479, 1.0f } });
    expectSamples (take, 288000, { { 160000, 1.0f } });
    EXPECT_TRUE (warnings().isEmpty());
}

TEST_F (RegionMuteRunTest, PlayWithNothingSelectedSilencesTheOutsideOfEveryClip)
{
    addClip (0, 10.0, 13.0, 2.0, take);
    addClip (1, 30.0, 31.0, 0.0, take);    // wholly outside the range
    EditOperations::setSelectedRange (edit(), 11.0, 12.0);
    panel->selectionManager->deselectAll();

    ASSERT_TRUE (run (true));

    EXPECT_EQ (sourceAt (0, 10.0), podcast.getChildFile ("take(2).wav"));
    EXPECT_EQ (sourceAt (1, 30.0), podcast.getChildFile ("take(3).wav"));

    // The mirror image of muting the range: silence up to 144000, a rise over 480 samples, full
    // level to 191999, then a fall that reaches 0 at 192479.
    expectSamples (podcast.getChildFile ("take(2).wav"), 288000,
                   { { 0, 0.0f }, { 143999, 0.0f }, { 144000, 1.0f / 480 }, { 144479, 1.0f },
                     { 191999, 1.0f }, { 192479, 0.0f }, { 287999, 0.0f } });

    auto silent = voxlane_test::readWav (podcast.getChildFile ("take(3).wav"));
    EXPECT_EQ (silent.getMagnitude (0, 0, silent.getNumSamples()), 0.0f);
}

TEST_F (RegionMuteRunTest, CancelLeavesNoNewFileAndNoClipChanged)
{
    // Long files, more of them than cores, so the cancel meets them running or queued.
    auto count = juce::SystemStats::getNumPhysicalCpus() + 2;
    auto longTake = voxlane_test::writeConstantWav (podcast.getChildFile ("long.wav"), { 48000.0, 1, 16, 20.0 }, 0.5f);

    // Each clip lasts 20 s and starts 30 s after the previous one, on alternating tracks, so a
    // start time identifies one clip.
    for (int i = 0; i < count; ++i)
        addClip (i % 2, 30.0 * i, 30.0 * i + 20.0, 0.0, longTake);

    EditOperations::setSelectedRange (edit(), 0.0, 30.0 * count);

    ASSERT_TRUE (run (false, [this] { panel->regionMuteWorker->cancel(); }));

    // The two files are take.wav and long.wav, so no finished or partial copy is left.
    EXPECT_EQ (numFilesInPodcast(), 2);

    for (int i = 0; i < count; ++i)
        EXPECT_EQ (sourceAt (i % 2, 30.0 * i), longTake) << i;

    EXPECT_TRUE (warnings().isEmpty());
}

TEST_F (RegionMuteRunTest, AClipWhoseFileWasNotWrittenKeepsItsSoundAndTheFailureIsShown)
{
    auto other = voxlane_test::writeConstantWav (podcast.getChildFile ("other.wav"), { 48000.0, 1, 32, 6.0 }, 1.0f);
    addClip (0, 10.0, 13.0, 0.0, take);
    addClip (1, 10.0, 13.0, 0.0, other);
    EditOperations::setSelectedRange (edit(), 11.0, 12.0);

    // The second source is no longer audio when the run opens it.
    other.replaceWithText ("not audio");

    ASSERT_TRUE (run (false));

    // One unreadable source holds back the whole run: the clip on the good file keeps its source
    // as well, and no copy of it remains.
    EXPECT_EQ (sourceAt (0, 10.0), take);
    EXPECT_EQ (sourceAt (1, 10.0), other);
    EXPECT_EQ (numFilesInPodcast(), 2);
    // The engine has its own say about the damaged file; ours names both clips.
    auto shown = warnings().joinIntoString ("\n");
    EXPECT_TRUE (shown.contains ("These regions could not be processed and are unchanged:\nclip (take.wav): "));
    EXPECT_TRUE (shown.contains ("\nclip (other.wav): failed to open for read"));
}

TEST_F (RegionMuteRunTest, OnlyClipsWhoseFilesWereWrittenAreSwitchedWhenOthersFail)
{
    addClip (0, 10.0, 13.0, 0.0, take);
    addClip (1, 10.0, 13.0, 0.0, take);
    // Both clips use take.wav, yet their destinations must differ before either file exists:
    // take(2).wav for the first and take(3).wav for the second.
    auto targets = EditOperations::makeRegionMuteTargets (edit(), EditOperations::getAudioClipsInRange (edit(), {}), { 11.0, 12.0 });
    ASSERT_EQ (targets.size(), 2u);

    // The first was written; the second failed and left a partial file.
    ASSERT_TRUE (take.copyFileTo (targets[0].item.destination));
    targets[1].item.destination.replaceWithText ("RIFF");

    // The results are in the order of the targets, so the failure text belongs to the clip on the
    // second track. Its partial file must be deleted, while the first clip still moves to its
    // copy.
    auto failures = RegionMuteRun::finish (edit(), targets, false, { "", "failed to write" });

    EXPECT_EQ (sourceAt (0, 10.0), podcast.getChildFile ("take(2).wav"));
    EXPECT_EQ (sourceAt (1, 10.0), take);
    EXPECT_FALSE (podcast.getChildFile ("take(3).wav").exists());
    EXPECT_EQ (failures.joinIntoString ("|"), "clip (take.wav): failed to write");
}
