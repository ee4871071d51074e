// Feeds the split of the mixer's multitrack recordings: the input is written as
// a part file ("REC001_01.wav") and split into a scratch "Podcast" folder as the
// recording import does, through the engine's readers and WAV writer. Whatever
// the outcome, every output file it lists must be a WAV of the part's length,
// and a failed split must leave no file behind.

#include "FuzzSupport.h"
#include "MIDI/PolyFileSplit.h"
#include "Support/WavFixtures.h"

namespace
{
    juce::MemoryBlock makeRecording (int numChannels, int bitsPerSample, int numSamples, const std::vector<juce::uint32>& cueOffsets)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, 0.25f * (float) std::sin (0.01 * (c + 1) * i));

        juce::MemoryBlock data;
        juce::WavAudioFormat wav;
        auto* out = new juce::MemoryOutputStream (data, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (out, 48000.0, (unsigned int) numChannels,
                                                                              bitsPerSample, voxlane_test::cuePointMetadata (cueOffsets), 0));
        if (writer == nullptr)
            std::abort();

        writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
        writer.reset();
        return data;
    }
}

void voxlane_fuzz::writeSeeds (const juce::File& folder)
{
    writeSeed (folder, "12ch-24bit-cues.wav", makeRecording (12, 24, 300, { 0, 100, 250 }));
    writeSeed (folder, "14ch-16bit.wav", makeRecording (14, 16, 200, {}));
    writeSeed (folder, "2ch-32bit-cue.wav", makeRecording (2, 32, 200, { 50 }));
    writeSeed (folder, "1ch-8bit.wav", makeRecording (1, 8, 100, { 99 }));
    writeSeed (folder, "12ch-empty.wav", makeRecording (12, 24, 0, {}));
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace voxlane_fuzz;

    auto& engine = getEngine();
    auto part = getScratchFolder().getChildFile ("REC001_01.wav");
    auto podcast = getScratchFolder().getChildFile ("Podcast");
    podcast.deleteRecursively();
    podcast.createDirectory();
    writeInput (part, data, size);

    juce::StringArray outputs;
    juce::Array<double> markers;
    double seconds = 0.0;
    const auto ok = Brevane::splitPolyFile (juce::URL (part), podcast, engine.getAudioFileFormatManager(),
                                            outputs, markers, seconds, [] (float p) { if (! (p > 0.0f && p <= 1.0f)) std::abort(); });

    if (! ok && podcast.getNumberOfChildFiles (juce::File::findFiles) != 0)
        std::abort();

    if (ok)
    {
        if (! std::isfinite (seconds) || seconds < 0.0)
            std::abort();

        for (auto t : markers)
            if (! std::isfinite (t) || t <= 0.0)
                std::abort();

        juce::int64 length = -1;

        for (auto& path : outputs)
        {
            auto reader = engine.getAudioFileFormatManager().createReaderFor (juce::File (path));

            if (reader == nullptr || (length >= 0 && reader->lengthInSamples != length))
                std::abort();

            length = reader->lengthInSamples;
        }
    }

    podcast.deleteRecursively();
    part.deleteFile();
    return 0;
}
