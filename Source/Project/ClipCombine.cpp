/*
 * Renders runs of regions into WAV files through the engine and swaps each run for one region that
 * plays its file. combineClips reserves the files, readies the tracks and starts the job; the
 * job's constructor takes the render parameters on the message thread, runJob starts and polls the
 * renders on its own thread, and jobFinished does the swap once the last render has reported. The
 * list of renders is shared between threads under renderLock, and finished tells the polling
 * thread that the swap has been settled. Track states are captured before they are changed and put
 * back in the completion callback, whatever the result.
 */
#include "ClipCombine.h"
#include "EditOperations.h"
#include "App/Files/ProjectFiles.h"
#include "Engine/audio_files/AudioFile.h"
#include "Engine/core/Engine.h"
#include "Engine/core/UIBehaviour.h"
#include "Engine/editing/SelectionManager.h"
#include "Engine/model/SourceFileReference.h"
#include "Engine/render/EditRenderJob.h"
#include "Engine/render/RenderOptions.h"
#include <optional>

namespace te = tracktion_engine;

namespace Brevane
{

ClipsCombineRenderJob::ClipsCombineRenderJob (const ClipsCombineParams& params)
    : ProgressableJob ("ClipsCombineRender"),
      edit (params.edit), items (params.items)
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto& item : items)
    {
        // item.clips holds counted pointers while the render options want plain ones; the item
        // keeps the clips alive for as long as this list is used.
        juce::Array<te::Clip*> clips;

        for (auto& c : item.clips)
            clips.add (c.get());

        auto options = te::RenderOptions::forClipRender (clips, false);

        if (options == nullptr || edit == nullptr)
        {
            // An empty entry keeps renderParams in step with items. Its edit is null, so runJob()
            // gets no render for it and fails the whole run.
            renderParams.emplace_back();
            continue;
        }

        options->updateDefaultFilename (edit);
        options->getHash();
        options->setFilename (item.destination.getFullPathName(), false);

        auto p = options->getRenderParameters (*edit, nullptr, {});
        p.sampleRateForAudio = 48000.0;
        p.bitDepth = 24;
        p.category = 0;
        // Stereo needs an audio track with its stereo flag set; a missing track or another type of
        // track renders in mono. The dynamic_cast is tested first, which is what makes the
        // static_cast after it valid.
        p.mustRenderInMono = ! (item.track != nullptr && dynamic_cast<te::AudioTrack*> (item.track.get()) != nullptr
                                && EditOperations::isTrackStereo (*static_cast<te::AudioTrack*> (item.track.get())));
        renderParams.push_back (p);
    }
}

ClipsCombineRenderJob::~ClipsCombineRenderJob()
{
    // The renders are counted objects that can outlive this job, so none may keep it as a
    // listener.
    detachFromRenders();
}

ProgressableJob::JobStatus ClipsCombineRenderJob::runJob()
{
    // Nothing to render would leave nothing to wait for: say so at once.
    if (items.isEmpty())
    {
        complete (juce::Result::fail (TRANS ("There are no regions to combine.")));
        return jobHasFinished;
    }

    for (size_t i = 0; i < renderParams.size() && ! shouldExit(); ++i)
    {
        auto& p = renderParams[i];
        te::RenderManager::Job::Ptr render;

        if (p.edit != nullptr)
            render = te::EditRenderJob::getOrCreateRenderJob (p.edit->engine, p, false, false, false);

        if (render == nullptr)
        {
            // One render that can't start ends the run. Completing first makes jobFinished()
            // ignore the renders already under way, because it returns as soon as hasCompleted()
            // is true.
            complete (juce::Result::fail (TRANS ("The regions could not be combined.")));
            detachFromRenders();
            return jobHasFinished;
        }

        {
            const juce::ScopedLock sl (renderLock);
            renders.add (render);
        }

        // The render is in the list before it gets its listener, so detachFromRenders() finds
        // every render that could call back.
        render->addListener (this);
    }

    while (! shouldExit())
    {
        if (finished.load())
        {
            detachFromRenders();
            return jobHasFinished;
        }

        juce::Thread::sleep (pollIntervalMs);
        // The swap happens on the message thread in jobFinished(); this thread just reports
        // progress and looks at finished again after each sleep.
        reportProgress (getCurrentTaskProgress());
    }

    if (! finished.load())
    {
        stopRendersAndWait();
        complete (getCancelResult());
    }

    detachFromRenders();
    return jobHasFinished;
}

// Asks the renders to stop, then waits until they have ended or the engine's shutdown timeout has
// passed.
void ClipsCombineRenderJob::stopRendersAndWait()
{
    // A render left running could still move its file into place after the
    // cancelled run has deleted the files it reserved, and its temporary file
    // stays until it returns: each is told to give up and waited for (bounded).
    juce::ReferenceCountedArray<te::RenderManager::Job> toStop;

    {
        // Waiting on a counted copy keeps the renders alive without holding the lock, so the
        // progress can still be read meanwhile.
        const juce::ScopedLock sl (renderLock);
        toStop = renders;
    }

    // All are told to stop before the first wait, so they wind down side by side. The deadline
    // below is likewise one for the whole group, not one per render.
    for (auto* r : toStop)
        r->stop();

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) te::Engine::jobShutdownTimeoutMs;

    for (auto* r : toStop)
        while (! r->hasFinished() && juce::Time::getMillisecondCounter() < deadline)
            juce::Thread::sleep (10);
}

float ClipsCombineRenderJob::getCurrentTaskProgress()
{
    const juce::ScopedLock sl (renderLock);

    if (renders.isEmpty())
        return 0.0f;

    // A plain mean over the renders started so far, whatever their lengths: one at 1.0 and one at
    // 0.5 give 0.75.
    float sum = 0.0f;

    for (auto* r : renders)
        sum += r->getCurrentTaskProgress();

    return sum / (float) renders.size();
}

void ClipsCombineRenderJob::detachFromRenders()
{
    const juce::ScopedLock sl (renderLock);

    for (auto* r : renders)
        r->removeListener (this);
}

// Counts the renders as they end and acts on the last one. Removing the listener first means a
// render is counted once. With three items, the first two calls return at the size check and the
// third goes on to the swap.
void ClipsCombineRenderJob::jobFinished (te::RenderManager::Job& render, bool completedOk)
{
    JUCE_ASSERT_MESSAGE_THREAD

    render.removeListener (this);
    ++numEnded;
    anyFailed = anyFailed || ! completedOk;

    if (numEnded < (int) renderParams.size() || hasCompleted())
        return;

    // A cancelled run reports its own result from the polling thread.
    if (shouldExit())
    {
        deleteDestinations();
        return;
    }

    // replaceClips() is not reached after a failed render, so the regions stay as they were and
    // the reserved files are removed.
    auto ok = ! anyFailed && replaceClips();

    if (! ok)
        deleteDestinations();

    finished = true;
    complete (ok ? juce::Result::ok() : juce::Result::fail (TRANS ("The regions could not be combined.")));
}

void ClipsCombineRenderJob::deleteDestinations()
{
    for (auto& item : items)
        item.destination.deleteFile();
}

bool ClipsCombineRenderJob::replaceClips()
{
    // Every file is checked before any region changes, so a failure changes nothing.
    juce::Array<double> lengths;

    // Lengths are gathered in item order, so lengths[i] belongs to items[i] in the second loop.
    // The check for an empty clip list also covers the getFirst() calls there.
    for (auto& item : items)
    {
        te::AudioFile file (edit->engine, item.destination);
        auto rate = file.getSampleRate();

        if (rate <= 0.0 || file.getLengthInSamples() <= 0 || item.clips.isEmpty())
            return false;

        // The length comes from the rendered file, not from the old regions: 96000 samples at
        // 48000 Hz give 2.0 seconds.
        lengths.add ((double) file.getLengthInSamples() / rate);
    }

    for (int i = 0; i < items.size(); ++i)
    {
        auto& item = items.getReference (i);
        auto start = item.clips.getFirst()->getPosition().getStart();

        // The clips may come in any order, so the earliest start is searched for: starts of 5.0
        // and 2.0 place the new region at 2.0.
        for (auto& c : item.clips)
            start = juce::jmin (start, c->getPosition().getStart());

        auto* track = dynamic_cast<te::ClipTrack*> (item.clips.getFirst()->getTrack());

        if (track == nullptr)
            continue;

        track->insertWaveClip (item.destination.getFileNameWithoutExtension(), item.destination,
                               { { start, start + lengths[i] }, 0.0 }, false);

        // The item still holds a counted pointer to each clip, so taking it off its track does not
        // destroy it in the middle of the loop.
        for (auto& c : item.clips)
            c->removeFromParentTrack();
    }

    return true;
}

//==============================================================================
namespace EditOperations
{

// Just builds the job; the caller starts it. Both callbacks are in place before it is handed out,
// so no progress or result is lost.
std::shared_ptr<ProgressableJob> createClipsCombineRenderJob (const ClipsCombineParams& params,
                                                             JobProgressCallback progress, JobCompletionCallback completion)
{
    auto job = std::make_shared<ClipsCombineRenderJob> (params);
    job->progressCallback = std::move (progress);
    job->completionCallback = std::move (completion);
    return job;
}

CombineGroups getCombineGroups (const SelectionManager& sm)
{
    CombineGroups groups;

    auto tracks = getSelectedAudioTracks (sm);

    if (! tracks.isEmpty())
    {
        for (auto* t : tracks)
            if (auto clips = getAudioClipsOfTrack (*t); ! clips.isEmpty())
                groups.add (clips);

        return groups;
    }

    // No audio track is selected here, so these are the tracks of the selected audio clips, in
    // track order.
    for (auto* t : getTargetTracks (sm))
    {
        auto selected = getSelectedAudioClips (sm);
        double start = 0.0, end = 0.0;
        bool any = false;

        for (auto* c : selected)
        {
            if (c->getTrack() != t)
                continue;

            auto pos = c->getPosition();
            // The flag lets the first clip set both ends; otherwise the initial 0.0 would win
            // every jmin.
            start = any ? juce::jmin (start, pos.getStart()) : pos.getStart();
            end = any ? juce::jmax (end, pos.getEnd()) : pos.getEnd();
            any = true;
        }

        if (! any)
            continue;

        juce::Array<AudioClipBase*> group;

        // With clips selected at 2..4 and 8..10 the span is 2..10: an unselected clip at 5..6
        // joins the group, one at 9..12 does not. A group may hold a single clip; combineClips()
        // passes over those.
        for (auto* c : getAudioClipsOfTrack (*t))
            if (c->getPosition().getStart() >= start && c->getPosition().getEnd() <= end)
                group.add (c);

        groups.add (group);
    }

    return groups;
}

void combineSelectedClips (Edit& edit, SelectionManager& sm, std::function<void()> onDone)
{
    auto groups = getCombineGroups (sm);

    if (! groups.isEmpty())
        combineClips (edit, groups, std::move (onDone));
}

// Clips that aren't audio are dropped and the given order is kept, which matters because the first
// clip names the file and supplies the track.
void combineClipList (Edit& edit, const juce::Array<Clip*>& clips, std::function<void()> onDone)
{
    juce::Array<AudioClipBase*> group;

    for (auto* c : clips)
        if (auto* audio = dynamic_cast<AudioClipBase*> (c))
            group.add (audio);

    combineClips (edit, { group }, std::move (onDone));
}

/** The project's recordings folder beside the project file the edit is saved in. */
static juce::File getPodcastFolder (Edit& edit)
{
    if (edit.editFileRetriever != nullptr)
        if (auto file = edit.editFileRetriever(); file != juce::File())
            return file.getSiblingFile ("Podcast");

    return {};
}

void combineClips (Edit& edit, const CombineGroups& groups, std::function<void()> onDone)
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto folder = getPodcastFolder (edit);
    ClipsCombineParams params { &edit, {} };

    for (auto& group : groups)
    {
        if (group.size() < 2 || folder == juce::File())
            continue;

        // The new file is named after the first clip's source, or "Combined" when that gives no
        // name.
        auto source = te::SourceFileReference::findFileFromString (edit, group.getFirst()->getSourceFileReference());
        auto name = source.getFileNameWithoutExtension();
        auto destination = getUniqueFileIn (folder, folder.getChildFile ((name.isEmpty() ? juce::String ("Combined") : name) + ".wav"));

        // Created at once, so the next group's file gets another name.
        if (! destination.create())
            continue;

        CombineItem item;
        item.track = group.getFirst()->getTrack();

        for (auto* c : group)
            item.clips.add (c);

        item.destination = destination;
        params.items.add (item);
    }

    if (params.items.isEmpty())
    {
        if (onDone != nullptr)
            onDone();

        return;
    }

    // One undo step: the preparation, the new region and the restoring all undo
    // together, however long the render takes.
    edit.getUndoManager().beginNewTransaction (TRANS ("Combine"));
    // The inhibitor sits in a shared optional so that the copyable completion callback can own it
    // and end it at a chosen moment, not when its last copy happens to go.
    auto holdUndoStep = std::make_shared<std::optional<te::Edit::UndoTransactionInhibitor>> (edit);

    // Must come before prepareTracksForRender(), which overwrites the very settings captured here.
    auto states = captureTrackStates (edit);
    prepareTracksForRender (edit);

    // The edit may be closed before the render ends. The callback then skips the restoring and the
    // alert but still calls done.
    juce::WeakReference<Edit> weakEdit (&edit);

    startJobWithProgressDialog (edit.engine, currentRenderJob, [params] (JobProgressCallback p, JobCompletionCallback c)
    {
        return createClipsCombineRenderJob (params, std::move (p), std::move (c));
    },
    [weakEdit, states, params, holdUndoStep, done = std::move (onDone)] (const juce::Result& result)
    {
        // The renders have let go of their files by now: a run that replaced
        // nothing leaves no half-written or reserved file behind.
        if (result.failed())
            for (auto& item : params.items)
                item.destination.deleteFile();

        if (auto* e = weakEdit.get())
        {
            restoreTrackStates (*e, states);
            // Released after the restoring, so the restored settings fall into the same undo step.
            holdUndoStep->reset();

            // A cancelled run also arrives as a failure and is told apart by its message text; the
            // user who cancelled gets no warning.
            if (result.failed() && result.getErrorMessage() != ProgressableJob::getCanceledResult().getErrorMessage())
                e->engine.getUIBehaviour().showWarningAlert ({}, result.getErrorMessage());
        }

        if (done != nullptr)
            done();
    });
}

} // namespace EditOperations

} // namespace Brevane
