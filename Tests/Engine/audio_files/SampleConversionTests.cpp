/*
 * Checks the conversion of float samples to integer steps, first one value at a time and then
 * through a real WAV file. The first test feeds single floats to floatToIntegerSample and pins
 * down rounding, limits and not-a-number at several bit depths. The second turns known integers
 * into floats, has writeFloatSamples store them and reads the file back, so the scale used in
 * writing must undo the one used in reading.
 */
#include <gtest/gtest.h>
#include <limits>

#include "Engine/audio_files/SampleConversion.h"
#include "Support/TemporaryFolder.h"
#include "Support/WavFixtures.h"

using namespace tracktion_engine;

TEST (SampleConversion, FloatsBecomeTheNearestStepOnOneScale)
{
    struct Case
    {
        const char* name;
        float sample;
        int bits, expected;
    };

    // The steps are powers of two and a 24-bit value fits a float's mantissa, so 6000001 * step24
    // is exact and its case tests the conversion, not the rounding of its input.
    constexpr float step24 = 1.0f / 8388608.0f, step16 = 1.0f / 32768.0f;
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();

    // The range is lopsided: at 24 bits -1.0 is exactly -8388608, while +1.0 would be 8388608 and
    // has to be held at 8388607. At 32 bits the unheld value would not even fit an int.
    const Case cases[] =
    {
        { "24-bit value in the top half",           6000001 * step24,            24,  6000001 },
        { "24-bit half scale",                      0.5f,                        24,  4194304 },
        { "24-bit largest value",                   8388607 * step24,            24,  8388607 },
        { "24-bit smallest value",                  -1.0f,                       24, -8388608 },
        { "24-bit negative, top half",              -7000003 * step24,           24, -7000003 },
        { "+1.0 is the largest value",              1.0f,                        24,  8388607 },
        { "past full scale is held",                1.5f,                        24,  8388607 },
        { "past full scale, negative",              -1.5f,                       24, -8388608 },
        { "16-bit value in the top half",           30001 * step16,              16,  30001 },
        { "16-bit rounds up past half a step",      (1000.0f + 0.6f) * step16,   16,  1001 },
        { "16-bit rounds down below half a step",   (1000.0f + 0.4f) * step16,   16,  1000 },
        { "16-bit negative rounds to nearest",      (-1000.0f - 0.4f) * step16,  16, -1000 },
        { "16-bit +1.0",                            1.0f,                        16,  32767 },
        { "8-bit",                                  -0.5f,                        8, -64 },
        { "32-bit half scale",                      0.5f,                        32,  1073741824 },
        { "32-bit +1.0",                            1.0f,                        32,  2147483647 },
        { "not a number is silence",                nan,                         24,  0 },
        { "infinity is held",                       -inf,                        16, -32768 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (floatToIntegerSample (c.sample, c.bits), c.expected);
    }
}

TEST (SampleConversion, IntegerWritersGetEveryValueBackAsItWasRead)
{
    // Every value of the depth's top and bottom stretches and a spread between,
    // read from a file of that depth as floats, written again, read again.
    for (int bits : { 16, 24 })
    {
        SCOPED_TRACE (bits);
        const int top = (1 << (bits - 1)) - 1;
        std::vector<int> values;

        // Each v brings its mirror -v - 1, so 32767 comes with -32768.
        for (int v = top - 2000; v <= top; ++v)
            values.insert (values.end(), { v, -v - 1 });

        // The step is 10 at 16 bits and 2795 at 24. A depth with top below 3001 would make it
        // zero, and the loop would never end.
        for (int v = -top; v < top; v += top / 3001)
            values.push_back (v);

        const auto scale = 1.0f / (float) (1 << (bits - 1));
        juce::AudioBuffer<float> floats (2, (int) values.size());

        for (size_t i = 0; i < values.size(); ++i)
        {
            floats.setSample (0, (int) i, (float) values[i] * scale);
            // The second channel runs backwards, so swapped channels or mixed-up frames would
            // show.
            floats.setSample (1, (int) i, (float) values[values.size() - 1 - i] * scale);
        }

        voxlane_test::TemporaryFolder folder;
        auto file = folder.getChildFile ("out.wav");

        {
            // The writer lives only in this block: its destructor completes the file, which has to
            // happen before the file is read back.
            std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (file.createOutputStream().release(),
                                                                                                     48000.0, 2, bits, {}, 0));
            ASSERT_NE (writer, nullptr);

            // In two pieces, the second starting part way into the buffer.
            ASSERT_TRUE (writeFloatSamples (*writer, floats, 0, 1000));
            ASSERT_TRUE (writeFloatSamples (*writer, floats, 1000, floats.getNumSamples() - 1000));
        }

        auto back = voxlane_test::readWav (file);
        ASSERT_EQ (back.getNumSamples(), floats.getNumSamples());
        // Exact comparison is fair, as values of up to 24 bits survive as floats. Mismatches are
        // counted so that a failure gives one line, not thousands.
        int wrong = 0;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < floats.getNumSamples(); ++i)
                if (back.getSample (ch, i) != floats.getSample (ch, i))
                    ++wrong;

        EXPECT_EQ (wrong, 0);
    }
}
