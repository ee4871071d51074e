/*
 * Plugs the external MP3 encoder into an AudioFileFormatManager and checks that writing goes
 * through it while reading stays with the built-in decoder. The first test compares the manager
 * before and after adding the encoder; the second encodes a sine, then decodes it directly and
 * opens it through the manager.
 */
#include <gtest/gtest.h>

#include "Support/TemporaryFolder.h"
#include "Engine/tracktion_engine.h"

using namespace tracktion_engine;

namespace
{
    const juce::File lameProgram ("/usr/bin/lame");

    // The manager takes two encoder objects and owns both, so each needs an instance of its own.
    void addEncoder (AudioFileFormatManager& formats)
    {
        formats.addLameFormat (std::make_unique<juce::LAMEEncoderAudioFormat> (lameProgram),
                               std::make_unique<juce::LAMEEncoderAudioFormat> (lameProgram));
    }
}

TEST (LameFormat, AddingTheEncoderKeepsMp3sReadByTheDecoder)
{
    AudioFileFormatManager formats;
    // Taken before the encoder is added, to show that the list of read formats doesn't change.
    auto before = formats.getReadFormats();

    addEncoder (formats);

    ASSERT_NE (formats.getLameFormat(), nullptr);
    EXPECT_NE (dynamic_cast<juce::LAMEEncoderAudioFormat*> (formats.getLameFormat()), nullptr);
    EXPECT_EQ (formats.getReadFormats(), before);
    // Nothing creates this file: the lookup needs just the name.
    EXPECT_NE (dynamic_cast<juce::MP3AudioFormat*> (formats.getFormatFromFileName (juce::File ("/tmp/a.mp3"))), nullptr);
}

TEST (LameFormat, WritesAnMp3TheDecoderReadsBack)
{
    if (! lameProgram.existsAsFile())
        GTEST_SKIP() << "no encoder at " << lameProgram.getFullPathName();

    AudioFileFormatManager formats;
    addEncoder (formats);

    voxlane_test::TemporaryFolder folder;
    auto mp3 = folder.getChildFile ("episode.mp3");
    const double rate = 44100.0;

    {
        auto out = mp3.createOutputStream();
        ASSERT_NE (out, nullptr);

        std::unique_ptr<juce::AudioFormatWriter> writer (formats.getLameFormat()->createWriterFor (out.get(), rate, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        // The writer now owns the stream, so out must let go of it.
        out.release();

        juce::AudioBuffer<float> sine (1, (int) rate);

        for (int i = 0; i < sine.getNumSamples(); ++i)
            sine.setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate));

        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (sine, 0, sine.getNumSamples()));
    }   // the encoder runs as the writer goes

    // Checked after the block, since the file has no content until the writer is gone.
    ASSERT_GT (mp3.getSize(), 0);

    juce::MP3AudioFormat decoder;
    // The reader takes over the released stream; true has it deleted if opening fails.
    std::unique_ptr<juce::AudioFormatReader> reader (decoder.createReaderFor (mp3.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_DOUBLE_EQ (reader->sampleRate, rate);
    EXPECT_EQ (reader->numChannels, 1u);
    EXPECT_NEAR ((double) reader->lengthInSamples / reader->sampleRate, 1.0, 0.1);

    juce::AudioBuffer<float> decoded (1, (int) reader->lengthInSamples);
    reader->read (&decoded, 0, decoded.getNumSamples(), 0, true, false);
    // MP3 is lossy, so the 0.5 peak is matched within 0.1.
    EXPECT_NEAR (decoded.getMagnitude (0, 0, decoded.getNumSamples()), 0.5f, 0.1f);

    // And the same file opens through the engine's own read formats.
    EXPECT_NE (formats.createReaderFor (mp3), nullptr);
}
