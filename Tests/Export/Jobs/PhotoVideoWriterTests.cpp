// The still-picture MP4: what FFmpeg's own demuxer and decoders find in the
// file, the audio compared with what went in, and how a run ends.

#include <gtest/gtest.h>

#include "Export/Jobs/PhotoVideoWriter.h"
#include "Support/MessagePump.h"
#include "Support/Mp4Probe.h"
#include "Support/SyncLog.h"
#include "Support/TemporaryFolder.h"
#include "Support/WavFixtures.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace voxlane_test
{
namespace
{

// Success is reported as an empty message, so the end of a run shows in the number of messages and
// not in their text.
struct RecordingListener  : public PhotoVideoWriter::Listener
{
    void writerProgressChanged (PhotoVideoWriter*, double p) override          { progress.push_back (p); }
    void writerFinished (PhotoVideoWriter*, const juce::String& m) override    { messages.add (m); }

    std::vector<double> progress;
    juce::StringArray messages;
};

juce::File writePicture (const juce::File& file, int width, int height, juce::Colour colour)
{
    juce::Image picture (juce::Image::ARGB, width, height, true);
    juce::Graphics (picture).fillAll (colour);

    // A file stream appends to an existing file, so a picture written again under the same name
    // would otherwise follow the old one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (picture, out);
    return file;
}

/** A sine of a different frequency on each channel, so a swap or a shift shows. */
juce::File writeTones (const juce::File& file, double sampleRate, double seconds, std::initializer_list<double> frequencies)
{
    // Rounded, because a product such as 2.2 * 44100 may fall just under the whole number and lose
    // a frame if cut off.
    juce::AudioBuffer<float> buffer ((int) frequencies.size(), (int) std::llround (seconds * sampleRate));
    int ch = 0;

    for (auto f : frequencies)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * f * i / sampleRate));
        ++ch;
    }

    return writeBufferWav (file, buffer, sampleRate, 24);
}

/** Frequency from the zero crossings of the middle of a channel. */
double measureFrequency (const juce::AudioBuffer<float>& buffer, int channel, double sampleRate)
{
    const auto* data = buffer.getReadPointer (channel);
    // Only the middle half counts, which leaves out the codec's start and any silence at the end.
    const auto start = buffer.getNumSamples() / 4, end = buffer.getNumSamples() * 3 / 4;
    int crossings = 0;

    for (int i = start + 1; i < end; ++i)
        if ((data[i - 1] < 0.0f) != (data[i] < 0.0f))
            ++crossings;

    // Two crossings make one cycle. For 440 Hz over 480000 samples at 48 kHz the middle half has
    // about 4400 crossings: 4400 * 0.5 * 48000 / 239999 is 440.
    return crossings * 0.5 * sampleRate / (end - start - 1);
}

double rmsDb (const juce::AudioBuffer<float>& buffer, int channel)
{
    const auto n = buffer.getNumSamples();
    return juce::Decibels::gainToDecibels (buffer.getRMSLevel (channel, n / 4, n / 2));
}

class PhotoVideoWriterTest  : public ::testing::Test
{
protected:
    // Runs one writer until its end is reported. Clear listener.messages before a second run in
    // the same test, or the wait is over before the new run has finished.
    PhotoVideoWriter::Ptr runToEnd (const PhotoVideoWriter::Settings& settings)
    {
        auto writer = PhotoVideoWriter::create();
        writer->setSettings (settings);
        // Added before the start, so that even a run that fails at once is heard.
        writer->addListener (&listener);
        EXPECT_TRUE (writer->start());
        EXPECT_TRUE (pumpMessagesUntil ([this] { return ! listener.messages.isEmpty(); }, 60000));
        writer->removeListener (&listener);
        return writer;
    }

    // Full settings for a 720p video in out.mp4, which tests then change where they need to. Empty
    // files give empty paths.
    PhotoVideoWriter::Settings settingsFor (const juce::File& audio, const juce::File& picture)
    {
        PhotoVideoWriter::Settings s;
        s.audioFile = audio.getFullPathName();
        s.pictureFile = picture.getFullPathName();
        s.outputFile = folder.getChildFile ("out.mp4").getFullPathName();
        s.width = 1280;
        s.height = 720;
        s.videoBitRate = 1280 * 720;
        s.audioBitRate = 192000;
        s.sampleRate = 48000.0;
        return s;
    }

    TemporaryFolder folder;
    RecordingListener listener;
};

TEST_F (PhotoVideoWriterTest, WritesOneBaselineFramePerStartedSecondWithTheAudio)
{
    const auto audio = writeTones (folder.getChildFile ("mix.wav"), 48000.0, 10.5, { 440.0, 1000.0 });
    const auto picture = writePicture (folder.getChildFile ("square.png"), 1000, 1000, juce::Colour (0xffff0000));

    runToEnd (settingsFor (audio, picture));
    // Exactly one entry, and an empty one: the end was reported once and without an error.
    ASSERT_EQ (listener.messages, juce::StringArray (""));
    ASSERT_FALSE (listener.progress.empty());

    const auto probe = probeMp4 (folder.getChildFile ("out.mp4"));
    ASSERT_TRUE (probe.error.isEmpty());
    EXPECT_EQ (probe.numStreams, 2);

    EXPECT_EQ (probe.videoCodec, "h264");
    // The low byte holds the H.264 profile number, 66 for baseline. FFmpeg sets its constrained
    // flag in a higher bit, which the mask removes.
    EXPECT_EQ (probe.videoProfile & 0xff, 66);
    EXPECT_EQ (probe.width, 1280);
    EXPECT_EQ (probe.height, 720);
    // 10.5 seconds of audio start an eleventh second, and each started second gets a frame.
    EXPECT_EQ (probe.numVideoPackets, 11);
    EXPECT_NEAR (probe.videoDuration, 11.0, 0.01);

    EXPECT_EQ (probe.audioCodec, "aac");
    EXPECT_EQ (probe.sampleRate, 48000);
    EXPECT_EQ (probe.numChannels, 2);
    // The encoder varies its rate with the signal, so the average may be a quarter off.
    EXPECT_NEAR ((double) probe.audioBitRate, 192000.0, 192000.0 * 0.25);
    EXPECT_GE (probe.audioDuration, 10.5);
    // The audio is padded to 11 seconds. The rest is room for the codec's whole frames of 1024
    // samples.
    EXPECT_LE (probe.audioDuration, 11.1);

    // The audio is the mix: each channel's own tone at its own level (a 0.5 peak sine is -9.03 dB RMS).
    juce::AudioBuffer<float> head (2, 48000 * 10);
    for (int ch = 0; ch < 2; ++ch)
        head.copyFrom (ch, 0, probe.audio, ch, 0, 48000 * 10);
    EXPECT_NEAR (measureFrequency (head, 0, 48000.0), 440.0, 2.0);
    EXPECT_NEAR (measureFrequency (head, 1, 48000.0), 1000.0, 2.0);
    EXPECT_NEAR (rmsDb (head, 0), -9.03, 0.5);
    EXPECT_NEAR (rmsDb (head, 1), -9.03, 0.5);

    // Past 10.5 s the padding second is silent.
    auto decoded = probe.audio;
    // Starts two AAC frames of 1024 samples after 10.5 s, so the fading end of the tone is past,
    // and covers a quarter of a second, well inside the padding.
    EXPECT_LT (decoded.getMagnitude (0, 48000 * 10 + 24000 + 2048, 48000 / 4), 0.01f);

    // The square picture is scaled by 0.72 and centred: black bars left and right of x 280 .. 999.
    ASSERT_TRUE (probe.firstFrame.isValid());
    // The columns keep 10 pixels or more away from the edges at 280 and 1000, where scaling and
    // colour compression blur the border.
    const struct { int x; bool red; } columns[] = { { 10, false }, { 270, false }, { 290, true }, { 640, true },
                                                    { 990, true }, { 1010, false }, { 1270, false } };
    for (auto& c : columns)
    {
        SCOPED_TRACE (c.x);
        const auto pixel = probe.firstFrame.getPixelAt (c.x, 360);
        EXPECT_EQ (pixel.getRed() > 200, c.red);
        // Holds in both areas, since neither the red picture nor the black bars contain green.
        EXPECT_LT (pixel.getGreen(), 40);
    }
}

TEST_F (PhotoVideoWriterTest, TakesTheFilesRateOrConvertsToTheAskedOne)
{
    // An asked rate of 0 keeps the file's own. The other two rows convert up and down.
    const struct { double fileRate, askedRate; int expectedRate; } cases[] = {
        { 44100.0, 0.0, 44100 },
        { 44100.0, 48000.0, 48000 },
        { 48000.0, 44100.0, 44100 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.askedRate);
        // The fixture's listener is shared by all rows, and a message left from the last one would
        // end the wait too early.
        listener.messages.clear();
        const auto audio = writeTones (folder.getChildFile ("mono.wav"), c.fileRate, 2.2, { 1000.0 });
        const auto picture = writePicture (folder.getChildFile ("p.png"), 320, 240, juce::Colours::white);

        auto settings = settingsFor (audio, picture);
        settings.sampleRate = c.askedRate;
        // A width and height of 0 take the picture's own size, here 320 x 240. A video bit rate of
        // 0 is accepted as well.
        settings.width = settings.height = settings.videoBitRate = 0;
        runToEnd (settings);
        ASSERT_EQ (listener.messages, juce::StringArray (""));

        const auto probe = probeMp4 (folder.getChildFile ("out.mp4"));
        EXPECT_EQ (probe.width, 320);
        EXPECT_EQ (probe.height, 240);
        EXPECT_EQ (probe.numVideoPackets, 3);
        EXPECT_EQ (probe.sampleRate, c.expectedRate);
        EXPECT_EQ (probe.numChannels, 1);
        EXPECT_GE (probe.audioDuration, 2.2);

        // The first two seconds: the rest is the silence that fills the last second.
        juce::AudioBuffer<float> tone (1, 2 * c.expectedRate);
        tone.copyFrom (0, 0, probe.audio, 0, 0, tone.getNumSamples());
        // A rate written to the file without converting the samples would shift the pitch: 44100
        // Hz audio played at 48000 would read about 1088 Hz.
        EXPECT_NEAR (measureFrequency (tone, 0, c.expectedRate), 1000.0, 3.0);
    }
}

TEST_F (PhotoVideoWriterTest, UnreadableInputsEndTheRunAndLeaveTheEarlierVideo)
{
    const auto audio = writeTones (folder.getChildFile ("mix.wav"), 48000.0, 1.0, { 440.0, 440.0 });
    const auto picture = writePicture (folder.getChildFile ("p.png"), 64, 64, juce::Colours::white);
    const auto output = folder.getChildFile ("out.mp4");

    // Each input is tried both missing and present with the wrong content: a picture given as
    // audio, and audio given as a picture.
    const struct { juce::String audio, picture, expected; } cases[] = {
        { folder.getChildFile ("missing.wav").getFullPathName(), picture.getFullPathName(), "invalid audio format" },
        { picture.getFullPathName(),                             picture.getFullPathName(), "invalid audio format" },
        { audio.getFullPathName(), folder.getChildFile ("missing.png").getFullPathName(),   "invalid picture path" },
        { audio.getFullPathName(), audio.getFullPathName(),                                 "invalid picture path" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.expected);
        listener.messages.clear();
        // Written anew for each row, so what is checked afterwards was left alone by this very
        // run.
        ASSERT_TRUE (output.replaceWithText ("the earlier video"));

        auto settings = settingsFor ({}, {});
        settings.audioFile = c.audio;
        settings.pictureFile = c.picture;
        auto writer = runToEnd (settings);

        EXPECT_EQ (listener.messages, juce::StringArray (c.expected));
        // The result can still be read from the writer after the run, and matches what the
        // listener was told.
        EXPECT_EQ (writer->getResultMessage(), c.expected);
        EXPECT_EQ (output.loadFileAsString(), "the earlier video");
    }
}

TEST_F (PhotoVideoWriterTest, TheNewVideoIsOnTheDiskBeforeItReplacesTheEarlierOne)
{
    const auto audio = writeTones (folder.getChildFile ("mix.wav"), 48000.0, 2.0, { 440.0, 440.0 });
    const auto picture = writePicture (folder.getChildFile ("p.png"), 64, 64, juce::Colours::white);
    const auto output = folder.getChildFile ("out.mp4");
    ASSERT_TRUE (output.replaceWithText ("the earlier video"));

    // Created before the run so that it is in place when the writer replaces the output.
    SyncLog syncs { output };
    runToEnd (settingsFor (audio, picture));

    ASSERT_EQ (listener.messages, juce::StringArray (juce::String()));
    // Without this a run that left the old file in place could look like a success.
    EXPECT_NE (output.loadFileAsString(), "the earlier video");
    EXPECT_TRUE (syncs.replacedDurably (0));
}

TEST_F (PhotoVideoWriterTest, AStopEndsAfterTheCurrentSecondWithAFinishedFile)
{
    // Two minutes of audio, so that the stop comes long before the natural end.
    const auto audio = writeTones (folder.getChildFile ("long.wav"), 48000.0, 120.0, { 440.0, 440.0 });
    const auto picture = writePicture (folder.getChildFile ("p.png"), 64, 64, juce::Colours::white);

    auto writer = PhotoVideoWriter::create();
    writer->setSettings (settingsFor (audio, picture));
    writer->addListener (&listener);

    EXPECT_EQ (writer->getResultMessage(), "not initialized");
    ASSERT_TRUE (writer->start());
    // A writer that is already running refuses a second start, and the first run goes on.
    EXPECT_FALSE (writer->start());

    writer->signalThreadShouldExit();
    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! listener.messages.isEmpty(); }, 60000));
    writer->removeListener (&listener);

    // A stopped run reports its end like any other, once, with a message of its own.
    EXPECT_EQ (listener.messages, juce::StringArray ("aborted"));
    EXPECT_FALSE (writer->isRunning());

    const auto probe = probeMp4 (folder.getChildFile ("out.mp4"));
    // The stop still closes the file properly, so the demuxer can open it. A run that ignored the
    // stop would hold 120 frames.
    EXPECT_TRUE (probe.error.isEmpty());
    EXPECT_LT (probe.numVideoPackets, 120);
}

TEST_F (PhotoVideoWriterTest, ListenersHearTheEndEvenWhenTheOwnerLetGo)
{
    const auto audio = writeTones (folder.getChildFile ("mix.wav"), 48000.0, 1.0, { 440.0 });
    const auto picture = writePicture (folder.getChildFile ("p.png"), 64, 64, juce::Colours::white);

    {
        auto writer = PhotoVideoWriter::create();
        writer->setSettings (settingsFor (audio, picture));
        writer->addListener (&listener);
        ASSERT_TRUE (writer->start());
    }

    ASSERT_TRUE (pumpMessagesUntil ([this] { return ! listener.messages.isEmpty(); }, 60000));
    EXPECT_EQ (listener.messages, juce::StringArray (""));
}

} // namespace
} // namespace voxlane_test
