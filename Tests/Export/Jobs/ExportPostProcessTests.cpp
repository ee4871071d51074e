// The export's post-process on generated WAV files: loudness lowered to the
// target (never raised), a float programme past full scale, the stages'
// progress, cancelling, the failures (a mix that cannot be measured among
// them), reading back an encoded file, and the note on a loudness off target.

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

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
        // The rate is filled in by the read, so the read stays a statement of its own: inside the
        // argument list of the next call, the order of evaluation would be left open and the rate
        // could still be 0.
        auto audio = readWav (f, &rate);
        return integratedLoudness (audio, rate);
    }

    struct PostProcessTest  : public ::testing::Test
    {
        // GoogleTest builds a new fixture for each test, so the fixed file names used below do not
        // collide between tests.
        TemporaryFolder folder;
        juce::WavAudioFormat wav;

        // A peak of -10 dB gives a linear peak of 10^(-10/20), about 0.316, and so a programme of
        // about -10 LUFS. Repeated calls use the same path, so a test that needs two sources side
        // by side has to write one under another name.
        juce::File source (double peakDb, double seconds = 10.0)
        {
            // writeSineWav takes a linear peak; a stereo 1 kHz sine reads its peak level in LUFS.
            return writeSineWav (folder.getFolder().getChildFile ("render.wav"), { 48000.0, 2, 24, seconds },
                                 1000.0, (float) std::pow (10.0, peakDb / 20.0));
        }

        // Fills in a job that measures and lowers to -16 LUFS; tests then change single fields.
        // The format pointers refer to the fixture's own member, so the parameters must not
        // outlive the fixture.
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

// From -10 LUFS to -16 LUFS takes a gain of -6 dB, a factor of about 0.5. A post-process that
// succeeds returns the state copying, not finished.
TEST_F (PostProcessTest, LoudProgrammeIsLoweredToTheTarget)
{
    auto p = params (source (-10.0));
    auto result = postProcess (p);
    ASSERT_EQ (result.getState(), ExportJobState::copying) << result.getErrorMessage();
    EXPECT_NEAR (measureFile (juce::File (p.destination)), -16.0, 0.1);
}

// Reaching -16 LUFS from -20 LUFS would take +4 dB, which must not be applied.
TEST_F (PostProcessTest, QuietProgrammeIsWrittenUnchanged)
{
    auto src = source (-20.0);
    auto p = params (src);
    ASSERT_EQ (postProcess (p).getState(), ExportJobState::copying);

    auto in = readWav (src), out = readWav (juce::File (p.destination));
    // The lengths have to agree before the memcmp below, which takes its size from the input and
    // would otherwise read past the end of a shorter output.
    ASSERT_EQ (out.getNumSamples(), in.getNumSamples());
    ASSERT_EQ (out.getNumChannels(), 2);

    // Comparing bytes leaves no tolerance, so even a gain very close to 1, or dither on the last
    // bit, would show.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (0, std::memcmp (in.getReadPointer (ch), out.getReadPointer (ch), sizeof (float) * (size_t) in.getNumSamples()));
}

TEST_F (PostProcessTest, AKnownLoudnessSkipsTheMeasuringPass)
{
    int checksWhenMeasured = 0;
    auto p = params (source (-10.0, 2.0));
    p.shouldCancel = [&] { ++checksWhenMeasured; return false; };
    ASSERT_EQ (postProcess (p).getState(), ExportJobState::copying);

    // The file measures about -10 LUFS and would need -6 dB. The stated -13 LUFS asks for -3 dB
    // instead, so the gain tells which of the two figures was used.
    p.measuredLevels = ProgrammeLevels { -13.0, -10.0 };     // deliberately not what the file holds
    int checks = 0;
    double gain = 0.0;
    p.shouldCancel = [&] { ++checks; return false; };
    p.onGainChosen = [&] (const ProgrammeLevels&, double g) { gain = g; };
    ASSERT_EQ (postProcess (p).getState(), ExportJobState::copying);

    auto in = readWav (juce::File (p.source)), out = readWav (juce::File (p.destination));
    // The division needs a sample that is not zero. A 1 kHz sine at 48 kHz has 48 samples per
    // period, so if it starts at zero, sample 100 lies 30 degrees into its third period, at half
    // the peak. The expected ratio is about 0.708.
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

    // The amplitude of 2.0 is twice full scale. Clipping it to 1.0 would take away about 4 dB of
    // its energy, so a gain worked out from the unclipped programme but applied after clipping
    // would miss the target by far more than the 0.1 allowed below.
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
        // 32767/32768 is the highest positive value a 16-bit sample can hold. A longest run of 0
        // means that not one sample got there.
        EXPECT_EQ (longestRunAtOrAbove (out, 32767.0f / 32768.0f), 0);
    }
}

TEST_F (PostProcessTest, ProgressFollowsTheStageWeights)
{
    struct Case
    {
        const char* name;
        bool loudness;
        std::optional<ProgrammeLevels> known;
        double firstAtLeast;        // no report below this
        bool reachesEndOfMeasuring; // 0.65: reading and measuring done
    };

    // Reading 20, measuring 45, adjusting 5, writing 30 with the loudness pass;
    // reading 40, writing 60 without. The stages stream together.
    const Case cases[] = {
        { "without the loudness pass", false, {}, 0.0, false },
        { "measured here", true, {}, 0.0, true },
        { "measured in the render", true, ProgrammeLevels { -13.0, -10.0 }, 0.65, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = params (source (-10.0, 4.0), 16);
        p.normalizeLoudness = c.loudness;
        p.measuredLevels = c.known;
        std::vector<double> seen;
        p.onProgress = [&] (double v) { seen.push_back (v); };
        ASSERT_EQ (postProcess (p).getState(), ExportJobState::copying);

        ASSERT_FALSE (seen.empty());
        EXPECT_TRUE (std::is_sorted (seen.begin(), seen.end()));
        // With levels already known, reading and measuring count as done from the start, so the
        // first report is at least 0.20 + 0.45 = 0.65.
        EXPECT_GE (seen.front(), c.firstAtLeast);
        // The search compares doubles exactly: the end of measuring has to be reported as 0.65
        // itself, not as a value near it. Without the loudness pass that value must not turn up at
        // all, so a change of block size or weights can affect this line.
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
        // The first check answers false and the second true, so the source must be long enough for
        // a second check to be made; four seconds are 192000 frames.
        p.shouldCancel = [&] { return ++checks > 1; };
        EXPECT_EQ (postProcess (p).getState(), ExportJobState::cancelled);
        // Exactly 2 also shows that nothing asks again once the answer was to cancel.
        EXPECT_EQ (checks, 2);
    }
}

TEST_F (PostProcessTest, FailuresSayWhy)
{
    // Zero seconds give a file that exists and opens but holds no frames, which must be told apart
    // from the missing file below.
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
        // The change is made to otherwise valid parameters, so the failure can be put down to it.
        // The changes refer to the local files and encoder by reference or pointer, so these must
        // live until the loop ends.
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
        // The levels run 0.05, 0.35, 0.65, 0.95 and start again after 28 s. The quietest lies more
        // than 25 dB under the loudest, so the relative gate of integrated loudness drops it. That
        // gate depends on the whole programme: averaging results block by block would give another
        // figure.
        const auto level = 0.05f + 0.3f * (float) ((i / (7 * rate)) % 4);
        const auto v = level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * i / rate);
        programme.setSample (0, i, v);
        // The second channel is 6 dB lower, so taking the first channel for both would read about
        // 2 dB too loud.
        programme.setSample (1, i, 0.5f * v);
    }

    auto src = writeBufferWav (folder.getFolder().getChildFile ("long.wav"), programme, rate, 24);
    auto p = params (src);
    p.loudnessLevel = -20.0;
    ASSERT_EQ (postProcess (p).getState(), ExportJobState::copying);
    EXPECT_NEAR (measureFile (juce::File (p.destination)), -20.0, 0.05);
}

TEST_F (PostProcessTest, AnEncodedFilesLoudnessAndTruePeakAreReadBack)
{
    // An MP3 made by the encoder program itself, and the levels checked against
    // the same file decoded by ffmpeg and measured by libebur128.
    auto src = writeBufferWav (folder.getFolder().getChildFile ("noise.wav"), [] {
        juce::AudioBuffer<float> b (2, 48000 * 6);
        // The fixed seed gives the same noise on each run, within 0.1 of zero.
        juce::Random random (7);

        for (int i = 0; i < b.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                b.setSample (ch, i, 0.2f * (random.nextFloat() - 0.5f));

        return b;
    }(), 48000.0, 16);

    auto mp3 = folder.getFolder().getChildFile ("noise.mp3");
    juce::ChildProcess lame;
    ASSERT_TRUE (lame.start (juce::StringArray { "lame", "--quiet", "--cbr", "-b", "128", src.getFullPathName(), mp3.getFullPathName() }));
    // Reading drains the pipe until the encoder closes it. Waiting first could hang, as a child
    // whose output pipe is full stops until someone reads.
    lame.readAllProcessOutput();
    ASSERT_TRUE (lame.waitForProcessToFinish (60000));

    double rate = 0;
    const auto decoded = decodeWithFfmpeg (mp3, &rate);
    const auto reference = integratedLoudness (decoded, rate);
    const auto referencePeak = truePeakDbtp (decoded, rate);
    // A silent or empty decode has no finite loudness. Stopping here blames the reference and not
    // the code under test.
    ASSERT_TRUE (std::isfinite (reference));
    ASSERT_TRUE (std::isfinite (referencePeak));

    const auto levels = measureDeliveredLevels (mp3, [] { return false; });
    ASSERT_TRUE (levels.has_value());
    EXPECT_NEAR (levels->loudnessLufs, reference, 0.05);
    EXPECT_NEAR (levels->truePeakDbtp, referencePeak, 0.05);

    // A file that is not there and a cancelled measurement give the same empty result, so a caller
    // cannot tell them apart by it.
    EXPECT_FALSE (measureDeliveredLevels (src.getSiblingFile ("none.mp3"), [] { return false; }).has_value());
    EXPECT_FALSE (measureDeliveredLevels (mp3, [] { return true; }).has_value());
}

TEST_F (PostProcessTest, AMixThatCannotBeMeasuredFailsWithAReason)
{
    // A float render holding infinite samples, as a mix that overflowed leaves
    // them: its loudness is no number, and nothing may be delivered as if it were.
    juce::AudioBuffer<float> programme (2, 2 * 48000);

    for (int i = 0; i < programme.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            programme.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / 48000.0));

    // The copy has to be taken before the infinities go in, as it becomes the finite source.
    const auto clean = programme;
    const auto inf = std::numeric_limits<float>::infinity();

    for (int i = 5000; i < programme.getNumSamples(); i += 9000)
        programme.setSample (i % 2, i, i % 3 == 0 ? -inf : inf);

    // Both files are written at 32 bits because integer samples cannot hold an infinity.
    const auto overflowed = writeBufferWav (folder.getFolder().getChildFile ("overflowed.wav"), programme, 48000.0, 32);
    const auto finite = writeBufferWav (folder.getFolder().getChildFile ("finite.wav"), clean, 48000.0, 32);
    const auto nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char* name;
        juce::File source;
        std::optional<ProgrammeLevels> known;
    };

    const Case cases[] = {
        { "infinite samples in the render", overflowed, {} },
        { "a loudness measured in the render that is no number", finite, ProgrammeLevels { nan, -6.0 } },
        { "a true peak measured in the render that is infinite", finite, ProgrammeLevels { -6.0, (double) inf } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto p = params (c.source);
        // The last two cases pair bad levels with a finite file, so the failure can come only from
        // the levels handed in. NaN compares false with any number, so a plain comparison with the
        // target would let it through unnoticed.
        p.measuredLevels = c.known;
        const auto result = postProcess (p);
        EXPECT_EQ (result.getState(), ExportJobState::failed);
        EXPECT_EQ (result.getErrorMessage(), "Failed to measure the loudness level: the mix holds samples far beyond full scale.");
    }
}

TEST (DeliveredLoudness, TheNoteSaysWhereTheLoudnessLandedAndWhyOnlyWhenOffTheTarget)
{
    // The cases place the tolerance between 0.19, which gives no note, and 0.26, which gives one.
    // It applies to the unrounded difference; the level in the text is rounded to one decimal,
    // -15.26 to -15.3.
    struct Case
    {
        double delivered, target;
        // Chooses the reason given, peaks or a quiet mix, but does not call for a note by itself:
        // -12.15 against -12.0 stays without one although this is true.
        bool loweredForPeaks;
        const char* note;
    };

    const Case cases[] = {
        { -13.4, -12.0, true, "Delivered at -13.4_LUFS, below the -12.0_LUFS target, so that its peaks stay under -1_dBTP." },
        { -17.0, -15.0, false, "Delivered at -17.0_LUFS: the mix is quieter than the -15.0_LUFS target and is never raised." },
        { -15.26, -15.0, false, "Delivered at -15.3_LUFS: the mix is quieter than the -15.0_LUFS target and is never raised." },
        { -15.19, -15.0, false, "" },
        { -12.15, -12.0, true, "" },
        { -23.0, -23.0, false, "" },
        { -std::numeric_limits<double>::infinity(), -15.0, false,
          "The mix is too quiet for its loudness to be measured, so it was delivered as it is." },
    };

    // "_": a space the box never breaks a line at, so a level stays with its unit.
    const juce::String noBreak (juce::CharPointer_UTF8 ("\xc2\xa0"));

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        // The underscores stand in for the no-break space so that the expected texts above stay
        // readable; they are swapped before comparing.
        EXPECT_EQ (describeDeliveredLoudness (c.delivered, c.target, c.loweredForPeaks), juce::String (c.note).replace ("_", noBreak));
    }
}
