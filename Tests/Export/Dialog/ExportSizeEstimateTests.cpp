// The export size estimate: byte counts from length, rates and channels.

#include <gtest/gtest.h>

#include "Export/Dialog/ExportSizeEstimate.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

using namespace Brevane;
namespace te = tracktion_engine;

namespace
{
    struct EstimateTest  : public ::testing::Test
    {
        voxlane_test::TestEngine engine;
        te::Edit edit { te::Edit::Options { *engine, {}, te::ProjectItemID (0, 1) } };
        juce::File source = voxlane_test::writeConstantWav (engine.getSettingsFolder().getChildFile ("s.wav"),
                                                            { 48000.0, 2, 16, 70.0 }, 0.1f);

        void clip (int track, double start, double end)
        {
            edit.ensureNumberOfAudioTracks (track + 1);
            te::getAudioTracks (edit)[track]->insertWaveClip ("c", source, { { start, end }, 0.0 }, false);
        }
    };
}

TEST_F (EstimateTest, EmptyEditEstimatesNothing)
{
    for (auto [type, format] : { std::pair (0, 0), std::pair (0, 1), std::pair (0, 2), std::pair (1, 0), std::pair (1, 1), std::pair (2, 0) })
    {
        SCOPED_TRACE (juce::String (type) + "/" + juce::String (format));
        ExportOption o;
        o.exportType = type;
        o.stereoMixFormat = format;
        o.polyFileFormat = format;
        EXPECT_EQ (estimateExportSize (edit, o), 0);
        EXPECT_EQ (getPolyFilePartCount (edit, o), 0);
    }
}

TEST_F (EstimateTest, StereoMixFormatsOfAMinute)
{
    clip (0, 0.0, 60.0);

    struct Case { const char* name; int format; double rate; int depth; int videoSize; juce::int64 bytes; };
    const Case cases[] = {
        { "wav 44.1k/16", 0, 44100.0, 16, 0, 60LL * 44100 * 2 * 2 },
        { "wav 48k/24", 0, 48000.0, 24, 0, 60LL * 48000 * 2 * 3 },
        { "mp3 256", 1, 44100.0, 16, 0, 60LL * 256000 / 8 },
        { "mp4 360p/192", 2, 44100.0, 16, 0, 60LL * (640 * 360 + 192000) / 8 },
        { "mp4 720p/192", 2, 44100.0, 16, 2, 60LL * (1280 * 720 + 192000) / 8 },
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
    edit.ensureNumberOfAudioTracks (8);

    // Positions 0-3 are mono, the rest stereo; the mix adds two channels.
    struct Case { int format; int depth; double rate; juce::int64 bytes; };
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

TEST_F (EstimateTest, WavFilesSumEachTracksEnd)
{
    clip (0, 0.0, 10.0);
    clip (0, 20.0, 30.5);
    clip (5, 2.0, 4.0);

    ExportOption o;
    o.exportType = 2;
    o.sampleRate = 48000.0;
    o.bitDepth = 24;
    // Track 0 is a mono position ending at 30.5 s; track 5 a stereo one ending at 4 s.
    EXPECT_EQ (estimateExportSize (edit, o), 4392000 + 1152000);
}

TEST (PolyFileParts, PartsHoldAtMostTheLimit)
{
    EXPECT_EQ (getPolyFilePartCountForSize (0), 0);
    EXPECT_EQ (getPolyFilePartCountForSize (1), 1);
    EXPECT_EQ (getPolyFilePartCountForSize (4293918720LL), 1);
    EXPECT_EQ (getPolyFilePartCountForSize (4293918721LL), 2);
    EXPECT_EQ (getPolyFilePartCountForSize (3 * 4293918720LL), 3);
}
