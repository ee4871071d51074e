#include "TracksRenderJob.h"

namespace te = tracktion_engine;

namespace Brevane
{

namespace
{
    void deleteFileOrEmptyFolder (const juce::File& f)
    {
        if (f != juce::File() && f.exists())
            f.deleteFile();
    }
}

TracksRenderJob::TracksRenderJob (const TracksRenderParams& params)
    : ProgressableJob ("TracksRender"),
      edit (params.edit),
      items (params.items)
{
    JUCE_ASSERT_MESSAGE_THREAD
    addListener (this);

    if (edit == nullptr)
    {
        if (! items.isEmpty())
            startFailure = TRANS ("There is no edit to render.");

        return;
    }

    for (auto& item : items)
    {
        if (item.track == nullptr)
            continue;

        te::RenderOptions options (edit->engine);
        options.setToDefault();
        options.loadFromUserSettings (edit->getProjectItemID().toString());
        options.type = te::RenderOptions::track;
        options.tracks = { item.track->itemID };
        options.updateDefaultFilename (edit);
        options.getHash();

        deleteFileOrEmptyFolder (item.destination);
        options.setFilename (item.destination.getFullPathName(), false);

        auto renderParams = options.getRenderParameters (*edit, nullptr, {});
        renderParams.category = 0;
        renderParams.mustRenderInMono = ! item.stereo;
        renderParams.bitDepth = item.bitDepth;
        renderParams.sampleRateForAudio = item.sampleRate;

        auto render = te::EditRenderJob::getOrCreateRenderJob (edit->engine, renderParams, false, false, false);

        if (render == nullptr)
        {
            startFailure = TRANS ("The render did not complete: ") + item.destination.getFileName();
            continue;
        }

        // Two items writing the same file share one render.
        if (renders.addIfNotAlreadyThere (render.get()))
            render->addListener (this);
    }
}

TracksRenderJob::~TracksRenderJob()
{
    removeListener (this);

    // A job dropped before it ran never stopped its renders: do it now,
    // before the starter deletes their files.
    if (! finished)
        stopRenders();
    else
        detachFromRenders();
}

juce::ReferenceCountedArray<te::RenderManager::Job> TracksRenderJob::getRenders() const
{
    const juce::ScopedLock sl (rendersLock);
    return renders;
}

void TracksRenderJob::detachFromRenders()
{
    for (auto* r : getRenders())
        r->removeListener (this);
}

float TracksRenderJob::getCurrentTaskProgress()
{
    auto current = getRenders();

    if (current.isEmpty())
        return 0.0f;

    float sum = 0.0f;

    for (auto* r : current)
        sum += r->getCurrentTaskProgress();

    return sum / (float) current.size();
}

void TracksRenderJob::jobFinished (te::RenderManager::Job& render, bool completedOk)
{
    JUCE_ASSERT_MESSAGE_THREAD
    int numRenders = 0;

    {
        const juce::ScopedLock sl (rendersLock);

        if (! renders.contains (&render))
            return;

        numRenders = renders.size();
    }

    render.removeListener (this);

    if (! completedOk)
    {
        failedFiles.add (render.destFile.getFileName());

        // A failed render leaves nothing of its own, but the name may have been
        // reserved by the starter: no half-made file stays behind either way.
        deleteFileOrEmptyFolder (render.destFile);
    }

    if (++numEnded < numRenders)
        return;

    auto result = juce::Result::ok();

    if (startFailure.isNotEmpty())
        result = juce::Result::fail (startFailure);
    else if (! failedFiles.isEmpty())
        result = juce::Result::fail (TRANS ("The render did not complete: ") + failedFiles.joinIntoString (", "));

    finished = true;
    wake.signal();
    complete (result);
}

void TracksRenderJob::exitSignalSent()
{
    // A cancel: stop waiting at once, before more renders take their turn.
    wake.signal();
}

void TracksRenderJob::cancelledBeforeRunning()
{
    // The renders go on without the job, so they are stopped before the cancel is reported.
    stopRenders();
}

void TracksRenderJob::stopRenders()
{
    juce::ReferenceCountedArray<te::RenderManager::Job> toStop, running;

    {
        const juce::ScopedLock sl (rendersLock);
        toStop.swapWith (renders);
    }

    for (auto* r : toStop)
    {
        r->removeListener (this);

        // Stopped for good: one whose turn comes right now must not render,
        // though this job (or a progress poll) still holds it.
        r->stop();

        if (r->isRunning())
            running.add (r);
    }

    // Wait for the running render to leave its file alone.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) stopTimeoutMs;

    for (auto* r : running)
        while (! r->hasFinished() && r->isRunning() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (5);

    // The job ends without success, so the renders that did complete leave
    // nothing either: their files are this job's own, as it cleared each
    // destination before it started its render.
    for (auto* r : toStop)
        if (r->hasCompletedOk())
            deleteFileOrEmptyFolder (r->destFile);
}

juce::ThreadPoolJob::JobStatus TracksRenderJob::runJob()
{
    if (getRenders().isEmpty())
    {
        // Nothing was started, so nothing will report: end now rather than wait for a cancel.
        complete (startFailure.isEmpty() ? juce::Result::ok() : juce::Result::fail (startFailure));
        return jobHasFinished;
    }

    while (! shouldExit())
    {
        if (finished)
            break;

        wake.wait (100);

        if (! finished)
            reportProgress (getCurrentTaskProgress());
    }

    if (! finished)
    {
        stopRenders();
        complete (getCancelResult());
    }
    else
    {
        detachFromRenders();
    }

    return jobHasFinished;
}

//==============================================================================
std::shared_ptr<TracksRenderJob> EditOperations::createTracksRenderJob (const TracksRenderParams& params,
                                                                       std::function<void (float)> progressCallback,
                                                                       std::function<void (const juce::Result&)> completionCallback)
{
    auto job = std::make_shared<TracksRenderJob> (params);
    job->progressCallback = std::move (progressCallback);
    job->completionCallback = std::move (completionCallback);
    return job;
}

} // namespace Brevane
