/*
 * Flattens the audio tracks for time stretching by rendering each track that holds clips to a WAV
 * and putting that file in as a clip at 0. Destinations are reserved and track states captured
 * first, then the tracks are prepared and a TracksRenderJob runs behind the progress dialog. The
 * completion inserts the files or deletes them, restores the states and calls onDone.
 */
#include "TimeStretchRender.h"
#include "EditOperations.h"
#include "TracksRenderJob.h"
#include "App/Files/ProjectFiles.h"

namespace te = tracktion_engine;

namespace Brevane::EditOperations
{

bool needsTrackRender (const Edit& edit)
{
    // An empty track, or a single clip at 0.0, is flat already; a single clip at 2.5 s is enough
    // to need the render.
    for (auto* track : te::getAudioTracks (edit))
    {
        auto clips = getAudioClipsOfTrack (*track);

        if (clips.size() >= 2 || (clips.size() == 1 && clips.getFirst()->getPosition().getStart() != 0.0))
            return true;
    }

    return false;
}

void renderTracksForTimeStretch (Edit& edit, SelectionManager& selection, std::function<void()> onDone,
                                 RunningJobSlot& runningJob)
{
    JUCE_ASSERT_MESSAGE_THREAD

    juce::File folder;

    // Without a project file the folder stays empty and the loop below skips each track, so the
    // job runs with no items and ends at once with success.
    if (edit.editFileRetriever != nullptr)
        if (auto projectFile = edit.editFileRetriever(); projectFile != juce::File())
            folder = projectFile.getSiblingFile ("Podcast");

    TracksRenderParams params;
    params.edit = &edit;

    for (auto* track : te::getAudioTracks (edit))
    {
        auto clips = getAudioClipsOfTrack (*track);

        if (clips.isEmpty() || folder == juce::File())
            continue;

        auto source = te::SourceFileReference::findFileFromString (edit, clips.getFirst()->getSourceFileReference());
        // A first clip from "voice.mp3" gives "voice.wav"; the track's name steps in when the
        // source has no file name.
        auto name = (source.getFileNameWithoutExtension().isNotEmpty() ? source.getFileNameWithoutExtension()
                                                                       : track->getName()) + ".wav";

        // Created at once, so the name stays taken while the render runs.
        auto destination = getUniqueFileIn (folder, folder.getChildFile (juce::File::createLegalFileName (name)));
        destination.create();

        TrackRenderItem item;
        item.track = track;
        item.destination = destination;
        item.stereo = isTrackStereo (*track);
        item.bitDepth = 24;
        item.sampleRate = 96000.0;
        params.items.add (item);
    }

    // Must come before prepareTracksForRender(), so that the completion brings back the states as
    // they were before it.
    auto snapshot = captureTrackStates (edit);
    prepareTracksForRender (edit);

    auto items = params.items;
    juce::WeakReference<Edit> weakEdit (&edit);
    auto* selectionPtr = &selection;

    // Runs after this function has returned, so it holds copies and a weak edit. The selection
    // manager is a plain pointer, used only while the edit still exists.
    auto onFinished = [weakEdit, selectionPtr, items, snapshot, onDone] (const juce::Result& result)
    {
        auto* e = weakEdit.get();

        if (e != nullptr && result.wasOk())
        {
            for (auto& item : items)
                insertAudioFileAsClip (*e, *selectionPtr, item.track.get(), item.destination, 0.0, true);
        }
        else
        {
            // Also reached when the render succeeded but the edit is gone, as no track is left to
            // take the files.
            for (auto& item : items)
                if (item.destination != juce::File() && item.destination.exists())
                    item.destination.deleteFile();
        }

        if (e != nullptr)
        {
            e->getTransport().ensureContextAllocated (false);
            restoreTrackStates (*e, snapshot);
        }

        if (onDone != nullptr)
            onDone();
    };

    // The renders start in the job's constructor, called by this factory, so the tracks have to be
    // prepared by now.
    startJobWithProgressDialog (edit.engine, runningJob,
                                [params] (JobProgressCallback progress, JobCompletionCallback completion)
                                {
                                    return createTracksRenderJob (params, std::move (progress), std::move (completion));
                                },
                                std::move (onFinished));
}

void renderTracksForTimeStretch (Edit& edit, SelectionManager& selection, std::function<void()> onDone)
{
    renderTracksForTimeStretch (edit, selection, std::move (onDone), currentRenderJob);
}

} // namespace Brevane::EditOperations
