/*
 * Paints the pieces of a clip into small in-memory images and reads pixels back to check colours,
 * edges and handles, without a window or an edit. bodyImage gives a clear image with a clip body
 * on it; the selection and level tests draw their own layer over that and compare probes through
 * near. Gains, time ranges and channel layout are checked as plain values, the last with
 * FakeThumbnail, which records what it is asked for instead of drawing.
 */
#include <gtest/gtest.h>
#include "Edit/Timeline/ClipPainting.h"

using namespace Brevane;
using namespace Brevane::ClipPainting;
namespace te = tracktion_engine;

namespace
{
    // The three-argument drawBody takes the colour already set on the Graphics, so setColour has
    // to come before it. The image starts fully transparent, so a test can tell body from
    // untouched corner by alpha alone.
    juce::Image bodyImage (int w, int h, juce::Colour body)
    {
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        g.setColour (body);
        drawBody (g, w, h);
        return image;
    }

    /** Each channel differs from the expected by at most tolerance. */
    ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 2)
    {
        auto d = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };

        if (d (actual.getRed(), expected.getRed()) <= tolerance && d (actual.getGreen(), expected.getGreen()) <= tolerance
            && d (actual.getBlue(), expected.getBlue()) <= tolerance && d (actual.getAlpha(), expected.getAlpha()) <= tolerance)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "got " << actual.toDisplayString (true) << ", expected " << expected.toDisplayString (true);
    }

    /** A waveform that notes what it was asked to draw. */
    struct FakeThumbnail
    {
        struct Call { juce::Rectangle<int> area; int channel; float zoom; };

        int getNumChannels() const      { return channels; }

        // The time range and the flag are dropped, so no test here can check them. The struct
        // shares no base class with anything: drawChannels has to accept it for the functions it
        // offers.
        void drawChannel (juce::Graphics&, juce::Rectangle<int> area, bool, te::EditTimeRange, int channel, float zoom)
        {
            calls.push_back ({ area, channel, zoom });
        }

        int channels = 2;
        std::vector<Call> calls;
    };
}

TEST (ClipPainting, BodyColourByTrackNumber)
{
    struct Case { int track; juce::uint32 body, frame; };

    const Case cases[] =
    {
        { 1,  0xff80a6d0, 0xff0071bc },
        { 2,  0xff498bcd, 0xff1f60a1 },
        { 8,  0xffe29abe, 0xffb44e81 },
        { 9,  0xffb375b3, 0xff803980 },
        { 11, 0xffb375b3, 0xff803980 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.track);
        EXPECT_EQ (getFrameColour (c.track).getARGB(), c.frame);

        auto image = bodyImage (100, 40, getBodyColour (c.track));
        EXPECT_EQ (image.getPixelAt (50, 20).getARGB(), c.body);
        EXPECT_EQ (image.getPixelAt (98, 20).getARGB(), c.body);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);     // the rounded corner stays clear
    }
}

TEST (ClipPainting, ABodyInItsTrackColourLooksAsTheRoundedPathFillAtEveryWidth)
{
    struct Case { int w, h; juce::uint32 colour; juce::uint32 under; };

    // Each corner has a radius of 5 px, so two need 10 px. Widths 1 to 9 are too narrow for both,
    // 10 just fits them and 11 leaves a single column between; height 10 is enough and 9 falls
    // short.
    const Case cases[] =
    {
        { 1,   73, 0xff80a6d0, 0 },
        { 3,   73, 0xff80a6d0, 0 },
        { 6,   73, 0xff498bcd, 0xffd5d5d5 },
        { 9,   73, 0xff498bcd, 0 },
        { 10,  73, 0xffb375b3, 0xffd5d5d5 },
        { 11,  10, 0xffb375b3, 0 },
        { 240, 73, 0xff80a6d0, 0xffd5d5d5 },
        { 240, 9,  0xff80a6d0, 0 },      // too low for its corners: the path itself
        { 50,  40, 0x80ff0000, 0xffd5d5d5 }, // translucent: the path itself
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h) + " on " + juce::String::toHexString (c.under));

        // Drawn twice in a row into the same image, as a cached shape is reused.
        juce::Image expected (juce::Image::ARGB, c.w + 4, c.h + 4, true), actual (juce::Image::ARGB, c.w + 4, c.h + 4, true);

        // Both images get the same background, origin and two passes, and differ just in the call
        // that draws. The 2 px margin on each side lets the comparison catch paint that spills
        // outside the body.
        for (auto* image : { &expected, &actual })
        {
            juce::Graphics g (*image);
            g.fillAll (juce::Colour (c.under));
            g.setOrigin (2, 2);

            // On the second pass the partly covered corner pixels blend over themselves, so half
            // coverage becomes three quarters; an edge with the wrong coverage shows up here.
            for (int i = 0; i < 2; ++i)
            {
                if (image == &expected)
                {
                    g.setColour (juce::Colour (c.colour));
                    g.fillRoundedRectangle (0.0f, 0.0f, (float) c.w, (float) c.h, 5.0f);
                }
                else
                {
                    drawBody (g, c.w, c.h, juce::Colour (c.colour));
                }
            }
        }

        int worst = 0;

        for (int y = 0; y < expected.getHeight(); ++y)
            for (int x = 0; x < expected.getWidth(); ++x)
            {
                auto a = expected.getPixelAt (x, y), b = actual.getPixelAt (x, y);
                worst = juce::jmax (worst, std::abs ((int) a.getRed() - (int) b.getRed()), std::abs ((int) a.getGreen() - (int) b.getGreen()),
                                    juce::jmax (std::abs ((int) a.getBlue() - (int) b.getBlue()), std::abs ((int) a.getAlpha() - (int) b.getAlpha())));
            }

        EXPECT_LE (worst, 1);
    }
}

TEST (ClipPainting, SelectionFrameAndFadeHandles)
{
    const auto body = getBodyColour (1), frame = getFrameColour (1);
    const int w = 200, h = 60;

    // No fades: the handles sit on the two edges.
    auto image = bodyImage (w, h, body);
    {
        juce::Graphics g (image);
        drawSelection (g, w, h, frame, { 0, 0, 10, 10 }, { w - 10, 0, 10, 10 });
    }

    struct Probe { const char* name; int x, y; juce::Colour expected; };

    // The right-hand probes mirror the left ones on a width of 200: x = 1 becomes 199 - 1 = 198,
    // and 3 becomes 196. The fade-in handle covers columns 0 to 9, with its right outline in 8 and
    // 9, and the fade-out handle starts at 190.
    const Probe probes[] =
    {
        { "outer frame, left",       1, 30, frame },
        { "white frame, left",       3, 30, juce::Colours::white },
        { "white frame, inner",      4, 30, juce::Colours::white },
        { "body inside the frames",  7, 30, body },
        { "outer frame, right",    198, 30, frame },
        { "white frame, right",    196, 30, juce::Colours::white },
        { "outer frame, bottom",   100, 58, frame },
        { "white frame, top",      100,  3, juce::Colours::white },
        { "middle",                100, 30, body },
        { "fade-in handle inside",   5,  5, juce::Colours::white },
        { "fade-in handle outline",  9,  5, frame },
        { "fade-in inner outline",   8,  5, frame },
        { "fade-out handle inside",195,  5, juce::Colours::white },
        { "fade-out handle outline",190, 5, frame },
    };

    for (auto& p : probes)
    {
        SCOPED_TRACE (p.name);
        EXPECT_TRUE (near (image.getPixelAt (p.x, p.y), p.expected, 8));
    }

    // With a fade-in 60 px long the handle moves there and its line runs from
    // the bottom-left corner up to the handle's top-left corner.
    auto faded = bodyImage (w, h, body);
    {
        juce::Graphics g (faded);
        // The line goes from (0, 60) to (60, 0), so it passes x = 30 at y = 30. The probes at y =
        // 15 and y = 45 lie well off it and must still show the plain body.
        drawSelection (g, w, h, frame, { 60, 0, 10, 10 }, { w - 10, 0, 10, 10 });
    }

    EXPECT_TRUE (near (faded.getPixelAt (65, 5), juce::Colours::white));
    EXPECT_TRUE (near (faded.getPixelAt (30, 30), frame, 60));      // on the line (anti-aliased)
    EXPECT_TRUE (near (faded.getPixelAt (30, 45), body));           // under it
    EXPECT_TRUE (near (faded.getPixelAt (30, 15), body));           // above it
    EXPECT_TRUE (near (faded.getPixelAt (15, 5), body));            // where the handle was without a fade
}

TEST (ClipPainting, LevelBandSitsOnTheLevelLine)
{
    const auto body = getBodyColour (3);
    const int w = 200, h = 60;

    juce::Image handle (juce::Image::ARGB, 24, 20, true);
    handle.clear (handle.getBounds(), juce::Colour (0xff00ff00));

    auto image = bodyImage (w, h, body);
    {
        juce::Graphics g (image);
        drawLevelBand (g, w, 30, handle);
    }

    // The band is half-transparent blue over the body: blend by hand.
    auto a = 0x80 / 255.0f;
    // With a = 128 / 255, about 0.502, an under value of 200 and an over value of 4 give 99.6 +
    // 2.0, rounded to 102.
    auto mix = [&] (juce::uint8 under, juce::uint8 over) { return (juce::uint8) juce::roundToInt (under * (1.0f - a) + over * a); };
    juce::Colour blended (mix (body.getRed(), 0x04), mix (body.getGreen(), 0x4a), mix (body.getBlue(), 0x78));

    struct Probe { const char* name; int x, y; juce::Colour expected; };

    // The band covers the level line at 30 and 3 px on each side, rows 27 to 33. The 24 x 20
    // handle is centred on the line and on the width: it starts at 100 - 12 = 88 and 30 - 10 = 20,
    // so column 112 is the first one past it.
    const Probe probes[] =
    {
        { "above the band",     10, 26, body },
        { "band top",           10, 27, blended },
        { "band line",          10, 30, blended },
        { "band bottom",        10, 33, blended },
        { "below the band",     10, 34, body },
        { "handle",            100, 30, juce::Colour (0xff00ff00) },
        { "handle top",         88, 20, juce::Colour (0xff00ff00) },
        { "right of handle",   112, 30, blended },
    };

    for (auto& p : probes)
    {
        SCOPED_TRACE (p.name);
        EXPECT_TRUE (near (image.getPixelAt (p.x, p.y), p.expected));
    }
}

TEST (ClipPainting, GainsSplitByPan)
{
    struct Case { const char* name; float db, pan; int channels; float left, right; };

    // For a stereo file the gain from the decibels is multiplied by 1 - pan on the left and 1 +
    // pan on the right. In the last row -6.0206 dB is a factor of 0.5, so left is 0.5 x 1.5 = 0.75
    // and right is 0.5 x 0.5 = 0.25.
    const Case cases[] =
    {
        { "centre",                 0.0f,  0.0f, 2, 1.0f, 1.0f },
        { "hard left",              0.0f, -1.0f, 2, 2.0f, 0.0f },
        { "hard right",             0.0f,  1.0f, 2, 0.0f, 2.0f },
        { "mono ignores the pan",   0.0f, -1.0f, 1, 1.0f, 1.0f },
        { "-6.0206 dB, half left", -6.0206f, -0.5f, 2, 0.75f, 0.25f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto g = getChannelGains (c.db, c.pan, c.channels);
        EXPECT_NEAR (g.left, c.left, 1.0e-4);
        EXPECT_NEAR (g.right, c.right, 1.0e-4);
    }
}

TEST (ClipPainting, WaveformTimeRange)
{
    // The offset is added first and the sum is then scaled by the last argument: (-2 + 1) x 0.5 =
    // -0.5 and (8 + 1) x 0.5 = 4.5.
    auto source = getWaveformTimeRange (false, false, -2.0, 8.0, 1.0, 0.5);
    EXPECT_DOUBLE_EQ (source.getStart(), -0.5);
    EXPECT_DOUBLE_EQ (source.getEnd(), 4.5);

    // With the first flag set the range comes back as given; neither the offset nor the factor is
    // applied.
    auto stretched = getWaveformTimeRange (true, false, -2.0, 8.0, 1.0, 0.5);
    EXPECT_DOUBLE_EQ (stretched.getStart(), -2.0);
    EXPECT_DOUBLE_EQ (stretched.getEnd(), 8.0);

    EXPECT_TRUE (getWaveformTimeRange (false, true, -2.0, 8.0, 1.0, 1.0).isEmpty());
}

TEST (ClipPainting, ChannelsStackWhenBothArePlayed)
{
    juce::Image image (juce::Image::ARGB, 10, 10, true);
    juce::Graphics g (image);
    // An odd height of 51 cannot be halved: the upper channel gets 25 rows from y = 5 and the
    // lower one the other 26 from y = 30, so no row is left over.
    const juce::Rectangle<int> area (0, 5, 100, 51);

    struct Case { const char* name; int channels; bool left, right; std::vector<FakeThumbnail::Call> expected; };

    // The two zooms, 0.5 for left and 1.5 for right, show which gain went with which channel. A
    // mono file has one channel to draw, so channel 0 fills the area with the left zoom even
    // though both sides are played.
    const Case cases[] =
    {
        { "stereo",          2, true,  true,  { { { 0, 5, 100, 25 }, 0, 0.5f }, { { 0, 30, 100, 26 }, 1, 1.5f } } },
        { "mono file",       1, true,  true,  { { area, 0, 0.5f } } },
        { "left only",       2, true,  false, { { area, 0, 0.5f } } },
        { "right only",      2, false, true,  { { area, 1, 1.5f } } },
        { "neither",         2, false, false, {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeThumbnail thumb;
        thumb.channels = c.channels;
        drawChannels (g, thumb, area, { 0.0, 1.0 }, c.left, c.right, 0.5f, 1.5f);

        ASSERT_EQ (thumb.calls.size(), c.expected.size());

        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_EQ (thumb.calls[i].area, c.expected[i].area);
            EXPECT_EQ (thumb.calls[i].channel, c.expected[i].channel);
            EXPECT_FLOAT_EQ (thumb.calls[i].zoom, c.expected[i].zoom);
        }
    }
}
