#include "ExportPostProcess.h"
#include "LoudnessNormalizer.h"
#include "Engine/audio_files/SampleConversion.h"
#include <future>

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

    /** Runs fn over frames [start, end) of the reader in blocks; false when cancelled. */
    bool forEachBlock (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer,
                       const std::function<bool()>& shouldCancel,
                       const std::function<bool (int numFrames, juce::int64 position)>& fn,
                       juce::int64 start = 0, juce::int64 end = -1)
    {
        const auto length = end < 0 ? reader.lengthInSamples : end;

        for (juce::int64 position = start; position < length;)
        {
            if (shouldCancel != nullptr && shouldCancel())
                return false;

            const int n = (int) juce::jmin ((juce::int64) blockFrames, length - position);
            buffer.setSize ((int) reader.numChannels, n, false, false, true);
            reader.read (&buffer, 0, n, position, true, reader.numChannels > 1);

            if (! fn (n, position))
                return true;

            position += n;
        }

        return true;
    }
}

namespace
{
    /** The programme's integrated loudness. Long programmes are cut into parts
        measured at the same time, each by its own reader and meter, and the
        parts' gating blocks are pooled for the one result; the loss at each
        cut is one 400 ms gating block, far below the reading's precision. */
    LoudnessNormalizerResultWrapper measureFile (const PostProcessParameters& p, const juce::AudioFormatReader& reader,
                                                 double& lufs, const std::function<void (double)>& progress)
    {
        const auto length = reader.lengthInSamples;
        const auto numChannels = (int) reader.numChannels;
        const auto minPartFrames = (juce::int64) (60.0 * reader.sampleRate);
        const auto numParts = (int) juce::jlimit ((juce::int64) 1, (juce::int64) juce::jlimit (1, 4, juce::SystemStats::getNumCpus()),
                                                  length / juce::jmax ((juce::int64) 1, minPartFrames));

        std::vector<std::unique_ptr<LoudnessMeter>> meters;

        for (int i = 0; i < numParts; ++i)
        {
            LoudnessNormalizerResultWrapper error;
            meters.push_back (LoudnessMeter::create (numChannels, (int) reader.sampleRate, error));

            if (meters.back() == nullptr)
                return error;
        }

        std::atomic<bool> stop { false };
        std::atomic<juce::int64> framesDone { 0 };

        auto measurePart = [&] (int part) -> LoudnessNormalizerResultWrapper
        {
            const auto start = length * part / numParts, end = length * (part + 1) / numParts;
            std::unique_ptr<juce::AudioFormatReader> partReader (p.sourceFormat->createReaderFor (new juce::FileInputStream (juce::File (p.source)), true));

            if (partReader == nullptr)
                return LoudnessNormalizerResultWrapper::error (LoudnessNormalizerResultWrapper::other, p.source);

            juce::AudioBuffer<float> buffer;
            auto result = LoudnessNormalizerResultWrapper::success();

            const bool completed = forEachBlock (*partReader, buffer, [&] { return stop.load(); }, [&] (int n, juce::int64)
            {
                result = meters[(size_t) part]->addFrames (buffer, 0, n);
                framesDone += n;
                return result.wasOk();
            }, start, end);

            return completed ? result : LoudnessNormalizerResultWrapper::cancel();
        };

        std::vector<std::future<LoudnessNormalizerResultWrapper>> tasks;

        for (int i = 0; i < numParts; ++i)
            tasks.push_back (std::async (std::launch::async, measurePart, i));

        // Progress and the cancel check stay on this thread, polled while the parts run.
        for (auto& task : tasks)
        {
            while (task.wait_for (std::chrono::milliseconds (20)) != std::future_status::ready)
            {
                if (! stop.load() && p.shouldCancel != nullptr && p.shouldCancel())
                    stop = true;

                progress ((double) framesDone.load() / (double) length);
            }
        }

        auto result = LoudnessNormalizerResultWrapper::success();

        for (auto& task : tasks)
        {
            auto r = task.get();

            if (result.wasOk() && ! r.wasOk())
                result = r;
        }

        if (stop.load())
            return LoudnessNormalizerResultWrapper::cancel();

        if (! result.wasOk())
            return result;

        std::vector<LoudnessMeter*> parts;

        for (auto& m : meters)
            parts.push_back (m.get());

        progress (1.0);
        return LoudnessMeter::getIntegratedLoudness (parts, lufs);
    }
}

double getExportLoudnessGain (double measuredLufs, int numChannels, double targetLufs)
{
    LoudnessNormalizer::AdjustParameters p;
    p.targetLufs = targetLufs;
    p.allowGain = false;
    p.compensateMono = true;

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

    if (reader->lengthInSamples <= 0)
        return failed (TRANS ("The export produced no audio."));

    const int numChannels = (int) reader->numChannels;
    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (p.destinationFormat != nullptr)
    {
        destinationFile.deleteFile();
        auto out = std::make_unique<juce::FileOutputStream> (destinationFile, 16384);

        if (out->openedOk())
            if (auto* w = p.destinationFormat->createWriterFor (out.get(), reader->sampleRate, (unsigned int) numChannels,
                                                                p.bitDepth, p.metadata, p.qualityOptionIndex))
            {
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

    if (p.normalizeLoudness && (numChannels == 1 || numChannels == 2))
    {
        auto lufs = p.measuredLoudness;

        if (! lufs.has_value())
        {
            double measured = 0.0;
            auto result = measureFile (p, *reader, measured, [&] (double fraction) { progress (measurePassShare * fraction); });

            if (result.wasCancelled())
                return cancelled();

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

        if (! tracktion_engine::writeFloatSamples (*writer, buffer, 0, n))
        {
            writeFailed = true;
            return false;
        }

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

    if (destinationFile.getSize() <= 0)
        return failed (TRANS ("Failed to convert the file format of the postProcess file."));

    return ExportJobStatus::make (ExportJobState::copying);
}

} // namespace Brevane
