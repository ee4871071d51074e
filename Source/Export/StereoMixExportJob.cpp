/*
 * Renders the edit into a scratch WAV file, converts or normalises it when the option asks for
 * that, and puts the result in place of a local target file. The constructor makes its checks on
 * the message thread and creates the render job; run() then waits for that job and takes the
 * result through post-processing and copying. Stages leave their outcome in status or return one,
 * and this is tested before the next stage begins. The scratch files share one folder, which is
 * removed after the work.
 */
#include "StereoMixExportJob.h"

namespace te = tracktion_engine;

namespace Brevane
{

StereoMixExportJob::StereoMixExportJob (te::Edit& e, const juce::URL& t, const ExportOption& o)
    : IExportJobBase ("StereoMix Export Job"), edit (e), target (t), option (o)
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::Result folderResult = juce::Result::ok();
    tempFolder = prepareExportFolder (edit.engine, folderResult);

    // An early return from here on leaves renderJob null and the state failed; run() tests that
    // state first, because process() relies on the job being there.
    if (folderResult.failed())
    {
        status.setFailed (TRANS ("Failed to create the export directory") + ": " + folderResult.getErrorMessage());
        return;
    }

    // Only used for scratch files, so whatever the target's name holds becomes a plain name.
    auto base = juce::File::createLegalFileName (juce::URL::removeEscapeChars (target.getFileName()));
    // "My.Song.mp3" becomes "My.Song"; a name without a dot stays whole, and one that is only an
    // extension becomes empty and gets the fallback below.
    base = base.upToLastOccurrenceOf (".", false, false);

    if (base.isEmpty())
        base = "export";

    renderFile = tempFolder.getChildFile (base + ".wav");

    auto& formats = edit.engine.getAudioFileFormatManager();
    sourceFormat = formats.getWavFormat();
    // The render is a WAV file in every case, so MP3 needs the second pass even without a loudness
    // change.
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
            // Without a second pass both names mean the render itself, so later steps can read
            // postProcessFile without asking which case applies.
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
    if (! checkTarget())
    {
        status.setFailed (TRANS ("Failed to write to the target file."));
        return;
    }

    if (option.stereoMixFormat == ExportOption::mp4 && ! prepareVideo())
        return;

    // Only a WAV that goes out unprocessed is rendered at the chosen depth. Anything else is
    // rendered at 24 bits; a normalised 16-bit WAV, for example, gets its 16 bits only in the
    // second pass.
    const bool plainWav = option.stereoMixFormat == ExportOption::wav && ! needsPostProcess;
    renderJob = createEditRenderJob (edit, renderFile, option.sampleRate, plainWav ? option.bitDepth : 24);

    if (renderJob == nullptr)
    {
        status.setFailed (TRANS ("Failed to render."));
        return;
    }

    renderJob->addListener (&renderListener);
    status.setRendering();
}

// Covers a job destroyed before cleanUp() ran; afterwards renderJob is null and nothing is left to
// do. The render job is reference-counted and can outlive this object, so the listener, a member
// here, must come off before the reference is dropped.
StereoMixExportJob::~StereoMixExportJob()
{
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

// Fills targetFile, which copyToTarget() needs, so it has to succeed before the job can run. A
// target that does not exist yet is judged by the probe alone.
bool StereoMixExportJob::checkTarget()
{
    if (! target.isLocalFile())
        return false;

    targetFile = target.getLocalFile();

    if (targetFile.isDirectory() || (targetFile.exists() && ! targetFile.hasWriteAccess()))
        return false;

    // The result is written beside the target and moved over it: that must be possible there.
    auto probe = te::TemporaryFileManager::getTemporaryFileBeside (targetFile);

    if (! probe.create())
        return false;

    probe.deleteFile();
    return true;
}

bool StereoMixExportJob::hasAudio (const juce::File& file) const
{
    std::unique_ptr<juce::AudioFormatReader> reader;

    if (auto stream = std::make_unique<juce::FileInputStream> (file); stream->openedOk())
        if (auto* r = sourceFormat->createReaderFor (stream.get(), true))
        {
            stream.release();
            reader.reset (r);
        }

    return reader != nullptr && reader->lengthInSamples > 0;
}

//==============================================================================
float StereoMixExportJob::getCurrentTaskProgress()
{
    // Percent given to rendering and to post-processing; copying has the last 10, so they add up
    // to 100. With a second pass, a render half done reports 0.3 and a copy half done 0.95;
    // without one, half the render reports 0.45.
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
    cleanUp();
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

    // An unprocessed render goes straight to copying, where only a file of zero bytes is refused.
    // A WAV header alone would pass there, so samples are looked for here.
    if (! needsPostProcess && ! hasAudio (renderFile))
        return status.setFailed (TRANS ("The export produced no audio."));

    if (needsPostProcess)
    {
        PostProcessParameters params;
        params.source = renderFile.getFullPathName();
        params.destination = postProcessFile.getFullPathName();
        params.sourceFormat = sourceFormat;
        params.destinationFormat = destinationFormat;
        params.bitDepth = option.stereoMixFormat == ExportOption::mp4 ? 24 : option.bitDepth;
        params.loudnessLevel = option.loudnessLevel;
        params.qualityOptionIndex = qualityOptionIndex;
        params.normalizeLoudness = option.loudnessNormalization;
        params.onProgress = [this] (double v) { postProcessProgress = juce::jlimit (0.0, 1.0, v); };
        params.shouldCancel = getShouldCancel();

        auto result = postProcess (std::move (params));

        // postProcess() reports success as copying, the state that comes next, while
        // renderVideoFile() reports it as finished. Any other state ends the job and is taken over
        // as it stands.
        if (result.getState() != ExportJobState::copying)
            return status.assignFrom (result);
    }

    if (option.stereoMixFormat == ExportOption::mp4)
    {
        auto result = renderVideoFile (postProcessFile);

        if (result.getState() != ExportJobState::finished)
            return status.assignFrom (result);
    }

    status.set (ExportJobState::copying);

    if (shouldExit())
        return status.set (ExportJobState::cancelled);

    copyToTarget();

    if (status.getState() == ExportJobState::copied)
        status.setFinished();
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

    // Written beside the target and moved over it once complete, so the target
    // is never seen half written and survives any failure untouched.
    juce::TemporaryFile temp (targetFile, te::TemporaryFileManager::getTemporaryFileBeside (targetFile));

    {
        // This block closes the stream before the file takes the target's place, since some
        // platforms refuse to move an open file. When a return leaves it early, the stream is
        // closed first and temp then deletes the partial copy.
        juce::FileOutputStream out (temp.getFile(), 32768);

        if (! out.openedOk())
            return status.setFailed (TRANS ("Failed to open the target file: ") + targetFile.getFullPathName());

        juce::HeapBlock<char> block (65536);
        juce::int64 copied = 0;

        while (copied < total)
        {
            if (shouldExit())
                return status.set (ExportJobState::cancelled);

            // The last read asks only for what is left: for 100000 bytes, 65536 and then 34464. A
            // source that ends early gives zero here and fails the copy.
            const auto n = in.read (block, (int) juce::jmin ((juce::int64) 65536, total - copied));

            if (n <= 0 || ! out.write (block, (size_t) n))
                return status.setFailed (TRANS ("Failed to copy temporary data to the target path"));

            copied += n;
            copyProgress = (double) copied / (double) total;
        }

        // Writes are buffered, so an error such as a full disk may show only once the rest has
        // been flushed; the status is therefore read after this and before the move.
        out.flush();

        if (out.getStatus().failed())
            return status.setFailed (TRANS ("Failed to copy temporary data to the target path"));
    }

    if (! temp.overwriteTargetFileWithTemporary())
        return status.setFailed (TRANS ("Failed to copy temporary data to the target path"));

    status.set (ExportJobState::copied);
}

void StereoMixExportJob::cleanUp()
{
    // The render is let go before the folder that holds its file is removed.
    if (renderJob != nullptr)
    {
        renderJob->signalJobShouldExit();
        renderJob->removeListener (&renderListener);
        renderJob = nullptr;
    }

    removeExportFolder (tempFolder);
}

//==============================================================================
bool StereoMixExportJob::prepareVideo()
{
    // Sets the failure itself, which is why the constructor returns without adding a message.
    status.setFailed (TRANS ("MP4 export is not available."));
    return false;
}

ExportJobStatus StereoMixExportJob::renderVideoFile (const juce::File&)
{
    return ExportJobStatus::make (ExportJobState::failed, TRANS ("MP4 export is not available."));
}

} // namespace Brevane
