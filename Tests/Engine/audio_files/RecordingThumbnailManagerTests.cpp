/*
 * Checks how thumbnails of takes being recorded are shared and measured. The manager hands out one
 * shared thumbnail per file for as long as somebody holds it; reset sets its channels and rate,
 * and addBlock then extends it.
 */
#include <gtest/gtest.h>

#include "Support/TestEngine.h"

using namespace tracktion_engine;

namespace
{
    juce::AudioBuffer<float> constantBuffer (int numChannels, int numSamples, float level)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, numSamples);

        return buffer;
    }
}

TEST (RecordingThumbnailManager, SharesOneThumbnailPerFileOnlyWhileHeld)
{
    voxlane_test::TestEngine engine;
    auto& manager = engine->getRecordingThumbnailManager();
    // These paths serve as keys; no audio is written to them.
    const juce::File takeA ("/tmp/voxlane-recording/a.wav"), takeB ("/tmp/voxlane-recording/b.wav");

    auto a = manager.getThumbnailFor (takeA);
    auto alsoA = manager.getThumbnailFor (takeA);
    auto b = manager.getThumbnailFor (takeB);

    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a, alsoA);
    EXPECT_NE (a, b);
    EXPECT_EQ (a->file, takeA);

    a->reset (1, 48000.0);
    // 48000 samples at 48 kHz make one second, visible through alsoA because it is the same
    // object, and not through b.
    a->addBlock (0, constantBuffer (1, 48000, 0.5f), 0, 48000);
    EXPECT_DOUBLE_EQ (alsoA->getLength(), 1.0);
    EXPECT_DOUBLE_EQ (b->getLength(), 0.0);

    // Both references have to go, as either one would keep the old thumbnail alive.
    a = nullptr;
    alsoA = nullptr;

    // Dropped by everyone: the next take of that file starts empty.
    auto again = manager.getThumbnailFor (takeA);
    EXPECT_DOUBLE_EQ (again->getLength(), 0.0);
    EXPECT_EQ (again->thumb.getNumChannels(), 0);
}

TEST (RecordingThumbnailManager, LengthFollowsTheFurthestBlockAndResetStartsOver)
{
    voxlane_test::TestEngine engine;
    auto thumbnail = engine->getRecordingThumbnailManager().getThumbnailFor (juce::File ("/tmp/voxlane-recording/take.wav"));
    auto block = constantBuffer (2, 4800, 0.5f);

    thumbnail->reset (2, 48000.0);
    thumbnail->punchInTime = 12.5;

    // Blocks taken from the middle of a buffer, the later one arriving first.
    thumbnail->addBlock (9600, block, 2400, 2400);     // ends at 0.25 s
    // Ends at 0.1 s, which must not shorten the length.
    thumbnail->addBlock (0, block, 0, 4800);

    EXPECT_DOUBLE_EQ (thumbnail->getLength(), 0.25);
    EXPECT_EQ (thumbnail->thumb.getNumChannels(), 2);
    EXPECT_NEAR (thumbnail->thumb.getApproximatePeak(), 0.5f, 0.02f);

    float low = 0.0f, high = 0.0f;
    thumbnail->thumb.getApproximateMinMax (0.0, 0.1, 1, low, high);
    EXPECT_NEAR (high, 0.5f, 0.02f);

    thumbnail->reset (1, 44100.0);
    EXPECT_DOUBLE_EQ (thumbnail->getLength(), 0.0);
    EXPECT_EQ (thumbnail->thumb.getNumChannels(), 1);
    // reset clears the audio but leaves the punch-in time alone.
    EXPECT_DOUBLE_EQ (thumbnail->punchInTime, 12.5);
}
