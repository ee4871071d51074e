// The export size estimate: byte counts from length, rates and channels, and
// every format and option against what a real export of a short edit writes.

#include <gtest/gtest.h>

#include "Export/Dialog/ExportSizeEstimate.h"
#include "Export/Jobs/ExportJobFixture.h"
#include "Export/Jobs/WavFilesExportJob.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

using namespace Brevane;
namespace te = tracktion_engine;

namespace
{
    struct EstimateTest  : public ::testing::Test
    {
        // Declared first because the members below depend on it: the edit is built on this engine
        // and the source file is written into its settings folder.
        voxlane_test::TestEngine engine;
        te::Edit edit { te::Edit::Options { *engine, {}, te::ProjectItemID (0, 1) } };
        juce::File source = voxlane_test::writeConstantWav (engine.getSettingsFolder().getChildFile ("s.wav"),
                                                            { 48000.0, 2, 16, 70.0 }, 0.1f);

        // Takes a track index and creates the tracks up to it, so clip (5, ...) on a new edit also
        // leaves tracks without clips before it. The estimates treat such tracks differently by
        // export type.
        void clip (int track, double start, double end)
        {
            edit.ensureNumberOfAudioTracks (track + 1);
            // The final false keeps clips that are already on the track, so one track can be given
            // several.
            te::getAudioTracks (edit)[track]->insertWaveClip ("c", source, { { start, end }, 0.0 }, false);
        }
    };
}

TEST_F (EstimateTest, EmptyEditEstimatesNothing)
{
    // Each pair is an export type and a format. The format is written to both format fields, so
    // the one that belongs to the type is set whichever it is.
    for (auto [type, format] : { std::pair (0, 0), std::pair (0, 1), std::pair (0, 2), std::pair (1, 0), std::pair (1, 1), std::pair (2, 0) })
    {
        SCOPED_TRACE (juce::String (type) + "/" + juce::String (format));
        ExportOption o;
        o.exportType = type;
        o.stereoMixFormat = format;
        o.polyFileFormat = format;
        // With no length there are no bytes at all: the estimate adds no fixed amount for headers,
        // and no bytes means no poly file parts.
        EXPECT_EQ (estimateExportSize (edit, o), 0);
        EXPECT_EQ (getPolyFilePartCount (edit, o), 0);
    }
}

TEST_F (EstimateTest, StereoMixFormatsOfAMinute)
{
    clip (0, 0.0, 60.0);

    struct Case { const char* name; int format; double rate; int depth; int videoSize; juce::int64 bytes; };
    // WAV is seconds * rate * 2 channels * bytes per sample: 60 * 44100 * 2 * 2 = 10,584,000. MP3
    // depends on the bit rate alone, 60 * 256000 / 8 = 1,920,000, taken from the record's default
    // of 256 since the case does not set it. The match is exact, so no header may be counted.
    const Case cases[] = {
        { "wav 44.1k/16", 0, 44100.0, 16, 0, 60LL * 44100 * 2 * 2 },
        { "wav 48k/24", 0, 48000.0, 24, 0, 60LL * 48000 * 2 * 3 },
        { "mp3 256", 1, 44100.0, 16, 0, 60LL * 256000 / 8 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ExportOption o;
        o.stereoMixFormat = c.format;
        o.sampleRate = c.rate;
        o.bitDepth = c.depth;
        o.videoSize = c.videoSize;
        EXPECT_EQ (estimateExportSize (edit, o), c.bytes);
    }
}

TEST_F (EstimateTest, PolyFileIgnoresRateAndDepth)
{
    clip (0, 0.0, 60.0);
    // One track has a clip and the other seven are empty, yet they still take their channels in
    // the poly file.
    edit.ensureNumberOfAudioTracks (8);

    // Positions 0-3 are mono, the rest stereo; the mix adds two channels.
    struct Case { int format; int depth; double rate; juce::int64 bytes; };
    // Lite comes to 10 channels, 10 * 60 * 3 * 48000 = 86,400,000 bytes, and Prime to 14 channels,
    // 120,960,000 bytes. The 3 bytes and 48000 stay fixed even where the record asks for 16 bit at
    // 44100, and the last two cases differ in rate and depth but not in result.
    const Case cases[] = {
        { 0, 16, 44100.0, (1 + 1 + 2 + 2 + 2 + 2) * 60LL * 3 * 48000 },          // Lite: 0, 1, 4, 5, 7
        { 1, 16, 44100.0, (4 + 4 * 2 + 2) * 60LL * 3 * 48000 },                  // Prime: 0-7
        { 1, 24, 48000.0, (4 + 4 * 2 + 2) * 60LL * 3 * 48000 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.format);
        ExportOption o;
        o.exportType = 1;
        o.polyFileFormat = c.format;
        o.bitDepth = c.depth;
        o.sampleRate = c.rate;
        EXPECT_EQ (estimateExportSize (edit, o), c.bytes);
    }
}

TEST_F (EstimateTest, WavFilesCountEveryTrackOverTheWholeEdit)
{
    clip (0, 0.0, 10.0);
    // This clip sets the edit's end, and the gap before it counts as audio. A mono track therefore
    // takes 30.5 * 48000 * 3 = 4,392,000 bytes and a stereo one twice that.
    clip (0, 20.0, 30.5);
    // Creates tracks 1 to 4 without clips on the way; they add nothing to the expected sum, unlike
    // empty tracks in a poly file. This track is counted to 30.5 s although its clip ends at 4 s.
    clip (5, 2.0, 4.0);

    ExportOption o;
    o.exportType = 2;
    o.sampleRate = 48000.0;
    o.bitDepth = 24;
    // Track 0 is a mono position, track 5 a stereo one; both are rendered to the edit's end at 30.5 s.
    EXPECT_EQ (estimateExportSize (edit, o), 4392000 + 8784000);
}

// Runs each case as a real export and compares the files on disk with the estimate. All cases
// share one edit and one cover picture, and a case changes nothing but its own option record.
TEST (ExportSizeEstimate, IsWithinATenthOfWhatEachExportWrites)
{
    using namespace voxlane_test;
    ExportJobFixture f;

    // Eight tracks of speech-like noise ending at different times, the last at 11 s.
    for (int i = 0; i < 8; ++i)
    {
        const auto seconds = 4.0 + i;
        // Mono for the first four tracks and stereo for the rest, the same layout the poly file
        // gives those positions.
        juce::AudioBuffer<float> voice (i < 4 ? 1 : 2, (int) (seconds * 48000));
        // A fixed seed per track makes the noise the same on each run, so the compressed sizes do
        // not drift, while the tracks still differ from one another.
        juce::Random random (i + 1);

        // A slow sine envelope over white noise: nextFloat() is in 0..1, so 2x - 1 is in -1..1 and
        // the samples stay within 0.3 either way. i shifts the envelope so the tracks swell at
        // different times.
        for (int n = 0; n < voice.getNumSamples(); ++n)
            for (int ch = 0; ch < voice.getNumChannels(); ++ch)
                voice.setSample (ch, n, 0.3f * (float) std::abs (std::sin (n / 30000.0 + i)) * (2.0f * random.nextFloat() - 1.0f));

        auto track = f.edit->insertNewAudioTrack ("Track " + juce::String (i + 1));
        const auto file = writeBufferWav (f.folder.getChildFile ("sources/t" + juce::String (i) + ".wav"), voice, 48000.0, 24);
        track->insertWaveClip ("t", file, { { 0.0, seconds }, 0.0 }, false);
    }

    // A cover with some detail: its keyframe is most of a short video.
    juce::Image picture (juce::Image::ARGB, 800, 600, true);
    {
        juce::Graphics g (picture);
        g.setGradientFill (juce::ColourGradient (juce::Colours::darkblue, 0, 0, juce::Colours::orange, 800, 600, false));
        g.fillAll();
        juce::Random random (5);

        for (int i = 0; i < 60; ++i)
        {
            g.setColour (juce::Colour ((juce::uint32) random.nextInt()).withAlpha (0.7f));
            g.fillEllipse ((float) random.nextInt (800), (float) random.nextInt (600), 80.0f, 50.0f);
        }

        g.setColour (juce::Colours::white);
        g.setFont (72.0f);
        g.drawText ("The Show", 0, 0, 800, 600, juce::Justification::centred);
    }

    const auto pictureFile = f.folder.getChildFile ("cover.png");
    {
        // The inner scope closes the stream, which flushes it, before an export reads the picture.
        juce::FileOutputStream out (pictureFile);
        juce::PNGImageFormat().writeImageToStream (picture, out);
    }

    // MP3 is encoded by the lame program, so the MP3 cases need it at this path. Two format
    // objects are passed because the call takes ownership of each.
    f.engine->getAudioFileFormatManager().addLameFormat (std::make_unique<juce::LAMEEncoderAudioFormat> (juce::File ("/usr/bin/lame")),
                                                         std::make_unique<juce::LAMEEncoderAudioFormat> (juce::File ("/usr/bin/lame")));

    struct Case
    {
        const char* name;
        std::function<void (ExportOption&)> set;
    };

    // Builds the setter for a stereo mix case. The inner lambda copies the arguments, as it is
    // called long after this one has returned. The bit rate goes into both the MP3 and the MP4
    // field, and exportType keeps its default of 0.
    auto stereo = [] (int format, double rate, int depth, int kbps, int videoSize)
    {
        return [=] (ExportOption& o)
        {
            o.stereoMixFormat = format;
            o.sampleRate = rate;
            o.bitDepth = depth;
            o.mp3BitRate = o.mp4AudioBitRate = kbps;
            o.videoSize = videoSize;
        };
    };

    const Case cases[] = {
        { "WAV 44.1 kHz 16 bit", stereo (ExportOption::wav, 44100.0, 16, 0, 0) },
        { "WAV 48 kHz 24 bit", stereo (ExportOption::wav, 48000.0, 24, 0, 0) },
        { "MP3 128", stereo (ExportOption::mp3, 44100.0, 16, 128, 0) },
        { "MP3 192", stereo (ExportOption::mp3, 44100.0, 16, 192, 0) },
        { "MP3 256", stereo (ExportOption::mp3, 48000.0, 16, 256, 0) },
        { "MP4 360p 128", stereo (ExportOption::mp4, 44100.0, 16, 128, 0) },
        { "MP4 360p 192", stereo (ExportOption::mp4, 48000.0, 16, 192, 0) },
        { "MP4 480p 128", stereo (ExportOption::mp4, 44100.0, 16, 128, 1) },
        { "MP4 480p 192", stereo (ExportOption::mp4, 44100.0, 16, 192, 1) },
        { "MP4 720p 128", stereo (ExportOption::mp4, 44100.0, 16, 128, 2) },
        { "MP4 720p 192", stereo (ExportOption::mp4, 48000.0, 16, 192, 2) },
        { "poly file, Lite", [] (ExportOption& o) { o.exportType = ExportOption::polyFile; o.polyFileFormat = 0; } },
        { "poly file, Prime", [] (ExportOption& o) { o.exportType = ExportOption::polyFile; o.polyFileFormat = 1; } },
        { "WAV files 44.1 kHz 16 bit", [] (ExportOption& o) { o.exportType = ExportOption::wavFiles; o.sampleRate = 44100.0; o.bitDepth = 16; } },
        { "WAV files 48 kHz 24 bit", [] (ExportOption& o) { o.exportType = ExportOption::wavFiles; o.sampleRate = 48000.0; o.bitDepth = 24; } },
    };

    int n = 0;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ExportOption o;
        o.loudnessNormalization = false;
        o.pictureURL = juce::URL (pictureFile);
        // Applied after the shared settings, so a case could override them.
        c.set (o);

        // Taken before the job runs, from the edit and the options alone.
        const auto estimate = estimateExportSize (*f.edit, o);

        // Each export into a folder of its own, its size all the files it wrote.
        const auto out = f.folder.getChildFile ("out" + juce::String (n++));
        out.createDirectory();
        // Poly file and WAV files cases leave stereoMixFormat at its default of 0, so they fall
        // through to ".wav".
        const auto extension = o.stereoMixFormat == ExportOption::mp3 ? ".mp3" : o.stereoMixFormat == ExportOption::mp4 ? ".mp4" : ".wav";
        // The WAV files export writes one file per track and so gets a folder as its target; the
        // others get a single file name.
        const auto target = o.exportType == ExportOption::wavFiles ? juce::URL (out) : juce::URL (out.getChildFile (juce::String ("Show") + extension));

        // Outside the program there is no open project to name the track files after.
        auto job = o.exportType == ExportOption::wavFiles ? std::make_shared<WavFilesExportJob> (*f.edit, target, o, "Show")
                                                          : IExportJobBase::create (*f.edit, target, o);
        // A missing or failed job ends the whole test here, while a poor estimate further down
        // lets the remaining cases run.
        ASSERT_NE (job, nullptr);
        f.run (*job);
        ASSERT_EQ (job->getState(), ExportJobState::finished) << job->getErrorMessage();

        juce::int64 written = 0;

        for (auto& file : out.findChildFiles (juce::File::findFiles, false))
            written += file.getSize();

        // Guards the division below, where an empty export would divide by zero.
        ASSERT_GT (written, 0);
        // The ratio may be off by a tenth either way: for 1,000,000 bytes written, estimates from
        // about 900,000 to 1,100,000 pass.
        EXPECT_NEAR ((double) estimate / (double) written, 1.0, 0.1) << "estimated " << estimate << ", written " << written;
    }
}

// The count is the size divided by the limit, rounded up: exactly the limit still fits in one
// part, one byte more needs a second, and three times the limit fills three with no empty fourth.
// Zero bytes need no part.
TEST (PolyFileParts, PartsHoldAtMostTheLimit)
{
    EXPECT_EQ (getPolyFilePartCountForSize (0), 0);
    EXPECT_EQ (getPolyFilePartCountForSize (1), 1);
    EXPECT_EQ (getPolyFilePartCountForSize (4293918720LL), 1);
    EXPECT_EQ (getPolyFilePartCountForSize (4293918721LL), 2);
    EXPECT_EQ (getPolyFilePartCountForSize (3 * 4293918720LL), 3);
}
