#include "ClipEditing.h"
#include "Engine/model/tracks/ClipTrack.h"
#include "Engine/model/Edit.h"
#include "Engine/core/Engine.h"
#include "Engine/core/IDs.h"
#include "SelectionManager.h"
#include "Engine/core/UIBehaviour.h"

namespace tracktion_engine
{

// A fade at the cut would put a dip where the material used to run on, so the
// parts lose the fades on the sides where they were joined.
static void clearFade (juce::ValueTree& state, const juce::Identifier& fade, juce::UndoManager* um)
{
    if (state.hasProperty (fade) && (double) state[fade] != 0.0)
        state.setProperty (fade, 0.0, um);
}

/** Cuts a clip in two at a time strictly inside it, however short the parts.
    The clip itself becomes the left part; the right part is a copy with new
    ids placed after it in the tree. Returns the right part. */
static Clip* cutClipInTwo (Clip& clip, double time)
{
    auto* track = clip.getClipTrack();
    auto pos = clip.getPosition();

    if (track == nullptr || ! (time > pos.getStart() && time < pos.getEnd()))
        return nullptr;

    auto right = clip.state.createCopy();
    right.setProperty (IDs::start, time, nullptr);
    right.setProperty (IDs::length, pos.getEnd() - time, nullptr);
    right.setProperty (IDs::offset, pos.getOffset() + (time - pos.getStart()), nullptr);
    clearFade (right, IDs::fadeIn, nullptr);

    auto index = clip.state.getParent().indexOf (clip.state);
    auto* rightClip = track->insertClipWithState (right, index + 1);

    if (rightClip == nullptr)
        return nullptr;

    clip.setLength (time - pos.getStart(), true);
    clearFade (clip.state, IDs::fadeOut, &clip.edit.getUndoManager());
    return rightClip;
}

// An empty range counts as overlapping a clip around it, but there is nothing to cut.
static bool hasPartIn (const Clip& clip, EditTimeRange range)
{
    return ! range.isEmpty() && clip.getPosition().time.overlaps (range);
}

/** deleteRegionOfClip, returning the right part when the clip was split. */
static Clip* cutRegionOutOfClip (Clip& clip, EditTimeRange range)
{
    auto pos = clip.getPosition();

    if (clip.getClipTrack() == nullptr || ! hasPartIn (clip, range))
        return nullptr;

    if (range.contains (pos.time))
    {
        clip.removeFromParentTrack();
        return nullptr;
    }

    if (range.getStart() <= pos.getStart())
    {
        clip.setStart (range.getEnd(), true, false);
        return nullptr;
    }

    if (range.getEnd() >= pos.getEnd())
    {
        clip.setEnd (range.getStart(), false);
        return nullptr;
    }

    auto* right = cutClipInTwo (clip, range.getEnd());
    clip.setEnd (range.getStart(), false);
    return right;
}

//==============================================================================
Clip* ClipTrack::splitClip (Clip& clip, double time)
{
    if (clip.getClipTrack() != this)
        return nullptr;

    // A split point exactly min (1 ms, half the length) inside an end still counts;
    // the tolerance keeps rounding in the caller's arithmetic from deciding that.
    constexpr double tolerance = 1.0e-9;
    auto pos = clip.getPosition();
    auto margin = juce::jmin (Clip::minimumLength, pos.getLength() * 0.5) - tolerance;

    if (time - pos.getStart() < margin || pos.getEnd() - time < margin)
        return nullptr;

    return cutClipInTwo (clip, time);
}

void ClipTrack::deleteRegion (EditTimeRange range, SelectionManager* sm)
{
    if (range.isEmpty())
        return;

    for (auto* c : getClips())
    {
        auto wasSelected = sm != nullptr && sm->isSelected (c);

        if (auto* right = cutRegionOutOfClip (*c, range))
            if (wasSelected)
                sm->addToSelection (right);
    }
}

//==============================================================================
void splitClips (const SelectableList& list, double time)
{
    juce::Array<Clip*> clips;

    for (auto* c : list.getItemsOfType<Clip>())
        clips.addIfNotAlreadyThere (c);

    for (auto* c : clips)
    {
        Clip::Ptr keepAlive (c);

        if (auto* track = c->getClipTrack())
            track->splitClip (*c, time);
    }
}

void deleteRegionOfClip (Clip::Ptr clip, EditTimeRange range)
{
    if (clip != nullptr)
        cutRegionOutOfClip (*clip, range);
}

void deleteRegionOfSelectedClips (SelectionManager& sm, EditTimeRange range, CloseGap closeGap, bool moveAllSubsequentClipsOnTrack)
{
    Clip::Array clips;

    for (auto* c : sm.getItemsOfType<Clip>())
        if (c->getClipTrack() != nullptr && hasPartIn (*c, range))
            clips.addIfNotAlreadyThere (c);

    if (clips.isEmpty())
    {
        sm.engine.getUIBehaviour().showWarningMessage (TRANS ("None of the selected clips lay between the in/out marks"));
        return;
    }

    juce::Array<ClipTrack*> tracks;
    Clip::Array remaining;

    for (auto* c : clips)
    {
        tracks.addIfNotAlreadyThere (c->getClipTrack());

        if (auto* right = cutRegionOutOfClip (*c, range))
        {
            sm.addToSelection (right);
            remaining.add (right);
        }

        if (! c->isDetached())
            remaining.add (c);
    }

    if (closeGap == CloseGap::no)
        return;

    if (moveAllSubsequentClipsOnTrack)
    {
        remaining.clear();

        for (auto* t : tracks)
            remaining.addArray (t->getClips());
    }

    for (auto* c : remaining)
    {
        auto start = c->getPosition().getStart();

        if (start >= range.getEnd())
            c->setStart (start - range.getLength(), false, true);
    }
}

Clip::Ptr duplicateClip (const Clip& clip)
{
    auto* track = clip.getClipTrack();

    if (track == nullptr)
        return {};

    return track->insertClipWithState (clip.state, clip.state.getParent().indexOf (clip.state) + 1);
}

} // namespace tracktion_engine
