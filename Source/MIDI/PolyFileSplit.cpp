#include "PolyFileSplit.h"
#include "App/Files/ProjectFiles.h"

namespace Brevane
{

namespace
{
    constexpr int blockSize = 16384;

    /** Shared by every output channel the recording has nothing for. */
    const int* getSilentBlock()
    {
        static const std::vector<int> zeros ((size_t) blockSize, 0);
        return zeros.data();
    }

    /** The cue points the WAV reader found, in the file's order. The count comes
        from the file, so only entries the reader really listed are visited. */
    juce::Array<double> readCueTimes (const juce::StringPairArray& metadata, double sampleRate)
    {
        juce::Array<double> times;
        const auto count = metadata.getValue ("NumCuePoints", "0").getLargeIntValue();

        for (juce::int64 i = 0; i < count; ++i)
        {
            const auto key = "Cue" + juce::String (i) + "Offset";

            if (! metadata.containsKey (key))
                break;

            const auto offset = metadata.getValue (key, "0").getLargeIntValue();
            const auto time = (double) offset / sampleRate;
            DBG ("cue " << i << "offset : " << offset << "  " << time);

            if (offset != 0)
                times.add (time);
        }

        return times;
    }

    struct Output
    {
        juce::File file;
        juce::FileOutputStream* stream = nullptr;   // owned by the writer
        std::unique_ptr<juce::AudioFormatWriter> writer;
        int numChannels = 0;
    };
}

const std::vector<PolyFileOutput>& getPolyFileOutputs (int numRecordingChannels)
{
    static const std::vector<PolyFileOutput> stereoMix { { "kettora_2mix.wav", 2 } };

    static const std::vector<PolyFileOutput> inputs { { "kettora_mic1.wav", 1 },
                                                      { "kettora_mic2.wav", 1 },
                                                      { "kettora_mic3.wav", 1 },
                                                      { "kettora_mic4.wav", 1 },
                                                      { "kettora_usb.wav", 2 },
                                                      { "kettora_smartphone.wav", 2 },
                                                      { "kettora_bluetooth.wav", 2 },
                                                      { "kettora_sounds.wav", 2 } };

    return numRecordingChannels == 2 ? stereoMix : inputs;
}

bool splitPolyFile (const juce::URL& part, const juce::File& destinationFolder,
                    const tracktion_engine::AudioFileFormatManager& formats,
                    juce::StringArray& outputFiles, juce::Array<double>& markerTimes, double& lengthInSeconds,
                    const std::function<void (float)>& progress, PolyFileSplitFailure* whyNot)
{
    outputFiles.clear();
    markerTimes.clear();
    lengthInSeconds = 0.0;

    std::vector<Output> outputs;

    const auto source = part.isLocalFile() ? part.getLocalFile() : juce::File();

    auto fail = [&] (const juce::File& file, const juce::String& reason)
    {
        // Nothing half-written stays behind under a name the project would use.
        for (auto& o : outputs)
        {
            o.writer.reset();
            o.file.deleteFile();
        }

        outputFiles.clear();
        markerTimes.clear();

        if (whyNot != nullptr)
            *whyNot = { file, reason };

        return false;
    };

    try
    {
        // The engine's reader: its header checks and its length cut to the
        // frames the file really holds are what keep a damaged part harmless.
        std::unique_ptr<juce::AudioFormatReader> reader;

        if (part.isLocalFile())
            reader = formats.createReaderFor (source);

        if (reader == nullptr)
            return fail (source, juce::FileInputStream (source).getStatus().getErrorMessage());

        const auto length = reader->lengthInSamples;
        const auto numSourceChannels = (int) reader->numChannels;
        const auto sampleRate = reader->sampleRate;
        const auto bitsPerSample = (int) reader->bitsPerSample;
        lengthInSeconds = (double) length / sampleRate;

        auto* wav = formats.getWavFormat();

        if (wav == nullptr)
            return fail (destinationFolder, {});

        int numOutputChannels = 0;

        for (auto& entry : getPolyFileOutputs (numSourceChannels))
        {
            Output o;
            o.file = getUniqueFileIn (destinationFolder, destinationFolder.getChildFile (entry.fileName));
            o.numChannels = entry.numChannels;

            auto stream = std::make_unique<juce::FileOutputStream> (o.file, blockSize);

            if (! stream->openedOk())
                return fail (o.file, stream->getStatus().getErrorMessage());

            // From here on the file exists and is this call's to remove on failure.
            outputs.push_back (std::move (o));
            auto& added = outputs.back();
            added.stream = stream.get();
            added.writer.reset (wav->createWriterFor (stream.get(), sampleRate, (unsigned int) entry.numChannels,
                                                      bitsPerSample, {}, 0));

            if (added.writer == nullptr)
            {
                stream.reset();
                return fail (added.file, {});
            }

            stream.release();
            outputFiles.add (added.file.getFullPathName());
            numOutputChannels += entry.numChannels;
        }

        // One buffer for the recording's channels; output channels beyond them
        // all read the one silent block.
        juce::HeapBlock<int> buffer ((size_t) numSourceChannels * blockSize);
        std::vector<int*> sourceChannels ((size_t) numSourceChannels);

        for (int c = 0; c < numSourceChannels; ++c)
            sourceChannels[(size_t) c] = buffer.get() + (size_t) c * blockSize;

        std::vector<const int*> outputChannels ((size_t) numOutputChannels, getSilentBlock());

        for (int c = 0; c < juce::jmin (numOutputChannels, numSourceChannels); ++c)
            outputChannels[(size_t) c] = sourceChannels[(size_t) c];

        // Each writer's slice of the table, followed by the end mark its write() looks for.
        std::vector<std::vector<const int*>> writerChannels;
        int firstChannel = 0;

        for (auto& o : outputs)
        {
            std::vector<const int*> slice (outputChannels.begin() + firstChannel,
                                           outputChannels.begin() + firstChannel + o.numChannels);
            slice.push_back (nullptr);
            writerChannels.push_back (std::move (slice));
            firstChannel += o.numChannels;
        }

        // Whole-number 32-bit samples are read as integers but written as floats.
        const bool toFloat = bitsPerSample == 32 && ! reader->usesFloatingPointData;

        for (juce::int64 position = 0; position < length;)
        {
            const auto n = (int) juce::jmin ((juce::int64) blockSize, length - position);

            if (! reader->read (sourceChannels.data(), numSourceChannels, position, n, false))
                return fail (source, {});

            if (toFloat)
                for (auto* channel : sourceChannels)
                    juce::FloatVectorOperations::convertFixedToFloat (reinterpret_cast<float*> (channel), channel,
                                                                     1.0f / (float) 0x7fffffff, n);

            for (size_t w = 0; w < outputs.size(); ++w)
                if (! outputs[w].writer->write (writerChannels[w].data(), n))
                    return fail (outputs[w].file, tracktion_engine::getWriteFailureReason (*outputs[w].stream));

            position += n;

            if (progress != nullptr)
                progress ((float) position / (float) length);
        }

        for (auto& o : outputs)
        {
            // The writer says nothing of the stream's last buffer; the stream does.
            if (! o.writer->flush() || o.stream->getStatus().failed())
                return fail (o.file, tracktion_engine::getWriteFailureReason (*o.stream));

            o.writer.reset();   // completes the header
        }

        // Complete only when the file reads back as every sample written.
        for (auto& o : outputs)
        {
            auto check = formats.createReaderFor (o.file);

            if (check == nullptr || check->lengthInSamples != length || (int) check->numChannels != o.numChannels)
                return fail (o.file, {});
        }

        markerTimes = readCueTimes (reader->metadataValues, sampleRate);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return fail (source, TRANS ("Out of memory"));
    }
}

} // namespace Brevane
