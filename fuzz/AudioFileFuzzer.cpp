// Feeds the audio readers. The first byte picks the extension (.wav, .aif,
// .flac, .ogg, .mp3); the rest is written as a file of that type, opened through
// the engine's AudioFileFormatManager::createReaderFor, read to its end in blocks
// the way playback reads (two channels) and across every channel, then parsed by
// AudioFileInfo as the file cache does.

#include "FuzzSupport.h"

namespace
{
    const char* const extensions[] = { ".wav", ".aif", ".flac", ".ogg", ".mp3" };
    constexpr int numExtensions = (int) std::size (extensions);

    // Enough for the seeds and for the files a mutation makes of them; a header
    // that claims hours is read this far, not for hours.
    constexpr juce::int64 maxFramesRead = 1 << 20;

    void readInBlocks (juce::AudioFormatReader& reader, int numChannelsToRead)
    {
        if (numChannelsToRead <= 0)
            return;

        // At most about a megabyte of samples per block, however many channels.
        const int blockSize = juce::jlimit (1, 4096, 262144 / numChannelsToRead);
        juce::AudioBuffer<float> buffer (numChannelsToRead, blockSize);
        const auto end = juce::jmin (reader.lengthInSamples, maxFramesRead);

        for (juce::int64 pos = 0; pos < end; pos += blockSize)
        {
            auto n = (int) juce::jmin ((juce::int64) blockSize, end - pos);
            reader.read (buffer.getArrayOfWritePointers(), numChannelsToRead, pos, n);
        }
    }

    void writeAudioSeed (const juce::File& folder, int extensionIndex, juce::AudioFormat& format,
                         int numChannels, int bitsPerSample, int quality = 0)
    {
        const double sampleRate = 44100.0;
        juce::AudioBuffer<float> buffer (numChannels, 4410);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * (ch + 1) * i / sampleRate));

        auto file = voxlane_fuzz::getScratchFolder().getChildFile (juce::String ("seed") + extensions[extensionIndex]);
        file.deleteFile();

        {
            auto out = file.createOutputStream();
            std::unique_ptr<juce::AudioFormatWriter> writer (out != nullptr ? format.createWriterFor (out.get(), sampleRate, (unsigned int) numChannels,
                                                                                                     bitsPerSample, {}, quality)
                                                                            : nullptr);
            if (writer == nullptr)
                std::abort();

            out.release();
            writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
        }

        juce::MemoryBlock seed;
        seed.append (&extensionIndex, 1);   // little-endian: the low byte picks the extension

        if (! file.loadFileAsData (seed) || seed.getSize() <= 1)
            std::abort();

        voxlane_fuzz::writeSeed (folder, file.getFileNameWithoutExtension() + "-" + juce::String (numChannels) + "ch-"
                                             + juce::String (bitsPerSample) + "bit" + extensions[extensionIndex],
                                 seed);
    }
}

void voxlane_fuzz::writeSeeds (const juce::File& folder)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    writeAudioSeed (folder, 0, wav, 1, 16);
    writeAudioSeed (folder, 0, wav, 2, 24);
    writeAudioSeed (folder, 0, wav, 2, 32);
    writeAudioSeed (folder, 1, aiff, 2, 16);
    writeAudioSeed (folder, 2, flac, 1, 16);
    writeAudioSeed (folder, 2, flac, 2, 24);
    writeAudioSeed (folder, 3, ogg, 2, 16, 0);

    // MP3 through Debian's encoder, as the program's own writer does.
    juce::File lame ("/usr/bin/lame");

    if (lame.existsAsFile())
    {
        juce::LAMEEncoderAudioFormat mp3 (lame);
        writeAudioSeed (folder, 4, mp3, 1, 16, 0);
        writeAudioSeed (folder, 4, mp3, 2, 16, 0);
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace voxlane_fuzz;

    if (size < 1)
        return 0;

    auto& engine = getEngine();
    auto file = getScratchFolder().getChildFile (juce::String ("input") + extensions[data[0] % numExtensions]);
    writeInput (file, data + 1, size - 1);

    if (auto reader = engine.getAudioFileFormatManager().createReaderFor (file))
    {
        readInBlocks (*reader, (int) juce::jmin (2u, reader->numChannels));

        // Every channel as well, up to the most a WAV or AIFF header can hold.
        if (reader->numChannels > 2 && reader->numChannels <= 65535)
            readInBlocks (*reader, (int) reader->numChannels);
    }

    auto info = tracktion_engine::AudioFileInfo::parse (tracktion_engine::AudioFile (engine, file));
    juce::ignoreUnused (info.getLengthInSeconds());

    file.deleteFile();
    return 0;
}
