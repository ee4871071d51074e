/*
 * Keeps a list of clip objects in step with the clip elements under the track's state. Inserting
 * and moving change only the tree; the edit then calls back as elements come, go or are reordered,
 * and those callbacks create, drop or rearrange the objects. The inserting code depends on that
 * happening before the tree call returns, since it looks up the new object straight afterwards.
 * During a move, two fields on the tracks involved hand the existing object across so that it
 * isn't detached and rebuilt.
 */
#include "ClipTrack.h"
#include "Engine/model/Edit.h"
#include "Engine/core/IDs.h"
#include "Engine/model/clips/MarkerClip.h"
#include "Engine/model/clips/MidiClip.h"
#include "Engine/editing/SelectionManager.h"
#include "Engine/model/SourceFileReference.h"

#include <unordered_map>

namespace tracktion_engine
{

ClipTrack::ClipTrack (Edit& e, const juce::ValueTree& v)
    : Track (e, v)
{
}

ClipTrack::~ClipTrack()
{
    // Clips may be held elsewhere and outlive the track, so they are told they no longer belong to
    // the edit.
    for (auto* c : clips)
        c->detachFromEdit();
}

void ClipTrack::initialise()
{
    // A new track has no clip objects yet: each clip element gets one, in tree order.
    jassert (clips.isEmpty());

    for (auto child : state)
        if (Clip::isClipState (child))
            if (auto clip = createClipForState (edit, child))
                clips.add (clip);
}

Clip::Ptr ClipTrack::createClipForState (Edit& targetEdit, const juce::ValueTree& v)
{
    switch (TrackItem::stateToType (v))
    {
        case TrackItem::Type::wave:     return new WaveAudioClip (targetEdit, v);
        case TrackItem::Type::midi:     return new MidiClip (targetEdit, v);
        case TrackItem::Type::marker:   return new MarkerClip (targetEdit, v);
        // These kinds have no class of their own here, so a plain Clip carries the type.
        case TrackItem::Type::edit:
        case TrackItem::Type::step:
        case TrackItem::Type::chord:
        case TrackItem::Type::arranger: return new Clip (targetEdit, v, TrackItem::stateToType (v));
        case TrackItem::Type::unknown:  break;
    }

    return {};
}

Clip::Array ClipTrack::getClips() const
{
    // Sorting a copy leaves the member in tree order, which clipStateAdded relies on to find its
    // insertion point.
    auto sorted = clips;

    struct ByStart
    {
        static int compareElements (const Clip* a, const Clip* b)
        {
            auto sa = a->getPosition().getStart(), sb = b->getPosition().getStart();
            return sa < sb ? -1 : (sb < sa ? 1 : 0);
        }
    } comparator;

    sorted.sort (comparator, true);
    return sorted;
}

Clip* ClipTrack::findClipForState (const juce::ValueTree& v) const
{
    for (auto* c : clips)
        if (c->state == v)
            return c;

    return nullptr;
}

Clip* ClipTrack::findClipForID (EditItemID id) const
{
    for (auto* c : clips)
        if (c->itemID == id)
            return c;

    return nullptr;
}

void ClipTrack::clipStateAdded (const juce::ValueTree& v)
{
    if (findClipForState (v) != nullptr)
        return;

    // In a move the waiting object is reused; for anything else, undo and redo included, a new one
    // is made.
    auto clip = (clipArriving != nullptr && clipArriving->state == v) ? clipArriving
                                                                      : createClipForState (edit, v);

    if (clip != nullptr)
    {
        // The objects are in tree order, so they are met in step with the children
        // before the new one; those without an object yet (added by a listener in
        // the middle of this change) are passed over.
        int index = 0;

        for (auto child : state)
        {
            if (child == v)
                break;

            // With objects for A and C and children A, B, C, adding B counts A, stops at B and
            // inserts at 1, between them.
            if (index < clips.size() && clips.getObjectPointerUnchecked (index)->state == child)
                ++index;
        }

        clips.insert (index, clip.get());
    }
}

void ClipTrack::clipStateRemoved (const juce::ValueTree& v)
{
    if (auto* c = findClipForState (v))
    {
        // Removing it from the list may drop the last reference, and the clip is still used below.
        Clip::Ptr keepAlive (c);
        clips.removeObject (c);

        if (c != clipLeaving)
            c->detachFromEdit();
    }
}

void ClipTrack::clipOrderChanged()
{
    // Matched up by id (then state), so a reorder costs one pass however many clips there are.
    std::unordered_multimap<juce::uint64, Clip*> byID;

    for (auto* c : clips)
        byID.emplace (EditItemID::fromID (c->state).getRawID(), c);

    Clip::Array ordered;

    for (auto child : state)
    {
        if (! Clip::isClipState (child))
            continue;

        auto range = byID.equal_range (EditItemID::fromID (child).getRawID());

        for (auto it = range.first; it != range.second; ++it)
        {
            // Ids can coincide, so the state decides; the entry is erased so that no object is
            // placed twice, and the loop must end there because the iterator is then invalid.
            if (it->second->state == child)
            {
                ordered.add (it->second);
                byID.erase (it);
                break;
            }
        }
    }

    jassert (byID.empty());
    clips.swapWith (ordered);
}

bool ClipTrack::addClip (const Clip::Ptr& clip)
{
    if (clip == nullptr || clip->isDetached() || &clip->edit != &edit || isDetached()
         || ! canContainClip (*clip))
        return false;

    auto oldParent = clip->state.getParent();

    // Already here: nothing is moved, so the clip keeps its place rather than going to the end.
    if (oldParent == state)
        return true;

    auto* oldTrack = clip->getClipTrack();
    auto* um = &edit.getUndoManager();
    juce::ValueTree clipState (clip->state);

    // Both fields must be set before the tree changes, as the callbacks read them. This one also
    // holds a reference while neither track lists the clip.
    clipArriving = clip;

    if (oldTrack != nullptr)
        oldTrack->clipLeaving = clip.get();

    // A tree can have only one parent, so it has to leave the old one before being appended.
    if (oldParent.isValid())
        oldParent.removeChild (clipState, um);

    state.appendChild (clipState, um);

    if (oldTrack != nullptr)
        oldTrack->clipLeaving = nullptr;

    clipArriving = nullptr;
    return true;
}

void ClipTrack::detachFromEdit()
{
    for (auto* c : clips)
        c->detachFromEdit();

    clips.clear();
    Track::detachFromEdit();
}

Clip* ClipTrack::insertClipWithState (const juce::ValueTree& clipState, int treeIndex)
{
    if (! Clip::isClipState (clipState) || ! canContainClipType (TrackItem::stateToType (clipState)))
        return nullptr;

    // A clip from elsewhere (the clipboard, another edit) is held to the same limits as a loaded one.
    auto copy = clipState.createCopy();
    repairStoredValues (copy, nullptr);
    // Ids are replaced before the copy joins the track, because a clip's id is fixed when its
    // object is constructed.
    edit.assignNewIDs (copy);
    state.addChild (copy, treeIndex, &edit.getUndoManager());
    return findClipForState (copy);
}

WaveAudioClip::Ptr ClipTrack::insertWaveClip (const juce::String& name, const juce::File& file,
                                              ClipPosition position, bool deleteExistingClips)
{
    if (! canContainClipType (TrackItem::Type::wave))
        return {};

    // Clearing comes first, or the new clip would be cut out along with the old ones.
    if (deleteExistingClips)
        deleteRegion (position.time, nullptr);

    juce::ValueTree v (IDs::AUDIOCLIP);
    v.setProperty (IDs::name, name, nullptr);
    v.setProperty (IDs::source, SourceFileReference::findPathFromFile (edit, file, true), nullptr);
    v.setProperty (IDs::start, juce::jlimit (0.0, Edit::maximumLength, position.getStart()), nullptr);
    v.setProperty (IDs::length, juce::jmax (0.0, position.getLength()), nullptr);
    v.setProperty (IDs::offset, juce::jmax (0.0, position.getOffset()), nullptr);

    return dynamic_cast<WaveAudioClip*> (insertClipWithState (v));
}

Clip* ClipTrack::insertNewClip (TrackItem::Type t, const juce::String& name, EditTimeRange range, SelectionManager* sm)
{
    auto xmlType = TrackItem::clipTypeToXMLType (t);

    if (! xmlType.isValid())
        return nullptr;

    juce::ValueTree v (xmlType);
    v.setProperty (IDs::name, name, nullptr);
    v.setProperty (IDs::start, juce::jlimit (0.0, Edit::maximumLength, range.getStart()), nullptr);
    v.setProperty (IDs::length, range.getLength(), nullptr);

    auto* clip = insertClipWithState (v);

    if (clip != nullptr && sm != nullptr)
        sm->selectOnly (clip);

    return clip;
}

} // namespace tracktion_engine
