/*
 * Copies a rendered audio file into another format, applying a loudness gain on the way when
 * asked. postProcess opens source and destination first, then streams the source through
 * forEachBlock up to twice: once to measure its loudness, unless the caller already knows it, and
 * once to write it. The gain must be settled between the two passes, which share one reader and
 * one buffer. Failure and cancellation come back as an ExportJobStatus.
 */
#include "ExportPostProcess.h"
#include "LoudnessNormalizer.h"

namespace Brevane
{

namespace
{
    // Large enough that file and encoder overheads vanish, small enough to stay
    // in the cache; also the cancel and progress granularity.
    constexpr int blockFrames = 65536;

    // Shares of the whole when the loudness is measured in a pass of its own.
    constexpr double measurePassShare = 0.65;

    ExportJobStatus failed (const juce::String& text)
    {
        return ExportJobStatus::make (ExportJobState::failed, text);
    }

    ExportJobStatus cancelled()
    {
        return ExportJobStatus::make (ExportJobState::cancelled);
    }

    /** Runs fn over the reader's whole length in blocks; false when cancelled. */
    bool forEachBlock (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer,
                       const std::function<bool()>& shouldCancel,
                       const std::function<bool (int numFrames, juce::int64 position)>& fn)
    {
        // True also comes back when fn itself stops the loop, so a caller whose fn can fail has to
        // keep its own record of that. A length of 150000 frames gives blocks of 65536, 65536 and
        // 18928.
        const auto length = reader.lengthInSamples;

        for (juce::int64 position = 0; position < length;)
        {
            if (shouldCancel != nullptr && shouldCancel())
                return false;

            const int n = (int) juce::jmin ((juce::int64) blockFrames, length - position);
            // The last argument keeps the allocation when the size shrinks, so the short final
            // block costs no new memory.
            buffer.setSize ((int) reader.numChannels, n, false, false, true);
            reader.read (&buffer, 0, n, position, true, reader.numChannels > 1);

            if (! fn (n, position))
                return true;

            position += n;
        }

        return true;
    }
}

double getExportLoudnessGain (double measuredLufs, int numChannels, double targetLufs)
{
    LoudnessNormalizer::AdjustParameters p;
    p.targetLufs = targetLufs;
    p.allowGain = false;
    p.compensateMono = true;

    // One loudness goes in, so the first gain stands for the whole programme; an empty result
    // counts as 0.0, which the write pass skips.
    auto gains = LoudnessNormalizer::computeGains ({ measuredLufs }, numChannels, p);
    return gains.empty() ? 0.0 : gains[0];
}

ExportJobStatus postProcess (PostProcessParameters p)
{
    auto progress = [&p] (double value)
    {
        if (p.onProgress != nullptr)
            p.onProgress (juce::jlimit (0.0, 1.0, value));
    };

    const juce::File sourceFile (p.source), destinationFile (p.destination);
    std::unique_ptr<juce::AudioFormatReader> reader;

    if (p.sourceFormat != nullptr)
    {
        auto stream = std::make_unique<juce::FileInputStream> (sourceFile);

        if (stream->openedOk())
            if (auto* r = p.sourceFormat->createReaderFor (stream.get(), true))
            {
                stream.release();
                reader.reset (r);
            }
    }

    if (reader == nullptr)
        return failed (TRANS ("Failed to open the file to read:") + p.source);

    // Checked before the destination is touched; it also keeps the progress sums below from
    // dividing by zero.
    if (reader->lengthInSamples <= 0)
        return failed (TRANS ("The export produced no audio."));

    const int numChannels = (int) reader->numChannels;
    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (p.destinationFormat != nullptr)
    {
        // A FileOutputStream opens an existing file at its end, so an old export left here would
        // stay in front of the new one.
        destinationFile.deleteFile();
        auto out = std::make_unique<juce::FileOutputStream> (destinationFile, 16384);

        if (out->openedOk())
            if (auto* w = p.destinationFormat->createWriterFor (out.get(), reader->sampleRate, (unsigned int) numChannels,
                                                                p.bitDepth, p.metadata, p.qualityOptionIndex))
            {
                // The writer owns the stream once it exists; without the release both would delete
                // it.
                out.release();
                writer.reset (w);
            }
    }

    if (writer == nullptr)
        return failed (TRANS ("Failed to open the file to write:") + p.destination);

    juce::AudioBuffer<float> buffer;
    const auto length = (double) reader->lengthInSamples;
    std::vector<double> gains ((size_t) numChannels, 0.0);
    double writeStart = 0.0;

    // Sources with more than two channels are copied with their gains at 0.0, even when
    // normalizing was asked for.
    if (p.normalizeLoudness && (numChannels == 1 || numChannels == 2))
    {
        auto lufs = p.measuredLoudness;

        if (! lufs.has_value())
        {
            LoudnessNormalizerResultWrapper error;
            auto meter = LoudnessMeter::create (numChannels, (int) reader->sampleRate, error);

            if (meter == nullptr)
                return failed (TRANS ("Failed to measure the loudness level: ") + error.getErrorText());

            LoudnessNormalizerResultWrapper result;
            const bool completed = forEachBlock (*reader, buffer, p.shouldCancel, [&] (int n, juce::int64 position)
            {
                result = meter->addFrames (buffer, 0, n);
                progress (measurePassShare * (double) (position + n) / length);
                return result.wasOk();
            });

            // A meter error ends the pass early but still counts as completed; the check of result
            // below reports it.
            if (! completed)
                return cancelled();

            double measured = 0.0;

            if (result.wasOk())
                result = meter->getIntegratedLoudness (measured);

            if (! result.wasOk())
                return failed (TRANS ("Failed to measure the loudness level: ") + result.getErrorText());

            lufs = measured;
            writeStart = measurePassShare;
        }

        const auto gain = getExportLoudnessGain (*lufs, numChannels, p.loudnessLevel);
        std::fill (gains.begin(), gains.end(), gain);
    }

    progress (writeStart);

    bool writeFailed = false;
    const bool completed = forEachBlock (*reader, buffer, p.shouldCancel, [&] (int n, juce::int64 position)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            if (gains[(size_t) ch] != 0.0)
                buffer.applyGain (ch, 0, n, LoudnessNormalizer::gainFactor (gains[(size_t) ch]));

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
        {
            writeFailed = true;
            return false;
        }

        // After a measuring pass, writing fills the remaining 0.35: halfway through, the progress
        // is 0.65 + 0.35 * 0.5 = 0.825. Without that pass it would be 0.5.
        progress (writeStart + (1.0 - writeStart) * (double) (position + n) / length);
        return true;
    });

    if (! completed)
        return cancelled();

    if (writeFailed)
        return failed (TRANS ("Failed to write postProcess file"));

    // Closing the writer completes the file; the MP3 encoder runs here.
    writer->flush();
    reader.reset();
    writer.reset();

    progress (1.0);

    // Closing the writer returns no result, so an empty or absent file is the sign of a failed
    // conversion; the size is final only once the writer is gone.
    if (destinationFile.getSize() <= 0)
        return failed (TRANS ("Failed to convert the file format of the postProcess file."));

    return ExportJobStatus::make (ExportJobState::copying);
}

} // namespace Brevane
