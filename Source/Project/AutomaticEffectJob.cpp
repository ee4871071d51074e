#include "AutomaticEffectJob.h"
#include "EditOperations.h"
#include "App/Files/ProjectFiles.h"
#include "Engine/render/TalliedOutputStream.h"
#include "Engine/audio_files/SampleConversion.h"

namespace te = tracktion_engine;

namespace Brevane
{

namespace
{
    constexpr int blockSize = 4096;

    /** Runs the function on the message thread and waits; false when it could not run there. */
    bool onMessageThread (std::function<void()> f)
    {
        return te::callBlocking (std::move (f));
    }

    /** Runs whatever it is given when it goes out of scope, also after an exception. */
    struct CleanUp
    {
        explicit CleanUp (std::function<void()> f) : function (std::move (f)) {}
        ~CleanUp()      { function(); }
        std::function<void()> function;
    };
}

const std::vector<std::pair<const char*, float>>& AutomaticEffectJob::getGateSettings()
{
    static const std::vector<std::pair<const char*, float>> settings
    {
        { "rectattack",  0.0417755f },
        { "rectrelease", 0.0621633f },
        { "gateattack",  0.005f },
        { "gaterelease", 0.1539082f },
        { "threshold",   -45.0f },
    };

    return settings;
}

juce::File AutomaticEffectJob::getWorkFolder (te::Engine& engine)
{
    return engine.getTemporaryFileManager().getTempDirectory().getChildFile ("automatic");
}

AutomaticEffectJob::AutomaticEffectJob (const AutomaticEffectParams& params)
    : ProgressableJob ("AutomaticEfect"), edit (params.edit), items (params.items)
{
}

AutomaticEffectJob::~AutomaticEffectJob() = default;

float AutomaticEffectJob::getCurrentTaskProgress()
{
    return (float) (0.8 * renderShare.load() + 0.2 * normaliseShare.load());
}

juce::ThreadPoolJob::JobStatus AutomaticEffectJob::runJob()
{
    auto result = juce::Result::ok();

    try
    {
        result = run();
    }
    catch (const std::bad_alloc& e)
    {
        result = juce::Result::fail (TRANS ("Memory insufficient: ") + e.what());
    }
    catch (const std::exception& e)
    {
        result = juce::Result::fail (TRANS ("Unknown error: ") + e.what());
    }
    catch (...)
    {
        result = juce::Result::fail (TRANS ("Unknown error."));
    }

    complete (result);
    return jobHasFinished;
}

juce::Result AutomaticEffectJob::run()
{
    if (edit == nullptr)
        return juce::Result::fail (TRANS ("There is no edit to render."));

    auto& engine = edit->engine;
    juce::WeakReference<te::Edit> weakEdit (edit);

    // Held for the whole run, made and let go on the message thread like every edit change.
    std::unique_ptr<te::Edit::UndoTransactionInhibitor> inhibitor;
    onMessageThread ([&] { if (auto* e = weakEdit.get()) inhibitor = std::make_unique<te::Edit::UndoTransactionInhibitor> (*e); });

    const auto folder = getWorkFolder (engine);
    te::Plugin::Array gates;

    // What the render job reports, shared with its completion callback: a render
    // job that outlives its removal from the pool may still report after this run.
    struct RenderOutcome
    {
        std::atomic<bool> reported { false };
        juce::CriticalSection lock;
        juce::String error;
    };

    auto renderOutcome = std::make_shared<RenderOutcome>();

    // The engine's renders of the tracks, held from the start so that every one
    // of them can be stopped however the render job has got on.
    juce::ReferenceCountedArray<te::RenderManager::Job> renders;

    // From here on, whatever happens: the renders stop, the render job goes, the
    // gates go, the folder goes and the inhibitor is released, in that order.
    CleanUp cleanUp ([&]
    {
        // Each render is stopped for good and has ended before anything goes: the
        // render job only stops the renders once it runs (one still waiting for a
        // pool thread does it when released) and gives up waiting for them after
        // a while, so one could otherwise go on writing into the folder after it.
        for (auto* r : renders)
            r->stop();

        for (auto waitStart = juce::Time::getMillisecondCounter();
             std::any_of (renders.begin(), renders.end(), [] (auto* r) { return ! r->hasFinished(); })
               && juce::Time::getMillisecondCounter() - waitStart < (juce::uint32) renderStopTimeoutMs;)
            juce::Thread::sleep (5);

        if (renderJob != nullptr)
        {
            renderJob->signalJobShouldExit();

            while (renderJob->isRunning())
                juce::Thread::sleep (10);
        }

        onMessageThread ([&]
        {
            renders.clear();

            if (renderJob != nullptr)
                removeAndReleasePoolJob (std::move (renderJob), 10000);

            for (auto* gate : gates)
            {
                try
                {
                    // Taken out the way it was put in, without an undo step.
                    auto state = gate->state;

                    if (auto parent = state.getParent(); parent.isValid())
                        parent.removeChild (state, nullptr);
                }
                catch (...) {}
            }

            gates.clear();
        });

        // A render let go of while queued may still start for a moment and make
        // its folder again: wait until the edit's renders are over.
        for (int i = 0; i < 500; ++i)
        {
            bool busy = false;
            onMessageThread ([&] { if (auto* e = weakEdit.get()) busy = e->engine.getRenderManager().isRenderingEdit (*e); });

            if (! busy)
                break;

            juce::Thread::sleep (20);
        }

        folder.deleteRecursively();
        onMessageThread ([&] { inhibitor.reset(); });
    });

    folder.deleteRecursively();

    if (auto created = folder.createDirectory(); created.failed())
        return juce::Result::fail (TRANS ("Failed to create temporary directory: ") + created.getErrorMessage());

    bool prepared = onMessageThread ([&]
    {
        if (weakEdit.get() == nullptr)
            return;

        for (auto& item : items)
        {
            if (item.track == nullptr)
                continue;

            auto gate = edit->getPluginCache().createNewPlugin ("noisegate", {});

            if (gate == nullptr)
                continue;

            // Set through the state, without undo: the pass must leave no steps behind.
            for (auto& [id, value] : getGateSettings())
                if (auto param = gate->getAutomatableParameterByID (id))
                    gate->state.setProperty (param->paramID, value, nullptr);

            // Appended after the track's last child, so it is the last plugin of the list.
            item.track->state.appendChild (gate->state, nullptr);
            gates.add (gate);
        }

        for (auto& item : items)
        {
            TrackRenderItem renderItem;
            renderItem.track = item.track;
            renderItem.destination = folder.getChildFile (item.destination.getFileNameWithoutExtension() + ".wav");
            renderItem.stereo = item.stereo;
            renderItem.bitDepth = 24;
            renderItem.sampleRate = 96000.0;
            renderItems.add (renderItem);
        }

        renderJob = EditOperations::createTracksRenderJob ({ edit, renderItems },
            // Not taken from here: this job's own loop reads the renders' progress
            // and reports it, so the share has one writer and whoever listens is
            // called from one thread only.
            [] (float) {},
            [renderOutcome] (const juce::Result& r)
            {
                {
                    const juce::ScopedLock sl (renderOutcome->lock);
                    renderOutcome->error = r.getErrorMessage();
                }

                renderOutcome->reported = true;
            });

        renders = renderJob->getRenders();
        engine.getBackgroundJobs().addJob (renderJob.get(), false);
    });

    if (! prepared || renderJob == nullptr)
        return juce::Result::fail (TRANS ("Failed to render tracks: ") + TRANS ("There is no edit to render."));

    // Wait for the render: it has ended once it has reported and left the pool's thread.
    // A cancel stops the renders in the clean-up.
    while (! (renderOutcome->reported && ! renderJob->isRunning()))
    {
        if (shouldExit())
            return getCanceledResult();

        juce::Thread::sleep (renderOutcome->reported ? 5 : 100);
        renderShare = renderJob->getCurrentTaskProgress();
        reportProgress (getCurrentTaskProgress());
    }

    {
        const juce::ScopedLock sl (renderOutcome->lock);

        if (renderOutcome->error.isNotEmpty())
            return juce::Result::fail (TRANS ("Failed to render tracks: ") + renderOutcome->error);
    }

    renderShare = 1.0;
    reportProgress (getCurrentTaskProgress());

    // Measuring: how much there is to normalise, for the progress.
    struct Measured { juce::int64 length = 0; std::atomic<double> progress { 0.0 }; };
    std::vector<std::unique_ptr<Measured>> measured ((size_t) items.size());
    juce::int64 total = 0;
    juce::WavAudioFormat wav;

    for (int i = 0; i < items.size(); ++i)
    {
        if (! items.getReference (i).normalise)
            continue;

        auto file = renderItems.getReference (i).destination;

        // The reader must never be handed a stream that isn't there.
        auto stream = file.createInputStream();

        if (stream == nullptr)
            return juce::Result::fail (TRANS ("A rendered file is missing: ") + file.getFullPathName());

        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));

        if (reader == nullptr)
            return juce::Result::fail (TRANS ("Cannot open a temporary file: ") + file.getFullPathName());

        measured[(size_t) i] = std::make_unique<Measured>();
        measured[(size_t) i]->length = reader->lengthInSamples;
        total += reader->lengthInSamples;
    }

    auto updateNormaliseShare = [&]
    {
        double sum = 0.0;

        for (auto& m : measured)
            if (m != nullptr)
                sum += std::round ((double) m->length * m->progress.load());

        normaliseShare = total > 0 ? juce::jmin ((double) total, sum) / (double) total : 1.0;
        reportProgress (getCurrentTaskProgress());
    };

    for (int i = 0; i < items.size(); ++i)
    {
        auto& item = items.getReference (i);
        auto rendered = renderItems.getReference (i).destination;

        if (item.normalise)
        {
            auto* m = measured[(size_t) i].get();
            auto r = normaliseAudioFile (rendered, item.destination, getTargetPeak(), 24,
                                         [&] (float p) { m->progress = p; updateNormaliseShare(); },
                                         [this] { return shouldExit(); });

            if (r.failed())
                return r == getCanceledResult() ? r : juce::Result::fail (TRANS ("Failed to normalize: ") + r.getErrorMessage());
        }
        else if (! rendered.existsAsFile())
        {
            return juce::Result::fail (TRANS ("A rendered file is missing: ") + rendered.getFullPathName());
        }
        else if (! rendered.moveFileTo (item.destination))
        {
            return juce::Result::fail (TRANS ("Failed to copy rendered file."));
        }
    }

    return juce::Result::ok();
}

//==============================================================================
juce::Result normaliseAudioFile (const juce::File& source, const juce::File& destination,
                                 double targetPeak, int bitsPerSample,
                                 const std::function<void (float)>& progress,
                                 const std::function<bool()>& shouldStop)
{
    auto report = [&] (double p) { if (progress != nullptr) progress ((float) p); };
    auto stop = [&] { return shouldStop != nullptr && shouldStop(); };

    auto input = source.createInputStream();

    if (input == nullptr)
        return juce::Result::fail (TRANS ("Failed to create a input stream."));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (input.release(), true));

    if (reader == nullptr)
        return juce::Result::fail (TRANS ("Failed to create a reader."));

    const auto length = reader->lengthInSamples;
    const int numChannels = (int) reader->numChannels;
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    float peak = 0.0f;

    for (juce::int64 p = 0; p < length; p += blockSize)
    {
        const int n = (int) juce::jmin ((juce::int64) blockSize, length - p);

        if (! reader->read (&buffer, 0, n, p, true, true))
            return juce::Result::fail (TRANS ("Failed to create a reader."));

        report ((double) p / (double) length * 0.5);

        if (stop())
            return ProgressableJob::getCanceledResult();

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto range = juce::FloatVectorOperations::findMinAndMax (buffer.getReadPointer (ch), n);
            peak = juce::jmax (peak, std::abs (range.getStart()), std::abs (range.getEnd()));
        }
    }

    report (0.5);

    const auto target = (float) targetPeak;

    if ((peak != 0.0f && peak != target) || (int) reader->bitsPerSample != bitsPerSample)
    {
        // Written beside the destination and moved over it only when complete.
        juce::TemporaryFile temp (destination, te::TemporaryFileManager::getTemporaryFileBeside (destination));
        te::TalliedOutputStream::Tally tally;

        {
            auto writer = te::TalliedOutputStream::createWriterFor (wav, temp.getFile(), tally, reader->sampleRate,
                                                                   (unsigned int) numChannels, bitsPerSample, 0);
            if (writer == nullptr)
                return juce::Result::fail (TRANS ("Failed to create writer."));

            const float gain = peak != 0.0f ? target / peak : 0.0f;

            for (juce::int64 p = 0; p < length; p += blockSize)
            {
                const int n = (int) juce::jmin ((juce::int64) blockSize, length - p);

                if (! reader->read (&buffer, 0, n, p, true, true))
                    return juce::Result::fail (TRANS ("Failed to write."));

                buffer.applyGain (0, n, gain);

                if (! te::writeFloatSamples (*writer, buffer, 0, n))
                    return juce::Result::fail (TRANS ("Failed to write."));

                report ((double) p / (double) length * 0.5 + 0.5);

                if (stop())
                    return ProgressableJob::getCanceledResult();
            }
        }   // the writer is flushed and closed here

        // A disk that filled up may refuse only the closing bytes.
        if (! tally.isComplete (temp.getFile()) || ! temp.overwriteTargetFileWithTemporary())
            return juce::Result::fail (TRANS ("Failed to write."));

        report (1.0);
        return juce::Result::ok();
    }

    reader.reset();

    if (! source.moveFileTo (destination))
        return juce::Result::fail (TRANS ("Failed to move a rendered file."));

    report (1.0);
    return juce::Result::ok();
}

//==============================================================================
std::shared_ptr<AutomaticEffectJob> EditOperations::createAutomaticEffectJob (const AutomaticEffectParams& params,
                                                                             std::function<void (float)> progressCallback,
                                                                             std::function<void (const juce::Result&)> completionCallback)
{
    auto job = std::make_shared<AutomaticEffectJob> (params);
    job->progressCallback = std::move (progressCallback);
    job->completionCallback = std::move (completionCallback);
    return job;
}

juce::Array<AutomaticEffectItem> EditOperations::makeAutomaticEffectItems (te::Edit& edit)
{
    juce::Array<AutomaticEffectItem> items;
    juce::File folder;

    if (edit.editFileRetriever != nullptr)
        if (auto projectFile = edit.editFileRetriever(); projectFile != juce::File())
            folder = projectFile.getSiblingFile ("Podcast");

    if (folder == juce::File())
        return items;

    auto tracks = te::getAudioTracks (edit);

    for (int position = 0; position < tracks.size(); ++position)
    {
        auto* track = tracks.getUnchecked (position);
        auto clips = getAudioClipsOfTrack (*track);

        if (clips.isEmpty())
            continue;

        auto source = te::SourceFileReference::findFileFromString (edit, clips.getFirst()->getSourceFileReference());
        auto base = source.getFileNameWithoutExtension().isNotEmpty() ? source.getFileNameWithoutExtension() : track->getName();
        auto destination = getUniqueFileIn (folder, folder.getChildFile (juce::File::createLegalFileName (base + ".wav")));
        destination.create();

        AutomaticEffectItem item;
        item.track = track;
        item.stereo = position >= 4;
        item.normalise = position < 4;
        item.destination = destination;
        items.add (item);
    }

    return items;
}

void EditOperations::runAutomaticEffect (te::Edit& edit, te::SelectionManager& selection,
                                         RunningJobSlot& runningJob,
                                         std::function<void (const juce::Result&)> onDone)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto snapshot = captureTrackStates (edit);
    prepareTracksForRender (edit);

    AutomaticEffectParams params { &edit, makeAutomaticEffectItems (edit) };
    juce::WeakReference<te::Edit> weakEdit (&edit);
    auto* selectionPtr = &selection;
    auto* engine = &edit.engine;

    auto onFinished = [weakEdit, selectionPtr, engine, items = params.items, snapshot, onDone] (const juce::Result& result)
    {
        auto* e = weakEdit.get();

        // The states first, so that the new regions are the last step and one undo takes the pass back.
        if (e != nullptr)
            restoreTrackStates (*e, snapshot);

        if (e != nullptr && result.wasOk())
        {
            e->getUndoManager().beginNewTransaction();

            for (auto& item : items)
                insertAudioFileAsClip (*e, *selectionPtr, item.track.get(), item.destination, 0.0, true);

            e->getUndoManager().beginNewTransaction();
        }
        else
        {
            for (auto& item : items)
                if (item.destination != juce::File() && item.destination.exists())
                    item.destination.deleteFile();
        }

        if (result.failed() && result != ProgressableJob::getCanceledResult())
            engine->getUIBehaviour().showWarningAlert ({}, TRANS ("Failed: ") + result.getErrorMessage());

        if (onDone != nullptr)
            onDone (result);
    };

    startJobWithProgressDialog (edit.engine, runningJob,
                                [params] (JobProgressCallback progress, JobCompletionCallback completion)
                                {
                                    return createAutomaticEffectJob (params, std::move (progress), std::move (completion));
                                },
                                std::move (onFinished));
}

} // namespace Brevane
