/*
 * Turns a time range on the edit's timeline into one work item per clip, then runs the first item
 * through the real worker to show that the numbers mean what they should. Each item names the
 * clip's source, a fresh destination in the Podcast folder beside the project file, and the range
 * counted in the source file's own time. The edit finds that folder through its file retriever, so
 * the retriever is set before any targets are made and taken away at the end.
 */
#include "Project/EditOperationsFixture.h"
#include "Project/RegionMuteItems.h"
#include "Support/MessagePump.h"
#include "Support/TemporaryFolder.h"
#include "Support/WavFixtures.h"

using namespace Brevane;
namespace te = tracktion_engine;

TEST (RegionMuteItems, ResultsGoToTheProjectPodcastFolderWhereverTheSourceLivesAndKeepTheRangeInFileTime)
{
    voxlane_test::EditOperationsFixture f (1);
    voxlane_test::TemporaryFolder folder;

    auto projectFile = folder.getChildFile ("Show/Show.vxp");
    projectFile.create();
    // The destination folder is derived from this file's location, and the source below lies
    // outside it on purpose.
    f.edit->editFileRetriever = [projectFile] { return projectFile; };

    auto source = voxlane_test::writeConstantWav (folder.getChildFile ("Card/REC0001.wav"), { 48000.0, 1, 32, 3.0 }, 1.0f);
    // File time is timeline time minus the clip's start plus its offset. For this clip the range
    // 1.0 to 1.5 becomes 1.0 - 0.75 + 0.5 = 0.75 to 1.25.
    auto a = f.track().insertWaveClip ("a", source, { { 0.75, 2.25 }, 0.5 }, false);
    auto b = f.track().insertWaveClip ("b", source, { { 3.0, 4.0 }, 0.0 }, false);
    ASSERT_TRUE (a != nullptr && b != nullptr);

    auto targets = EditOperations::makeRegionMuteTargets (*f.edit, { a.get(), b.get() }, { 1.0, 1.5 });
    ASSERT_EQ (targets.size(), 2u);

    auto podcast = folder.getChildFile ("Show/Podcast");
    EXPECT_EQ (targets[0].clip.get(), a.get());
    EXPECT_EQ (targets[0].item.source, source);
    EXPECT_EQ (targets[0].item.destination, podcast.getChildFile ("REC0001.wav"));
    // Both clips share one source, so the second name gets a number. Its file exists as soon as
    // the targets are made, before a worker has run.
    EXPECT_EQ (targets[1].item.destination, podcast.getChildFile ("REC0001(2).wav"));
    EXPECT_TRUE (targets[1].item.destination.existsAsFile());
    EXPECT_DOUBLE_EQ (targets[0].item.regionStart, 0.75);
    EXPECT_DOUBLE_EQ (targets[0].item.regionEnd, 1.25);
    // The second clip starts at 3.0, after the range, and still gets a target. Its times are 1.0 -
    // 3.0 = -2.0 and -1.5, passed on as they are and not clamped to the file.
    EXPECT_DOUBLE_EQ (targets[1].item.regionStart, -2.0);
    EXPECT_DOUBLE_EQ (targets[1].item.regionEnd, -1.5);

    // Region play of the first: only 0.75 s to 1.25 s of the file stays, with its ramps.
    auto worker = RegionMuteWorker::create();
    bool done = false;
    worker->onComplete = [&] { done = true; };
    worker->setRequest ({ { targets[0].item }, true });
    ASSERT_TRUE (worker->start());
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return done; }, 20000));

    auto out = voxlane_test::readWav (targets[0].item.destination);
    ASSERT_EQ (out.getNumSamples(), 144000);
    // At 48 kHz the range is samples 36000 to 60000, with ramps of 480 samples. Silence lasts to
    // 35999, full level is reached at 36479 and held to 59999, and the ramp after the range ends
    // in silence at 60479.
    EXPECT_EQ (out.getSample (0, 35999), 0.0f);
    EXPECT_EQ (out.getSample (0, 36479), 1.0f);
    EXPECT_EQ (out.getSample (0, 59999), 1.0f);
    EXPECT_EQ (out.getSample (0, 60479), 0.0f);
    // The source's folder still holds one file, so nothing was written beside the recording.
    EXPECT_EQ (source.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);

    // Without a project folder there is nowhere to write.
    f.edit->editFileRetriever = nullptr;
    EXPECT_TRUE (EditOperations::makeRegionMuteTargets (*f.edit, { a.get() }, { 1.0, 1.5 }).empty());
}
