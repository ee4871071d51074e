// The preview player on the engine's null device, and the waveform thumbnail
// with its play-position marker and mouse handling.

#include <gtest/gtest.h>
#include "Edit/Files/AudioFilePlayer.h"
#include "Edit/Files/AudioThumbnailComponent.h"
#include "Engine/tracktion_engine.h"
#include "Support/MessagePump.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    // Checks a preview player and a waveform display over one short fixture: a second of tone,
    // then a second of silence. The transport runs in one of two ways. Either the engine's null
    // device pulls it while the test pumps messages, or the test detaches it and pulls blocks
    // itself, which makes positions exact. The thumbnail is given the player's transport, so mouse
    // events on it move the position the player reports. Change messages arrive asynchronously,
    // hence the waits on a condition before some checks.
    struct ChangeCounter  : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override     { ++count; }
        int count = 0;
    };

    // The component is both target and originator, so x is in its own coordinates and may lie
    // outside it. The press position equals the current one and the drag flag is false, so the
    // event describes a single click that has not moved.
    juce::MouseEvent eventAt (juce::Component& c, float x)
    {
        auto now = juce::Time::getCurrentTime();
        juce::Point<float> p (x, 10.0f);
        return { juce::Desktop::getInstance().getMainMouseSource(), p, juce::ModifierKeys::leftButtonModifier,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, now, p, now, 1, false };
    }

    // The three flags say that the wheel is not reversed, not smooth and not inertial, which
    // leaves the two deltas as the whole input.
    juce::MouseWheelDetails wheel (float deltaX, float deltaY)
    {
        return { deltaX, deltaY, false, false, false };
    }
}

class AudioFilePreview  : public ::testing::Test
{
protected:
    /** 2 s at 48 kHz: a 1 kHz sine of peak 0.5 in the first second, silence after it. */
    juce::File writeFixture()
    {
        juce::AudioBuffer<float> buffer (1, 96000);
        // A new AudioBuffer holds undefined samples. Clearing it is what makes the second half
        // silent, since the loop below writes the first 48000 samples alone.
        buffer.clear();

        // One cycle takes 48 samples, so sample 12 falls on the crest: sin (pi / 2) * 0.5 = 0.5.
        // The peak is therefore reached exactly and not between two samples.
        for (int i = 0; i < 48000; ++i)
            buffer.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 48000.0));

        return writeBufferWav (folder.getChildFile ("take.wav"), buffer, 48000.0, 16);
    }

    /** The transport is driven here, as a device would, block by block. */
    void detachFromDevice()
    {
        // Comes off the device before anything is pulled by hand, so that the device's thread does
        // not advance the same transport and upset the positions.
        engine->getDeviceManager().deviceManager.removeAudioCallback (&player.audioSourcePlayer);
        // The block size matches pullBlock() and the rate matches the fixture, so one block stands
        // for 512 samples of the file.
        player.transportSource.prepareToPlay (512, 48000.0);
    }

    void pullBlock()
    {
        // The samples are thrown away; pulling matters here because it moves the transport on.
        juce::AudioBuffer<float> block (2, 512);
        juce::AudioSourceChannelInfo info (block);
        player.transportSource.getNextAudioBlock (info);
    }

    /** Blocks as a device pulls them. A block the read-ahead thread has not
        filled yet plays as silence without moving on; it is pulled again once
        the thread has caught up, so that every block here moves 512 samples. */
    void pull (int numBlocks)
    {
        auto& transport = player.transportSource;

        for (int i = 0; i < numBlocks && transport.isPlaying(); ++i)
        {
            // A changed read position is the sign that the block was really filled, so it is noted
            // before the first try.
            const auto before = transport.getNextReadPosition();

            // The limit keeps a reader that makes no progress from hanging the test: after 2000
            // tries, a millisecond or more apart, the loop goes on to the next block.
            for (int tries = 0; tries < 2000; ++tries)
            {
                pullBlock();

                // The second condition is for the end of the file, where the transport can stop
                // without the position changing.
                if (transport.getNextReadPosition() != before || ! transport.isPlaying())
                    break;

                juce::Thread::sleep (1);
            }
        }
    }

    // Members are destroyed in reverse order, so the player goes before the folder and before the
    // engine it was built on.
    TestEngine engine;
    TemporaryFolder folder;
    AudioFilePlayer player { *engine };
};

TEST_F (AudioFilePreview, AFileThatCannotBeReadLeavesThePlayerUnloadedAndSaysSo)
{
    auto good = writeFixture();
    auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("this is no audio file at all, whatever its name says");

    struct Case { const char* name; juce::URL url; };
    const Case cases[] = {
        { "text named .wav",    juce::URL (text) },
        { "missing file",       juce::URL (folder.getChildFile ("gone.wav")) },
        { "not a local file",   juce::URL ("https://example.com/take.wav") },
        { "empty",              juce::URL() },
    };

    ChangeCounter changes;
    player.addChangeListener (&changes);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Loads a good file again for each case, so the unloaded state checked below comes from
        // this case's failure and not from the one before.
        player.setFile (juce::URL (good));
        ASSERT_EQ (player.currentURL, juce::URL (good));
        ASSERT_NE (player.currentAudioFileSource, nullptr);
        // Lets the good file's own change message arrive before the count is taken. Otherwise it
        // could be mistaken for the message the failed load has to send.
        pumpMessagesFor (20);
        const auto before = changes.count;

        player.setFile (c.url);

        EXPECT_TRUE (player.currentURL.isEmpty());
        EXPECT_EQ (player.currentAudioFileSource, nullptr);
        EXPECT_EQ (player.transportSource.getTotalLength(), 0);
        EXPECT_FALSE (player.canResume());
        EXPECT_TRUE (pumpMessagesUntil ([&] { return changes.count > before; }));
    }

    // The player is a fixture member and outlives this local listener, so the listener has to be
    // taken off here.
    player.removeChangeListener (&changes);
}

TEST_F (AudioFilePreview, PlaysFromAPositionOnTheEnginesDeviceAndReportsWhereItIs)
{
    auto* device = engine->getDeviceManager().getNullDevice();
    ASSERT_NE (device, nullptr);

    player.setFile (juce::URL (writeFixture()));
    EXPECT_DOUBLE_EQ (player.transportSource.getLengthInSeconds(), 2.0);

    player.transportSource.setPosition (0.25);
    // Drops what the device captured before playback, so the level measured below comes from this
    // run.
    device->discardCapturedOutput();
    player.start();

    // Starting at 0.25 s and passing 0.5 s shows that the device itself pulls the transport. The
    // later limit of 1.0 s keeps the check inside the tone.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return player.transportSource.getCurrentPosition() > 0.5; }));
    EXPECT_TRUE (player.transportSource.isPlaying());
    EXPECT_LT (player.transportSource.getCurrentPosition(), 1.0);
    EXPECT_TRUE (player.canResume());

    // The sine reached the outputs at its level.
    juce::AudioBuffer<float> out (2, device->getNumCapturedSamples());
    device->readCapturedOutput (out);
    // The file has one channel, yet both outputs must carry it at full level: 0.5, give or take
    // 0.02.
    EXPECT_NEAR (out.getMagnitude (0, 0, out.getNumSamples()), 0.5f, 0.02f);
    EXPECT_NEAR (out.getMagnitude (1, 0, out.getNumSamples()), 0.5f, 0.02f);

    player.stop();
    EXPECT_FALSE (player.transportSource.isPlaying());
}

TEST_F (AudioFilePreview, KeepsTheDeviceAwakeOnlyWhilePlaying)
{
    auto& devices = engine->getDeviceManager();
    player.setFile (juce::URL (writeFixture()));
    EXPECT_FALSE (devices.isKeptAwake());

    player.start();
    EXPECT_TRUE (devices.isKeptAwake());
    player.stop();
    EXPECT_FALSE (devices.isKeptAwake());

    // Running off the end lets go as well.
    player.transportSource.setPosition (1.9);
    // Starts 0.1 s before the end of the 2 s file, so the transport soon stops without a call to
    // stop().
    player.start();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! player.transportSource.isPlaying(); }));
    // The device may be let go a little after the transport has stopped, so this gets a wait of
    // its own.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! devices.isKeptAwake(); }));

    player.playFromStart();
    EXPECT_TRUE (devices.isKeptAwake());
    // An empty URL unloads the file in the middle of playback, and that must release the device
    // too.
    player.setFile ({});
    EXPECT_FALSE (devices.isKeptAwake());
}

TEST_F (AudioFilePreview, ResumesAfterAStopInTheMiddleButStartsAgainAfterTheEnd)
{
    detachFromDevice();
    player.setFile (juce::URL (writeFixture()));
    EXPECT_FALSE (player.canResume());

    player.playFromStart();
    pull (94);      // 48128 samples: just past 1 s
    EXPECT_NEAR (player.transportSource.getCurrentPosition(), 48128.0 / 48000.0, 0.001);   // the resampler reads a few samples ahead

    // stop() waits for the next block, which this thread cannot pull: another does, as a device would.
    std::atomic<bool> stopped { false };
    std::thread device ([&] { while (! stopped) { pullBlock(); std::this_thread::sleep_for (std::chrono::milliseconds (2)); } });
    player.stop();
    stopped = true;
    // The flag is set once stop() has returned, and joining then guarantees that nobody is pulling
    // when the position is read.
    device.join();

    const auto stoppedAt = player.transportSource.getCurrentPosition();
    EXPECT_GT (stoppedAt, 1.0);
    EXPECT_LT (stoppedAt, 1.2);
    EXPECT_TRUE (player.canResume());

    // start() carries on from where the transport stands, whereas playFromStart() further down
    // goes back to 0.
    player.start();
    EXPECT_DOUBLE_EQ (player.transportSource.getCurrentPosition(), stoppedAt);
    // At most 1 s is left, 48000 samples or about 94 blocks, so 200 is ample; pull() returns early
    // once the transport stops.
    pull (200);     // runs off the end: the transport stops itself

    EXPECT_FALSE (player.transportSource.isPlaying());
    EXPECT_FALSE (player.canResume());

    player.playFromStart();
    EXPECT_DOUBLE_EQ (player.transportSource.getCurrentPosition(), 0.0);
    EXPECT_TRUE (player.transportSource.isPlaying());
}

//==============================================================================
TEST_F (AudioFilePreview, TheThumbnailDrawsTheWaveformWhiteOnBlue)
{
    AudioThumbnailComponent thumbnail (engine->getAudioFileFormatManager(), player.transportSource);
    thumbnail.setSize (200, 100);

    // Nothing loaded: nothing drawn.
    {
        // The image starts out fully transparent, so an alpha of 0 in the middle proves that
        // nothing was painted there.
        juce::Image image (juce::Image::ARGB, 200, 100, true);
        juce::Graphics g (image);
        thumbnail.paintEntireComponent (g, true);
        EXPECT_EQ (image.getPixelAt (100, 50).getAlpha(), 0);
    }

    thumbnail.setFile (juce::URL (writeFixture()));
    // The pixel checks need the complete waveform, which is not there as soon as setFile()
    // returns.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return thumbnail.getThumbnail().isFullyLoaded(); }));
    EXPECT_DOUBLE_EQ (thumbnail.getThumbnail().getTotalLength(), 2.0);
    EXPECT_EQ (thumbnail.getVisibleRange(), juce::Range<double> (0.0, 2.0));

    juce::Image image (juce::Image::ARGB, 200, 100, true);
    juce::Graphics g (image);
    thumbnail.paintEntireComponent (g, true);

    const juce::Colour blue (0xff0071bc), white (0xffffffff);

    // Drawn in 196 x 96 from (2, 2): the sine of peak 0.5 spans 24 pixels either
    // side of the middle (y 50) in the first half; the silent second half is a line.
    struct Case { int x, y; juce::Colour colour; };
    // x 50 is about 0.49 s, in the tone, and x 150 about 1.51 s, in the silence. Rows 30 and 70
    // are 20 pixels from the middle and inside the 24 pixel peak; rows 20 and 80 are 30 away and
    // outside it.
    const Case cases[] = {
        { 0, 0, blue }, { 199, 99, blue },
        { 50, 50, white }, { 50, 30, white }, { 50, 70, white },
        { 50, 20, blue }, { 50, 80, blue },
        { 150, 30, blue }, { 150, 70, blue },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.x) + ", " + juce::String (c.y));
        EXPECT_EQ (image.getPixelAt (c.x, c.y).getARGB(), c.colour.getARGB());
    }
}

TEST_F (AudioFilePreview, PressingSeeksReleasingPlaysAndTheMarkerShowsOnlyWhilePlaying)
{
    detachFromDevice();
    player.setFile (juce::URL (writeFixture()));

    AudioThumbnailComponent thumbnail (engine->getAudioFileFormatManager(), player.transportSource);
    thumbnail.setSize (200, 100);
    thumbnail.setFile (player.currentURL);

    EXPECT_EQ (thumbnail.getPositionMarker().getFill().colour.getARGB(), 0xd9ffff00u);
    EXPECT_FALSE (thumbnail.getPositionMarker().isVisible());

    struct Case { const char* name; float x; double seconds; };
    // The 200 pixel width stands for 2 s, so x 50 gives 50 / 200 * 2 = 0.5 s. An x of -30 would
    // give -0.3 s and is held at 0.
    const Case cases[] = {
        { "middle",             100.0f, 1.0 },
        { "left edge",          0.0f,   0.0 },
        { "quarter",            50.0f,  0.5 },
        { "left of the view",   -30.0f, 0.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        thumbnail.mouseDrag (eventAt (thumbnail, c.x));
        EXPECT_DOUBLE_EQ (player.transportSource.getCurrentPosition(), c.seconds);
    }

    // Pressing moves the position to 150 / 200 * 2 = 1.5 s but must not start playback; that is
    // left to the release.
    thumbnail.mouseDown (eventAt (thumbnail, 150.0f));
    EXPECT_DOUBLE_EQ (player.transportSource.getCurrentPosition(), 1.5);
    EXPECT_FALSE (player.transportSource.isPlaying());

    thumbnail.mouseUp (eventAt (thumbnail, 150.0f));
    EXPECT_TRUE (player.transportSource.isPlaying());

    thumbnail.updateMarker();
    EXPECT_TRUE (thumbnail.getPositionMarker().isVisible());
    // No block has been pulled since the release, so the position is still 1.5 s. The line is 1.5
    // pixels wide and centred on x 150, hence its left edge at 149.25.
    EXPECT_EQ (thumbnail.getPositionMarker().getRectangle().getBoundingBox(), juce::Rectangle<float> (149.25f, 0.0f, 1.5f, 100.0f));

    // The line is followed only while the preview plays: here until it runs off the end.
    EXPECT_TRUE (thumbnail.isFollowingPlayback());
    // Half a second is left, about 47 blocks, so this reaches the end.
    pull (200);
    ASSERT_FALSE (player.transportSource.isPlaying());
    // Following ends through a message and not inside pull(), so the marker is checked after this
    // wait.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! thumbnail.isFollowingPlayback(); }));
    EXPECT_FALSE (thumbnail.getPositionMarker().isVisible());

    player.playFromStart();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return thumbnail.isFollowingPlayback(); }));
}

TEST_F (AudioFilePreview, TheWheelScrollsOnlySidewaysAndOnlyWithAFile)
{
    AudioThumbnailComponent thumbnail (engine->getAudioFileFormatManager(), player.transportSource);
    thumbnail.setSize (200, 100);

    // With no file the visible range is empty, and a sideways scroll must leave it so.
    thumbnail.mouseWheelMove (eventAt (thumbnail, 10.0f), wheel (-1.0f, 0.0f));
    EXPECT_TRUE (thumbnail.getVisibleRange().isEmpty());

    thumbnail.setFile (juce::URL (writeFixture()));
    ASSERT_EQ (thumbnail.getVisibleRange(), juce::Range<double> (0.0, 2.0));

    // The whole file is in view, so there is nowhere to scroll to either side.
    for (auto w : { wheel (0.0f, 1.0f), wheel (0.0f, -1.0f), wheel (-1.0f, 0.0f), wheel (1.0f, 0.0f) })
    {
        thumbnail.mouseWheelMove (eventAt (thumbnail, 10.0f), w);
        EXPECT_EQ (thumbnail.getVisibleRange(), juce::Range<double> (0.0, 2.0));
    }
}
