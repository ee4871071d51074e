/*
 * Copies audio files into the sound-pad folder as 48 kHz stereo 16-bit WAVs, optionally raised to
 * full scale, and assigns the copy to a pad when asked. A job on a pool thread filters the paths
 * and converts them one by one; writeInBlocks() is the shared loop that handles cancelling,
 * progress and write errors. The batch succeeds or fails as a whole: after an error or a cancel
 * its new files are deleted. The start functions allow one copy at a time and pass the resulting
 * files to a callback, from which assignFileToPad() sets the pad.
 */
#include "CopyFilesToSoundPadDirectory.h"
#include "PadAssign.h"
#include "PadCardJob.h"
#include "App/Application.h"
#include "App/Files/AudioFileImport.h"
#include "App/Dialogs/ProgressDialog.h"
#include "App/Files/ProjectFiles.h"
#include "App/Settings/SettingKeys.h"
#include "Project/Project.h"
#include "Engine/tracktion_engine.h"

namespace te = tracktion_engine;

namespace Brevane
{

static constexpr double padSampleRate = 48000.0;
// Frames per pass, about 85 ms of sound at 48 kHz. It also spaces the cancel checks and progress
// reports.
static constexpr int padBlockSize = 4096;

/** A WAV writer onto the file, emptied first; null when the file can't be
    opened or the format refuses the settings. */
static std::unique_ptr<juce::AudioFormatWriter> createWavWriter (const juce::File& destination, double sampleRate,
                                                                 unsigned int numChannels, int bitsPerSample,
                                                                 const juce::StringPairArray& metadata)
{
    auto stream = std::make_unique<juce::FileOutputStream> (destination, 16384);

    if (stream->failedToOpen())
        return {};

    // A FileOutputStream opens an existing file at its end, so without these two calls the new
    // sound would follow the old data.
    stream->setPosition (0);
    stream->truncate();

    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), sampleRate, numChannels,
                                                                                             bitsPerSample, metadata, 0));
    // If no writer was made, the stream is still owned here and is closed on return.
    if (writer != nullptr)
        stream.release();   // the writer owns it now

    return writer;
}

//==============================================================================
CopyFilesToSoundPadDirectoryThread::CopyFilesToSoundPadDirectoryThread (te::Engine& e, const juce::StringArray& paths,
                                                                        const juce::File& soundPadFolder, bool shouldNormalise)
    : ProgressableJob ({}), engine (e), sourcePaths (paths), folder (soundPadFolder), normalise (shouldNormalise)
{
}

juce::Result CopyFilesToSoundPadDirectoryThread::openError()    { return juce::Result::fail (TRANS ("open error")); }
juce::Result CopyFilesToSoundPadDirectoryThread::writeError()   { return juce::Result::fail (TRANS ("write error")); }
// The base class's shared result; assignCopiedFile() compares its text to tell a cancel from an
// error.
const juce::Result& CopyFilesToSoundPadDirectoryThread::canceled()  { return ProgressableJob::getCanceledResult(); }

void CopyFilesToSoundPadDirectoryThread::setProgress (float p)
{
    progress = p;

    if (progressCallback != nullptr)
        progressCallback (p);
}

juce::ThreadPoolJob::JobStatus CopyFilesToSoundPadDirectoryThread::runJob()
{
    newFiles.clear();
    progress = 0.0f;
    auto result = juce::Result::ok();

    juce::StringArray kept;

    // Paths that are relative or not audio are dropped without an error, so a run can succeed with
    // no files. The absolute test comes first because juce::File expects an absolute path.
    for (auto& path : sourcePaths)
        if (juce::File::isAbsolutePath (path) && isAudioFile (engine, juce::File (path), true))
            kept.add (path);

    // Zero when nothing was kept, but then the loop that divides by it doesn't run.
    const auto n = (float) kept.size();

    for (int i = 0; i < kept.size(); ++i)
    {
        if (shouldExit())
        {
            result = canceled();
            break;
        }

        const juce::File source (kept[i]);
        auto destination = getUniqueFileIn (folder, folder.getChildFile (source.getFileNameWithoutExtension() + ".wav"));
        // Noted before the copy starts, so that a half-written file is also removed on failure.
        newFiles.add (destination);

        // Each file gets an equal share of the progress: the second of four runs from 0.25 to 0.5.
        result = copyOne (source, destination, (float) i / n, (float) (i + 1) / n);

        if (result.failed())
            break;
    }

    if (result.failed())
    {
        // This takes back the copies that had already succeeded as well as the one that failed.
        for (auto& f : newFiles)
            deleteFileIfExists (f.getFullPathName());

        newFiles.clear();
    }

    // The completion callback reads newFiles, so the list must be final before this call.
    complete (result);
    return jobHasFinished;
}

juce::Result CopyFilesToSoundPadDirectoryThread::copyOne (const juce::File& source, const juce::File& destination,
                                                          float from, float to)
{
    // Without normalising one pass is enough. Otherwise the gain is known only after the whole
    // sound has been read, so a first pass converts and measures and a second applies the gain.
    if (! normalise)
        return convertToSoundPadWav (source, destination, from, to);

    // Beside the destination rather than in the system's folder: the same disk,
    // and a name no project pattern takes for a sound.
    auto temp = te::TemporaryFileManager::getTemporaryFileBeside (destination);
    // Each pass takes half of the file's share: from 0.25 to 0.5, the conversion ends at 0.375.
    const auto middle = from + (to - from) * 0.5f;
    float peak = 0.0f;

    auto result = convertToSoundPadWav (source, temp, from, middle, &peak);

    // A peak of 0.5 gives a gain of 2. Silence has a peak of 0 and keeps a gain of 1, which avoids
    // dividing by zero.
    if (result.wasOk())
        result = copyWithGain (temp, destination, middle, to, peak > 0.0f ? 1.0f / peak : 1.0f);

    // Reached after success, error and cancel alike, so the temporary file doesn't outlive the
    // copy.
    deleteFileIfExists (temp.getFullPathName());
    return result;
}

juce::Result CopyFilesToSoundPadDirectoryThread::convertToSoundPadWav (const juce::File& source, const juce::File& destination,
                                                                       float from, float to, float* peakOut)
{
    auto reader = engine.getAudioFileFormatManager().createReaderFor (source);

    if (reader == nullptr || reader->sampleRate <= 0.0)
        return openError();

    auto writer = createWavWriter (destination, padSampleRate, 2, 16, {});

    if (writer == nullptr)
        return writeError();

    // The reader stays owned by this function (false), and each resampler likewise only borrows
    // its input, so the declaration order keeps every input alive longer than its user.
    juce::AudioFormatReaderSource readerSource (reader.get(), false);
    juce::ResamplingAudioSource doubled (&readerSource, false, 2);
    doubled.setResamplingRatio (0.5);
    juce::ResamplingAudioSource resampled (&doubled, false, 2);
    // A ratio is input samples per output sample. The first stage's 0.5 doubles the rate, so the
    // second has to undo that factor: for 44100 Hz it is 1.8375, and 0.5 * 1.8375 = 0.91875 =
    // 44100 / 48000.
    resampled.setResamplingRatio (2.0 * reader->sampleRate / padSampleRate);
    resampled.prepareToPlay (padBlockSize, padSampleRate);

    // The length in output frames, with any fraction dropped: 441000 frames at 44100 Hz become
    // 480000.
    const auto total = (juce::int64) ((double) reader->lengthInSamples * padSampleRate / reader->sampleRate);
    juce::AudioBuffer<float> buffer (2, padBlockSize);
    float peak = 0.0f;

    auto result = writeInBlocks (*writer, buffer, total, from, to, [&] (juce::int64, int count)
    {
        buffer.clear (0, count);
        resampled.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, count));
        // Measured on the float samples, before the writer turns them into 16-bit values.
        peak = std::max (peak, buffer.getMagnitude (0, count));
    });

    resampled.releaseResources();
    // Closes the file before returning, since copyOne() may read it back or delete it next.
    writer.reset();

    // Left untouched on failure, when the peak would cover only part of the sound.
    if (result.wasOk() && peakOut != nullptr)
        *peakOut = peak;

    return result;
}

juce::Result CopyFilesToSoundPadDirectoryThread::copyWithGain (const juce::File& source, const juce::File& destination,
                                                               float from, float to, float gain)
{
    auto reader = engine.getAudioFileFormatManager().createReaderFor (source);

    if (reader == nullptr || reader->sampleRate <= 0.0)
        return openError();

    // Format and metadata come from the input, so the second pass changes only the level.
    auto writer = createWavWriter (destination, reader->sampleRate, reader->numChannels,
                                   (int) reader->bitsPerSample, reader->metadataValues);
    if (writer == nullptr)
        return writeError();

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, padBlockSize);

    return writeInBlocks (*writer, buffer, reader->lengthInSamples, from, to, [&] (juce::int64 done, int count)
    {
        // Reads at the absolute position done, so the reader needs no position of its own between
        // blocks.
        reader->read (&buffer, 0, count, done, true, true);

        if (gain != 1.0f)
            buffer.applyGain (0, count, gain);
    });
}

juce::Result CopyFilesToSoundPadDirectoryThread::writeInBlocks (juce::AudioFormatWriter& writer, juce::AudioBuffer<float>& buffer,
                                                                juce::int64 total, float from, float to,
                                                                const std::function<void (juce::int64, int)>& fill)
{
    juce::int64 done = 0;

    // A total of 0 skips the loop, and with it the division by total, and still gives a valid
    // result if the flush succeeds.
    while (done < total)
    {
        if (shouldExit())
            return canceled();

        // The last block is whatever remains: 10000 frames are written as 4096, 4096 and 1808.
        const auto count = (int) std::min<juce::int64> (padBlockSize, total - done);
        fill (done, count);

        if (! writer.writeFromAudioSampleBuffer (buffer, 0, count))
            return writeError();

        done += count;
        // Divided as doubles, because a float can't hold large sample counts exactly.
        setProgress (from + (to - from) * (float) ((double) done / (double) total));
    }

    // A failed flush makes the whole file a write error, even though each block was accepted.
    return writer.flush() ? juce::Result::ok() : writeError();
}

void deleteFileIfExists (const juce::String& path)
{
    // existsAsFile() also keeps a folder at that path from being deleted.
    if (path.isNotEmpty() && juce::File::isAbsolutePath (path))
        if (juce::File f (path); f.existsAsFile())
            f.deleteFile();
}

//==============================================================================
void startCopyFilesToSoundPadDirectory (te::Engine& engine, const juce::File& soundPadFolder,
                                        const juce::StringArray& sourcePaths, bool normalise, CopyToSoundPadCallback callback)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // One copy at a time: the dialog is modal. The slot is the job's only owner
    // besides the completion, which looks its files up through it.
    static RunningJobSlot runningCopy;

    // The refusal is reported directly, so this callback runs before the function returns.
    if (runningCopy != nullptr)
    {
        if (callback != nullptr)
            callback (juce::Result::fail (TRANS ("Another copy is still running.")), {});
        return;
    }

    // Filled on the job's thread just before it completes; read on the message
    // thread after the completion has been posted there.
    auto newFiles = std::make_shared<juce::Array<juce::File>>();

    startJobWithProgressDialog (engine, runningCopy,
        [&engine, soundPadFolder, sourcePaths, normalise, newFiles] (JobProgressCallback progress, JobCompletionCallback completion)
        {
            auto job = std::make_shared<CopyFilesToSoundPadDirectoryThread> (engine, sourcePaths, soundPadFolder, normalise);
            // A plain pointer, since a shared one stored in the job's own callback would keep the
            // job alive for good. It is valid here because the callback runs from inside the job.
            auto* raw = job.get();
            job->progressCallback = std::move (progress);
            job->completionCallback = [raw, newFiles, completion = std::move (completion)] (const juce::Result& r)
            {
                *newFiles = raw->getNewFiles();
                completion (r);
            };
            return std::static_pointer_cast<ProgressableJob> (job);
        },
        [newFiles, callback = std::move (callback)] (const juce::Result& result)
        {
            // Stays empty after a failure. After a success, a file that has vanished in the
            // meantime is left out.
            juce::Array<juce::File> files;

            if (result.wasOk())
                for (auto& f : *newFiles)
                    if (f.existsAsFile())
                        files.add (f);

            if (callback != nullptr)
                callback (result, files);
        });
}

static juce::File getOpenProjectsSoundPadFolder()
{
    // With no project open the result is an empty File, which the caller below reports as a write
    // error without starting a job.
    if (auto project = getCurrentProject())
        return project->getSoundPadFolder();

    return {};
}

void startCopyFilesToSoundPadDirectory (const juce::StringArray& sourcePaths, bool normalise, CopyToSoundPadCallback callback)
{
    auto folder = getOpenProjectsSoundPadFolder();

    if (folder == juce::File())
    {
        if (callback != nullptr)
            callback (CopyFilesToSoundPadDirectoryThread::writeError(), {});
        return;
    }

    startCopyFilesToSoundPadDirectory (getApplicationEngine(), folder, sourcePaths, normalise, std::move (callback));
}

void copyFilesToSoundPadDirectory (const juce::Array<juce::File>& files, CopyToSoundPadCallback callback)
{
    juce::StringArray paths;

    for (auto& f : files)
        paths.add (f.getFullPathName());

    // Normalising is off here whatever the setting says; only assignFileToPad() looks at it.
    startCopyFilesToSoundPadDirectory (paths, false, std::move (callback));
}

void copyFilesToSoundPadDirectory (const juce::StringArray& paths, std::function<void (const juce::Result&)> onFinished)
{
    startCopyFilesToSoundPadDirectory (paths, false, [onFinished = std::move (onFinished)] (const juce::Result& r, const juce::Array<juce::File>&)
    {
        if (onFinished != nullptr)
            onFinished (r);
    });
}

//==============================================================================
bool shouldNormaliseAtAssigning()
{
    return te::ApplicationSettings::getInstance()->getBoolValue (SettingKeys::padNormalizeAtAssigning, false);
}

void assignCopiedFile (te::Engine& engine, Pad& pad, const juce::Result& result, const juce::Array<juce::File>& files)
{
    if (result.failed())
    {
        // A cancel was the user's own choice, so it ends without an alert, and the pad keeps its
        // sound.
        if (result.getErrorMessage() != CopyFilesToSoundPadDirectoryThread::canceled().getErrorMessage())
            engine.getUIBehaviour().showWarningAlert ({}, result.getErrorMessage());

        return;
    }

    // A file whose name promised audio but whose content is not gives no copy:
    // keep what the pad had rather than wiping it.
    if (files.isEmpty())
    {
        engine.getUIBehaviour().showWarningAlert ({}, TRANS ("The file can't be read as audio."));
        return;
    }

    // Only the first file is used; assignFileToPad() asks for a single copy anyway.
    pad.setFile (files.getFirst().getFullPathName());
}

void assignFileToPad (te::Engine& engine, const juce::File& soundPadFolder, std::shared_ptr<Pad> pad, const juce::File& source)
{
    if (pad == nullptr)
        return;

    // Kept as a pointer for the completion, so the engine must outlive the copy.
    auto* enginePtr = &engine;
    startCopyFilesToSoundPadDirectory (engine, soundPadFolder, { source.getFullPathName() }, shouldNormaliseAtAssigning(),
        [enginePtr, pad] (const juce::Result& result, const juce::Array<juce::File>& files)
        {
            // The captured pointer keeps the pad alive during the copy, but it may have lost its
            // owner by then, and such a pad is left alone.
            if (pad->owner != nullptr)
                assignCopiedFile (*enginePtr, *pad, result, files);
        });
}

} // namespace Brevane
