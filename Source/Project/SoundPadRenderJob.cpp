/*
 * Renders an edit into a sound-pad file while its master fader is held at 0 dB, then gives the
 * fader its old position back. The constructor starts the engine's render; runJob() only waits on
 * a pool thread, reporting progress, until jobFinished() sets the flags and wakes it or a cancel
 * arrives. Progress polls, the stopping code and the destructor share the render pointer, so they
 * reach it under renderLock. The functions at the end build the job and run it behind the progress
 * dialog for a pad, which gets the new file on success.
 */
#include "SoundPadRenderJob.h"
#include "App/Files/ProjectFiles.h"

namespace te = tracktion_engine;

namespace Brevane
{

SoundPadRenderJob::SoundPadRenderJob (const SoundPadRenderParams& params)
    : ProgressableJob ("SoundPadRender"), edit (params.edit), destination (params.destination)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* e = edit.get();

    // With no edit the render stays null, and runJob() turns that into a failure result.
    if (e == nullptr)
        return;

    // Held at 0 dB without an undo step: the pad's level stays out of its sound.
    if (auto master = e->getMasterVolumePlugin())
    {
        // Read before the next line overwrites it, and kept as a fader position, the unit the
        // volume property holds, so it goes back without a conversion.
        savedMasterPosition = master->getSliderPos();
        master->state.setProperty (te::IDs::volume, te::decibelsToVolumeFaderPosition (0.0f), nullptr);
    }

    auto options = te::RenderOptions::forGeneralExporter (*e);
    options->setFilename (destination.getFullPathName(), false);

    auto renderParams = options->getRenderParameters (*e, nullptr, {});
    // These settings are put in after getRenderParameters(), so they replace whatever the exporter
    // options chose.
    renderParams.category = 0;
    renderParams.bitDepth = 16;
    renderParams.sampleRateForAudio = 48000.0;
    renderParams.mustRenderInMono = false;

    render = te::EditRenderJob::getOrCreateRenderJob (e->engine, renderParams, false, false, false);

    if (render != nullptr)
        render->addListener (this);
}

SoundPadRenderJob::~SoundPadRenderJob()
{
    // Taken off the pool before it ran (a cancel while queued): nothing else
    // stopped the render or gave the fader back.
    if (! hasRun)
    {
        stopRenderAndRemoveFile();
        restoreMasterFader();
    }

    // stopRenderAndRemoveFile() leaves the pointer null. A render still held here may have this
    // object as its listener, which must end before the object goes.
    const juce::ScopedLock sl (renderLock);

    if (render != nullptr)
        render->removeListener (this);
}

juce::Result SoundPadRenderJob::getCancelResult() const
{
    return juce::Result::fail ("cancelled");
}

float SoundPadRenderJob::getCurrentTaskProgress()
{
    // Held across both the test and the call, so that a cancel can't clear the pointer between
    // them.
    const juce::ScopedLock sl (renderLock);
    return render != nullptr ? render->getCurrentTaskProgress() : 0.0f;
}

void SoundPadRenderJob::jobFinished (te::RenderManager::Job& r, bool ok)
{
    r.removeListener (this);
    // Set before finished: runJob() looks at finished first and then trusts completedOk.
    completedOk = ok;
    finished = true;
    wake.signal();
}

void SoundPadRenderJob::stopRenderAndRemoveFile()
{
    te::RenderManager::Job::Ptr r;

    {
        // The pointer is only taken out under the lock. The stop and the wait happen outside it,
        // so a progress poll meets a null render and gets 0 instead of blocking for seconds.
        const juce::ScopedLock sl (renderLock);
        r = std::move (render);
        render = nullptr;
    }

    if (r != nullptr)
    {
        r->removeListener (this);
        r->stop();

        // A running render is waited for, so the file is deleted only once
        // nothing writes it any more.
        if (r->isRunning())
        {
            const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) stopTimeoutMs;

            while (! r->hasFinished() && r->isRunning() && juce::Time::getMillisecondCounter() < deadline)
                juce::Thread::sleep (5);
        }
    }

    // Drops this reference first: if it is the last one, the render is destroyed before its file
    // is deleted.
    r = nullptr;
    destination.deleteFile();
}

void SoundPadRenderJob::restoreMasterFader()
{
    // Captures a weak edit and the saved value, not this, because the posted call may run after
    // the job has been destroyed.
    auto restore = [weakEdit = edit, position = savedMasterPosition]
    {
        if (auto* e = weakEdit.get())
            if (auto master = e->getMasterVolumePlugin())
                master->state.setProperty (te::IDs::volume, position, nullptr);
    };

    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        restore();
    else
        juce::MessageManager::callAsync (restore);   // ahead of the starter's completion work
}

juce::ThreadPoolJob::JobStatus SoundPadRenderJob::runJob()
{
    auto result = juce::Result::ok();

    try
    {
        bool hasRender = false;

        {
            const juce::ScopedLock sl (renderLock);
            hasRender = render != nullptr;
        }

        if (! hasRender)
        {
            result = juce::Result::fail (TRANS ("Failed to render the sound."));
        }
        else
        {
            while (! finished && ! shouldExit())
            {
                // A signal ends the wait early; otherwise 100 ms is the longest a cancel goes
                // unnoticed and the pace of progress reports.
                wake.wait (100);
                reportProgress (getCurrentTaskProgress());
            }

            // Tested again because a render may end just as a cancel arrives. It then counts as
            // finished, and completedOk decides the result.
            if (! finished)
            {
                stopRenderAndRemoveFile();
                result = getCancelResult();
            }
            else if (! completedOk)
            {
                destination.deleteFile();
                result = juce::Result::fail (TRANS ("Failed to render the sound."));
            }
        }
    }
    catch (...)
    {
        destination.deleteFile();
        result = juce::Result::fail (TRANS ("Failed to render the sound."));
    }

    // From here the destructor leaves the file and fader alone; without this flag it would delete
    // a successful render.
    hasRun = true;
    restoreMasterFader();
    complete (result);
    return jobHasFinished;
}

//==============================================================================
std::shared_ptr<SoundPadRenderJob> EditOperations::createSoundPadRenderJob (te::Edit& edit, const juce::File& destination,
                                                                           std::function<void (float)> progressCallback,
                                                                           std::function<void (const juce::Result&)> completionCallback)
{
    // The render starts inside this constructor, before the callbacks are set. That works because
    // jobFinished() only sets flags, and the callbacks are used from runJob() on.
    auto job = std::make_shared<SoundPadRenderJob> (SoundPadRenderParams { &edit, destination });
    job->progressCallback = std::move (progressCallback);
    job->completionCallback = std::move (completionCallback);
    return job;
}

void EditOperations::renderPadSound (te::Edit& edit, std::shared_ptr<PadSoundTarget> target,
                                     RunningJobSlot& runningJob,
                                     std::function<void (const juce::Result&)> onDone)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (target == nullptr)
        return;

    auto folder = target->getSoundPadFolder();
    auto destination = getUniqueFileIn (folder, folder.getChildFile (juce::File::createLegalFileName (target->getPadFileName())));
    // Dereferenced when the factory below runs, so the edit must still exist then; the job itself
    // holds it weakly.
    auto* e = &edit;

    startJobWithProgressDialog (edit.engine, runningJob,
                                [e, destination] (JobProgressCallback progress, JobCompletionCallback completion)
                                {
                                    return createSoundPadRenderJob (*e, destination, std::move (progress), std::move (completion));
                                },
                                [target, destination, onDone] (const juce::Result& result)
                                {
                                    // The pad gets its file before onDone runs, so onDone finds it
                                    // already assigned.
                                    if (result.wasOk())
                                        target->assignRenderedFile (destination);

                                    if (onDone != nullptr)
                                        onDone (result);
                                });
}

} // namespace Brevane
