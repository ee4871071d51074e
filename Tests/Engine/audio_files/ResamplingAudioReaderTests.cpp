/*
 * Checks that resampled reading gives the same samples however the reads are cut up, and that it
 * moves nothing in time. A WAV file is written to a temporary folder, opened as a plain reader and
 * handed to the resampling reader, whose samples are pulled into a buffer. One read of the whole
 * is the reference for reads in small blocks and in shuffled order; each way of reading gets its
 * own reader, so no position or filter state carries over. An impulse then pins down the absolute
 * timing, which such comparisons cannot show.
 */
#include <gtest/gtest.h>

#include "Engine/audio_files/ResamplingAudioReader.h"
#include "Support/TemporaryFolder.h"
#include "Support/WavFixtures.h"

using namespace tracktion_engine;
using voxlane_test::maxDifference;

namespace
{
    std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
    {
        juce::WavAudioFormat wav;
        // The released stream belongs to the reader from here on, and the true flag has it deleted
        // if no reader can be made.
        return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
    }

    juce::AudioBuffer<float> readAll (juce::AudioFormatReader& reader)
    {
        juce::AudioBuffer<float> b ((int) reader.numChannels, (int) reader.lengthInSamples);
        reader.read (&b, 0, b.getNumSamples(), 0, true, true);
        return b;
    }

    /** Reads [start, start + num) into dest at the same place. */
    void readInto (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& dest, int start, int num)
    {
        // The last block is cut to what is left. With 44100 samples and blocks of 333, the block
        // at 43956 reads 144.
        num = juce::jmin (num, dest.getNumSamples() - start);
        reader.read (&dest, start, num, start, true, true);
    }
}

TEST (ResamplingAudioReader, ReadsInPiecesOrAfterJumpsGiveWhatOneReadGives)
{
    struct Case
    {
        const char* name;
        // The ratio is how many source samples one output sample advances, so 96 kHz at speed 0.7
        // to 48 kHz gives 1.4.
        double sourceRate, ratio;
        float tolerance;        // float rounding; a sample out of place shows as about 0.5
    };

    const Case cases[] =
    {
        { "48 kHz to 44.1 kHz",               48000.0, 48000.0 / 44100.0,       1.0e-5f },
        { "44.1 kHz to 48 kHz",               44100.0, 44100.0 / 48000.0,       1.0e-5f },
        { "96 kHz at speed 0.7 to 48 kHz",    96000.0, 0.7 * 2.0,               1.0e-5f },
        { "44.1 kHz at speed 1.3 to 48 kHz",  44100.0, 1.3 * 44100.0 / 48000.0, 1.0e-5f },
        { "a speed with no short period",     48000.0, 1.2345678,               1.0e-2f },   // within 0.005 of a sample
        { "8 kHz to 48 kHz",                   8000.0, 8000.0 / 48000.0,        1.0e-5f },
    };

    voxlane_test::TemporaryFolder folder;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // Full-band noise on two channels, so any shift or glitch shows.
        juce::Random random (7);
        juce::AudioBuffer<float> noise (2, (int) c.sourceRate);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < noise.getNumSamples(); ++i)
                noise.setSample (ch, i, random.nextFloat() - 0.5f);

        auto file = voxlane_test::writeBufferWav (folder.getChildFile ("noise.wav"), noise, c.sourceRate, 32);

        ResamplingAudioReader whole (openWav (file), c.ratio, 48000.0);
        ASSERT_TRUE (whole.isValid());
        // Taking off 1.0e-9 keeps a quotient a hair above a whole number from gaining a sample:
        // the first case must give 44100, not 44101. At ratio 1.4, 96000 samples give 68571.4, so
        // 68572.
        EXPECT_EQ (whole.lengthInSamples, (juce::int64) std::ceil (noise.getNumSamples() / c.ratio - 1.0e-9));
        EXPECT_EQ (whole.numChannels, 2u);
        EXPECT_EQ (whole.sampleRate, 48000.0);
        auto expected = readAll (whole);

        // Blocks of an odd size, one after another.
        ResamplingAudioReader pieces (openWav (file), c.ratio, 48000.0);
        juce::AudioBuffer<float> inPieces (2, expected.getNumSamples());

        for (int start = 0; start < inPieces.getNumSamples(); start += 333)
            readInto (pieces, inPieces, start, 333);

        EXPECT_LT (maxDifference (inPieces, expected), c.tolerance);

        // The same blocks out of order: every read is a jump, backwards or forwards.
        ResamplingAudioReader jumps (openWav (file), c.ratio, 48000.0);
        juce::AudioBuffer<float> afterJumps (2, expected.getNumSamples());
        const int blockSize = 4001;
        const int numBlocks = (afterJumps.getNumSamples() + blockSize - 1) / blockSize;

        // Stepping by 7 visits each block once as long as numBlocks is not a multiple of 7. For
        // 44100 samples there are 12 blocks, taken as 0, 7, 2, 9 and so on; a block left out would
        // keep uninitialised samples.
        for (int k = 0; k < numBlocks; ++k)
            readInto (jumps, afterJumps, ((k * 7) % numBlocks) * blockSize, blockSize);

        EXPECT_LT (maxDifference (afterJumps, expected), c.tolerance);
    }
}

TEST (ResamplingAudioReader, AnImpulseKeepsItsTime)
{
    struct Case { double sourceRate, outputRate; };
    const Case cases[] = { { 48000.0, 44100.0 }, { 44100.0, 48000.0 }, { 22050.0, 48000.0 } };

    voxlane_test::TemporaryFolder folder;

    for (auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.sourceRate << " Hz to " << c.outputRate << " Hz");

        // At 0.1 s, a whole sample at both rates.
        auto file = voxlane_test::writeImpulseWav (folder.getChildFile ("impulse.wav"), { c.sourceRate, 1, 32, 0.5 }, 0.1);
        ResamplingAudioReader reader (openWav (file), c.sourceRate / c.outputRate, c.outputRate);
        auto out = readAll (reader);

        auto* d = out.getReadPointer (0);
        // Compares by magnitude, so a peak of either sign is found.
        auto peak = (int) (std::max_element (d, d + out.getNumSamples(),
                                             [] (float x, float y) { return std::abs (x) < std::abs (y); }) - d);
        auto expected = (int) std::llround (0.1 * c.outputRate);

        EXPECT_EQ (peak, expected);

        // No fraction of a sample either: the filter's response is symmetric about it.
        EXPECT_NEAR (d[expected - 1], d[expected + 1], 1.0e-5f);
        EXPECT_NEAR (d[expected - 5], d[expected + 5], 1.0e-5f);
    }
}
