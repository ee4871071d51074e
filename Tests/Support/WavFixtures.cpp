/*
 * Generates WAV files for tests and reads them back as float buffers. The sine, impulse, constant
 * and speech-like writers fill a buffer and hand it to writeBufferWav, which encodes it through
 * JUCE's WAV writer. writeRawWav instead lays out the header byte by byte, so its fields may
 * disagree with the data, which pcm16 and float32 can supply. Writers return the file on success
 * and an invalid File on failure.
 */
#include "WavFixtures.h"

namespace voxlane_test
{

juce::File writeBufferWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, int bitsPerSample,
                           const juce::StringPairArray& metadata)
{
    // JUCE's file output stream starts at the end of an existing file, so old content must go
    // first.
    file.deleteFile();
    file.getParentDirectory().createDirectory();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> out (file.createOutputStream().release());

    if (out == nullptr)
        return {};

    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out.get(), sampleRate,
                                                                          (unsigned int) buffer.getNumChannels(),
                                                                          bitsPerSample, metadata, 0));
    if (writer == nullptr)
        return {};

    // The writer owns the stream once it has been created, so out lets go here to avoid a double
    // delete; after a failed creation out still owns it. The writer's destruction on return
    // completes the header and closes the file.
    out.release();
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    return file;
}

juce::StringPairArray cuePointMetadata (const std::vector<juce::uint32>& sampleOffsets)
{
    juce::StringPairArray metadata;

    if (sampleOffsets.empty())
        return metadata;

    metadata.set ("NumCuePoints", juce::String ((int) sampleOffsets.size()));

    for (size_t i = 0; i < sampleOffsets.size(); ++i)
    {
        // Keys count from 0 but identifiers from 1: offsets { 100, 200 } give Cue0Identifier 1
        // with Cue0Offset 100, and Cue1Identifier 2 with Cue1Offset 200.
        metadata.set ("Cue" + juce::String ((int) i) + "Identifier", juce::String ((int) i + 1));
        metadata.set ("Cue" + juce::String ((int) i) + "Offset", juce::String (sampleOffsets[i]));
    }

    return metadata;
}

static juce::AudioBuffer<float> makeBuffer (const WavSpec& wavSpec)
{
    // Length is rounded to the nearest sample, and clear() is needed because a new AudioBuffer's
    // contents are undefined.
    juce::AudioBuffer<float> buffer (wavSpec.numChannels, (int) std::llround (wavSpec.lengthSeconds * wavSpec.sampleRate));
    buffer.clear();
    return buffer;
}

juce::File writeSineWav (const juce::File& file, WavSpec wavSpec, double frequencyHz, float peak)
{
    auto buffer = makeBuffer (wavSpec);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, peak * (float) std::sin (juce::MathConstants<double>::twoPi * frequencyHz * i / wavSpec.sampleRate));

    return writeBufferWav (file, buffer, wavSpec.sampleRate, wavSpec.bitsPerSample);
}

juce::File writeImpulseWav (const juce::File& file, WavSpec wavSpec, double impulseTimeSeconds, float value)
{
    auto buffer = makeBuffer (wavSpec);
    auto index = (int) std::llround (impulseTimeSeconds * wavSpec.sampleRate);

    // An impulse time outside the file leaves plain silence: in one second at 48 kHz, 0.5 s lands
    // on sample 24000, but 1.0 s gives 48000, one past the last.
    if (juce::isPositiveAndBelow (index, buffer.getNumSamples()))
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, index, value);

    return writeBufferWav (file, buffer, wavSpec.sampleRate, wavSpec.bitsPerSample);
}

juce::File writeConstantWav (const juce::File& file, WavSpec wavSpec, float value)
{
    auto buffer = makeBuffer (wavSpec);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, buffer.getNumSamples());

    return writeBufferWav (file, buffer, wavSpec.sampleRate, wavSpec.bitsPerSample);
}

juce::File writeSpeechLikeWav (const juce::File& file, double seconds, double seed, int numChannels)
{
    const int n = (int) (seconds * 22050.0);
    juce::AudioBuffer<float> buffer (numChannels, n);

    for (int i = 0; i < n; ++i)
    {
        auto t = i / 22050.0;
        // The cubed sine makes a burst about every 1.11 s (1 / 0.9) with near-silence between. The
        // second factor drifts slowly between 0.1 and 0.8, which keeps the peak within 0.8.
        auto envelope = std::pow (std::abs (std::sin (juce::MathConstants<double>::pi * (t * 0.9 + seed))), 3.0)
                      * (0.45 + 0.35 * std::sin (t * 0.5 + seed));
        auto v = (float) (envelope * std::sin (2.0 * juce::MathConstants<double>::pi * (160.0 + 50.0 * seed) * t));

        for (int c = 0; c < numChannels; ++c)
            buffer.setSample (c, i, v * (c == 0 ? 1.0f : 0.6f));
    }

    file.getParentDirectory().createDirectory();
    return writeBufferWav (file, buffer, 22050.0, 16);
}

juce::File writeRawWav (const juce::File& file, const RawWavHeader& h, const juce::MemoryBlock& data)
{
    file.deleteFile();
    file.getParentDirectory().createDirectory();

    auto claimed = h.dataBytesClaimed >= 0 ? h.dataBytesClaimed : (juce::int64) data.getSize();
    // Bytes per frame: 2 channels of 16 bits give 4.
    auto blockAlign = h.numChannels * h.bitsPerSample / 8;

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 4 bytes of data make a 48-byte file and a
    // size of 40. It counts the real data even when dataBytesClaimed says otherwise.
    out.writeInt ((int) (4 + 8 + 16 + 8 + data.getSize()));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short) h.formatTag);
    out.writeShort ((short) h.numChannels);
    out.writeInt (h.sampleRate);
    out.writeInt ((int) (juce::uint32) ((juce::int64) h.sampleRate * blockAlign));   // wraps as the field does
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) h.bitsPerSample);
    out.write ("data", 4);
    out.writeInt ((int) (juce::uint32) claimed);
    out.write (data.getData(), data.getSize());

    return file.replaceWithData (out.getData(), out.getDataSize()) ? file : juce::File();
}

juce::MemoryBlock pcm16 (std::initializer_list<int> samples)
{
    juce::MemoryOutputStream out;

    // Written little-endian, as WAV stores samples. Values beyond 16 bits wrap: 32768 is stored as
    // -32768.
    for (auto s : samples)
        out.writeShort ((short) s);

    return out.getMemoryBlock();
}

juce::MemoryBlock float32 (std::initializer_list<float> samples)
{
    juce::MemoryOutputStream out;

    for (auto s : samples)
        out.writeFloat (s);

    return out.getMemoryBlock();
}

juce::AudioBuffer<float> readWav (const juce::File& file, double* sampleRateOut)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    // On this path sampleRateOut keeps whatever the caller put there.
    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    // Integer formats are converted to floats here, so buffers compare alike whatever the file's
    // bit depth.
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);

    if (sampleRateOut != nullptr)
        *sampleRateOut = reader->sampleRate;

    return buffer;
}

float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float worst = 0.0f;

    // The bounds come from a alone, so b needs at least as many channels and samples. An empty a,
    // as readWav returns for an unreadable file, gives 0, so check the sizes before relying on the
    // result.
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

    return worst;
}

} // namespace voxlane_test
