/*
 * Checks that a thumbnail loads an audio file in the background, reports its length and channels,
 * and draws the right waveform. Each test sets up an engine, writes files to a temporary folder
 * and hands one to a SmartThumbnail, then pumps the message loop, since loading finishes only
 * through it. Drawing is judged by painting white on a black image and counting bright pixels in a
 * chosen row. Later tests swap or rewrite the file under a living thumbnail and look for leftovers
 * of the previous one.
 */
#include <gtest/gtest.h>

#include "Support/MessagePump.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

using namespace tracktion_engine;

namespace
{
    bool waitUntilLoaded (SmartThumbnail& thumbnail)
    {
        // Needs the message thread, as the load reports back through messages. Returning true
        // means that loading has ended, not that it succeeded: a refused file also ends up here,
        // with no channels.
        return voxlane_test::pumpMessagesUntil ([&] { return ! thumbnail.isOutOfDate(); }, 10000);
    }

    /** How many pixels of one row were drawn on a black image. */
    int litPixelsInRow (const juce::Image& image, int y)
    {
        int lit = 0;

        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                ++lit;

        return lit;
    }

    juce::Image blankImage()
    {
        return juce::Image (juce::Image::RGB, 200, 100, true, juce::SoftwareImageType());
    }
}

TEST (SmartThumbnail, LoadsAOneSecondMonoSine)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;
    auto path = voxlane_test::writeSineWav (folder.getChildFile ("sine.wav"), { 48000.0, 1, 24, 1.0 });

    juce::Component component;
    // Declared after the engine and the component it is given by reference, so it is destroyed
    // before them. The null pointer is the edit, checked at the end.
    SmartThumbnail thumbnail (*engine, AudioFile (*engine, path), component, nullptr);

    ASSERT_TRUE (waitUntilLoaded (thumbnail));
    EXPECT_EQ (thumbnail.getNumChannels(), 1);
    EXPECT_NEAR (thumbnail.getTotalLength(), 1.0, 1.0e-9);
    EXPECT_EQ (thumbnail.getFile().getFile(), path);
    EXPECT_EQ (thumbnail.edit, nullptr);
}

TEST (SmartThumbnail, DrawsTheRequestedChannelTimeAndZoom)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;

    // Left: a sine at half scale over the first second. Right: silence.
    const double rate = 48000.0;
    juce::AudioBuffer<float> buffer (2, (int) rate);
    buffer.clear();

    // A cycle of 440 Hz takes about 109 samples, and one of the 200 pixel columns covers 240
    // samples, or 120 when only half a second is shown. So each column spans a full swing and the
    // row fills without gaps.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate));

    auto path = voxlane_test::writeBufferWav (folder.getChildFile ("left.wav"), buffer, rate);

    juce::Component component;
    SmartThumbnail thumbnail (*engine, AudioFile (*engine, path), component, nullptr);
    ASSERT_TRUE (waitUntilLoaded (thumbnail));

    // A half-scale waveform reaches from a quarter to three quarters of the height,
    // so the row at 35% is covered only by a drawn waveform at full zoom.
    struct Case { const char* name; int channel; EditTimeRange time; float zoom; bool drawn; };
    // Row 35 lies 15 pixels above the centre of a 100-pixel image, which needs a level of 0.3.
    // Half scale reaches 0.5 at zoom 1.0 but only 0.125 at zoom 0.25.
    const Case cases[] =
    {
        { "left, whole file",       0, { 0.0, 1.0 }, 1.0f,  true },
        { "left, second half",      0, { 0.5, 1.0 }, 1.0f,  true },
        { "right is silent",        1, { 0.0, 1.0 }, 1.0f,  false },
        { "past the end",           0, { 2.0, 3.0 }, 1.0f,  false },
        { "empty range",            0, { 0.5, 0.5 }, 1.0f,  false },
        { "zoomed out vertically",  0, { 0.0, 1.0 }, 0.25f, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto image = blankImage();

        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            thumbnail.drawChannel (g, image.getBounds(), false, c.time, c.channel, c.zoom);
        }

        auto lit = litPixelsInRow (image, 35);

        if (c.drawn)
        {
            EXPECT_GT (lit, image.getWidth() * 9 / 10);
        }
        else
        {
            EXPECT_EQ (lit, 0);
        }
    }

    // Stacked: left on top, right below.
    auto image = blankImage();

    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        thumbnail.drawChannels (g, image.getBounds(), true, { 0.0, 1.0 }, 1.0f);
    }

    // Each channel gets 50 pixels, so the left waveform spans about rows 12 to 37. Rows 18 and 68
    // are the same place in the upper and lower halves.
    EXPECT_GT (litPixelsInRow (image, 18), image.getWidth() * 9 / 10);
    EXPECT_EQ (litPixelsInRow (image, 68), 0);
}

TEST (SmartThumbnail, FollowsSetNewFileIncludingMissingAndNullFiles)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;
    auto mono = voxlane_test::writeSineWav (folder.getChildFile ("mono.wav"), { 48000.0, 1, 16, 1.0 });
    auto stereo = voxlane_test::writeSineWav (folder.getChildFile ("stereo.wav"), { 44100.0, 2, 16, 2.0 });

    juce::Component component;
    SmartThumbnail thumbnail (*engine, AudioFile (*engine, mono), component, nullptr);
    ASSERT_TRUE (waitUntilLoaded (thumbnail));

    thumbnail.setNewFile (AudioFile (*engine, stereo));
    // If setNewFile left the thumbnail marked as loaded, this wait would end at once and the
    // checks would see the old file's one channel.
    ASSERT_TRUE (waitUntilLoaded (thumbnail));
    EXPECT_EQ (thumbnail.getFile().getFile(), stereo);
    EXPECT_EQ (thumbnail.getNumChannels(), 2);
    EXPECT_NEAR (thumbnail.getTotalLength(), 2.0, 1.0e-9);

    // Nothing to load: not left waiting for ever.
    for (auto f : { folder.getChildFile ("missing.wav"), juce::File() })
    {
        SCOPED_TRACE (f.getFullPathName());
        thumbnail.setNewFile (AudioFile (*engine, f));
        // No messages are pumped before this: with nothing to open, the thumbnail must be up to
        // date at once and have dropped the stereo file's values.
        EXPECT_FALSE (thumbnail.isOutOfDate());
        EXPECT_EQ (thumbnail.getNumChannels(), 0);
        EXPECT_EQ (thumbnail.getTotalLength(), 0.0);
    }
}

TEST (SmartThumbnail, ReloadsAFileRewrittenOnDisk)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;
    auto path = voxlane_test::writeSineWav (folder.getChildFile ("take.wav"), { 48000.0, 1, 16, 1.0 });
    AudioFile file (*engine, path);

    juce::Component component;
    SmartThumbnail thumbnail (*engine, file, component, nullptr);
    ASSERT_TRUE (waitUntilLoaded (thumbnail));
    ASSERT_NEAR (thumbnail.getTotalLength(), 1.0, 1.0e-9);

    auto time = path.getLastModificationTime();
    voxlane_test::writeSineWav (path, { 48000.0, 2, 16, 1.5 });
    // Sets the time well ahead, as a rewrite this soon might otherwise get the same modification
    // time where the file system counts coarsely, and look unchanged.
    path.setLastModificationTime (time + juce::RelativeTime::seconds (10.0));

    engine->getAudioFileManager().checkFileForChangesAsync (file);

    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([&]
    {
        // Both conditions are needed: until the change is noticed the thumbnail still counts as up
        // to date, with the old length of 1.0.
        return ! thumbnail.isOutOfDate() && std::abs (thumbnail.getTotalLength() - 1.5) < 1.0e-9;
    }, 10000));
    EXPECT_EQ (thumbnail.getNumChannels(), 2);
}

TEST (SmartThumbnail, OpensTheFileOffTheMessageThread)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;
    auto path = voxlane_test::writeSineWav (folder.getChildFile ("sine.wav"), { 48000.0, 1, 16, 1.0 });

    juce::Component component;
    SmartThumbnail thumbnail (*engine, AudioFile (*engine, path), component, nullptr);

    // Nothing is known until the background open reports back through the message loop.
    EXPECT_TRUE (thumbnail.isOutOfDate());
    // Holds even if the background thread is already done, because no message has been handled
    // yet.
    EXPECT_EQ (thumbnail.getNumChannels(), 0);

    ASSERT_TRUE (waitUntilLoaded (thumbnail));
    EXPECT_EQ (thumbnail.getNumChannels(), 1);
}

TEST (SmartThumbnail, AFileTheEngineRefusesHasNoWaveform)
{
    voxlane_test::TestEngine engine;
    voxlane_test::TemporaryFolder folder;

    juce::MemoryBlock noise (100000);
    juce::Random (4711).fillBitsRandomly (noise.getData(), noise.getSize());
    auto noiseFile = folder.getChildFile ("noise.mp3");
    noiseFile.replaceWithData (noise.getData(), noise.getSize());

    struct Case { const char* name; juce::File file; };
    const Case cases[] =
    {
        { "noise named .mp3",  noiseFile },
        { "0x8000 channels",   voxlane_test::writeRawWav (folder.getChildFile ("channels.wav"), { 1, 0x8000, 48000, 16 }, juce::MemoryBlock (4096, true)) },
        { "12-bit samples",    voxlane_test::writeRawWav (folder.getChildFile ("bits.wav"), { 1, 1, 48000, 12 }, juce::MemoryBlock (4096, true)) },
    };

    auto good = voxlane_test::writeSineWav (folder.getChildFile ("good.wav"), { 48000.0, 1, 16, 1.0 });
    juce::Component component;
    SmartThumbnail thumbnail (*engine, AudioFile (*engine, good), component, nullptr);
    ASSERT_TRUE (waitUntilLoaded (thumbnail));

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        thumbnail.setNewFile (AudioFile (*engine, c.file));
        // Being refused has to end the wait too, or the thumbnail would stay out of date and this
        // would time out.
        ASSERT_TRUE (waitUntilLoaded (thumbnail));
        EXPECT_EQ (thumbnail.getNumChannels(), 0);
        EXPECT_EQ (thumbnail.getTotalLength(), 0.0);

        auto image = blankImage();

        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            thumbnail.drawChannels (g, image.getBounds(), true, { 0.0, 1.0 }, 1.0f);
        }

        // Row 50 is where a single channel drawn over the full height has its zero line, the
        // likeliest place for a stray waveform to show.
        EXPECT_EQ (litPixelsInRow (image, 50), 0);

        // And a readable file after it loads as before.
        thumbnail.setNewFile (AudioFile (*engine, good));
        ASSERT_TRUE (waitUntilLoaded (thumbnail));
        EXPECT_EQ (thumbnail.getNumChannels(), 1);
    }
}
