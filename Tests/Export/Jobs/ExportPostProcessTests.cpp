// The export's post-process on generated WAV files: loudness lowered to the
// target (never raised), streaming progress, cancelling, and the failures.

#include <gtest/gtest.h>
#include <cmath>

#include "Export/Jobs/ExportPostProcess.h"
#include "Export/Jobs/LoudnessNormalizer.h"
#include "Support/TemporaryFolder.h"
#include "Support/WavFixtures.h"

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    /** Integrated loudness of a file, measured here independently of the code under test. */
    double measureFile (const juce::File& f)
    {
        double rate = 0;
        auto audio = readWav (f, &rate);
        auto n = LoudnessNormalizer::create (std::move (audio), (int) rate);
        n->measure ([] { return false; });
        auto v = n->getLoudness();
        return v.empty() ? 0.0 : v[0];
    }

    struct PostProcessTest  : public ::testing::Test
    {
        TemporaryFolder folder;
        juce::WavAudioFormat wav;

        juce::File source (double peakDb, double seconds = 10.0)
        {
            // writeSineWav takes a linear peak; a stereo 1 kHz sine reads its peak level in LUFS.
            return writeSineWav (folder.getFolder().getChildFile ("render.wav"), { 48000.0, 2, 24, seconds },
                                 1000.0, (float) std::pow (10.0, peakDb / 20.0));
        }

        PostProcessParameters params (const juce::File& src, int bitDepth = 24)
        {
            PostProcessParameters p;
            p.source = src.getFullPathName();
            p.destination = folder.getFolder().getChildFile ("out.wav").getFullPathName();
            p.sourceFormat = &wav;
            p.destinationFormat = &wav;
            p.bitDepth = bitDepth;
            p.loudnessLevel = -16.0;
            p.normalizeLoudness = true;
            p.shouldCancel = [] { return false; };
            return p;
        }
    };
}

TEST_F (PostProcessTest, LoudProgrammeIsLoweredToTheTarget)
{
    auto p = params (source (-10.0));
    auto result = postProcess (p);
    ASSERT_EQ (result.getState(), ExportJobState::copying) << result.getErrorMessage();
    EXPECT_NEAR (measureFile (juce::File (p.destination)), -16.0, 0.1);
}

TEST_F (PostProcessTest, QuietProgrammeIsWrittenUnchanged)
{
    auto src = source (-20.0);
    auto p = params (src);
    ASSERT_EQ (postProcess (p).getState(), ExportJobState::copying);

    auto in = readWav (src), out = readWav (juce::File (p.destination));
    ASSERT_EQ (out.getNumSamples(), in.getNumSamples());
    ASSERT_EQ (out.getNumChannels(), 2);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (0, std::memcmp (in.getReadPointer (ch), out.getReadPointer (ch), sizeof (float) * (size_t) in.getNumSamples()));
}

TEST_F (PostProcessTest, AKnownLoudnessSkipsTheMeasuringPass)
{
    auto p = params (source (-10.0, 2.0));
    p.measuredLoudness = -13.0;     // deliberately not what the file holds
    int checks = 0;
    p.shouldCancel = [&] { ++checks; return false; };
    ASSERT_EQ (postProcess (p).getState(), ExportJobState::copying);

    auto in = readWav (juce::File (p.source)), out = readWav (juce::File (p.destination));
    EXPECT_NEAR (out.getSample (0, 100) / in.getSample (0, 100), std::pow (10.0, -3.0 / 20.0), 1e-4);
    EXPECT_EQ (checks, 2);     // one pass of 96000 frames in blocks of 65536
}

TEST_F (PostProcessTest, ProgressClimbsToOneInBothModes)
{
    for (bool loudness : { false, true })
    {
        SCOPED_TRACE (loudness);
        auto p = params (source (-10.0, 4.0), 16);
        p.normalizeLoudness = loudness;
        std::vector<double> seen;
        p.onProgress = [&] (double v) { seen.push_back (v); };
        ASSERT_EQ (postProcess (p).getState(), ExportJobState::copying);

        ASSERT_FALSE (seen.empty());
        EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end()));
        EXPECT_GE (seen.front(), 0.0);
        EXPECT_EQ (seen.back(), 1.0);
    }
}

TEST_F (PostProcessTest, CancelAfterTheFirstBlockStops)
{
    for (bool loudness : { false, true })
    {
        SCOPED_TRACE (loudness);
        auto p = params (source (-10.0, 4.0));
        p.normalizeLoudness = loudness;
        int checks = 0;
        p.shouldCancel = [&] { return ++checks > 1; };
        EXPECT_EQ (postProcess (p).getState(), ExportJobState::cancelled);
        EXPECT_EQ (checks, 2);
    }
}

TEST_F (PostProcessTest, FailuresSayWhy)
{
    auto empty = writeConstantWav (folder.getFolder().getChildFile ("empty.wav"), { 48000.0, 2, 24, 0.0 }, 0.0f);
    auto missing = folder.getFolder().getChildFile ("missing.wav");
    juce::LAMEEncoderAudioFormat brokenEncoder (folder.getFolder().getChildFile ("no-such-encoder"));

    struct Case { const char* name; std::function<void (PostProcessParameters&)> change; juce::String message; };
    const Case cases[] = {
        { "no audio", [&] (auto& p) { p.source = empty.getFullPathName(); }, "The export produced no audio." },
        { "missing source", [&] (auto& p) { p.source = missing.getFullPathName(); },
          "Failed to open the file to read:" + missing.getFullPathName() },
        { "encoder writes nothing", [&] (auto& p) { p.destinationFormat = &brokenEncoder; p.qualityOptionIndex = 22; },
          "Failed to convert the file format of the postProcess file." },
        { "unwritable destination", [&] (auto& p) { p.destination = "/proc/no-such/out.wav"; },
          "Failed to open the file to write:/proc/no-such/out.wav" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = params (source (-10.0, 1.0));
        c.change (p);
        auto result = postProcess (p);
        EXPECT_EQ (result.getState(), ExportJobState::failed);
        EXPECT_EQ (result.getErrorMessage(), c.message);
    }
}

TEST_F (PostProcessTest, ALongProgrammeMeasuredInPartsMeetsTheTargetAsClosely)
{
    // 130 s whose level steps every 7 s, so the parts measured side by side differ.
    const int rate = 48000, n = 130 * rate;
    juce::AudioBuffer<float> programme (2, n);

    for (int i = 0; i < n; ++i)
    {
        const auto level = 0.05f + 0.3f * (float) ((i / (7 * rate)) % 4);
        const auto v = level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * i / rate);
        programme.setSample (0, i, v);
        programme.setSample (1, i, 0.5f * v);
    }

    auto src = writeBufferWav (folder.getFolder().getChildFile ("long.wav"), programme, rate, 24);
    auto p = params (src);
    p.loudnessLevel = -20.0;
    ASSERT_EQ (postProcess (p).getState(), ExportJobState::copying);
    EXPECT_NEAR (measureFile (juce::File (p.destination)), -20.0, 0.05);
}
