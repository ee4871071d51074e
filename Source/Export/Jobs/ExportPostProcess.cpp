#include "ExportPostProcess.h"
#include "Platform/EncodedAudioReader.h"
#include "Engine/audio_files/SampleConversion.h"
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

    /** The export only ever lowers the level towards the target, and further
        where its true peak would pass the ceiling. */
    LoudnessNormalizer::AdjustParameters exportAdjustment (double targetLufs, double truePeakCeilingDbtp)
    {
        return { targetLufs, false, true, truePeakCeilingDbtp };
    }

    /** Whole samples of 16 bits move a peak by up to about 0.001 dB: the gain
        leaves room for it, so the written file stays under the ceiling too. */
    constexpr double roundingHeadroomDb = 0.01;

    /** Minus infinity is silence; a NaN or plus infinity is no measurement at all,
        left by samples no audio holds. */
    bool isMeasurement (double value)
    {
        return ! std::isnan (value) && value != std::numeric_limits<double>::infinity();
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

ExportJobStatus normalizeLoudness (LoudnessNormalizer& normalizer, double targetLufs, double truePeakCeilingDbtp,
                                   const LoudnessNormalizer::BlockSink& output,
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

    const auto loudness = normalizer.getLoudness();

    if (! std::all_of (loudness.begin(), loudness.end(), isMeasurement) || ! isMeasurement (normalizer.getTruePeak()))
        return failed (TRANS ("Failed to measure the loudness level: ")
                         + TRANS ("the mix holds samples far beyond full scale."));

    const auto parameters = exportAdjustment (targetLufs, truePeakCeilingDbtp);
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
        writeFailed = ! tracktion_engine::writeFloatSamples (*writer, block, 0, n);
        return ! writeFailed;
    };

    if (p.normalizeLoudness)
    {
        const auto w = loudnessWeights;
        auto normalizer = LoudnessNormalizer::create (std::move (reader));

        if (p.measuredLevels.has_value())
            normalizer->setMeasuredLoudness (p.measuredLevels->loudnessLufs, p.measuredLevels->truePeakDbtp);

        const auto ceiling = p.truePeakCeilingDbtp - roundingHeadroomDb;

        auto onAdjustProgress = [&] (double x) { progress ((w.read + w.measure) / 100.0 + (w.adjust + w.write) / 100.0 * x); };
        bool gainReported = false;

        auto result = normalizeLoudness (*normalizer, p.loudnessLevel, ceiling, [&] (const juce::AudioBuffer<float>& block, int n)
        {
            // The measurement is known by the time the first block arrives.
            if (! gainReported && p.onGainChosen != nullptr)
            {
                const auto loudness = normalizer->getLoudness();
                const auto peak = normalizer->getTruePeak();
                const auto gains = LoudnessNormalizer::computeGains (loudness, peak, block.getNumChannels(),
                                                                     exportAdjustment (p.loudnessLevel, ceiling));
                p.onGainChosen ({ loudness.empty() ? -std::numeric_limits<double>::infinity() : loudness[0], peak },
                                gains.empty() ? 0.0 : gains[0]);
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

std::optional<ProgrammeLevels> measureDeliveredLevels (const juce::File& delivered, const std::function<bool()>& shouldCancel)
{
    auto reader = EncodedAudioReader::open (delivered);

    if (reader == nullptr)
        return {};

    const auto numChannels = (int) reader->numChannels;
    auto normalizer = LoudnessNormalizer::create (std::move (reader));

    if (! normalizer->measure (shouldCancel).wasOk())
        return {};

    const auto loudness = normalizer->getLoudness();
    const auto peak = normalizer->getTruePeak();

    if (loudness.empty() || ! std::isfinite (loudness[0]) || ! isMeasurement (peak))
        return {};

    return ProgrammeLevels { numChannels == 1 ? loudness[0] + 3.01 : loudness[0], peak };
}

juce::String describeDeliveredLoudness (double deliveredLufs, double targetLufs, bool loweredForPeaks)
{
    // The box shows levels as the export dialog does, to a tenth.
    auto level = [] (double lufs) { return juce::String (lufs, 1); };

    // A level is never split from its unit where the box wraps the line.
    auto wholeLevels = [] (const juce::String& text)
    {
        const juce::String noBreak (juce::CharPointer_UTF8 ("\xc2\xa0"));
        return text.replace (" LUFS", noBreak + "LUFS").replace (" dBTP", noBreak + "dBTP");
    };

    if (! std::isfinite (deliveredLufs))
        return TRANS ("The mix is too quiet for its loudness to be measured, so it was delivered as it is.");

    if (std::abs (deliveredLufs - targetLufs) <= 0.2)
        return {};

    if (loweredForPeaks)
        return wholeLevels (TRANS ("Delivered at XLUFSX LUFS, below the XTARGETX LUFS target, so that its peaks stay under XPEAKX dBTP.")
                              .replace ("XLUFSX", level (deliveredLufs))
                              .replace ("XTARGETX", level (targetLufs))
                              .replace ("XPEAKX", juce::String (juce::roundToInt (deliveryTruePeakCeilingDbtp))));

    if (deliveredLufs < targetLufs)
        return wholeLevels (TRANS ("Delivered at XLUFSX LUFS: the mix is quieter than the XTARGETX LUFS target and is never raised.")
                              .replace ("XLUFSX", level (deliveredLufs))
                              .replace ("XTARGETX", level (targetLufs)));

    return {};
}

} // namespace Brevane
