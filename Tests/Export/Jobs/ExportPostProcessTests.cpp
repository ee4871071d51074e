// The export's post-process on generated WAV files: loudness lowered to the
// target (never raised), a float programme past full scale, the stages'
// progress, cancelling, the failures, and reading back an encoded file.

#include <gtest/gtest.h>
#include <cmath>

#include "Export/Jobs/ExportPostProcess.h"
#include "Export/Jobs/LoudnessNormalizer.h"
#include "Support/LoudnessProbe.h"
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
        return integratedLoudness (audio, rate);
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
    int checksWhenMeasured = 0;
    auto p = params (source (-10.0, 2.0));
    p.shouldCancel = [&] { ++checksWhenMeasured; return false; };
    ASSERT_EQ (postProcess (p).getState(), ExportJobState::copying);

    p.measuredLoudness = -13.0;     // deliberately not what the file holds
    int checks = 0;
    double gain = 0.0;
    p.shouldCancel = [&] { ++checks; return false; };
    p.onGainChosen = [&] (double g) { gain = g; };
    ASSERT_EQ (postProcess (p).getState(), ExportJobState::copying);

    auto in = readWav (juce::File (p.source)), out = readWav (juce::File (p.destination));
    EXPECT_NEAR (out.getSample (0, 100) / in.getSample (0, 100), std::pow (10.0, -3.0 / 20.0), 1e-4);
    EXPECT_NEAR (gain, -3.0, 1e-9);

    // The 96000 frames fit one measuring block: without it, one check fewer.
    EXPECT_EQ (checks + 1, checksWhenMeasured);
}

TEST_F (PostProcessTest, AFloatProgrammePastFullScaleIsLoweredBeforeItIsConverted)
{
    // +6 dBFS peaks, as a float render of a hot mix holds them; delivered at 16 bit.
    const int rate = 48000;
    juce::AudioBuffer<float> programme (2, 5 * rate);

    for (int i = 0; i < programme.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            programme.setSample (ch, i, 2.0f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate));

    const auto src = writeBufferWav (folder.getFolder().getChildFile ("hot.wav"), programme, rate, 32);

    for (double target : { -16.0, -23.0 })
    {
        SCOPED_TRACE (target);
        auto p = params (src, 16);
        p.loudnessLevel = target;
        ASSERT_EQ (postProcess (p).getState(), ExportJobState::copying);

        double outRate = 0;
        auto out = readWav (juce::File (p.destination), &outRate);
        EXPECT_NEAR (integratedLoudness (out, outRate), target, 0.1);
        EXPECT_EQ (longestRunAtOrAbove (out, 32767.0f / 32768.0f), 0);
    }
}

TEST_F (PostProcessTest, ProgressFollowsTheStageWeights)
{
    struct Case
    {
        const char* name;
        bool loudness;
        std::optional<double> known;
        double firstAtLeast;        // no report below this
        bool reachesEndOfMeasuring; // 0.65: reading and measuring done
    };

    // Reading 20, measuring 45, adjusting 5, writing 30 with the loudness pass;
    // reading 40, writing 60 without. The stages stream together.
    const Case cases[] = {
        { "without the loudness pass", false, {}, 0.0, false },
        { "measured here", true, {}, 0.0, true },
        { "measured in the render", true, -13.0, 0.65, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = params (source (-10.0, 4.0), 16);
        p.normalizeLoudness = c.loudness;
        p.measuredLoudness = c.known;
        std::vector<double> seen;
        p.onProgress = [&] (double v) { seen.push_back (v); };
        ASSERT_EQ (postProcess (p).getState(), ExportJobState::copying);

        ASSERT_FALSE (seen.empty());
        EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end()));
        EXPECT_GE (seen.front(), c.firstAtLeast);
        EXPECT_EQ (std::find (seen.begin(), seen.end(), 0.65) != seen.end(), c.reachesEndOfMeasuring);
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

TEST_F (PostProcessTest, ALongProgrammeOfChangingLevelMeetsTheTargetClosely)
{
    // 130 s whose level steps every 7 s: several measuring blocks, each unlike the next.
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

TEST_F (PostProcessTest, AnEncodedFilesDistanceFromTheTargetIsReadBack)
{
    // An MP3 made by the encoder program itself, and the distance checked against
    // the same file decoded by ffmpeg and measured by libebur128.
    auto src = writeBufferWav (folder.getFolder().getChildFile ("noise.wav"), [] {
        juce::AudioBuffer<float> b (2, 48000 * 6);
        juce::Random random (7);

        for (int i = 0; i < b.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, i, 0.2f * (random.nextFloat() - 0.5f));

        return b;
    }(), 48000.0, 16);

    auto mp3 = folder.getFolder().getChildFile ("noise.mp3");
    juce::ChildProcess lame;
    ASSERT_TRUE (lame.start (juce::StringArray { "lame", "--quiet", "--cbr", "-b", "128", src.getFullPathName(), mp3.getFullPathName() }));
    lame.readAllProcessOutput();
    ASSERT_TRUE (lame.waitForProcessToFinish (60000));

    double rate = 0;
    const auto decoded = decodeWithFfmpeg (mp3, &rate);
    const auto reference = integratedLoudness (decoded, rate);
    ASSERT_TRUE (std::isfinite (reference));

    const auto distance = measureDistanceFromTarget (mp3, -20.0, [] { return false; });
    ASSERT_TRUE (distance.has_value());
    EXPECT_NEAR (*distance, -20.0 - reference, 0.05);

    EXPECT_FALSE (measureDistanceFromTarget (src.getSiblingFile ("none.mp3"), -20.0, [] { return false; }).has_value());
    EXPECT_FALSE (measureDistanceFromTarget (mp3, -20.0, [] { return true; }).has_value());
}
