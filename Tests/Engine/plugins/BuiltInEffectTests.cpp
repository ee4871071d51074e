// The engine's built-in effects measured on signals: levels of sines through
// the filters and the equaliser, the echo of an impulse, the compressor's
// static curve, the pitch of a shifted sine, and the time effects bounded,
// audible and silent after a reset. Also their settings as the editors bind
// them, and their state across a save.

#include "Engine/PluginFixture.h"

using namespace tracktion_engine;
using voxlane_test::PluginFixture;

namespace
{
    // Cast to int, this also serves as the number of samples in one second.
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;

    // The phase comes from the sample index in double precision, so no rounding error builds up
    // over long buffers. Both channels start at phase zero and are identical.
    juce::AudioBuffer<float> makeSine (double hz, float amplitude, int numSamples, int numChannels = 2)
    {
        juce::AudioBuffer<float> b (numChannels, numSamples);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                b.setSample (ch, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate));

        return b;
    }

    // A constant has no ripple for a level detector to follow, so once the compressor settles, a
    // single sample gives its output level.
    juce::AudioBuffer<float> makeConstant (float value, int numSamples)
    {
        juce::AudioBuffer<float> b (2, numSamples);

        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch), value, numSamples);

        return b;
    }

    /** Runs the buffer through the plugin in blocks, as playback does. */
    void process (Plugin& p, juce::AudioBuffer<float>& buffer, int block = blockSize)
    {
        // The last block may be shorter: 44100 samples in blocks of 512 make 86 full blocks and
        // one of 68.
        for (int start = 0; start < buffer.getNumSamples(); start += block)
        {
            PluginRenderContext rc;
            // The plugin works in place on the caller's buffer, so a test that needs the input
            // afterwards must measure or copy it first.
            rc.destBuffer = &buffer;
            rc.bufferStartSample = start;
            rc.bufferNumSamples = juce::jmin (block, buffer.getNumSamples() - start);
            p.applyToBuffer (rc);
        }
    }

    // Creates a plugin and prepares it to process without inserting it into the plugin list. A
    // type that can't be created comes back as null, which the callers assert on. Parameters are
    // set after this call, so they have to reach a plugin that is already initialised.
    Plugin::Ptr makeReady (PluginFixture& f, const juce::String& type)
    {
        auto p = f.create (type);

        if (p != nullptr)
        {
            p->initialise ({ 0.0, sampleRate, blockSize });
            p->reset();
        }

        return p;
    }

    double rmsDb (const juce::AudioBuffer<float>& b, int channel, int start, int num)
    {
        // The floor of -300 dB replaces the default of -100 dB, so very quiet output still gives a
        // true level and silence gives a finite number.
        return juce::Decibels::gainToDecibels ((double) b.getRMSLevel (channel, start, num), -300.0);
    }

    /** The level change a plugin makes to a steady sine, measured on the last half second. */
    double gainAtDb (Plugin& p, double hz)
    {
        // Clears what an earlier signal left in the plugin, so that only this sine is measured.
        p.reset();
        // An amplitude of 0.25 leaves headroom: a boost of 12 dB is a factor of about 3.98 and
        // brings the peak to about 0.995.
        auto b = makeSine (hz, 0.25f, (int) sampleRate);
        // Has to be taken before processing, which overwrites the buffer. Input and output use the
        // same second half, so the filter's settling is left out and the two levels compare
        // directly.
        auto in = rmsDb (b, 0, (int) sampleRate / 2, (int) sampleRate / 2);
        process (p, b);
        return rmsDb (b, 0, (int) sampleRate / 2, (int) sampleRate / 2) - in;
    }

    /** Frequency from the rising zero crossings of a stretch of one channel. */
    double measureFrequency (const juce::AudioBuffer<float>& b, int start, int num)
    {
        int first = -1, last = -1, crossings = 0;

        // Starts one sample late so that i - 1 stays inside the stretch.
        for (int i = start + 1; i < start + num; ++i)
        {
            // Strictly below zero and then at or above it counts a rise once, even when a sample
            // lands exactly on zero. Silence gives no crossings.
            if (b.getSample (0, i - 1) < 0.0f && b.getSample (0, i) >= 0.0f)
            {
                if (first < 0)
                    first = i;

                last = i;
                ++crossings;
            }
        }

        // N crossings enclose N - 1 periods. At 441 Hz a period is 100 samples, so 441 crossings
        // span 44000 samples and give 440 * 44100 / 44000 = 441. With fewer than two crossings
        // there is no period to divide by, and the result is 0.
        return crossings > 1 ? (crossings - 1) * sampleRate / (last - first) : 0.0;
    }

    void setParam (Plugin& p, const char* id, float value)
    {
        auto param = p.getAutomatableParameterByID (id);
        // A fatal assertion returns from the function it stands in, which must therefore return
        // void. An unknown ID ends this helper and marks the test as failed, but the calling test
        // carries on.
        ASSERT_NE (param, nullptr) << id;
        param->setParameter (value, juce::dontSendNotification);
    }
}

//==============================================================================
TEST (BuiltInEffects, ParametersCarryTheRangesAndDefaultsTheEditorsBind)
{
    struct Case { const char* type; const char* id; float min, max, defaultValue; };
    // The compressor's threshold is a linear gain, not decibels: 0.501187 is 10^(-6/20), or -6 dB.
    // Its ratio is the inverse of the usual figure, so 0.5 means 2:1.
    const Case cases[] =
    {
        { "compressor",   "threshold", 0.01f, 1.0f,  0.501187f },
        { "compressor",   "ratio",     0.0f,  0.95f, 0.5f },
        { "compressor",   "attack",    0.3f,  200.0f, 100.0f },
        { "compressor",   "release",   10.0f, 300.0f, 100.0f },
        { "compressor",   "outputDb",  -10.0f, 24.0f, 0.0f },
        { "4bandEq",      "loFreq",    20.0f, 20000.0f, 80.0f },
        { "4bandEq",      "loGain",    -20.0f, 20.0f, 0.0f },
        { "4bandEq",      "loQ",       0.1f,  4.0f, 0.5f },
        { "4bandEq",      "midFreq1",  20.0f, 20000.0f, 3000.0f },
        { "4bandEq",      "midGain1",  -20.0f, 20.0f, 0.0f },
        { "4bandEq",      "midQ1",     0.1f,  4.0f, 0.5f },
        { "4bandEq",      "midFreq2",  20.0f, 20000.0f, 5000.0f },
        { "4bandEq",      "midGain2",  -20.0f, 20.0f, 0.0f },
        { "4bandEq",      "midQ2",     0.1f,  4.0f, 0.5f },
        { "4bandEq",      "hiFreq",    20.0f, 20000.0f, 17000.0f },
        { "4bandEq",      "hiGain",    -20.0f, 20.0f, 0.0f },
        { "4bandEq",      "hiQ",       0.1f,  4.0f, 0.5f },
        { "reverb",       "roomSize",  0.0f,  1.0f, 0.3f },
        { "reverb",       "damping",   0.0f,  1.0f, 0.5f },
        { "reverb",       "wet",       0.0f,  0.333333f, 0.333333f },
        { "reverb",       "dry",       0.0f,  0.5f, 0.5f },
        { "reverb",       "width",     0.0f,  1.0f, 1.0f },
        { "delay",        "feedback",  -30.0f, 0.0f, -6.0f },
        { "delay",        "mix",       0.0f,  1.0f, 0.3f },
        { "pitchShifter", "semitones", -24.0f, 24.0f, 0.0f },
        { "lowpass",      "frequency", 10.0f, 22000.0f, 100.0f },
    };

    PluginFixture f;

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + c.id);
        auto p = f.create (c.type);
        ASSERT_NE (p, nullptr);
        auto param = p->getAutomatableParameterByID (c.id);
        ASSERT_NE (param, nullptr);
        // The tolerance is absolute. It forgives rounding in values such as 0.333333, but
        // neighbouring floats near 20000 are about 0.002 apart, so the large frequencies have to
        // match exactly.
        EXPECT_NEAR (param->getValueRange().start, c.min, 1.0e-5f);
        EXPECT_NEAR (param->getValueRange().end, c.max, 1.0e-5f);
        EXPECT_NEAR (param->getCurrentValue(), c.defaultValue, 1.0e-5f);
        EXPECT_EQ (p->getPluginType(), juce::String (c.type));
    }

    // Values kept in the state only.
    auto chorus = dynamic_cast<ChorusPlugin*> (f.create ("chorus").get());
    ASSERT_NE (chorus, nullptr);
    EXPECT_FLOAT_EQ (chorus->depthMs.value.get(), 3.0f);
    EXPECT_FLOAT_EQ (chorus->speedHz.value.get(), 1.0f);
    EXPECT_FLOAT_EQ (chorus->width.value.get(), 0.5f);
    EXPECT_FLOAT_EQ (chorus->mixProportion.value.get(), 0.5f);

    auto phaser = dynamic_cast<PhaserPlugin*> (f.create ("phaser").get());
    ASSERT_NE (phaser, nullptr);
    EXPECT_FLOAT_EQ (phaser->rate.value.get(), 0.4f);
    EXPECT_FLOAT_EQ (phaser->depth.value.get(), 5.0f);
    EXPECT_FLOAT_EQ (phaser->feedback.value.get(), 0.7f);

    auto delay = dynamic_cast<DelayPlugin*> (f.create ("delay").get());
    ASSERT_NE (delay, nullptr);
    EXPECT_EQ (delay->lengthMs.get(), 150);

    auto filter = dynamic_cast<LowPassPlugin*> (f.create ("lowpass").get());
    ASSERT_NE (filter, nullptr);
    EXPECT_EQ (filter->mode.get(), juce::String ("lowpass"));
}

TEST (BuiltInEffects, FilterAttenuatesTheOtherSideOfItsFrequency)
{
    // A second-order Butterworth falls 12 dB per octave: 1 kHz against 8 kHz
    // (three octaves) is about -36 dB, against 125 Hz the same for a high-pass.
    struct Case { const char* mode; double toneHz; double expectedDb; double tolerance; };
    // At eight times the cutoff the loss is 10 * log10(1 + 8^4), about 36.1 dB. The wide tolerance
    // on that side leaves room for a digital filter's deviation from the analogue curve, while the
    // passed side has to be nearly flat. The upper-case row requires the mode to be matched
    // without regard to case.
    const Case cases[] =
    {
        { "lowpass",  8000.0, -36.1, 3.0 },
        { "lowpass",  125.0,  0.0,   0.2 },
        { "highpass", 125.0,  -36.1, 3.0 },
        { "highpass", 8000.0, 0.0,   0.2 },
        { "HIGHPASS", 125.0,  -36.1, 3.0 },
    };

    PluginFixture f;

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " " + juce::String (c.toneHz));
        auto p = makeReady (f, "lowpass");
        ASSERT_NE (p, nullptr);
        // The mode goes in through the state and the frequency through its parameter, so both
        // routes have to reach the running filter.
        p->state.setProperty ("mode", c.mode, nullptr);
        setParam (*p, "frequency", 1000.0f);

        EXPECT_NEAR (gainAtDb (*p, c.toneHz), c.expectedDb, c.tolerance);
    }
}

TEST (BuiltInEffects, EqualiserGainsShowAtTheirBandCentres)
{
    // Null IDs mean that the equaliser keeps its defaults, which is how the flat case is measured.
    struct Case { const char* name; const char* freqID; const char* gainID; const char* qID;
                  float freq, gain, q; double toneHz, expectedDb, tolerance; };
    // Bells are measured at their centre and shelves well inside the shelf, at 40 Hz for a 200 Hz
    // corner and 12 kHz for 2 kHz. The off-centre row listens two octaves above a narrow bell,
    // where little of its 12 dB may remain.
    const Case cases[] =
    {
        { "flat at 1 kHz",       nullptr,    nullptr,    nullptr, 0, 0, 0,      1000.0, 0.0,   0.05 },
        { "mid 1 +12 dB",        "midFreq1", "midGain1", "midQ1", 1000, 12, 1,  1000.0, 12.0,  0.3 },
        { "mid 2 -9 dB",         "midFreq2", "midGain2", "midQ2", 2000, -9, 2,  2000.0, -9.0,  0.3 },
        { "mid 1 off-centre",    "midFreq1", "midGain1", "midQ1", 1000, 12, 4,  4000.0, 0.0,   1.0 },
        { "low shelf +10 dB",    "loFreq",   "loGain",   "loQ",   200, 10, 0.7f, 40.0,  10.0,  1.0 },
        { "high shelf -15 dB",   "hiFreq",   "hiGain",   "hiQ",   2000, -15, 0.7f, 12000.0, -15.0, 1.0 },
    };

    PluginFixture f;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = makeReady (f, "4bandEq");
        ASSERT_NE (p, nullptr);

        if (c.freqID != nullptr)
        {
            setParam (*p, c.freqID, c.freq);
            setParam (*p, c.gainID, c.gain);
            setParam (*p, c.qID, c.q);
        }

        EXPECT_NEAR (gainAtDb (*p, c.toneHz), c.expectedDb, c.tolerance);
    }
}

TEST (BuiltInEffects, DelayEchoesAtItsLengthWithFeedbackAndMix)
{
    PluginFixture f;
    auto p = makeReady (f, "delay");
    ASSERT_NE (p, nullptr);
    auto* delay = dynamic_cast<DelayPlugin*> (p.get());
    ASSERT_NE (delay, nullptr);

    delay->lengthMs = 10;                        // 441 samples at 44.1 kHz
    setParam (*p, "feedback", -6.0f);
    setParam (*p, "mix", 0.25f);

    juce::AudioBuffer<float> b (2, 2000);
    b.clear();
    b.setSample (0, 0, 1.0f);
    b.setSample (1, 0, 1.0f);
    // Blocks of 100 are shorter than the delay and don't divide it, so the echoes have to survive
    // block boundaries. The first one, at 441, falls 41 samples into the fifth block.
    process (*p, b, 100);

    // -6 dB is a factor of about 0.501, so the three echoes checked below are 0.25, about 0.125
    // and about 0.063.
    const float feedback = std::pow (10.0f, -6.0f / 20.0f);

    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        // The dry signal is scaled by 1 - mix and the echoes by mix. Feedback first applies to the
        // second echo, so the one at 441 is exactly the mix.
        EXPECT_FLOAT_EQ (b.getSample (ch, 0), 0.75f);
        EXPECT_FLOAT_EQ (b.getSample (ch, 441), 0.25f);
        EXPECT_NEAR (b.getSample (ch, 882), 0.25f * feedback, 1.0e-6f);
        EXPECT_NEAR (b.getSample (ch, 1323), 0.25f * feedback * feedback, 1.0e-6f);

        // The samples beside the echoes must be exactly zero, so an echo may not be smeared over
        // its neighbours by interpolation.
        for (int i : { 1, 440, 442, 881, 883, 1999 })
            EXPECT_EQ (b.getSample (ch, i), 0.0f) << i;
    }

    // A length typed into the state as a fraction plays as whole milliseconds.
    p->state.setProperty ("length", 4.4, nullptr);
    // Drops the echoes still circulating from the first impulse, which would otherwise mix with
    // the new one.
    p->reset();
    b.clear();
    b.setSample (0, 0, 1.0f);
    process (*p, b);
    // 4 ms is 176.4 samples, cut to 176. If the fraction were kept, 4.4 ms would put the echo near
    // sample 194.
    EXPECT_FLOAT_EQ (b.getSample (0, 176), 0.25f);       // 4 ms
    // The old length of 10 ms would have put an echo here.
    EXPECT_EQ (b.getSample (0, 441), 0.0f);
}

TEST (BuiltInEffects, CompressorFollowsItsStaticCurve)
{
    // Threshold -20 dB: below it the level passes, above it rises at 1/ratio.
    struct Case { float inverseRatio; float outputDb; double inDb, expectedDb; };
    // Above the threshold the output is -20 + (in + 20) * inverseRatio + outputDb. For -10 dB at
    // 0.25 that is -20 + 2.5 = -17.5, and 6 dB of output gain lifts it to -11.5.
    const Case cases[] =
    {
        { 0.25f, 0.0f, -30.0, -30.0 },
        { 0.25f, 0.0f, -10.0, -17.5 },
        { 0.25f, 0.0f, -2.0,  -15.5 },
        { 0.5f,  0.0f, -8.0,  -14.0 },
        { 0.25f, 6.0f, -10.0, -11.5 },
        { 0.0f,  0.0f, -4.0,  -20.0 },   // limiting: nothing passes the threshold
    };

    PluginFixture f;

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.inverseRatio) + " " + juce::String (c.inDb));
        auto p = makeReady (f, "compressor");
        ASSERT_NE (p, nullptr);
        // The parameter takes a linear gain, so -20 dB is passed as 0.1.
        setParam (*p, "threshold", std::pow (10.0f, -20.0f / 20.0f));
        setParam (*p, "ratio", c.inverseRatio);
        // Short attack and release times let the gain settle well within the one second of signal.
        setParam (*p, "attack", 1.0f);
        setParam (*p, "release", 10.0f);
        setParam (*p, "outputDb", c.outputDb);

        auto b = makeConstant ((float) std::pow (10.0, c.inDb / 20.0), (int) sampleRate);
        process (*p, b);

        // Reads the last sample, where the gain has had the longest time to settle.
        EXPECT_NEAR (juce::Decibels::gainToDecibels ((double) b.getSample (0, b.getNumSamples() - 1)), c.expectedDb, 0.1);
    }
}

TEST (BuiltInEffects, PitchShifterMovesASineBySemitones)
{
    struct Case { float semitones; double expectedHz; };
    // A shift of n semitones multiplies the frequency by 2^(n/12): seven semitones give 441 *
    // 1.4983, about 660.8 Hz.
    const Case cases[] = { { 0.0f, 441.0 }, { 12.0f, 882.0 }, { -12.0f, 220.5 }, { 7.0f, 660.8 } };

    PluginFixture f;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.semitones);
        auto p = makeReady (f, "pitchShifter");
        ASSERT_NE (p, nullptr);
        setParam (*p, "semitones", c.semitones);

        // Two seconds are processed but only the second one is measured, which keeps the shifter's
        // start-up out of the result.
        auto b = makeSine (441.0, 0.5f, (int) sampleRate * 2);
        process (*p, b);

        // One percent is far tighter than a semitone, which is about six percent.
        EXPECT_NEAR (measureFrequency (b, (int) sampleRate, (int) sampleRate), c.expectedHz, c.expectedHz * 0.01);
        // The input's RMS level is about 0.35. This catches output that has the right pitch but
        // has lost much of its level.
        EXPECT_GT (b.getRMSLevel (0, (int) sampleRate, (int) sampleRate), 0.2f);
    }
}

TEST (BuiltInEffects, EveryEffectIsBoundedAndSilentAfterReset)
{
    // The time effects must change the sound; every effect must stay finite,
    // within a sane level, and give silence for silence once reset.
    struct Case { const char* type; bool changesSound; };
    // The equaliser is exempt because its default gains are all 0 dB. The others run at their
    // defaults too, and the pitch shifter is expected to differ from the input even at 0
    // semitones.
    const Case cases[] =
    {
        { "compressor", true }, { "4bandEq", false }, { "reverb", true }, { "delay", true },
        { "chorus", true }, { "phaser", true }, { "pitchShifter", true }, { "lowpass", true },
    };

    PluginFixture f;
    // The fixed seed makes the noise repeat from run to run. The generator is shared by the cases,
    // so adding or moving a row changes the noise the later ones get.
    juce::Random random (42);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        auto p = makeReady (f, c.type);
        ASSERT_NE (p, nullptr);

        // The sine peaks at 0.9 and the noise below adds at most 0.1, so the input stays within
        // 1.0. The noise goes into the second channel alone, which makes the two channels differ.
        auto input = makeSine (330.0, 0.9f, (int) sampleRate);

        for (int i = 0; i < input.getNumSamples(); ++i)
            input.addSample (1, i, 0.2f * (random.nextFloat() - 0.5f));

        // Processing overwrites b, so the input is kept apart for the comparison.
        auto b = input;
        process (*p, b);

        double difference = 0.0;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < b.getNumSamples(); ++i)
            {
                // A fatal assertion stops at the first bad sample instead of reporting tens of
                // thousands of them.
                ASSERT_TRUE (std::isfinite (b.getSample (ch, i)));
                difference += std::abs (b.getSample (ch, i) - input.getSample (ch, i));
            }

        EXPECT_LT (b.getMagnitude (0, b.getNumSamples()), 3.0f);

        if (c.changesSound)
        {
            // The summed difference is divided by the samples of both channels, so the limit is a
            // mean change per sample.
            EXPECT_GT (difference / (2.0 * b.getNumSamples()), 0.01);
        }

        p->reset();
        // 20000 samples last about 450 ms, longer than the delay's default of 150 ms, so an echo
        // that survived the reset would come out in this buffer.
        juce::AudioBuffer<float> silence (2, 20000);
        silence.clear();
        process (*p, silence);
        EXPECT_LT (silence.getMagnitude (0, silence.getNumSamples()), 1.0e-6f);
    }
}

TEST (BuiltInEffects, SettingsComeBackFromTheSavedEdit)
{
    PluginFixture f;

    // Inserting at index 0 puts the newest plugin first, so the saved order is the reverse of the
    // calls. The plugins are therefore found by type after the reload. Settings are changed after
    // insertion, when the plugin is already part of the edit.
    auto insert = [&f] (const char* type) { auto p = f.create (type); f.plugins().insertPlugin (p, 0, nullptr); return p; };

    // The values in this test differ from the defaults, 0.125 against 0.5 here, so a setting that
    // was lost in the save can't pass unnoticed.
    setParam (*insert ("compressor"), "ratio", 0.125f);
    setParam (*insert ("4bandEq"), "midGain2", -7.5f);
    setParam (*insert ("reverb"), "roomSize", 0.8f);
    auto delay = insert ("delay");
    dynamic_cast<DelayPlugin&> (*delay).lengthMs = 420;
    auto chorus = insert ("chorus");
    dynamic_cast<ChorusPlugin&> (*chorus).depthMs.value = 12.5f;
    auto phaser = insert ("phaser");
    dynamic_cast<PhaserPlugin&> (*phaser).feedback.value = 0.25f;
    setParam (*insert ("pitchShifter"), "semitones", -3.5f);
    auto filter = insert ("lowpass");
    dynamic_cast<LowPassPlugin&> (*filter).mode = "highpass";
    setParam (*filter, "frequency", 250.0f);

    f.saveAndReload();

    // Returns the first plugin of the type in the reloaded list, or null. The objects held from
    // before the reload would only show the values set on them directly.
    auto find = [&f] (const char* type) -> Plugin*
    {
        for (auto* p : f.plugins())
            if (p->getPluginType() == type)
                return p;

        return nullptr;
    };

    ASSERT_NE (find ("lowpass"), nullptr);
    EXPECT_FLOAT_EQ (find ("compressor")->getAutomatableParameterByID ("ratio")->getCurrentValue(), 0.125f);
    EXPECT_FLOAT_EQ (find ("4bandEq")->getAutomatableParameterByID ("midGain2")->getCurrentValue(), -7.5f);
    EXPECT_FLOAT_EQ (find ("reverb")->getAutomatableParameterByID ("roomSize")->getCurrentValue(), 0.8f);
    EXPECT_EQ (dynamic_cast<DelayPlugin&> (*find ("delay")).lengthMs.get(), 420);
    EXPECT_FLOAT_EQ (dynamic_cast<ChorusPlugin&> (*find ("chorus")).depthMs.get(), 12.5f);
    EXPECT_FLOAT_EQ (dynamic_cast<PhaserPlugin&> (*find ("phaser")).feedback.get(), 0.25f);
    EXPECT_FLOAT_EQ (find ("pitchShifter")->getAutomatableParameterByID ("semitones")->getCurrentValue(), -3.5f);
    // The mode was saved as text, and this checks how the reloaded filter interprets it.
    EXPECT_FALSE (dynamic_cast<LowPassPlugin&> (*find ("lowpass")).isLowPass());
    EXPECT_FLOAT_EQ (find ("lowpass")->getAutomatableParameterByID ("frequency")->getCurrentValue(), 250.0f);

    // Restoring from a tree without the values brings back the defaults.
    auto* chorusAgain = find ("chorus");
    // The reloaded depth is 12.5, so reading 3 afterwards shows that a missing property resets the
    // value instead of leaving it alone.
    chorusAgain->restorePluginStateFromValueTree (juce::ValueTree ("PLUGIN"));
    EXPECT_FLOAT_EQ (dynamic_cast<ChorusPlugin&> (*chorusAgain).depthMs.get(), 3.0f);

    // Values out of range or not numbers in the state don't reach the audio.
    auto* phaserAgain = dynamic_cast<PhaserPlugin*> (find ("phaser"));
    phaserAgain->state.setProperty ("feedback", 5.0, nullptr);
    // Too large a number is limited to the top of the range, 0.99, whereas NaN below has no
    // nearest limit and falls back to the default of 0.7.
    EXPECT_FLOAT_EQ (phaserAgain->feedback.get(), 0.99f);
    phaserAgain->state.setProperty ("feedback", std::numeric_limits<double>::quiet_NaN(), nullptr);
    EXPECT_FLOAT_EQ (phaserAgain->feedback.get(), 0.7f);
}
