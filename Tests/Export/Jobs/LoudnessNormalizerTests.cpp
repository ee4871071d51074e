// The loudness normaliser on generated programmes: EBU R128 readings of known
// signals, the gain rule (lowered only, unless raising is allowed), mono
// compensation, pass-through of other channel counts, a loudness known from
// elsewhere, errors and cancelling.

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <thread>

#include "Export/Jobs/LoudnessNormalizer.h"
#include "Support/LoudnessProbe.h"

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    // The generated signals, the readers and the probe readings share this rate. The frame and
    // block counts expected below, such as 1200000 frames for 25 s, are worked out from it.
    constexpr int rate = 48000;

    /** A 1 kHz sine of that peak level in dBFS on every channel. */
    juce::AudioBuffer<float> sine (int channels, double peakDb, double seconds = 10.0)
    {
        const auto n = (int) (seconds * rate);
        juce::AudioBuffer<float> b (channels, n);
        // Peak level to amplitude: -20 dB gives 0.1. A positive level goes past 1.0, which a float
        // buffer holds: 6 dB gives about 1.995.
        const auto amp = std::pow (10.0, peakDb / 20.0);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                b.setSample (ch, i, (float) (amp * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate)));

        return b;
    }

    // The cancel check for runs that should reach their end: false means carry on.
    const auto never = [] { return false; };

    // RMS level of one channel. A sine reads 3.01 dB under its peak this way, but the tests
    // subtract two such levels, so the offset drops out. The floor of -1000 dB keeps very quiet
    // signals from being cut off at the default of -100 dB.
    double levelDb (const juce::AudioBuffer<float>& b, int ch)
    {
        return juce::Decibels::gainToDecibels ((double) b.getRMSLevel (ch, 0, b.getNumSamples()), -1000.0);
    }

    std::unique_ptr<LoudnessNormalizer> normalizerFor (const juce::AudioBuffer<float>& programme)
    {
        return LoudnessNormalizer::create (makeBufferReader (programme, rate));
    }

    /** A sink that appends every block it gets to out, counting the calls. */
    LoudnessNormalizer::BlockSink appendTo (juce::AudioBuffer<float>& out, int* calls = nullptr)
    {
        // Emptied when the sink is made, not at its first block, so a buffer used for an earlier
        // adjustment starts again from nothing. The calls counter is not reset here and goes on
        // across sinks.
        out.setSize (0, 0);

        // The sink keeps a reference to out and the raw calls pointer, so both must outlive the
        // adjustment it is passed to.
        return [&out, calls] (const juce::AudioBuffer<float>& block, int n)
        {
            const auto start = out.getNumSamples();
            // The two flags keep the samples gathered so far and zero the added space. The channel
            // count is taken from the block, so the output shows what was really delivered.
            out.setSize (block.getNumChannels(), start + n, true, true);

            // Copies n frames, not the block's own length, because the last block of a programme
            // can be shorter than the rest.
            for (int ch = 0; ch < block.getNumChannels(); ++ch)
                out.copyFrom (ch, start, block, ch, 0, n);

            if (calls != nullptr)
                ++*calls;

            // True asks for the next block. A sink that returns false ends the adjustment as
            // failed.
            return true;
        };
    }
}

TEST (LoudnessNormalizer, StereoSineAtMinus23DbfsReadsMinus23Lufs)
{
    auto programme = sine (2, -23.0);
    auto normalizer = normalizerFor (programme);

    ASSERT_TRUE (normalizer->measure (never).wasOk());
    auto values = normalizer->getLoudness();
    ASSERT_EQ (values.size(), 1u);
    EXPECT_NEAR (values[0], -23.0, 0.1);
    // The tolerance is tighter than the one above because both readings are of the same samples,
    // while -23 is only the theoretical value.
    EXPECT_NEAR (values[0], integratedLoudness (programme, rate), 0.01);
    // Without a reader there is no object at all, so callers have to check the result of create.
    EXPECT_EQ (LoudnessNormalizer::create (nullptr), nullptr);
}

TEST (LoudnessNormalizer, AdjustsTowardsTheTargetByTheRule)
{
    struct Case
    {
        const char* name;
        int channels;
        double peakDb;          // of the generated sine
        double target;
        // With compensateMono a mono reading counts 3.01 dB higher. A mono sine peaking at -16.99
        // dB reads -20 and counts as -16.99, so a target of -23 needs -6.01 dB. Without it the
        // change is -23 + 20 = -3 dB.
        bool allowGain, compensateMono;
        double expectedChangeDb;
    };

    // A stereo sine's loudness is its peak level; a mono sine reads 3.01 dB lower.
    const Case cases[] = {
        { "stereo -10 LUFS to -15 is lowered", 2, -10.0, -15.0, false, true, -5.0 },
        { "stereo -20 LUFS to -15 without gain is unchanged", 2, -20.0, -15.0, false, true, 0.0 },
        { "stereo -20 LUFS to -15 with gain is raised", 2, -20.0, -15.0, true, true, 5.0 },
        { "mono -20 LUFS counts -16.99 and is lowered to -23", 1, -16.99, -23.0, false, true, -6.01 },
        { "mono -20 LUFS without compensation is lowered by 3", 1, -16.99, -23.0, false, false, -3.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto input = sine (c.channels, c.peakDb);
        auto normalizer = normalizerFor (input);
        ASSERT_TRUE (normalizer->measure (never).wasOk());

        juce::AudioBuffer<float> output;
        LoudnessNormalizer::AdjustParameters p { c.target, c.allowGain, c.compensateMono };
        ASSERT_TRUE (normalizer->adjust (p, appendTo (output), never).wasOk());
        ASSERT_EQ (output.getNumChannels(), c.channels);
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());

        // Each channel is compared by itself, so a gain that reached only one of them would show.
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_NEAR (levelDb (output, ch) - levelDb (input, ch), c.expectedChangeDb, 0.1);

        // Where no change is due the samples must come out bit for bit. The 0.1 dB tolerance above
        // would let a factor close to 1 through, the byte comparison does not.
        if (c.expectedChangeDb == 0.0)
        {
            for (int ch = 0; ch < c.channels; ++ch)
                EXPECT_EQ (0, std::memcmp (output.getReadPointer (ch), input.getReadPointer (ch), sizeof (float) * (size_t) input.getNumSamples()));
        }

        // Picks out the first case alone, to check the absolute loudness reached and the linear
        // factor as well: -5 dB is 10^(-5/20) = 0.5623.
        if (c.channels == 2 && c.target == -15.0 && ! c.allowGain && c.peakDb == -10.0)
        {
            EXPECT_NEAR (integratedLoudness (output, rate), -15.0, 0.1);
            // At 48 samples to a period, sample 12 is the crest of the sine, so the division is
            // far from a zero crossing.
            EXPECT_NEAR (output.getSample (0, 12) / input.getSample (0, 12), 0.5623, 0.005);
        }
    }
}

TEST (LoudnessNormalizer, TheTruePeakHoldsTheGainUnderACeiling)
{
    // A sine at a quarter of the rate, a quarter turn off the samples: every
    // sample sits at 0.707 of the peak, so the true peak is 3 dB above the
    // sample peak, and only a true-peak reading sees it.
    auto between = [] (double peakDb)
    {
        juce::AudioBuffer<float> b (2, 5 * rate);
        const auto amp = std::pow (10.0, peakDb / 20.0);

        // The phases are 45, 135, 225 and 315 degrees, so the samples run +0.707, +0.707, -0.707,
        // -0.707 and each crest falls midway between two equal samples.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (ch, i, (float) (amp * std::sin (juce::MathConstants<double>::halfPi * i + juce::MathConstants<double>::pi / 4.0)));

        return b;
    };

    struct Case
    {
        const char* name;
        double peakDb, target, ceiling;
        bool allowGain;
    };

    // The K-weighting lifts a tone this high by about 4 dB: it reads 4 LUFS above
    // its true peak, so only targets above +3 LUFS bring the peaks to -1 dBTP.
    const Case cases[] = {
        { "lowered to the target, the peaks well under", -10.0, -20.0, -1.0, false },
        { "lowered past the target to the ceiling", 8.0, 6.0, -1.0, false },
        { "quieter than the target, but over the ceiling", 3.0, 10.0, -1.0, false },
        { "raised, but only up to the ceiling", -20.0, 6.0, -1.0, true },
        { "no ceiling", 3.0, 10.0, std::numeric_limits<double>::infinity(), false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto input = between (c.peakDb);
        // Loudness and peak come from the probe, so the expected gain does not rest on the
        // normaliser's own readings.
        const auto loudness = integratedLoudness (input, rate);
        const auto peak = truePeakDbtp (input, rate);
        ASSERT_NEAR (peak, c.peakDb, 0.3);
        // Proves that the signal does what the test needs: were its crests on the samples, a plain
        // sample-peak reading would pass too. The full difference is 3.01 dB.
        ASSERT_GT (peak - 20.0 * std::log10 (input.getMagnitude (0, input.getNumSamples())), 2.9);

        auto normalizer = normalizerFor (input);
        ASSERT_TRUE (normalizer->measure (never).wasOk());
        EXPECT_NEAR (normalizer->getTruePeak(), peak, 0.01);

        juce::AudioBuffer<float> output;
        ASSERT_TRUE (normalizer->adjust ({ c.target, c.allowGain, true, c.ceiling }, appendTo (output), never).wasOk());

        // Lowered to the target (raised only when allowed), never past the ceiling.
        const auto toTarget = c.allowGain || loudness > c.target ? c.target - loudness : 0.0;
        // The stricter limit wins. For a peak of 8 and a loudness near 12, the target of 6 asks
        // for -6 dB but the ceiling for -1 - 8 = -9, so -9 is used. For a peak of -20 with raising
        // allowed, the target asks for about +22 and the ceiling leaves +19. An infinite ceiling
        // never wins.
        const auto expected = std::min (toTarget, c.ceiling - peak);
        // One constant gain moves the loudness by the same number of dB, so the difference of the
        // two readings is the gain applied.
        EXPECT_NEAR (integratedLoudness (output, rate) - loudness, expected, 0.01);
        EXPECT_LE (truePeakDbtp (output, rate), c.ceiling + 0.001);
    }
}

TEST (LoudnessNormalizer, SixChannelsPassThroughUnmeasured)
{
    // One second is 48000 frames, which is 11 blocks of 4096 and a rest of 2944, so the short last
    // block is passed through as well.
    auto input = sine (6, -6.0, 1.0);
    auto normalizer = normalizerFor (input);
    ASSERT_TRUE (normalizer->measure (never).wasOk());
    // An empty list here comes with a successful result: it marks a channel count that is not
    // measured, not a failure.
    EXPECT_TRUE (normalizer->getLoudness().empty());

    juce::AudioBuffer<float> output;
    ASSERT_TRUE (normalizer->adjust ({ -23.0, false, true }, appendTo (output), never).wasOk());
    ASSERT_EQ (output.getNumChannels(), 6);
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples());

    for (int ch = 0; ch < 6; ++ch)
        EXPECT_EQ (0, std::memcmp (output.getReadPointer (ch), input.getReadPointer (ch), sizeof (float) * (size_t) input.getNumSamples()));
}

TEST (LoudnessNormalizer, SecondMeasureReturnsAtOnceAndProgressRunsOnlyWhileWorking)
{
    auto normalizer = normalizerFor (sine (2, -20.0, 25.0));
    // -1 stands for no work under way, which keeps it apart from 0, the start of a run.
    EXPECT_EQ (normalizer->getMeasureProgress(), -1.0);
    EXPECT_EQ (normalizer->getAdjustProgress(), -1.0);

    std::vector<double> seen;
    int checks = 0;
    // The check reads the progress from inside the run, the only time it differs from -1.
    ASSERT_TRUE (normalizer->measure ([&] { ++checks; seen.push_back (normalizer->getMeasureProgress()); return false; }).wasOk());

    // 25 s at 48 kHz is three blocks of 441000 frames: each check sees where the block before started.
    ASSERT_EQ (checks, 3);
    EXPECT_EQ (seen[0], 0.0);
    EXPECT_EQ (seen[1], 0.0);
    EXPECT_NEAR (seen[2], 441000.0 / 1200000.0, 1e-6);
    EXPECT_EQ (normalizer->getMeasureProgress(), -1.0);

    checks = 0;
    ASSERT_TRUE (normalizer->measure ([&] { ++checks; return false; }).wasOk());
    // The loudness is already known, so the second call returns before its first cancel check.
    EXPECT_EQ (checks, 0);

    // Adjusting streams the 1200000 frames in blocks of 4096: after each, the share done.
    seen.clear();
    juce::AudioBuffer<float> output;
    ASSERT_TRUE (normalizer->adjust ({ -23.0, false, true }, appendTo (output),
                                     [&] { seen.push_back (normalizer->getAdjustProgress()); return false; }).wasOk());
    // 1200000 / 4096 is 292.97, so there are 293 blocks, the last of 3968 frames.
    ASSERT_EQ (seen.size(), 293u);
    EXPECT_EQ (seen[0], 0.0);
    EXPECT_NEAR (seen[1], 4096.0 / 1200000.0, 1e-6);
    // The last check still comes before its block is counted, so the progress ends near 0.997 and
    // 1.0 is not seen.
    EXPECT_NEAR (seen.back(), 292.0 * 4096.0 / 1200000.0, 1e-6);
    EXPECT_EQ (normalizer->getAdjustProgress(), -1.0);
    EXPECT_EQ (output.getNumSamples(), 1200000);
}

TEST (LoudnessNormalizer, ALoudnessKnownFromElsewhereIsUsedWithoutReading)
{
    auto input = sine (2, -10.0, 2.0);
    auto normalizer = normalizerFor (input);

    // Deliberately not what the programme holds: the known value is taken as it is.
    ASSERT_TRUE (normalizer->setMeasuredLoudness (-13.0, -10.0));
    int checks = 0;
    ASSERT_TRUE (normalizer->measure ([&] { ++checks; return false; }).wasOk());
    EXPECT_EQ (checks, 0);
    EXPECT_EQ (normalizer->getLoudness(), std::vector<double> { -13.0 });
    // Once a loudness is set it can't be replaced. The gain below confirms it: a stored -20 would
    // lie under the target of -16 and leave the samples unchanged.
    EXPECT_FALSE (normalizer->setMeasuredLoudness (-20.0, -20.0));

    juce::AudioBuffer<float> output;
    ASSERT_TRUE (normalizer->adjust ({ -16.0, false, true }, appendTo (output), never).wasOk());
    // From -13 to -16 is -3 dB, a factor of 0.708. Sample 100 lies 30 degrees into a period, at
    // half the amplitude, so the quotient is well defined.
    EXPECT_NEAR (output.getSample (0, 100) / input.getSample (0, 100), std::pow (10.0, -3.0 / 20.0), 1e-5);

    // The same programme again, another target: adjusting starts from the original.
    ASSERT_TRUE (normalizer->adjust ({ -14.0, false, true }, appendTo (output), never).wasOk());
    // From -13 to -14 is -1 dB, a factor of 0.891. Working on from the first result would give -4
    // dB in all.
    EXPECT_NEAR (output.getSample (0, 100) / input.getSample (0, 100), std::pow (10.0, -1.0 / 20.0), 1e-5);
}

TEST (LoudnessNormalizer, ScalesAProgrammePastFullScaleWithoutClipping)
{
    // Peaks at +6 dBFS, as a float mix of two loud voices in phase can reach.
    auto input = sine (2, 6.0, 5.0);
    auto normalizer = normalizerFor (input);
    ASSERT_TRUE (normalizer->measure (never).wasOk());
    EXPECT_NEAR (normalizer->getLoudness()[0], 6.0, 0.1);

    juce::AudioBuffer<float> output;
    ASSERT_TRUE (normalizer->adjust ({ -16.0, false, true }, appendTo (output), never).wasOk());
    EXPECT_NEAR (integratedLoudness (output, rate), -16.0, 0.1);
    // The peak lands at -16 dB, about 0.158. Had the input been clipped at 1.0 before scaling, it
    // would be about 0.079.
    EXPECT_NEAR (output.getMagnitude (0, output.getNumSamples()), std::pow (10.0, (6.0 - 22.0) / 20.0), 1e-3);  // lowered by 22 dB
}

TEST (LoudnessNormalizer, SilenceIsNeverRaised)
{
    juce::AudioBuffer<float> silence (2, rate);
    silence.clear();    // a new buffer's memory is not cleared
    auto normalizer = normalizerFor (silence);
    ASSERT_TRUE (normalizer->measure (never).wasOk());

    juce::AudioBuffer<float> output;
    // Raising is allowed here, so only the handling of silence decides the gain: the distance from
    // silence to any target has no finite value in dB.
    ASSERT_TRUE (normalizer->adjust ({ -15.0, true, true }, appendTo (output), never).wasOk());
    EXPECT_EQ (output.getMagnitude (0, output.getNumSamples()), 0.0f);
}

// The factor is 10^(dB/20) down to just above -100 dB. From -100 on it is exactly zero, hence the
// exact comparisons.
TEST (LoudnessNormalizer, GainFactors)
{
    EXPECT_NEAR (LoudnessNormalizer::gainFactor (-6.0), 0.501187, 1e-5);
    EXPECT_NEAR (LoudnessNormalizer::gainFactor (-99.9), 1.0116e-5, 1e-8);
    EXPECT_EQ (LoudnessNormalizer::gainFactor (-100.0), 0.0f);
    EXPECT_EQ (LoudnessNormalizer::gainFactor (-250.0), 0.0f);
}

TEST (LoudnessNormalizer, ErrorsAndCancelStopTheOutput)
{
    auto normalizer = normalizerFor (sine (2, -10.0, 1.0));
    juce::AudioBuffer<float> output;
    int blocks = 0;

    // Adjusting needs a finished measurement first. Without one it returns an error and the sink
    // is not called, which the block count further down confirms.
    auto notMeasured = normalizer->adjust ({ -15.0, false, true }, appendTo (output, &blocks), never);
    EXPECT_EQ (notMeasured.errorCode, LoudnessNormalizerResultWrapper::notMeasured);
    EXPECT_EQ (notMeasured.getErrorText(), "Need to be measure");

    auto cancelledMeasure = normalizer->measure ([] { return true; });
    EXPECT_TRUE (cancelledMeasure.wasCancelled());
    // A cancelled measurement leaves no partial reading behind.
    EXPECT_TRUE (normalizer->getLoudness().empty());

    ASSERT_TRUE (normalizer->measure (never).wasOk());
    EXPECT_TRUE (normalizer->adjust ({ -15.0, false, true }, appendTo (output, &blocks), [] { return true; }).wasCancelled());
    // The counter has run since the first call, so zero covers both the unmeasured and the
    // cancelled adjustment: the cancel check comes before the first block is handed over.
    EXPECT_EQ (blocks, 0);

    // A cancel after two blocks: exactly those two were given.
    int checks = 0;
    // The checks before blocks one and two return false and the third returns true, so the third
    // block is not delivered.
    EXPECT_TRUE (normalizer->adjust ({ -15.0, false, true }, appendTo (output, &blocks), [&] { return ++checks > 2; }).wasCancelled());
    EXPECT_EQ (blocks, 2);
    EXPECT_EQ (output.getNumSamples(), 2 * 4096);

    // An output that refuses a block ends the adjustment as failed, there.
    blocks = 0;
    auto refused = normalizer->adjust ({ -15.0, false, true }, [&] (const juce::AudioBuffer<float>&, int) { return ++blocks < 3; }, never);
    EXPECT_TRUE (refused.failed());
    // The refused block is counted too: two accepted, the third turned down, and none after it.
    EXPECT_EQ (blocks, 3);
    EXPECT_EQ (normalizer->getAdjustProgress(), -1.0);
}

TEST (LoudnessNormalizer, ASecondCallWhileOneRunsIsRefused)
{
    auto normalizer = normalizerFor (sine (2, -10.0, 1.0));

    // Holds the first call in its cancel check while the second is tried.
    auto refuseWhileHeld = [] (const std::function<void (std::function<bool()>)>& first,
                               const std::function<LoudnessNormalizerResultWrapper()>& second)
    {
        juce::WaitableEvent entered, release (true);     // stays released for the later blocks
        // The worker captures locals by reference, so it has to be joined before this returns. The
        // timeouts keep a broken run from hanging the tests.
        std::thread worker ([&] { first ([&] { entered.signal(); release.wait (10000); return false; }); });
        EXPECT_TRUE (entered.wait (10000));
        // Runs on the test's thread while the worker is still inside its cancel check, so the two
        // calls are sure to overlap.
        auto refused = second();
        release.signal();
        worker.join();
        return refused;
    };

    auto measureRefused = refuseWhileHeld ([&] (auto hold) { normalizer->measure (hold); },
                                           [&] { return normalizer->measure (never); });
    EXPECT_TRUE (measureRefused.failed());
    EXPECT_EQ (measureRefused.getErrorText(), "Currently in use");
    // The refusal did not disturb the first call, which finished and stored its loudness. The
    // adjustments below depend on it.
    EXPECT_EQ (normalizer->getLoudness().size(), 1u);

    // A buffer for each call shows whose blocks arrived: the first gets the whole second of audio,
    // the refused one none.
    juce::AudioBuffer<float> first, second;
    auto adjustRefused = refuseWhileHeld ([&] (auto hold) { normalizer->adjust ({ -15.0, false, true }, appendTo (first), hold); },
                                          [&] { return normalizer->adjust ({ -15.0, false, true }, appendTo (second), never); });
    EXPECT_EQ (adjustRefused.getErrorText(), "Currently in use");
    EXPECT_EQ (first.getNumSamples(), 48000);
    EXPECT_EQ (second.getNumSamples(), 0);
}

TEST (LoudnessNormalizerResultWrapper, TextsAndLibraryErrors)
{
    // Success and cancel both have an empty text, so the text alone can't tell them apart. A
    // library code of 0 counts as success, and a code without a known name is shown by its number.
    struct Case { LoudnessNormalizerResultWrapper result; const char* text; };
    const Case cases[] = {
        { LoudnessNormalizerResultWrapper::success(), "" },
        { LoudnessNormalizerResultWrapper::cancel(), "" },
        { LoudnessNormalizerResultWrapper::fromEbur128 (0), "" },
        { LoudnessNormalizerResultWrapper::fromEbur128 (1), "Out of memory" },
        { LoudnessNormalizerResultWrapper::fromEbur128 (2), "Unknown error (EBUR128_ERROR_INVALID_MODE)" },
        { LoudnessNormalizerResultWrapper::fromEbur128 (3), "Unknown error (EBUR128_ERROR_INVALID_CHANNEL_INDEX)" },
        { LoudnessNormalizerResultWrapper::fromEbur128 (4), "Unknown error (EBUR128_ERROR_NO_CHANGE)" },
        { LoudnessNormalizerResultWrapper::fromEbur128 (9), "Unknown error (EBUR128_ERROR 9)" },
        { LoudnessNormalizerResultWrapper::error (1), "Currently in use" },
        { LoudnessNormalizerResultWrapper::error (2), "Need to be measure" },
        { LoudnessNormalizerResultWrapper::error (7, "x"), "Unknown error code (x)" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (c.result.getErrorText(), juce::String (c.text));
    }
}
