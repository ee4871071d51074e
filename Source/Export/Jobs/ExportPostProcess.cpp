#include "ExportPostProcess.h"
#include "Platform/EncodedAudioReader.h"
#include <future>

namespace Brevane
{

namespace
{
    /** Shares of the whole post-process, in percent. The programme streams, so
        reading happens as it is measured (or, without the loudness pass, as it
        is written) and adjusting as it is written: each streamed pass fills the
        shares of the stages it does. */
    struct StageWeights
    {
        double read, measure, adjust, write;
    };

    constexpr StageWeights loudnessWeights { 20.0, 45.0, 5.0, 30.0 };
    constexpr StageWeights copyWeights { 40.0, 0.0, 0.0, 60.0 };

    // The copy without the loudness pass moves this many frames at once.
    constexpr int copyBlockFrames = 65536;

    constexpr int pollIntervalMs = 100;

    ExportJobStatus failed (const juce::String& text)
    {
        return ExportJobStatus::make (ExportJobState::failed, text);
    }

    ExportJobStatus cancelled()
    {
        return ExportJobStatus::make (ExportJobState::cancelled);
    }

    /** The export only ever lowers the level towards the target. */
    LoudnessNormalizer::AdjustParameters exportAdjustment (double targetLufs)
    {
        return { targetLufs, false, true };
    }

    /** Waits for the task, passing the operation's progress on while it runs. */
    LoudnessNormalizerResultWrapper poll (std::future<LoudnessNormalizerResultWrapper>& task,
                                          const std::function<double()>& getProgress,
                                          const std::function<void (double)>& onProgress)
    {
        while (task.wait_for (std::chrono::milliseconds (pollIntervalMs)) != std::future_status::ready)
        {
            const auto progress = getProgress();

            // -1: the operation has not started, or has already ended.
            if (progress != -1.0 && onProgress != nullptr)
                onProgress (progress);
        }

        return task.get();
    }

    std::unique_ptr<juce::AudioFormatReader> openReader (juce::AudioFormat* format, const juce::File& file)
    {
        if (format == nullptr)
            return {};

        auto stream = std::make_unique<juce::FileInputStream> (file);

        if (! stream->openedOk())
            return {};

        // The format takes the stream only when it makes a reader.
        std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.get(), true));

        if (reader != nullptr)
            stream.release();

        return reader;
    }

    /** Copies the whole programme through the writer; false when cancelled. */
    bool copyThrough (juce::AudioFormatReader& reader, const LoudnessNormalizer::BlockSink& output,
                      const std::function<bool()>& shouldCancel, const std::function<void (double)>& progress)
    {
        juce::AudioBuffer<float> block;
        const auto length = reader.lengthInSamples;

        for (juce::int64 position = 0; position < length;)
        {
            if (shouldCancel != nullptr && shouldCancel())
                return false;

            const auto n = (int) juce::jmin ((juce::int64) copyBlockFrames, length - position);
            block.setSize ((int) reader.numChannels, n, false, false, true);
            reader.read (&block, 0, n, position, true, reader.numChannels > 1);

            if (! output (block, n))
                return true;

            position += n;
            progress ((double) position / (double) length);
        }

        return true;
    }
}

ExportJobStatus normalizeLoudness (LoudnessNormalizer& normalizer, double targetLufs, const LoudnessNormalizer::BlockSink& output,
                                   const std::function<bool()>& shouldCancel,
                                   const std::function<void (double)>& onMeasureProgress,
                                   const std::function<void (double)>& onAdjustProgress)
{
    auto measuring = std::async (std::launch::async, [&normalizer, shouldCancel] { return normalizer.measure (shouldCancel); });
    const auto measured = poll (measuring, [&normalizer] { return normalizer.getMeasureProgress(); }, onMeasureProgress);

    if (measured.wasOk() && onMeasureProgress != nullptr)
        onMeasureProgress (1.0);

    if (shouldCancel())
        return cancelled();

    if (measured.failed())
        return failed (TRANS ("Failed to measure the loudness level: ") + measured.getErrorText());

    if (measured.wasCancelled())
        return cancelled();

    const auto parameters = exportAdjustment (targetLufs);
    auto adjusting = std::async (std::launch::async, [&normalizer, parameters, &output, shouldCancel]
    {
        return normalizer.adjust (parameters, output, shouldCancel);
    });

    const auto adjusted = poll (adjusting, [&normalizer] { return normalizer.getAdjustProgress(); }, onAdjustProgress);

    if (shouldCancel() || adjusted.wasCancelled())
        return cancelled();

    if (adjusted.failed())
        return failed (TRANS ("Failed to adjust the loudness level: ") + adjusted.getErrorText());

    if (onAdjustProgress != nullptr)
        onAdjustProgress (1.0);

    return ExportJobStatus::make (ExportJobState::finished);
}

ExportJobStatus postProcess (PostProcessParameters p)
{
    auto progress = [&p] (double value)
    {
        if (p.onProgress != nullptr)
            p.onProgress (juce::jlimit (0.0, 1.0, value));
    };

    const juce::File sourceFile (p.source), destinationFile (p.destination);
    auto reader = openReader (p.sourceFormat, sourceFile);

    if (reader == nullptr)
        return failed (TRANS ("Failed to open the file to read:") + p.source);

    if (reader->lengthInSamples <= 0)
        return failed (TRANS ("The export produced no audio."));

    std::unique_ptr<juce::AudioFormatWriter> writer;

    if (p.destinationFormat != nullptr)
    {
        destinationFile.deleteFile();
        auto out = std::make_unique<juce::FileOutputStream> (destinationFile, 16384);

        if (out->openedOk())
            if (auto* w = p.destinationFormat->createWriterFor (out.get(), reader->sampleRate, reader->numChannels,
                                                                p.bitDepth, p.metadata, p.qualityOptionIndex))
            {
                out.release();
                writer.reset (w);
            }
    }

    if (writer == nullptr)
        return failed (TRANS ("Failed to open the file to write:") + p.destination);

    bool writeFailed = false;

    // Whatever the source holds reaches the writer as floats, already scaled.
    const LoudnessNormalizer::BlockSink output = [&writer, &writeFailed] (const juce::AudioBuffer<float>& block, int n)
    {
        writeFailed = ! writer->writeFromAudioSampleBuffer (block, 0, n);
        return ! writeFailed;
    };

    if (p.normalizeLoudness)
    {
        const auto w = loudnessWeights;
        auto normalizer = LoudnessNormalizer::create (std::move (reader));

        if (p.measuredLoudness.has_value())
            normalizer->setMeasuredLoudness (*p.measuredLoudness);

        auto onAdjustProgress = [&] (double x) { progress ((w.read + w.measure) / 100.0 + (w.adjust + w.write) / 100.0 * x); };
        bool gainReported = false;

        auto result = normalizeLoudness (*normalizer, p.loudnessLevel, [&] (const juce::AudioBuffer<float>& block, int n)
        {
            // The measurement is known by the time the first block arrives.
            if (! gainReported && p.onGainChosen != nullptr)
            {
                const auto gains = LoudnessNormalizer::computeGains (normalizer->getLoudness(), block.getNumChannels(),
                                                                     exportAdjustment (p.loudnessLevel));
                p.onGainChosen (gains.empty() ? 0.0 : gains[0]);
            }

            gainReported = true;
            return output (block, n);
        },
        p.shouldCancel != nullptr ? p.shouldCancel : [] { return false; },
        [&] (double x) { progress ((w.read + w.measure) / 100.0 * x); },
        onAdjustProgress);

        if (writeFailed)
            return failed (TRANS ("Failed to write postProcess file"));

        if (result.getState() != ExportJobState::finished)
            return result;
    }
    else
    {
        if (! copyThrough (*reader, output, p.shouldCancel, [&] (double x) { progress ((copyWeights.read + copyWeights.write) / 100.0 * x); }))
            return cancelled();

        if (writeFailed)
            return failed (TRANS ("Failed to write postProcess file"));

        reader.reset();
    }

    // Closing the writer completes the file; the MP3 encoder runs here.
    writer->flush();
    writer.reset();

    progress (1.0);

    if (destinationFile.getSize() <= 0)
        return failed (TRANS ("Failed to convert the file format of the postProcess file."));

    return ExportJobStatus::make (ExportJobState::copying);
}

std::optional<double> measureDistanceFromTarget (const juce::File& delivered, double targetLufs,
                                                 const std::function<bool()>& shouldCancel)
{
    auto reader = EncodedAudioReader::open (delivered);

    if (reader == nullptr)
        return {};

    const auto numChannels = (int) reader->numChannels;
    auto normalizer = LoudnessNormalizer::create (std::move (reader));

    if (! normalizer->measure (shouldCancel).wasOk())
        return {};

    const auto loudness = normalizer->getLoudness();

    if (loudness.empty() || ! std::isfinite (loudness[0]))
        return {};

    // With raising allowed, the gain that would bring the file to the target is the distance.
    return LoudnessNormalizer::computeGains (loudness, numChannels, { targetLufs, true, true })[0];
}

} // namespace Brevane
