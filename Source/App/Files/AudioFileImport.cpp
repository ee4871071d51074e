/*
 * Brings audio files into a project folder, by copying them as they are or by converting them to
 * 48 kHz, 16-bit WAV. Each item is checked, written to a temporary file and then moved to a free
 * name, so a half-written file never appears under its final name. importEach runs the items in
 * order and gathers finished files, problems and cancellation in one ImportResult. The simple
 * forms run this on the calling thread for the open project, while the asynchronous forms wrap it
 * in a pool job. That job reports progress from its worker and hands the result over on the
 * message thread.
 */
#include "AudioFileImport.h"
#include "App/Application.h"
#include "ProjectFiles.h"
#include "App/Dialogs/ProgressDialog.h"
#include "Project/Project.h"
#include "Project/ProjectManager.h"
#include "Engine/tracktion_engine.h"
#include "Engine/render/TalliedOutputStream.h"

#include <mutex>

namespace Brevane
{

namespace te = tracktion_engine;

namespace
{
    constexpr double outputSampleRate = 48000.0;
    constexpr int outputBitsPerSample = 16;
    // Samples per channel handled in one pass of the conversion loop, which is also how often it
    // looks for cancellation.
    constexpr int blockSize = 2048;
    constexpr int maxProblemFiles = 8;

    /** The open project; none outside the application. */
    std::shared_ptr<Project> findCurrentProject()
    {
        if (auto* app = dynamic_cast<Application*> (juce::JUCEApplicationBase::getInstance()))
            if (app->projectManager != nullptr)
                return app->projectManager->getCurrentProject();

        return {};
    }

    /** The engine of the open project's edit, else the application's; nullptr
        outside the application with no project open. */
    te::Engine* findEngine (const Project* project)
    {
        // A project without an edit falls through to the application's engine.
        if (project != nullptr)
            if (auto edit = project->getEdit())
                return &edit->engine;

        if (auto* app = dynamic_cast<Application*> (juce::JUCEApplicationBase::getInstance()))
            return app->engine.get();

        return nullptr;
    }

    te::Engine* findEngine()
    {
        // The temporary shared pointer lives until the end of this whole expression, so the raw
        // pointer stays valid during the call.
        return findEngine (findCurrentProject().get());
    }

    /** The simple forms work on the open project and tell the user what went wrong. */
    template <typename Input, typename Import>
    juce::Array<juce::File> importIntoCurrentProject (const Input& input, Import&& import)
    {
        // Holding the shared pointer here keeps the project alive until the import and its report
        // are done.
        auto project = findCurrentProject();
        auto* engine = findEngine (project.get());

        // Checked before the project, so that an empty list returns quietly instead of asking the
        // user to open one.
        if (engine == nullptr || input.isEmpty())
            return {};

        if (project == nullptr)
        {
            engine->getUIBehaviour().showWarningAlert ({}, TRANS ("Open a project before bringing in audio files."));
            return {};
        }

        // Runs on the calling thread and returns when all items are done. Problems go to the user
        // here, so the caller just receives the files that made it.
        auto result = import (*engine, project->getPodcastFolder(), input);
        reportImportProblems (*engine, result);
        return result.files;
    }

    /** Choosing a free name and moving a finished file onto it happen under one
        lock, so two imports running at once never pick the same name. */
    std::mutex& getNamingLock()
    {
        // A function-level static is created once, even when two threads arrive together, and is
        // shared by every import in the process.
        static std::mutex lock;
        return lock;
    }

    juce::Result moveToUniqueFileIn (const juce::File& folder, const juce::File& named,
                                     const juce::File& finished, juce::File& dest)
    {
        const std::lock_guard<std::mutex> lock (getNamingLock());
        // The name is free only as long as nobody else takes it, so the move has to follow under
        // the same lock. dest is filled in even if the move then fails, so callers must look at
        // the result before using it.
        dest = getUniqueFileIn (folder, named);

        if (finished.moveFileTo (dest))
            return juce::Result::ok();

        return juce::Result::fail (TRANS ("It could not be written to XFOLDERX. The disk may be full or write-protected.")
                                       .replace ("XFOLDERX", folder.getFullPathName()));
    }

    juce::Result prepareFolder (const juce::File& folder)
    {
        // An existing folder passes straight through. createDirectory also makes missing parent
        // folders.
        if (folder.isDirectory() || folder.createDirectory())
            return juce::Result::ok();

        return juce::Result::fail (TRANS ("It could not be written to XFOLDERX. The disk may be full or write-protected.")
                                       .replace ("XFOLDERX", folder.getFullPathName()));
    }

    /** Whether a file may be imported at all; the reason when not. */
    juce::Result checkSource (te::Engine& engine, const juce::File& file)
    {
        // The cheap checks come first, so the file is opened only once it is known to exist and
        // not to be a folder.
        if (file == juce::File() || ! file.exists())
            return juce::Result::fail (TRANS ("The file can't be found."));

        if (file.isDirectory())
            return juce::Result::fail (TRANS ("It is a folder, not an audio file."));

        te::AudioFile audioFile (engine, file);

        // A sample rate of zero or less is the sign that no format could read the file. The
        // engine's own explanation is preferred, with the general text as the fallback.
        if (audioFile.getSampleRate() <= 0.0)
        {
            auto problem = audioFile.getReadProblem();
            return juce::Result::fail (problem.isNotEmpty() ? problem : TRANS ("The file isn't in an audio format that can be read."));
        }

        return juce::Result::ok();
    }

    /** Spreads one item's progress over its share of the whole import. */
    struct ItemMonitor  : public ImportMonitor
    {
        ItemMonitor (ImportMonitor* o, int index, int count) : outer (o), itemIndex (index), numItems (count) {}

        void setProgress (double fraction) override
        {
            // Item 1 of 4 at half way gives (1 + 0.5) / 4 = 0.375. The limit keeps an item inside
            // its own share, and jmax avoids a division by zero.
            if (outer != nullptr)
                outer->setProgress ((itemIndex + juce::jlimit (0.0, 1.0, fraction)) / juce::jmax (1, numItems));
        }

        bool shouldCancel() override
        {
            return outer != nullptr && outer->shouldCancel();
        }

        // Not owned. It may be null, in which case progress is dropped and nothing is ever
        // cancelled.
        ImportMonitor* outer;
        int itemIndex, numItems;
    };

    juce::Result cancelledResult()
    {
        // importEach turns a failure during cancellation into wasCancelled, so this text isn't
        // listed as a problem there. convertToWav passes it on to its caller.
        return juce::Result::fail (TRANS ("Cancelled."));
    }

    /** The OS copy onto a temporary file beside the folder's files, moved to a free
        name only once complete. */
    juce::Result copyIntoFolder (const juce::File& file, const juce::File& folder, juce::File& dest)
    {
        auto prepared = prepareFolder (folder);

        if (prepared.failed())
            return prepared;

        auto named = folder.getChildFile (file.getFileName());
        // TemporaryFile deletes its file when it goes out of scope, so each failing return below
        // cleans up after itself. After a successful move there is nothing left to delete.
        juce::TemporaryFile temp (named, te::TemporaryFileManager::getTemporaryFileBeside (named));

        // The sizes are compared as well, so a copy that reports success but came out short is
        // still treated as a failure.
        if (! file.copyFileTo (temp.getFile()) || temp.getFile().getSize() != file.getSize())
            return juce::Result::fail (TRANS ("It could not be copied into XFOLDERX. The disk may be full or write-protected.")
                                           .replace ("XFOLDERX", folder.getFullPathName()));

        return moveToUniqueFileIn (folder, named, temp.getFile(), dest);
    }

    /** Streams the source through the two resampling stages into a WAV writer. */
    juce::Result writeConvertedFile (te::Engine& engine, const juce::File& source, const juce::File& target,
                                     int numChannels, ImportMonitor* monitor)
    {
        auto& formats = engine.getAudioFileFormatManager();
        auto opened = juce::Result::ok();
        // When no reader can be made, the reason is left in opened, which is returned as the
        // failure.
        auto reader = formats.createCheckedReaderFor (source, opened);

        if (reader == nullptr)
            return opened;

        const double sourceRate = te::AudioFile (engine, source).getSampleRate();

        // The rate is a divisor below, so it must be positive before anything is calculated from
        // it.
        if (sourceRate <= 0.0 || formats.getWavFormat() == nullptr)
            return juce::Result::fail (TRANS ("The file isn't in an audio format that can be read."));

        const auto cantWrite = juce::Result::fail (TRANS ("It could not be written to XFOLDERX. The disk may be full or write-protected.")
                                                       .replace ("XFOLDERX", target.getParentDirectory().getFullPathName()));
        // Declared outside the inner block because it must outlive the writer: its verdict is read
        // after the writer has closed the file.
        te::TalliedOutputStream::Tally tally;

        {
            auto writer = te::TalliedOutputStream::createWriterFor (*formats.getWavFormat(), target, tally, outputSampleRate,
                                                                    (unsigned int) numChannels, outputBitsPerSample, 0);
            if (writer == nullptr)
                return cantWrite;

            // Up to twice the source rate first, then down to 48 kHz: the second stage
            // then never has to shrink by more than a factor of about two.
            juce::AudioFormatReaderSource readerSource (reader.get(), false);
            // Each stage reads from the one before it, from reader to down. The false arguments
            // leave ownership with these local objects, which are destroyed in reverse order, so
            // no stage outlives its input.
            juce::ResamplingAudioSource up (&readerSource, false, 2);
            juce::ResamplingAudioSource down (&up, false, 2);
            // The ratio is input samples per output sample, so 0.5 doubles the rate. A 44100 Hz
            // source becomes 88200 Hz, and the second ratio is 2 * 44100 / 48000 = 1.8375.
            up.setResamplingRatio (0.5);
            down.setResamplingRatio (2.0 * sourceRate / outputSampleRate);
            // Must come after the ratios, since the size of the input blocks is worked out from
            // them, and before the first block is fetched. Preparing the last stage prepares the
            // earlier ones too.
            down.prepareToPlay (2 * blockSize, outputSampleRate);

            // The length in output samples: 44100 samples at 44100 Hz become 48000. A length of
            // zero skips the loop, so the progress division never sees a zero total.
            const auto total = (juce::int64) std::llround ((double) reader->lengthInSamples * outputSampleRate / sourceRate);
            juce::AudioBuffer<float> buffer ((int) writer->getNumChannels(), blockSize);

            for (juce::int64 done = 0; done < total;)
            {
                // Returning from here closes the writer first. The unfinished data is in the
                // caller's temporary file, which is discarded there.
                if (monitor != nullptr && monitor->shouldCancel())
                    return cancelledResult();

                // The last block is usually shorter. For 48000 samples, 23 full blocks cover 47104
                // and the last one has 896.
                const int n = (int) juce::jmin ((juce::int64) blockSize, total - done);
                // The buffer is reused, so clearing it keeps the previous block's samples from
                // being written again wherever the source supplies nothing.
                buffer.clear (0, n);

                juce::AudioSourceChannelInfo info (&buffer, 0, n);
                down.getNextAudioBlock (info);

                if (! te::writeFloatSamples (*writer, buffer, 0, n))
                    return cantWrite;

                done += n;

                if (monitor != nullptr)
                    monitor->setProgress ((double) done / (double) total);
            }

            // The resampling stages are released while the reader they draw from still exists.
            down.releaseResources();
        }   // the writer finishes the header and closes the file here

        // The file stream buffers: the last bytes may only fail as it closes.
        if (! tally.isComplete (target))
            return cantWrite;

        return juce::Result::ok();
    }

    juce::Result convertIntoFolder (te::Engine& engine, const juce::File& file, const juce::File& folder,
                                    int numChannels, ImportMonitor* monitor, juce::File& dest)
    {
        auto prepared = prepareFolder (folder);

        if (prepared.failed())
            return prepared;

        // The extension is replaced because the content becomes WAV: a source called take.mp3 is
        // stored as take.wav, or under another free name if that one is taken.
        auto named = folder.getChildFile (file.getFileNameWithoutExtension() + ".wav");
        juce::TemporaryFile temp (named, te::TemporaryFileManager::getTemporaryFileBeside (named));

        auto written = writeConvertedFile (engine, file, temp.getFile(), numChannels, monitor);

        // Leaving here destroys temp, so neither a failed nor a cancelled conversion leaves
        // anything in the folder.
        if (written.failed())
            return written;

        return moveToUniqueFileIn (folder, named, temp.getFile(), dest);
    }

    // importOne gets the item's index and monitor, must set sourceName before it can fail, and
    // sets dest when it succeeds. One failing item doesn't stop the others.
    template <typename ImportOne>
    ImportResult importEach (int numItems, ImportMonitor* monitor, ImportOne&& importOne)
    {
        ImportResult result;

        for (int i = 0; i < numItems; ++i)
        {
            // Asked before each item, so a cancelled import starts no further files. Those already
            // finished stay in the result and on disk.
            if (monitor != nullptr && monitor->shouldCancel())
            {
                result.wasCancelled = true;
                break;
            }

            ItemMonitor itemMonitor (monitor, i, numItems);
            juce::String sourceName;
            juce::File dest;
            auto ok = importOne (i, itemMonitor, sourceName, dest);

            // Success is tested first, so a file completed just as the user cancels is still kept.
            // A failure while cancelling counts as the cancellation and not as a problem with the
            // file.
            if (ok.wasOk())
                result.files.add (dest);
            else if (itemMonitor.shouldCancel())
                result.wasCancelled = true;
            else
                result.problems.add ({ sourceName, ok.getErrorMessage() });
        }

        // Copied items report no progress of their own, so an import made up of copies reaches the
        // full mark here. A cancelled import stays where it was.
        if (monitor != nullptr && ! result.wasCancelled)
            monitor->setProgress (1.0);

        return result;
    }
}

//==============================================================================
bool isAudioFile (te::Engine& engine, const juce::File& file, bool checkContent)
{
    if (file == juce::File() || ! file.exists())
        return false;

    // Opens the file and trusts its content, whatever the extension. The path below goes by the
    // name alone, which is quicker but accepts a damaged file.
    if (checkContent)
        return te::AudioFile (engine, file).getSampleRate() > 0.0;

    // The extension runs from the last dot after the last separator; none gives "".
    auto extension = file.getFileExtension();

    if (extension.isEmpty())
        return false;

    // Compares against every extension of every readable format, ignoring case, so .WAV and .wav
    // are treated alike.
    for (auto* format : engine.getAudioFileFormatManager().getReadFormats())
        for (auto& formatExtension : format->getFileExtensions())
            if (extension.equalsIgnoreCase (formatExtension))
                return true;

    return false;
}

bool isAudioFile (const juce::File& file, bool checkContent)
{
    auto* engine = findEngine();
    // With no engine there is no list of formats to ask, so the answer is no.
    return engine != nullptr && isAudioFile (*engine, file, checkContent);
}

bool isUsableAudioFile (const juce::String& path)
{
    // Relative paths are turned away before a juce::File is made, because that class expects
    // absolute ones.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;

    return isAudioFile (juce::File (path), false);
}

//==============================================================================
ImportResult importAudioFiles (te::Engine& engine, const juce::File& folder, const juce::StringArray& paths,
                               ImportMonitor* monitor)
{
    return importEach (paths.size(), monitor, [&] (int i, ImportMonitor&, juce::String& sourceName, juce::File& dest)
    {
        // Set before any check, so that a failing item is reported under the path the caller gave.
        sourceName = paths[i];
        // A relative path becomes an empty file, which checkSource then reports as not found.
        auto source = juce::File::isAbsolutePath (paths[i]) ? juce::File (paths[i]) : juce::File();
        auto checked = checkSource (engine, source);

        if (checked.failed())
            return checked;

        return copyIntoFolder (source, folder, dest);
    });
}

ImportResult importFilesForTracks (te::Engine& engine, const juce::File& folder, const juce::Array<ImportItem>& items,
                                   ImportMonitor* monitor)
{
    return importEach (items.size(), monitor, [&] (int i, ImportMonitor& itemMonitor, juce::String& sourceName, juce::File& dest)
    {
        auto source = items[i].file;
        sourceName = source.getFullPathName();
        auto checked = checkSource (engine, source);

        if (checked.failed())
            return checked;

        // The channel count alone decides. A 44.1 kHz stereo file for a stereo track is copied
        // with its rate and format intact, while a mono one is rewritten as a 48 kHz stereo WAV.
        if (te::AudioFile (engine, source).getNumChannels() == items[i].channels)
            return copyIntoFolder (source, folder, dest);

        return convertIntoFolder (engine, source, folder, items[i].channels, &itemMonitor, dest);
    });
}

juce::Result convertToWav (te::Engine& engine, const juce::File& source, const juce::File& destination, int channels,
                           ImportMonitor* monitor)
{
    // Refused before anything is created on disk.
    if (channels < 1 || channels > 2)
        return juce::Result::fail (TRANS ("Only mono and stereo files can be made."));

    auto prepared = prepareFolder (destination.getParentDirectory());

    if (prepared.failed())
        return prepared;

    // Here the caller chooses the exact name, so an existing destination is replaced instead of a
    // free name being sought. The old file stays untouched until the new one is complete.
    juce::TemporaryFile temp (destination, te::TemporaryFileManager::getTemporaryFileBeside (destination));
    auto written = writeConvertedFile (engine, source, temp.getFile(), channels, monitor);

    if (written.failed())
        return written;

    if (! temp.overwriteTargetFileWithTemporary())
        return juce::Result::fail (TRANS ("It could not be written to XFOLDERX. The disk may be full or write-protected.")
                                       .replace ("XFOLDERX", destination.getParentDirectory().getFullPathName()));

    return juce::Result::ok();
}

void reportImportProblems (te::Engine& engine, const ImportResult& result)
{
    if (result.problems.isEmpty())
        return;

    // Each file on a line of its own and the reason below it: paths are long, and
    // a reason wrapped onto the end of one is easily misread.
    juce::StringArray lines;
    lines.add (TRANS ("These files could not be brought into the project:"));

    for (int i = 0; i < result.problems.size(); ++i)
    {
        lines.add ({});

        // Index 8 is reached only when there are more than eight problems. With 11, eight are
        // listed and the last line says that 3 more follow; with exactly eight, that line is
        // absent.
        if (i == maxProblemFiles)
        {
            lines.add (TRANS ("and XNUMX more").replace ("XNUMX", juce::String (result.problems.size() - maxProblemFiles)));
            break;
        }

        lines.add (result.problems.getReference (i).path);
        lines.add (result.problems.getReference (i).reason);
    }

    engine.getUIBehaviour().showWarningAlert ({}, lines.joinIntoString ("\n"));
}

//==============================================================================
juce::Array<juce::File> importAudioFiles (const juce::StringArray& paths)
{
    return importIntoCurrentProject (paths, [] (te::Engine& e, const juce::File& folder, const juce::StringArray& p)
    {
        return importAudioFiles (e, folder, p);
    });
}

juce::Array<juce::File> importFilesForTracks (const juce::Array<ImportItem>& items)
{
    return importIntoCurrentProject (items, [] (te::Engine& e, const juce::File& folder, const juce::Array<ImportItem>& i)
    {
        return importFilesForTracks (e, folder, i);
    });
}

bool convertToWav (const juce::File& source, const juce::File& destination, int channels)
{
    auto* engine = findEngine();

    if (engine == nullptr)
        return false;

    auto converted = convertToWav (*engine, source, destination, channels);

    if (converted.failed())
    {
        // The single failure is wrapped in a result of its own, so it is worded and shown like the
        // problems of a larger import.
        ImportResult result;
        result.problems.add ({ source.getFullPathName(), converted.getErrorMessage() });
        reportImportProblems (*engine, result);
    }

    return converted.wasOk();
}

//==============================================================================
namespace
{
    /** An import on the engine's pool, followed by a progress dialog when asked. */
    class ImportJob  : public te::ThreadPoolJobWithProgress,
                       private ImportMonitor
    {
    public:
        using Work = std::function<ImportResult (ImportMonitor&)>;

        // The dialog is made in the body and not in the initialiser list, because its cancel
        // action copies cancelled, which is declared after dialog and so isn't initialised until
        // later.
        ImportJob (te::Engine& e, Work w, std::function<void (const ImportResult&)> done, ImportOptions opts)
            : te::ThreadPoolJobWithProgress (TRANS ("Importing audio files")),
              engine (e), work (std::move (w)), onDone (std::move (done)), options (opts)
        {
            JUCE_ASSERT_MESSAGE_THREAD

            if (options.showProgress)
            {
                // The flag is shared: the dialog outlives the job by a message.
                dialog = std::make_shared<ProgressDialog> (TRANS ("Importing audio files"),
                                                           [flag = cancelled] { *flag = true; }, true);
                // Takes the keyboard focus, has no callback and isn't deleted on dismissal, since
                // the shared pointer owns the window.
                dialog->enterModalState (true, nullptr, false);
                dialogPointer = dialog.get();
            }
        }

        float getCurrentTaskProgress() override     { return progress.load(); }
        bool canCancel() const override             { return true; }

        JobStatus runJob() override
        {
            // All the importing happens in this call, on the pool's thread. The monitor passed in
            // is the job itself, so progress and cancellation come back through the private
            // methods below.
            auto result = work (*this);

            // The dialog is closed, and the result handed over, on the message thread.
            juce::MessageManager::callAsync ([enginePtr = &engine, result, done = std::move (onDone), d = std::move (dialog)]
            {
                // Also reached after Cancel, when closeButtonPressed has already ended the modal
                // state. The last reference to the dialog goes with this message, on the message
                // thread.
                if (d != nullptr)
                    d->exitModalState (0);

                // The engine may have been deleted while the message was waiting, so the pointer
                // is compared with the live engines before it is used. In that case onDone isn't
                // called either.
                if (! te::Engine::getEngines().contains (enginePtr))
                    return;

                reportImportProblems (*enginePtr, result);

                if (done != nullptr)
                    done (result);
            });

            // The posted message may run after the job has been deleted, which is why it captures
            // the result, the callback and the dialog themselves and never this.
            return jobHasFinished;
        }

    private:
        te::Engine& engine;
        Work work;
        std::function<void (const ImportResult&)> onDone;
        ImportOptions options;

        // Made and deleted on the message thread; the worker only passes progress
        // on, which the dialog takes from any thread.
        std::shared_ptr<ProgressDialog> dialog;
        // Used by setProgress while work runs. It isn't cleared when dialog is moved into the
        // final message, so nothing may use it after that point.
        ProgressDialog* dialogPointer = nullptr;

        std::atomic<float> progress { 0.0f };
        // Set from the message thread by the dialog and read by the worker, hence atomic.
        std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>> (false);

        void setProgress (double value) override
        {
            // Hundredths are plenty for a bar, and spare the message queue one post per block.
            auto rounded = (float) (std::floor (value * 100.0) / 100.0);

            // 0.372 and 0.379 both round down to 0.37, so the second one posts nothing. A minute
            // of audio is 1407 blocks, yet the bar gets at most 100 updates. The probe below still
            // receives every exact value.
            if (progress.exchange (rounded) != rounded && dialogPointer != nullptr)
                dialogPointer->setProgress (rounded);

            if (options.probe != nullptr)
                options.probe->setProgress (value);
        }

        bool shouldCancel() override
        {
            // Stored in the shared flag, so once the probe has asked to stop, later calls keep
            // answering yes whatever it says then.
            if (options.probe != nullptr && options.probe->shouldCancel())
                *cancelled = true;

            // shouldExit covers the pool itself asking the job to stop, for example at shutdown.
            return cancelled->load() || shouldExit();
        }

        JUCE_DECLARE_NON_COPYABLE (ImportJob)
    };

    void startImportJob (te::Engine& engine, ImportJob::Work work, std::function<void (const ImportResult&)> onDone,
                         ImportOptions options)
    {
        // The true makes the pool delete the job once it has finished. Call this on the message
        // thread, as the job's constructor requires.
        engine.getBackgroundJobs().addJob (new ImportJob (engine, std::move (work), std::move (onDone), options), true);
    }
}

void importFilesForTracksAsync (te::Engine& engine, const juce::File& folder, const juce::Array<ImportItem>& items,
                                std::function<void (const ImportResult&)> onDone, ImportOptions options)
{
    // The folder and items are copied, so the caller's list may change or disappear while the job
    // runs. The engine is held by reference and must outlive the work.
    startImportJob (engine, [&engine, folder, items] (ImportMonitor& monitor)
                    {
                        return importFilesForTracks (engine, folder, items, &monitor);
                    },
                    std::move (onDone), options);
}

void importAudioFilesAsync (te::Engine& engine, const juce::File& folder, const juce::StringArray& paths,
                            std::function<void (const ImportResult&)> onDone, ImportOptions options)
{
    // Every item here is a plain copy, so cancelling takes effect between files and not in the
    // middle of one.
    startImportJob (engine, [&engine, folder, paths] (ImportMonitor& monitor)
                    {
                        return importAudioFiles (engine, folder, paths, &monitor);
                    },
                    std::move (onDone), options);
}

} // namespace Brevane
