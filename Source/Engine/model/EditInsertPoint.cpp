/*
 * Picks the track and time for a paste by weighing a stored insert point against the tracks and
 * clips selected in the same edit. Until a point is stored, the time is 0 and the track is left
 * open.
 */
#include "EditInsertPoint.h"
#include "Engine/model/tracks/AudioTrack.h"
#include "Engine/model/clips/Clip.h"
#include "Edit.h"
#include "Engine/editing/SelectionManager.h"

namespace tracktion_engine
{

EditInsertPoint::EditInsertPoint (Edit& e)
    : edit (e)
{
}

void EditInsertPoint::setNextInsertPoint (double time, Track::Ptr track)
{
    nextTime = time;
    nextTrack = std::move (track);
}

// Tracks with a negative index are passed over: for indices 4, -1 and 2, the track at 2 wins. A
// nullptr result lets the caller fall through to its next choice.
static Track* topmostOf (const juce::Array<Track*>& tracks)
{
    Track* best = nullptr;
    int bestIndex = std::numeric_limits<int>::max();

    for (auto* t : tracks)
    {
        auto index = t->getIndexInEditTrackList();

        if (index >= 0 && index < bestIndex)
        {
            best = t;
            bestIndex = index;
        }
    }

    return best;
}

void EditInsertPoint::chooseInsertPoint (Track::Ptr& track, double& start, bool pasteAfterSelection, SelectionManager* sm)
{
    track = nullptr;
    start = nextTime;

    juce::Array<Track*> selectedTracks, tracksOfSelectedClips;
    juce::Array<Clip*> selectedClips;

    if (sm != nullptr)
    {
        for (auto* t : sm->getItemsOfType<Track>())
            if (&t->edit == &edit && ! t->isDetached())
                selectedTracks.add (t);

        for (auto* c : sm->getItemsOfType<Clip>())
        {
            if (&c->edit != &edit)
                continue;

            if (auto* t = c->getTrack())
            {
                selectedClips.add (c);
                tracksOfSelectedClips.addIfNotAlreadyThere (t);
            }
        }
    }

    // The stored track is checked again here because it may have been detached since it was set.
    if (nextTrack != nullptr && &nextTrack->edit == &edit && ! nextTrack->isDetached())
        track = nextTrack;
    else if (auto* t = topmostOf (selectedTracks))
        track = t;
    else if (auto* ct = topmostOf (tracksOfSelectedClips))
        track = ct;
    else
        track = getAudioTracks (edit).getFirst();

    if (pasteAfterSelection && ! selectedClips.isEmpty())
    {
        // Starting from a clip's end instead of nextTime keeps a later insert time from winning:
        // ends of 4 and 9 with nextTime 20 give 9.
        start = selectedClips.getFirst()->getPosition().getEnd();

        for (auto* c : selectedClips)
            start = juce::jmax (start, c->getPosition().getEnd());
    }
}

} // namespace tracktion_engine
