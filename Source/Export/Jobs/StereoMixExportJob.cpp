#include "StereoMixExportJob.h"
#include "FileSetReplacement.h"
#include "LoudnessNormalizer.h"
#include "VideoRenderStep.h"
#include "Platform/FileSync.h"

namespace te = tracktion_engine;

namespace Brevane
{

/** Measures the mix block by block as the render writes it, so the loudness is
    known when the render ends and the file is read only once, to be written. */
struct StereoMixExportJob::RenderLoudness
{
    std::unique_ptr<LoudnessMeter> meter;
    juce::int64 numFrames = 0;
    bool failed = false;

    // The render thread's; read only once the render has ended.
    void addBlock (const juce::AudioBuffer<float>& block, int n)
    {
        if (failed)
            return;

        if (block.getNumChannels() != meter->getNumChannels() || ! meter->addFrames (block, 0, n).wasOk())
        {
            failed = true;
            return;
        }

        numFrames += n;
    }
};

StereoMixExportJob::StereoMixExportJob (te::Edit& e, const juce::URL& t, const ExportOption& o)
    : IExportJobBase ("StereoMix Export Job"), edit (e), target (t), option (o)
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::Result folderResult = juce::Result::ok();
    tempFolder = prepareExportFolder (edit.engine, folderResult);

    if (folderResult.failed())
    {
        status.setFailed (TRANS ("Failed to create the export directory") + ": " + folderResult.getErrorMessage());
        return;
    }

    // Only used for scratch files, so whatever the target's name holds becomes a plain name.
    auto base = juce::File::createLegalFileName (juce::URL::removeEscapeChars (target.getFileName()));
    base = base.upToLastOccurrenceOf (".", false, false);

    if (base.isEmpty())
        base = "export";

    renderFile = tempFolder.getChildFile (base + ".wav");

    auto& formats = edit.engine.getAudioFileFormatManager();
    sourceFormat = formats.getWavFormat();
    needsPostProcess = option.stereoMixFormat == ExportOption::mp3 || option.loudnessNormalization;

    switch (option.stereoMixFormat)
    {
        case ExportOption::mp3:
            destinationFormat = formats.getLameFormat();
            postProcessFile = tempFolder.getChildFile (base + "_postprocessed.mp3");
            qualityOptionIndex = getMp3QualityOptionIndex (option.mp3BitRate);
            break;

        case ExportOption::mp4:
            destinationFormat = formats.getWavFormat();
            postProcessFile = needsPostProcess ? tempFolder.getChildFile (base + "_postprocessed.wav") : renderFile;
            videoFile = tempFolder.getChildFile (base + ".mp4");
            break;

        default:
            destinationFormat = formats.getWavFormat();
            postProcessFile = needsPostProcess ? tempFolder.getChildFile (base + "_postprocessed.wav") : renderFile;
            break;
    }

    if (destinationFormat == nullptr)
    {
        status.setFailed (TRANS ("The MP3 encoder is not available."));
        return;
    }

    // Checked before the render starts, so a refused target costs no render.
    if (auto checked = checkTarget(); checked.failed())
    {
        status.setFailed (targetFile == juce::File() ? TRANS ("Failed to write to the target file.")
                                                     : te::describeFileFailure (TRANS ("Failed to write to the target file."),
                                                                                targetFile, checked.getErrorMessage()));
        return;
    }

    // The delivered file is written straight beside the target and moved over it
    // at the end, which spares copying the whole programme once more.
    if (needsPostProcess && option.stereoMixFormat != ExportOption::mp4)
    {
        deliveredBeside = std::make_unique<BesideFileClaim> (te::TemporaryFileManager::getTemporaryFileBeside (targetFile));
        postProcessFile = deliveredBeside->getFile();
    }

    if (option.stereoMixFormat == ExportOption::mp4 && ! prepareVideo())
        return;

    // Without a meter the rendered file is measured afterwards, in a pass of its own.
    std::function<void (const juce::AudioBuffer<float>&, int)> onBlockWritten;

    if (option.loudnessNormalization)
    {
        LoudnessNormalizerResultWrapper error;

        if (auto meter = LoudnessMeter::create (2, (int) option.sampleRate, error))
        {
            renderLoudness = std::make_shared<RenderLoudness>();
            renderLoudness->meter = std::move (meter);

            // The render keeps its own reference: it may still write a block after this job has gone.
            onBlockWritten = [r = renderLoudness] (const juce::AudioBuffer<float>& block, int n) { r->addBlock (block, n); };
        }
    }

    // What is post-processed is rendered as floats, so a mix past full scale is
    // scaled down before anything converts it to integers and clips it.
    const bool plainWav = option.stereoMixFormat == ExportOption::wav && ! needsPostProcess;
    const int renderBitDepth = plainWav ? option.bitDepth : needsPostProcess ? 32 : 24;
    renderJob = createEditRenderJob (edit, renderFile, option.sampleRate, renderBitDepth, std::move (onBlockWritten));

    if (renderJob == nullptr)
    {
        status.setFailed (TRANS ("Failed to render."));
        return;
    }

    renderJob->addListener (&renderListener);
    status.setRendering();
}

StereoMixExportJob::~StereoMixExportJob()
{
    cleanUpOnce();

    if (renderJob != nullptr)
    {
        renderJob->signalJobShouldExit();
        renderJob->removeListener (&renderListener);
        renderJob = nullptr;
    }
}

int StereoMixExportJob::getMp3QualityOptionIndex (int kbps)
{
    switch (kbps)
    {
        case 128:   return 18;
        case 192:   return 20;
        default:    return 22;
    }
}

juce::Result StereoMixExportJob::checkTarget()
{
    if (! target.isLocalFile())
        return juce::Result::fail ({});

    targetFile = target.getLocalFile();

    // What a kill left beside the target from an earlier export goes first.
    FileSetReplacement::tidyTargetFolder (targetFile.getParentDirectory(), targetFile.getFileName());

    // An existing target (a folder too) must take writing; opening it changes nothing.
    if (targetFile.exists())
    {
        juce::FileOutputStream existing (targetFile);

        if (existing.failedToOpen())
            return existing.getStatus();
    }

    // The result is written beside the target and moved over it: that must be possible there.
    const BesideFileClaim probe (te::TemporaryFileManager::getTemporaryFileBeside (targetFile));

    if (auto created = probe.getFile().create(); created.failed())
        return created;

    probe.getFile().deleteFile();
    return juce::Result::ok();
}

juce::int64 StereoMixExportJob::getLengthInFrames (const juce::File& file) const
{
    std::unique_ptr<juce::AudioFormatReader> reader;

    if (auto stream = std::make_unique<juce::FileInputStream> (file); stream->openedOk())
        if (auto* r = sourceFormat->createReaderFor (stream.get(), true))
        {
            stream.release();
            reader.reset (r);
        }

    return reader != nullptr ? reader->lengthInSamples : -1;
}

std::optional<ProgrammeLevels> StereoMixExportJob::takeLevelsMeasuredInRender()
{
    if (renderLoudness == nullptr || renderLoudness->failed)
        return {};

    // Only a measurement of every frame in the file stands for it.
    if (renderLoudness->numFrames != getLengthInFrames (renderFile))
        return {};

    ProgrammeLevels levels;

    if (! renderLoudness->meter->getIntegratedLoudness (levels.loudnessLufs).wasOk()
         || ! renderLoudness->meter->getTruePeak (levels.truePeakDbtp).wasOk())
        return {};

    loudnessMeasuredInRender = levels.loudnessLufs;
    return levels;
}

//==============================================================================
float StereoMixExportJob::getCurrentTaskProgress()
{
    const double r = needsPostProcess ? 60.0 : 90.0;
    const double p = needsPostProcess ? 30.0 : 0.0;

    switch (getState())
    {
        case ExportJobState::rendering:
            return (float) (r / 100.0 * renderProgress.load());

        case ExportJobState::postProcessing:
            if (option.stereoMixFormat == ExportOption::mp4)
                return (float) (r / 100.0 + p / 100.0 * (postProcessProgress.load() + videoProgress.load()) / 2.0);

            return (float) (r / 100.0 + p / 100.0 * postProcessProgress.load());

        case ExportJobState::copying:
            return (float) ((r + p + 10.0 * copyProgress.load()) / 100.0);

        case ExportJobState::copied:
        case ExportJobState::finished:
        case ExportJobState::cancelled:
        case ExportJobState::failed:
            return 1.0f;

        case ExportJobState::idle:
        default:
            return -1.0f;
    }
}

void StereoMixExportJob::run()
{
    if (getState() == ExportJobState::failed)
        return;

    runGuarded (status, [this] { process(); });
}

void StereoMixExportJob::process()
{
    if (shouldExit())
        return status.set (ExportJobState::cancelled);

    if (! waitForRender (*renderJob, renderListener, renderPollMs, [this] (float p) { renderProgress = (double) p; }))
        return status.set (ExportJobState::cancelled);

    renderProgress = 1.0;

    if (! renderListener.hasCompletedOk())
        return status.setFailed (TRANS ("Failed to render."));

    if (shouldExit())
        return status.set (ExportJobState::cancelled);

    status.set (ExportJobState::postProcessing);

    if (! needsPostProcess && getLengthInFrames (renderFile) <= 0)
        return status.setFailed (TRANS ("The export produced no audio."));

    auto delivered = deliver();

    if (delivered.getState() != ExportJobState::finished)
        return status.assignFrom (delivered);

    status.set (ExportJobState::copying);

    if (shouldExit())
        return status.set (ExportJobState::cancelled);

    copyToTarget();

    if (status.getState() == ExportJobState::copied)
        status.setFinished (delivered.getNote());
}

void StereoMixExportJob::copyToTarget()
{
    const auto source = option.stereoMixFormat == ExportOption::mp4 ? videoFile : postProcessFile;
    juce::FileInputStream in (source);

    if (! in.openedOk())
        return status.setFailed (TRANS ("Failed to open a temporary file: ") + source.getFullPathName());

    const auto total = in.getTotalLength();

    if (total <= 0)
        return status.setFailed (TRANS ("The export produced no audio."));

    auto copyFailure = [this] (const juce::String& reason)
    {
        status.setFailed (te::describeFileFailure (TRANS ("Failed to copy temporary data to the target path"), targetFile, reason));
    };

    // Written beside the target and moved over it once complete and on the disk,
    // so the target is never seen half written and survives any failure untouched.
    auto moveOverTarget = [this, &copyFailure] (const juce::File& complete)
    {
        if (auto moved = syncThenRename (complete, targetFile); moved.failed())
            return copyFailure (moved.getErrorMessage());

        syncFolderToDisk (targetFile.getParentDirectory());
        copyProgress = 1.0;
        status.set (ExportJobState::copied);
    };

    if (isBesideTarget (source))
        return moveOverTarget (source);

    if (beforeCopy != nullptr)
        beforeCopy (total);

    const BesideFileClaim partial (te::TemporaryFileManager::getTemporaryFileBeside (targetFile));
    juce::TemporaryFile temp (targetFile, partial.getFile());

    {
        juce::FileOutputStream out (temp.getFile(), 32768);

        if (! out.openedOk())
            return status.setFailed (te::describeFileFailure (TRANS ("Failed to open the target file: "), targetFile,
                                                              out.getStatus().getErrorMessage()));

        juce::HeapBlock<char> block (65536);
        juce::int64 copied = 0;

        while (copied < total)
        {
            if (shouldExit())
                return status.set (ExportJobState::cancelled);

            const auto n = in.read (block, (int) juce::jmin ((juce::int64) 65536, total - copied));

            if (n <= 0)
                return copyFailure (in.getStatus().getErrorMessage());

            if (! out.write (block, (size_t) n))
                return copyFailure (te::getWriteFailureReason (out));

            copied += n;
            copyProgress = (double) copied / (double) total;
        }

        out.flush();

        // A full disk can take part of the last buffered write without an error;
        // only the file's length tells.
        if (out.getStatus().failed() || temp.getFile().getSize() != total)
            return copyFailure (te::getWriteFailureReason (out));
    }

    moveOverTarget (temp.getFile());
}

void StereoMixExportJob::cleanUp()
{
    if (renderJob != nullptr)
    {
        renderJob->signalJobShouldExit();
        renderJob->removeListener (&renderListener);
        renderJob = nullptr;
    }

    removeExportFolder (tempFolder);

    if (isBesideTarget (postProcessFile))
        postProcessFile.deleteFile();

    deliveredBeside.reset();
}

bool StereoMixExportJob::isBesideTarget (const juce::File& f) const
{
    return f != juce::File() && te::TemporaryFileManager::isTemporaryFileBeside (f)
            && f.getParentDirectory() == targetFile.getParentDirectory();
}

//==============================================================================
bool StereoMixExportJob::prepareVideo()
{
    // The picture is composed here, on the message thread. It is kept in the
    // export folder, so it goes with the folder when the job ends.
    const auto made = createThumbnail (option.pictureURL, tempFolder.getFullPathName(), option.videoSize).getLocalFile();
    const auto kept = tempFolder.getChildFile ("thumbnail.png");

    option.pictureURL = juce::URL (made.moveFileTo (kept) ? kept : made);
    return true;
}

ExportJobStatus StereoMixExportJob::renderVideoFile (const juce::File& audio, const std::function<void (double)>& onProgress)
{
    VideoRenderParameters params;
    params.option = option;
    params.audioFile = audio.getFullPathName();
    params.outputFile = videoFile.getFullPathName();
    params.shouldCancel = getShouldCancel();
    params.onProgress = onProgress;
    return renderVideo (params);
}

//==============================================================================
ExportJobStatus StereoMixExportJob::deliver()
{
    const bool isMp4 = option.stereoMixFormat == ExportOption::mp4;
    const auto measuredInRender = option.loudnessNormalization ? takeLevelsMeasuredInRender() : std::optional<ProgrammeLevels>();
    const auto chosenLufs = option.loudnessLevel;

    // What the loudness pass measured, and the gain it gave; known once a pass has run.
    std::optional<ProgrammeLevels> measured;
    double gainApplied = 0.0;

    // One pass makes the delivered file; its progress fills [from, to] of the post-process's share.
    auto pass = [&] (double targetLufs, double ceilingDbtp, double from, double to)
    {
        auto scaled = [from, to] (double v) { return from + (to - from) * juce::jlimit (0.0, 1.0, v); };

        if (needsPostProcess)
        {
            PostProcessParameters params;
            params.source = renderFile.getFullPathName();
            params.destination = postProcessFile.getFullPathName();
            params.sourceFormat = sourceFormat;
            params.destinationFormat = destinationFormat;
            params.bitDepth = isMp4 ? 24 : option.bitDepth;
            params.loudnessLevel = targetLufs;
            params.truePeakCeilingDbtp = ceilingDbtp;
            params.qualityOptionIndex = qualityOptionIndex;
            params.normalizeLoudness = option.loudnessNormalization;
            params.measuredLevels = measuredInRender;
            params.onGainChosen = [&] (const ProgrammeLevels& m, double gain) { measured = m; gainApplied = gain; };
            params.onProgress = [this, scaled] (double v) { postProcessProgress = scaled (v); };
            params.shouldCancel = getShouldCancel();

            auto result = postProcess (std::move (params));

            if (result.getState() != ExportJobState::copying)
                return result;
        }

        if (isMp4)
            return renderVideoFile (postProcessFile, [this, scaled] (double v) { videoProgress = scaled (v); });

        return ExportJobStatus::make (ExportJobState::finished);
    };

    // The level a pass gives the programme for a target alone: only ever lowered.
    auto loudnessOnlyGain = [&] (double targetLufs) { return juce::jmin (0.0, targetLufs - measured->loudnessLufs); };

    // The gain is exact for WAV; an encoder shifts the loudness as it did in the file read back.
    auto finishedWithNote = [&] (double targetLufs, double loudnessShift)
    {
        const auto delivered = measured->loudnessLufs + gainApplied + loudnessShift;
        const bool loweredForPeaks = gainApplied < loudnessOnlyGain (targetLufs) - 0.01;
        return ExportJobStatus::make (ExportJobState::finished, describeDeliveredLoudness (delivered, chosenLufs, loweredForPeaks));
    };

    // The encoders filter the programme (MP3 and AAC cut the top of the band, the
    // more so the lower the bit rate), which lowers its loudness and moves its
    // peaks, either way: the delivered file is read back and, when it is off the
    // target or over the ceiling, or was held lower than the encoder turned out
    // to need, made again with the target and the ceiling moved by what the
    // encoder did to them.
    const bool encoded = option.stereoMixFormat != ExportOption::wav;
    const bool mayCorrect = encoded && option.loudnessNormalization;

    auto result = pass (chosenLufs, deliveryTruePeakCeilingDbtp, 0.0, mayCorrect ? 0.5 : 1.0);

    if (! option.loudnessNormalization || result.getState() != ExportJobState::finished || ! measured.has_value())
        return result;

    if (! mayCorrect || ! std::isfinite (measured->loudnessLufs) || ! std::isfinite (measured->truePeakDbtp))
        return finishedWithNote (chosenLufs, 0.0);

    auto aimedLufs = chosenLufs;

    for (int correction = 0;; ++correction)
    {
        const auto delivered = measureDeliveredLevels (isMp4 ? videoFile : postProcessFile, getShouldCancel());

        if (shouldExit())
            return ExportJobStatus::make (ExportJobState::cancelled);

        if (! delivered.has_value())
            return finishedWithNote (aimedLufs, 0.0);

        const auto loudnessShift = delivered->loudnessLufs - (measured->loudnessLufs + gainApplied);
        const auto peakShift = delivered->truePeakDbtp - (measured->truePeakDbtp + gainApplied);
        const bool overCeiling = delivered->truePeakDbtp > deliveryTruePeakCeilingDbtp;

        // The encoder's peaks differ a little from one encoding to the next: each
        // new aim leaves more to spare.
        const auto nextLufs = chosenLufs - loudnessShift;
        const auto nextCeiling = deliveryTruePeakCeilingDbtp - peakShift - encodedPeakHeadroomDb * (1 << correction);
        const auto wanted = juce::jmin (loudnessOnlyGain (nextLufs), nextCeiling - measured->truePeakDbtp);

        if (! overCeiling && (correction > 0 || std::abs (wanted - gainApplied) <= encodedLoudnessToleranceLu))
            return finishedWithNote (aimedLufs, loudnessShift);

        if (correction == maxEncodedCorrections)
            return finishedWithNote (aimedLufs, loudnessShift);

        const auto from = 1.0 - 0.4 / (1 << correction);
        postProcessProgress = videoProgress = from;

        auto corrected = pass (nextLufs, nextCeiling, from, 1.0 - 0.2 / (1 << correction));

        if (corrected.getState() != ExportJobState::finished)
            return corrected;

        aimedLufs = nextLufs;
    }
}

} // namespace Brevane
