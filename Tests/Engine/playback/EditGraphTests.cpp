/*
 * Builds small edits from generated wav files, renders or plays them through EditGraph, and
 * compares output samples with values worked out by hand. Sources are mostly impulses, constants
 * and sines, so a wrong position, gain or rate shows up as a definite number. Most tests call the
 * fixture's render for a one-off pass. Those that need a player to outlive a change build a graph,
 * hand it to a Player, call prepare, and then play blocks from it. The later tests cover what
 * surrounds the samples: plugin preparation and handover, meters, mixing threads, and which edit
 * changes ask for a rebuild.
 */
#include "Engine/GraphFixture.h"
#include "Engine/PluginFixture.h"
#include "Engine/model/Edit.h"
#include "Engine/core/Engine.h"
#include "Engine/core/IDs.h"
#include "Engine/plugins/LevelMeterPlugin.h"
#include "Engine/plugins/PluginCache.h"
#include "Engine/plugins/PluginList.h"
#include "Engine/plugins/PluginManager.h"
#include "Support/MessagePump.h"
#include "Support/ToneSpectrum.h"

using namespace tracktion_engine;

namespace voxlane_test
{

namespace
{
    // At this rate the times used in the cases come out as round sample counts, for example 0.25 s
    // is 12000 samples and 0.0075 s is 360, so expected positions can be stated exactly.
    constexpr double rate = 48000.0;

    // 0 dB on the engine's fader law is a float position, so unity comes out within this.
    constexpr float unityTolerance = 1.0e-5f;

    // Rounds rather than truncates: a product such as 0.995 * rate may land a hair below the whole
    // number in floating point, and a cast alone would then give the sample before.
    int samplesAt (double seconds)  { return (int) std::llround (seconds * rate); }

    // Largest absolute value in one channel with a single sample left out. Comparing it with
    // exactly zero shows that an impulse has not been smeared into its neighbours. A buffer with
    // no other samples gives 0.
    float maxAbsExcept (const juce::AudioBuffer<float>& b, int channel, int skipIndex)
    {
        float m = 0.0f;

        for (int i = 0; i < b.getNumSamples(); ++i)
            if (i != skipIndex)
                m = juce::jmax (m, std::abs (b.getSample (channel, i)));

        return m;
    }
}

//==============================================================================
TEST (EditGraphPositionTests, AnImpulseLandsOnTheSampleItsClipPutsItOrNowhere)
{
    // The impulse sits 1.0 s into its source, so it should sound at clipStart + (1.0 - offset),
    // provided that 1.0 - offset is at least 0 and less than clipLength.
    struct Case
    {
        const char* name;
        double clipStart, clipLength, offset;
        double expectedTime;        // < 0: outside the clip, nothing heard
    };

    // With offset 0.5 the impulse is 0.5 s into the clip, at 2.0 + 0.5 = 2.5 s. The clip's end is
    // exclusive: a length of exactly 0.5 s drops the impulse, and one sample more keeps it. The
    // start is inclusive, so offset 1.0 puts it on the clip's first sample, at 2.0 s.
    const Case cases[] =
    {
        { "offset 0.5",                     2.0, 3.0, 0.5,  2.5 },
        { "no offset",                      2.0, 3.0, 0.0,  3.0 },
        { "clip ends just after it",        2.0, 0.5 + 1.0 / rate, 0.5, 2.5 },
        { "clip ends on it",                2.0, 0.5, 0.5, -1.0 },
        { "offset past it",                 2.0, 3.0, 1.5, -1.0 },
        { "clip starts on it",              2.0, 1.0, 1.0,  2.0 },

        // Between two samples, a clip plays its samples unchanged from the nearest one.
        { "clip 0.4 of a sample late",      2.0 + 0.4 / rate, 3.0, 0.5, 2.5 },
        { "clip 0.6 of a sample late",      2.0 + 0.6 / rate, 3.0, 0.5, 2.5 + 1.0 / rate },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GraphFixture f;
        auto source = writeImpulseWav (f.file ("impulse.wav"), { rate, 1, 24, 2.0 }, 1.0);
        f.addClip (source, c.clipStart, c.clipLength, c.offset);

        // 512-sample blocks put the expected sample mid-block.
        auto out = f.render (0.0, 6.0);

        // Silence has to be exact here, over both channels and the whole render, so an impulse
        // that leaks out at the wrong time fails as well.
        if (c.expectedTime < 0.0)
        {
            EXPECT_EQ (out.getMagnitude (0, out.getNumSamples()), 0.0f);
            continue;
        }

        auto index = samplesAt (c.expectedTime);
        EXPECT_EQ (GraphFixture::peakIndex (out), index);
        EXPECT_NEAR (out.getSample (0, index), 1.0f, unityTolerance);
        EXPECT_NEAR (out.getSample (1, index), 1.0f, unityTolerance);
        // Zero is compared exactly because a clip at the player's own rate is copied and not
        // interpolated. This holds for the clips that start between two samples too.
        EXPECT_EQ (maxAbsExcept (out, 0, index), 0.0f);
    }
}

// Output index 0 is the render's start and not the edit's. The impulse sounds at 2.5 s in the
// edit, so a render from 2.25 s has it at 0.25 s, sample 12000. With blocks of 333 that is 12
// samples into a block, since 36 * 333 = 11988.
TEST (EditGraphPositionTests, ARenderThatStartsLateStillFindsTheClipsSample)
{
    GraphFixture f;
    auto source = writeImpulseWav (f.file ("impulse.wav"), { rate, 1, 24, 2.0 }, 1.0);
    f.addClip (source, 2.0, 3.0, 0.5);

    auto out = f.render (2.25, 1.0, rate, {}, 333);

    EXPECT_EQ (GraphFixture::peakIndex (out), samplesAt (0.25));
    EXPECT_NEAR (out.getSample (0, samplesAt (0.25)), 1.0f, unityTolerance);
}

TEST (EditGraphPositionTests, NonFiniteSamplesInASourceMixAsSilence)
{
    // A float file at 0.5 throughout, but for a run of NaNs and one infinity well
    // past its first block.
    juce::AudioBuffer<float> source (1, samplesAt (1.0));
    juce::FloatVectorOperations::fill (source.getWritePointer (0), 0.5f, source.getNumSamples());

    // The NaNs fill samples 24000 to 24099 of the source, and the infinity below sits alone at
    // 36000, so both a run and a single bad sample are covered.
    for (int i = samplesAt (0.5); i < samplesAt (0.5) + 100; ++i)
        source.setSample (0, i, std::numeric_limits<float>::quiet_NaN());

    source.setSample (0, samplesAt (0.75), -std::numeric_limits<float>::infinity());

    struct Case { const char* name; double sampleRate; bool rendering; };
    // Rendering and playback are crossed with matching and differing rates, so the samples are
    // checked both when they are used as they are and when they pass through rate conversion.
    const Case cases[] =
    {
        { "render at the file's rate",  rate,    true },
        { "render at another rate",     44100.0, true },
        { "playback",                   rate,    false },
        { "playback at another rate",   44100.0, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GraphFixture f;
        auto file = writeBufferWav (f.file ("damaged.wav"), source, rate, 32);
        f.addClip (file, 0.0, 1.0);

        // The player is made by hand here because the rendering flag has to be set before prepare,
        // and half of the cases need it off.
        EditGraph::Player player (EditGraph::build (*f.edit, {}), c.sampleRate, 512);
        player.setRendering (c.rendering);
        player.prepare();
        auto out = GraphFixture::play (player, 0.0, (int) std::llround (c.sampleRate));
        player.release();

        int nonFinite = 0;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                if (! std::isfinite (out.getSample (ch, i)))
                    ++nonFinite;

        EXPECT_EQ (nonFinite, 0);

        // The rest of the file is heard as it is.
        auto quarter = (int) std::llround (0.25 * c.sampleRate);
        // A quarter of a second is well before the first NaN at either rate: index 12000 at 48000
        // Hz and 11025 at 44100 Hz. The mono source should reach both channels unchanged.
        EXPECT_NEAR (out.getSample (0, quarter), 0.5f, unityTolerance);
        EXPECT_NEAR (out.getSample (1, quarter), 0.5f, unityTolerance);

        // Single samples can be matched to the source by index only when the rates agree. Index
        // 24050 is then in the middle of the NaN run, 36000 is the infinity, and 36001 must be
        // back at 0.5, which shows that the damage does not spread.
        if (c.sampleRate == rate)
        {
            EXPECT_EQ (out.getSample (0, samplesAt (0.5) + 50), 0.0f);
            EXPECT_EQ (out.getSample (0, samplesAt (0.75)), 0.0f);
            EXPECT_NEAR (out.getSample (0, samplesAt (0.75) + 1), 0.5f, unityTolerance);
        }
    }
}

//==============================================================================
TEST (EditGraphClipGainTests, GainPanAndFadesScaleTheSourceAsSet)
{
    struct Case
    {
        const char* name;
        float gainDb, pan;
        double fadeIn, fadeOut;     // as stored; the clip is 4 s long from 1 s
        double time;
        float left, right;          // expected output for a source of 0.5
    };

    // -6 dB is a factor of 10^(-6/20) = 0.501187. Pan is linear, with left scaled by 1 - pan and
    // right by 1 + pan, so 0.5 gives 0.25 and 0.75, and a full pan doubles one side. Two 3 s fades
    // do not fit a 4 s clip, so they shrink by 4/6 to 2 s each, which puts the fade-in's midpoint
    // at 2.0 s.
    const Case cases[] =
    {
        { "gain -6 dB",                    -6.0f,  0.0f, 0.0, 0.0, 2.0, 0.5f * 0.501187f, 0.5f * 0.501187f },
        { "pan half right",                 0.0f,  0.5f, 0.0, 0.0, 2.0, 0.25f, 0.75f },
        { "pan full left",                  0.0f, -1.0f, 0.0, 0.0, 2.0, 1.0f, 0.0f },
        { "fade-in midpoint",               0.0f,  0.0f, 2.0, 0.0, 2.0, 0.25f, 0.25f },
        { "fade-in start",                  0.0f,  0.0f, 2.0, 0.0, 1.0, 0.0f, 0.0f },
        { "after the fade-in",              0.0f,  0.0f, 2.0, 0.0, 3.5, 0.5f, 0.5f },
        { "fade-out midpoint",              0.0f,  0.0f, 0.0, 2.0, 4.0, 0.25f, 0.25f },
        { "overlapping fades shrink",       0.0f,  0.0f, 3.0, 3.0, 2.0, 0.25f, 0.25f },
        { "gain and fade multiply",        -6.0f,  0.0f, 2.0, 0.0, 2.0, 0.25f * 0.501187f, 0.25f * 0.501187f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GraphFixture f;
        // The source lasts 6 s, longer than the clip, so the silence expected at 5.0 s can come
        // only from the clip's end and not from the file running out.
        auto source = writeConstantWav (f.file ("dc.wav"), { rate, 1, 32, 6.0 }, 0.5f);
        auto& clip = f.addClip (source, 1.0, 4.0);
        clip.setGainDB (c.gainDb);
        clip.setPan (c.pan);
        clip.setFadeIn (c.fadeIn);
        clip.setFadeOut (c.fadeOut);

        auto out = f.render (0.0, 6.0);
        auto index = samplesAt (c.time);

        EXPECT_NEAR (out.getSample (0, index), c.left, 1.0e-4f);
        EXPECT_NEAR (out.getSample (1, index), c.right, 1.0e-4f);
        EXPECT_EQ (out.getSample (0, samplesAt (5.0)), 0.0f) << "sound after the clip's end";
    }
}

TEST (EditGraphClipGainTests, FadesThatBeginOrEndInsideABlockFollowTheLineFromTheirFirstSample)
{
    // A source of 0.5 in a clip from 0.1 s to 1 s (sample 48000, 384 samples into
    // a block of 512), which is where the edit ends too. Each fade begins or ends
    // inside a block; the shortest lie within one block.
    struct Case
    {
        const char* name;
        double clipIn, clipOut, masterIn, masterOut;    // fade lengths in seconds
        int numThreads;
    };

    // The positions in the names follow from the block size. A 0.01 s fade-out ending at sample
    // 48000 begins at 47520, and 92 blocks of 512 end at 47104, which leaves 416. The clip's
    // fade-in ends at 0.1075 s, sample 5160, which is 40 past the tenth block.
    const Case cases[] =
    {
        { "clip fade-out begins 416 into a block",      0.0,    0.01,  0.0,   0.0,   1 },
        { "clip fade-out within the last block",        0.0,    0.005, 0.0,   0.0,   1 },
        { "clip fade-in ends 40 into a block",          0.0075, 0.0,   0.0,   0.0,   1 },
        { "master fade-out begins 416 into a block",    0.0,    0.0,   0.0,   0.01,  1 },
        { "master fade-out within the last block",      0.0,    0.0,   0.0,   0.004, 1 },
        { "master fade-in ends 88 into a block",        0.0,    0.0,   0.0125, 0.0,  1 },
        { "all of them, mixed ahead on threads",        0.0075, 0.005, 0.0125, 0.01, 4 },
    };

    const double clipStart = 0.1, clipEnd = 1.0;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        GraphFixture f (2);
        auto& clip = f.addClip (writeConstantWav (f.file ("dc.wav"), { rate, 1, 32, 2.0 }, 0.5f), clipStart, clipEnd - clipStart);
        clip.setFadeIn (c.clipIn);
        clip.setFadeOut (c.clipOut);
        f.edit->masterFadeIn = c.masterIn;
        f.edit->masterFadeOut = c.masterOut;

        // The render runs 0.1 s past the end of the edit, so the silence after the fades is
        // compared as well.
        auto out = f.render (0.0, 1.1, rate, {}, 512, c.numThreads);

        // The straight line from 0 to 1 over each fade, by sample time.
        auto ramp = [] (double into, double length) { return length > 0.0 && into < length ? juce::jmax (0.0, into) / length : 1.0; };
        // Mismatches are counted and reported once with the first position, since a check per
        // sample could print tens of thousands of failures for a single shifted fade.
        int wrong = 0, firstWrong = -1;

        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            auto t = i / rate;
            auto inClip = i >= samplesAt (clipStart) && i < samplesAt (clipEnd);
            // The fades multiply, and one of zero length counts as 1. For a 0.01 s clip fade-out,
            // sample 47760 is at 0.995 s with 0.005 s left, so the ramp gives 0.5 and the expected
            // value is 0.25.
            auto expected = inClip ? 0.5 * ramp (t - clipStart, c.clipIn) * ramp (clipEnd - t, c.clipOut)
                                         * ramp (t, c.masterIn) * ramp (clipEnd - t, c.masterOut)
                                   : 0.0;

            for (int ch = 0; ch < 2; ++ch)
            {
                // A fade from 0.5 to 0 over 480 samples moves by about 0.001 a sample, so a ramp
                // that is one sample off, or held constant over part of a block, is far outside
                // this tolerance.
                if (std::abs (out.getSample (ch, i) - expected) > 1.0e-6)
                {
                    ++wrong;

                    if (firstWrong < 0)
                        firstWrong = i;
                }
            }
        }

        EXPECT_EQ (wrong, 0) << "first at sample " << firstWrong;
    }
}

TEST (EditGraphClipGainTests, AMonoSourceFeedsBothSidesAndAStereoOneKeepsThem)
{
    GraphFixture f (2);
    auto mono = writeSineWav (f.file ("mono.wav"), { rate, 1, 24, 1.0 }, 440.0);

    juce::AudioBuffer<float> stereo (2, samplesAt (1.0));
    stereo.clear();
    // One pulse on each side, at different positions and with different signs, so swapped, summed
    // or inverted channels would each fail one of the checks below.
    stereo.getWritePointer (0)[100] = 0.5f;
    stereo.getWritePointer (1)[200] = -0.25f;
    auto stereoFile = writeBufferWav (f.file ("stereo.wav"), stereo, rate, 32);

    f.addClip (mono, 0.0, 1.0, 0.0, 0);
    f.addClip (stereoFile, 2.0, 1.0, 0.0, 1);

    auto out = f.render (0.0, 3.0);

    EXPECT_GT (out.getMagnitude (0, 0, samplesAt (1.0)), 0.4f);

    // Equality is exact because both sides come from the same mono samples at the same centre
    // gain. The assert stops at the first difference instead of reporting up to 48000 of them.
    for (int i = 0; i < samplesAt (1.0); ++i)
        ASSERT_EQ (out.getSample (0, i), out.getSample (1, i)) << "sample " << i;

    auto base = samplesAt (2.0);
    EXPECT_NEAR (out.getSample (0, base + 100), 0.5f, unityTolerance);
    EXPECT_EQ (out.getSample (1, base + 100), 0.0f);
    EXPECT_NEAR (out.getSample (1, base + 200), -0.25f, unityTolerance);
    EXPECT_EQ (out.getSample (0, base + 200), 0.0f);
}

//==============================================================================
TEST (EditGraphRateTests, ASourceAtAnotherRateKeepsItsLengthAndItsTiming)
{
    GraphFixture f (2);
    const double sourceRate = 44100.0;
    auto dc = writeConstantWav (f.file ("dc44.wav"), { sourceRate, 1, 24, 1.0 }, 0.5f);
    auto impulse = writeImpulseWav (f.file ("impulse44.wav"), { sourceRate, 1, 24, 1.0 }, 0.5);

    // The clips are longer than their sources, so only the source's own end stops them.
    f.addClip (dc, 1.0, 2.0, 0.0, 0);
    f.addClip (impulse, 4.0, 2.0, 0.0, 1);

    auto out = f.render (0.0, 6.0, rate, {}, 500);

    int firstLoud = -1, lastLoud = -1;

    // The scan stops at 3.5 s, after the first clip's end at 3.0 s and before the impulse clip
    // starts at 4.0 s. Half of the source's level serves as the threshold for sound.
    for (int i = 0; i < samplesAt (3.5); ++i)
    {
        if (out.getSample (0, i) > 0.25f)
        {
            if (firstLoud < 0)
                firstLoud = i;

            lastLoud = i;
        }
    }

    EXPECT_EQ (firstLoud, samplesAt (1.0));
    // Both ends are counted, hence the + 1. The source's 44100 samples last one second, which is
    // 48000 output samples; playing them without conversion would give 44100.
    EXPECT_NEAR (lastLoud + 1 - firstLoud, 48000, 1);

    // The impulse at 0.5 s of the source sounds at 4.5 s, within a sample.
    EXPECT_NEAR (GraphFixture::peakIndex (out), samplesAt (4.5), 1);
}

TEST (EditGraphRateTests, ResampledClipsFollowTheSourceWaveformAtAnyBlockSize)
{
    struct Case
    {
        double sourceRate, speed;   // speed without a stretch mode: plain resampling
        int blockSize;
    };

    // The step through the source per output sample is sourceRate * speed / rate, for example
    // 44100 * 1.3 / 48000 = 1.194 and 96000 * 0.7 / 48000 = 1.4. The cases therefore read both
    // slower and faster than one source sample per output sample.
    const Case cases[] =
    {
        { 44100.0, 1.0,   64 },
        { 44100.0, 1.0, 4096 },
        { 44100.0, 1.3,  512 },
        { 48000.0, 1.3,  500 },
        { 96000.0, 0.7,  333 },
    };

    // The furthest source time read is (1.0 + 0.2) * 1.3 = 1.56 s, inside the 2 s file, so no case
    // runs out of source before its clip ends.
    const double frequency = 220.0, clipStart = 0.3, offset = 0.2;

    for (auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.sourceRate << " Hz, speed " << c.speed << ", blocks of " << c.blockSize);
        GraphFixture f;
        auto sine = writeSineWav (f.file ("sine.wav"), { c.sourceRate, 1, 32, 2.0 }, frequency, 0.5f);
        auto& clip = f.addClip (sine, clipStart, 1.0, offset);
        clip.setSpeedRatio (c.speed);

        auto out = f.render (0.0, 1.5, rate, {}, c.blockSize);

        // Every output sample is the source's waveform at (t - start + offset) * speed;
        // a sample or even a tenth of one out of place shows far above this tolerance.
        float worst = 0.0f;

        // The first and last 10 ms of the clip are left out, so that its edges do not enter the
        // comparison with an endless sine.
        for (int i = samplesAt (clipStart + 0.01); i < samplesAt (clipStart + 0.99); ++i)
        {
            // The offset is counted in clip time, so speed scales it too. At 0.8 s with speed 1.3
            // the source is read at (0.8 - 0.3 + 0.2) * 1.3 = 0.91 s.
            auto sourceTime = (i / rate - clipStart + offset) * c.speed;
            auto expected = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * sourceTime);
            worst = juce::jmax (worst, std::abs (out.getSample (0, i) - expected));
        }

        // At speed 1 the sine moves by up to 0.5 * 2 * pi * 220 / 48000 = 0.0144 per output
        // sample, so a timing error of a tenth of a sample reaches about 0.0014, seven times this
        // limit.
        EXPECT_LT (worst, 2.0e-4f);
    }
}

TEST (EditGraphRateTests, AClipAtAnotherRateKeepsTonesCleanAndAtTheirLevel)
{
    // Each clip read at the player's rate, as playback at the device's rate does:
    // no image, no alias within 100 dB of the tone, its level kept up to 18 kHz.
    for (auto& c : toneConversionCases)
    {
        SCOPED_TRACE (::testing::Message() << c.frequency << " Hz, " << c.sourceRate << " Hz to " << c.outputRate << " Hz");
        GraphFixture f;
        auto tone = writeSineWav (f.file ("tone.wav"), { c.sourceRate, 1, 32, 1.2 }, c.frequency, 0.5f);
        f.addClip (tone, 0.0, 1.2);

        expectCleanTone (f.render (0.0, 1.2, c.outputRate, {}, 500), c);
    }
}

//==============================================================================
TEST (EditGraphMuteSoloTests, WhatIsHeardFollowsMuteSoloAndIsolateWithoutARebuild)
{
    GraphFixture f (3);
    // Each combination of these levels has its own sum, so the total alone tells which tracks are
    // heard: 0.3 can only be the first two, 0.6 only the last two.
    const float levels[] = { 0.1f, 0.2f, 0.4f };

    for (int i = 0; i < 3; ++i)
        f.addClip (writeConstantWav (f.file ("dc" + juce::String (i) + ".wav"), { rate, 1, 32, 1.0 }, levels[i]),
                   0.0, 1.0, 0.0, i);

    struct Case
    {
        const char* name;
        bool mute[3], solo[3], isolate[3];
        float expected;
    };

    // With no solo set, the unmuted tracks are heard and isolate changes nothing. Once a track is
    // soloed, only soloed or isolated tracks remain, and mute overrides both. A soloed track that
    // is muted still silences the others, which is why that case expects 0.
    const Case cases[] =
    {
        { "nothing set",                { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, 0.7f },
        { "mute the first",             { 1, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, 0.6f },
        { "solo the second",            { 0, 0, 0 }, { 0, 1, 0 }, { 0, 0, 0 }, 0.2f },
        { "solo two",                   { 0, 0, 0 }, { 1, 1, 0 }, { 0, 0, 0 }, 0.3f },
        { "solo one, isolate another",  { 0, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, 0.6f },
        { "isolate without any solo",   { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 1 }, 0.7f },
        { "mute the soloed track",      { 0, 1, 0 }, { 0, 1, 0 }, { 0, 0, 0 }, 0.0f },
        { "muted and isolated",         { 0, 0, 1 }, { 1, 0, 0 }, { 0, 0, 1 }, 0.1f },
    };

    // One graph and player for all the cases: mute and solo are live values.
    auto graph = EditGraph::build (*f.edit, {});
    EditGraph::Player player (graph, rate, 256);
    player.prepare();

    EditGraph::Options ignoring;
    ignoring.honourMuteAndSolo = false;
    // Whether mute and solo count is an option of the build, so ignoring them takes a second
    // graph. It plays the same edit beside the first one.
    EditGraph::Player ignoringPlayer (EditGraph::build (*f.edit, ignoring), rate, 256);
    ignoringPlayer.prepare();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (int i = 0; i < 3; ++i)
        {
            // All three flags are written for every track, because the edit is shared and would
            // otherwise carry over the previous case's settings.
            f.track (i).setMute (c.mute[i]);
            f.track (i).setSolo (c.solo[i]);
            f.track (i).setSoloIsolate (c.isolate[i]);
        }

        auto out = GraphFixture::play (player, 0.5, 256);
        // Sample 100 belongs to the first block played after the change, so the new state has to
        // be in force there at once.
        EXPECT_NEAR (out.getSample (0, 100), c.expected, 1.0e-5f);

        auto all = GraphFixture::play (ignoringPlayer, 0.5, 256);
        EXPECT_NEAR (all.getSample (0, 100), 0.7f, 1.0e-5f) << "a graph told to ignore mute and solo";
    }
}

//==============================================================================
namespace
{
    /** Counts its preparations, so tests can see who initialised it. */
    class CountingPlugin  : public TestGainPlugin
    {
    public:
        using TestGainPlugin::TestGainPlugin;
        // insert() asks the plugin cache for this name, so each subclass declares its own and
        // returns it from getPluginType. With the inherited name the cache could not tell this
        // type from the plain gain plugin.
        static constexpr const char* xmlTypeName = "counting";
        juce::String getPluginType() override       { return xmlTypeName; }

        void initialise (const PluginInitialisationInfo& info) override   { ++numInitialised; TestGainPlugin::initialise (info); }
        void deinitialise() override                                      { ++numDeinitialised; }

        int numInitialised = 0, numDeinitialised = 0;
    };

    /** Passes its input on, but for a NaN and an infinity in every block it is given. */
    class DamagingPlugin  : public TestGainPlugin
    {
    public:
        using TestGainPlugin::TestGainPlugin;
        static constexpr const char* xmlTypeName = "damaging";
        juce::String getPluginType() override       { return xmlTypeName; }
        juce::String getName() const override       { return "Damaging"; }

        // Replaces the inherited gain, so the good samples keep their level. The bad values go on
        // the first sample of the first channel and the last sample of the last one, which covers
        // both edges of the block. Positions count from bufferStartSample, as the block need not
        // begin at the start of the buffer.
        void applyToBuffer (const PluginRenderContext& rc) override
        {
            auto& b = *rc.destBuffer;
            b.setSample (0, rc.bufferStartSample, std::numeric_limits<float>::quiet_NaN());
            b.setSample (b.getNumChannels() - 1, rc.bufferStartSample + rc.bufferNumSamples - 1,
                         std::numeric_limits<float>::infinity());
        }
    };

    class PluginGraphFixture  : public GraphFixture
    {
    public:
        // Registers the test plugins before any insert(), since the cache creates them by type
        // name. The 2 s clip at 0.5 gives the plugin tests their base level and sets the edit's
        // length, which the master fade-out is measured from.
        PluginGraphFixture()
        {
            engine->getPluginManager().createBuiltInType<TestGainPlugin>();
            engine->getPluginManager().createBuiltInType<CountingPlugin>();
            engine->getPluginManager().createBuiltInType<DamagingPlugin>();
            addClip (writeConstantWav (file ("dc.wav"), { rate, 1, 32, 2.0 }, 0.5f), 0.0, 2.0);
        }

        // Creates a plugin by its type name, puts it in the list and returns it as its own type,
        // so PluginType has to be one that the constructor registers. The local pointer is gone on
        // return; the reference relies on the plugin being held elsewhere.
        template <typename PluginType>
        PluginType& insert (PluginList& list, int index = -1) const
        {
            auto p = list.insertPlugin (edit->getPluginCache().createNewPlugin (PluginType::xmlTypeName, {}), index, nullptr);
            jassert (dynamic_cast<PluginType*> (p.get()) != nullptr);
            return *dynamic_cast<PluginType*> (p.get());
        }
    };
}

TEST (EditGraphPluginTests, ADisabledPluginIsBypassedWhileTheVolumeStillApplies)
{
    PluginGraphFixture f;
    auto& gain = f.insert<TestGainPlugin> (*f.track().pluginList);
    gain.gainParam->setParameter (0.5f, juce::sendNotification);
    f.track().getVolumePlugin()->setVolumeDb (-6.0f);
    const float volume = juce::Decibels::decibelsToGain (-6.0f);

    struct Case
    {
        const char* name;
        bool enabled, usePlugins;
        float expected;
    };

    // Enabled, the level is 0.5 * 0.5 * 0.501 = 0.125. Disabling the plugin and building without
    // plugins both give 0.251, which shows that the track's volume is not among the plugins that
    // usePlugins leaves out.
    const Case cases[] =
    {
        { "enabled",                      true,  true,  0.5f * 0.5f * volume },
        { "disabled",                     false, true,  0.5f * volume },
        { "enabled, plugins left out",    true,  false, 0.5f * volume },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        gain.setEnabled (c.enabled);

        EditGraph::Options options;
        options.usePlugins = c.usePlugins;
        auto out = f.render (0.0, 1.0, rate, options);

        EXPECT_NEAR (out.getSample (0, 1000), c.expected, 1.0e-4f);
        EXPECT_NEAR (out.getSample (1, 1000), c.expected, 1.0e-4f);
    }
}

TEST (EditGraphPluginTests, NonFiniteSamplesAPluginMakesBecomeSilenceAndItIsNamedOnce)
{
    for (bool onMaster : { false, true })
    {
        SCOPED_TRACE (onMaster ? "master plugin" : "track plugin");
        PluginGraphFixture f;
        // The cast gives access to the messages that the fixture's UI behaviour collects. Being a
        // cast to a reference, it throws if the engine has another behaviour installed.
        auto& ui = dynamic_cast<QuietUIBehaviour&> (f.engine->getUIBehaviour());
        f.insert<DamagingPlugin> (onMaster ? f.edit->getMasterPluginList() : *f.track().pluginList);

        auto out = f.render (0.0, 1.0);

        int nonFinite = 0, silent = 0;

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                auto v = out.getSample (ch, i);
                nonFinite += std::isfinite (v) ? 0 : 1;
                silent += v == 0.0f ? 1 : 0;
            }
        }

        EXPECT_EQ (nonFinite, 0);
        // Some exact zeros must be present, as the source is a constant 0.5. Without this check, a
        // render in which the damaging plugin did not run would pass too.
        EXPECT_GT (silent, 0);
        // Sample 1000 lies inside the second block of 512, which spans 512 to 1023, so it is clear
        // of the damaged samples at the block's edges.
        EXPECT_NEAR (out.getSample (0, 1000), 0.5f, unityTolerance);

        // Many damaged blocks, one message, on the message thread.
        EXPECT_TRUE (ui.messages.isEmpty());
        pumpMessagesFor (50);
        ASSERT_EQ (ui.messages.size(), 1) << ui.messages.joinIntoString ("\n");
        EXPECT_TRUE (ui.messages[0].endsWith ("\nDamaging")) << ui.messages[0];
    }
}

TEST (EditGraphPluginTests, FaderPluginSwitchAndParametersActOnARunningGraph)
{
    PluginGraphFixture f;
    auto& gain = f.insert<TestGainPlugin> (*f.track().pluginList);

    EditGraph::Player player (EditGraph::build (*f.edit, {}), rate, 512);
    player.prepare();

    // Plays the same 512 samples twice and reads the second pass. The graph and player stay the
    // same throughout, so a changed level can come only from values read while running.
    auto levelNow = [&]
    {
        GraphFixture::play (player, 0.0, 512);     // lets a fader ramp settle
        return GraphFixture::play (player, 0.0, 512).getSample (0, 300);
    };

    EXPECT_NEAR (levelNow(), 0.5f, unityTolerance);

    f.track().getVolumePlugin()->setVolumeDb (-6.0f);
    EXPECT_NEAR (levelNow(), 0.5f * juce::Decibels::decibelsToGain (-6.0f), 1.0e-4f);

    // The gain replaces its former unity while the fader stays at -6 dB: 0.5 * 0.25 = 0.125, times
    // 0.501.
    gain.gainParam->setParameter (0.25f, juce::sendNotification);
    EXPECT_NEAR (levelNow(), 0.125f * juce::Decibels::decibelsToGain (-6.0f), 1.0e-4f);

    gain.setEnabled (false);
    EXPECT_NEAR (levelNow(), 0.5f * juce::Decibels::decibelsToGain (-6.0f), 1.0e-4f);
}

TEST (EditGraphPluginTests, MasterPluginsVolumeAndFadesApplyOnlyWithTheMasterChain)
{
    PluginGraphFixture f;
    auto& masterGain = f.insert<TestGainPlugin> (f.edit->getMasterPluginList());
    masterGain.gainParam->setParameter (0.5f, juce::sendNotification);
    f.edit->getMasterVolumePlugin()->setVolumeDb (-6.0f);
    f.edit->masterFadeIn = 0.5;
    f.edit->masterFadeOut = 1.0;     // the edit is 2 s long

    // Source level, master gain plugin and master fader multiply to 0.5 * 0.5 * 0.501 = 0.125.
    const float chain = 0.5f * 0.5f * juce::Decibels::decibelsToGain (-6.0f);

    struct Case
    {
        const char* name;
        bool useMasterChain;
        double time;
        float expected;
    };

    // The fade-out covers the edit's last second, from 1.0 to 2.0 s, so 0.5 is left at 1.5 s and
    // 0.1 at 1.9 s. Without the master chain the source is heard at 0.5 even at times inside the
    // fades, so plugin, fader and fades all drop out together.
    const Case cases[] =
    {
        { "fade-in start",            true,  0.0,   0.0f },
        { "fade-in midpoint",         true,  0.25,  0.5f * chain },
        { "between the fades",        true,  0.75,  chain },
        { "fade-out midpoint",        true,  1.5,   0.5f * chain },
        { "fade-out near the end",    true,  1.9,   0.1f * chain },
        { "no master chain",          false, 0.25,  0.5f },
        { "no master chain, late",    false, 1.9,   0.5f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditGraph::Options options;
        options.useMasterChain = c.useMasterChain;
        auto out = f.render (0.0, 2.0, rate, options);

        EXPECT_NEAR (out.getSample (0, samplesAt (c.time)), c.expected, 1.0e-4f);
        EXPECT_NEAR (out.getSample (1, samplesAt (c.time)), c.expected, 1.0e-4f);
    }
}

TEST (EditGraphPluginTests, TrackAndClipSelectionLimitWhatIsMixed)
{
    GraphFixture f (2);
    auto& a = f.addClip (writeConstantWav (f.file ("a.wav"), { rate, 1, 32, 1.0 }, 0.1f), 0.0, 1.0, 0.0, 0);
    f.addClip (writeConstantWav (f.file ("b.wav"), { rate, 1, 32, 1.0 }, 0.2f), 1.0, 1.0, 0.0, 0);
    f.addClip (writeConstantWav (f.file ("c.wav"), { rate, 1, 32, 2.0 }, 0.4f), 0.0, 2.0, 0.0, 1);

    struct Case
    {
        const char* name;
        int onlyTrack;              // audio track index, -1 = all
        bool onlyFirstClip;
        float at05, at15;
    };

    // The first track plays 0.1 and then 0.2 while the second holds 0.4, so the sums are 0.5 and
    // 0.6. The first case leaves both selections empty, which sets no limit.
    const Case cases[] =
    {
        { "everything",             -1, false, 0.5f, 0.6f },
        { "first track",             0, false, 0.1f, 0.2f },
        { "second track",            1, false, 0.4f, 0.4f },
        { "first clip only",        -1, true,  0.1f, 0.0f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditGraph::Options options;

        // The bits stand for positions in the edit's whole track list, which need not match the
        // audio track index used by the fixture, so the index is converted first.
        if (c.onlyTrack >= 0)
            options.tracksToDo.setBit (f.track (c.onlyTrack).getIndexInEditTrackList());

        if (c.onlyFirstClip)
            options.allowedClips.add (a.itemID);

        auto out = f.render (0.0, 2.0, rate, options);
        EXPECT_NEAR (out.getSample (0, samplesAt (0.5)), c.at05, 1.0e-5f);
        EXPECT_NEAR (out.getSample (0, samplesAt (1.5)), c.at15, 1.0e-5f);
    }
}

// Follows a handover between two players that share a plugin. One plugin is in both graphs, one
// only in the old graph and one only in the new, and their counters show which player prepared or
// released each of them.
TEST (EditGraphPluginTests, ASuccessorPlayerLeavesSharedPluginsPrepared)
{
    PluginGraphFixture f;
    auto& kept = f.insert<CountingPlugin> (*f.track().pluginList);
    auto& removed = f.insert<CountingPlugin> (*f.track().pluginList);

    auto first = std::make_unique<EditGraph::Player> (EditGraph::build (*f.edit, {}), rate, 512);
    first->prepare();
    EXPECT_EQ (kept.numInitialised, 1);

    removed.deleteFromParent();
    auto& added = f.insert<CountingPlugin> (*f.track().pluginList);

    EditGraph::Player second (EditGraph::build (*f.edit, {}), rate, 512);
    // The order matters. The new player is prepared first, with the old one passed in so that
    // plugins already running are not initialised again. The old player is then told its successor
    // and deinitialises only what the successor does not use.
    second.prepare (first.get());
    first->release (&second);

    EXPECT_EQ (kept.numInitialised, 1);
    EXPECT_EQ (kept.numDeinitialised, 0);
    EXPECT_EQ (removed.numDeinitialised, 1);
    EXPECT_EQ (added.numInitialised, 1);

    // With no successor given, release deinitialises everything this player still uses, including
    // the plugin that the first player had prepared.
    second.release();
    EXPECT_EQ (kept.numDeinitialised, 1);
    EXPECT_EQ (added.numDeinitialised, 1);
}

TEST (EditGraphPluginTests, TrackMetersRunInPlaybackButNotInRenders)
{
    PluginGraphFixture f;
    auto* meter = f.track().getLevelMeterPlugin();
    ASSERT_NE (meter, nullptr);

    f.render (0.0, 0.5);
    // Reading the peak also clears it, so the value checked after playback below comes from that
    // playback alone.
    EXPECT_EQ (meter->getAndClearPeak (0), 0.0f);

    EditGraph::Player playback (EditGraph::build (*f.edit, {}), rate, 512);
    playback.prepare();
    GraphFixture::play (playback, 0.0, 512);
    EXPECT_NEAR (meter->getAndClearPeak (0), 0.5f, unityTolerance);
}

//==============================================================================
TEST (EditGraphThreadTests, MixingOnSeveralThreadsGivesTheSameSamples)
{
    GraphFixture f (6);

    for (int i = 0; i < 6; ++i)
    {
        // The tracks differ in source rate, pitch, start, offset, fade and gain, so one that is
        // dropped, repeated or mixed at the wrong time changes the sum.
        auto& c = f.addClip (writeSineWav (f.file ("s" + juce::String (i) + ".wav"), { i % 2 == 0 ? rate : 44100.0, 1, 24, 2.0 },
                                           200.0 + 100.0 * i, 0.1f),
                             0.1 * i, 1.5, 0.05 * i, i);
        c.setFadeIn (0.3);
        c.setGainDB (-1.0f * (float) i);
    }

    struct Case
    {
        int numThreads, blockSize;
        double start;
    };

    // Two seconds are eleven calls and a shorter one; more threads than tracks
    // leaves some idle; a late start shifts every call time.
    const Case cases[] = { { 2, 512, 0.0 }, { 4, 512, 0.0 }, { 8, 333, 0.0 }, { 3, 512, 0.25 }, { 16, 4096, 0.1 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.numThreads << " threads, blocks of " << c.blockSize << ", from " << c.start);
        auto single = f.render (c.start, 2.0, rate, {}, c.blockSize, 1);
        auto threaded = f.render (c.start, 2.0, rate, {}, c.blockSize, c.numThreads);

        // Guards against an empty comparison, as two silent renders would match sample for sample.
        ASSERT_GT (single.getMagnitude (0, single.getNumSamples()), 0.1f);
        ASSERT_EQ (single.getNumSamples(), threaded.getNumSamples());

        // The match has to be exact, although floating-point sums depend on the order of addition.
        // Threads may finish their tracks in any order, but that must not show in the mix.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < single.getNumSamples(); ++i)
                ASSERT_EQ (single.getSample (ch, i), threaded.getSample (ch, i)) << "channel " << ch << " sample " << i;
    }
}

//==============================================================================
TEST (EditGraphRebuildTests, StructuralChangesAskForOneRebuildAndLiveValuesForNone)
{
    GraphFixture f;
    auto source = writeConstantWav (f.file ("dc.wav"), { rate, 1, 32, 2.0 }, 0.5f);
    auto& clip = f.addClip (source, 0.0, 1.0);

    int calls = 0;
    // Made after the first clip is in place, so that setting up the edit is not counted. The
    // callback only counts, which leaves the edit as each case changed it.
    EditGraph::RebuildTrigger trigger (*f.edit, [&] { ++calls; });

    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool needsRebuild;
    };

    // The cases run in order on one edit, each starting from what the last one left. Clip
    // properties and master fades call for a new graph, while faders and mute are read by the
    // running graph and need none.
    const Case cases[] =
    {
        { "clip moved",             [&] { clip.setStart (0.5, false, true); },                  true },
        { "clip gain",              [&] { clip.setGainDB (-3.0f); },                            true },
        { "clip fade",              [&] { clip.setFadeIn (0.2); },                              true },
        { "clip speed",             [&] { clip.setSpeedRatio (0.5); },                          true },
        { "clip added",             [&] { f.addClip (source, 3.0, 1.0); },                      true },
        { "master fade",            [&] { f.edit->masterFadeOut = 1.0; },                       true },
        { "plugin removed",         [&] { f.track().getLevelMeterPlugin()->deleteFromParent(); }, true },
        { "clip renamed",           [&] { clip.setName ("other"); },                            false },
        { "fader moved",            [&] { f.track().getVolumePlugin()->setVolumeDb (-3.0f); },  false },
        { "track muted",            [&] { f.track().setMute (true); },                          false },
        { "master fader moved",     [&] { f.edit->getMasterVolumePlugin()->setVolumeDb (-3.0f); }, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        calls = 0;
        c.change();
        // The request is noted as soon as the change is made, but the callback comes later from
        // the message loop, so the pending state is checked before any messages are pumped.
        EXPECT_EQ (trigger.isRebuildPending(), c.needsRebuild);
        pumpMessagesFor (20);
        EXPECT_EQ (calls, c.needsRebuild ? 1 : 0);
    }

    calls = 0;
    clip.setStart (1.0, false, true);
    clip.setGainDB (-6.0f);
    f.addClip (source, 5.0, 1.0);
    // Waits for the first callback and then pumps a little longer, so that a second one queued by
    // the other two changes would still be counted.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return calls > 0; }));
    pumpMessagesFor (20);
    EXPECT_EQ (calls, 1) << "changes arriving together give one rebuild";
}

} // namespace voxlane_test
