/*
 * Keeps a track's name and switches in its state tree, so changes can be undone, and works out its
 * place among the edit's tracks by asking the edit each time. Mute, solo and solo isolate share
 * one walk up through the enclosing folders, whose results feed a single audible flag. Once
 * detached, a track reports no index, sibling or parent, so that walk ends at the track itself.
 */
#include "Track.h"
#include "Engine/model/Edit.h"
#include "FolderTrack.h"
#include "Engine/core/IDs.h"
#include "Engine/plugins/PluginList.h"

namespace tracktion_engine
{

Track::Track (Edit& e, const juce::ValueTree& v)
    : edit (e), state (v), itemID (EditItemID::fromID (v))
{
    auto* um = &edit.getUndoManager();
    // Each switch reads as false while its property is missing, and writing it goes through the
    // undo manager.
    hidden.referTo (state, IDs::hidden, um, false);
    muted.referTo (state, IDs::mute, um, false);
    soloed.referTo (state, IDs::solo, um, false);
    soloIsolated.referTo (state, IDs::soloIsolate, um, false);
}

Track::~Track()
{
    notifyListenersOfDeletion();
    pluginList = nullptr;
}

void Track::createPluginList()
{
    ownedPluginList = std::make_unique<PluginList> (edit);
    ownedPluginList->initialise (state);
    pluginList = ownedPluginList.get();
}

bool Track::isTrackState (const juce::ValueTree& v)
{
    return v.hasType (IDs::TRACK) || v.hasType (IDs::FOLDERTRACK) || v.hasType (IDs::MARKERTRACK)
        || v.hasType (IDs::TEMPOTRACK) || v.hasType (IDs::CHORDTRACK) || v.hasType (IDs::ARRANGERTRACK)
        || v.hasType (IDs::AUTOMATIONTRACK);
}

juce::String Track::getName() const
{
    return state[IDs::name].toString();
}

void Track::setName (const juce::String& newName)
{
    // Shortened before the comparison, so a long name that cuts down to the present one adds no
    // undo step.
    auto n = newName.substring (0, maxNameLength);

    if (n != getName())
        state.setProperty (IDs::name, n, &edit.getUndoManager());
}

bool Track::isFlagSetHereOrAbove (juce::CachedValue<bool> Track::* flag, bool includeParents) const
{
    if ((this->*flag).get())
        return true;

    // A muted folder makes the tracks inside count as muted at any depth, while their own flags
    // stay as they are.
    if (includeParents)
        if (auto* parent = getParentTrack())
            return parent->isFlagSetHereOrAbove (flag, true);

    return false;
}

bool Track::isMuted (bool includeMutingByDestination) const     { return isFlagSetHereOrAbove (&Track::muted, includeMutingByDestination); }
bool Track::isSolo (bool includeIndirectSolo) const             { return isFlagSetHereOrAbove (&Track::soloed, includeIndirectSolo); }
bool Track::isSoloIsolate (bool includeIndirectSolo) const      { return isFlagSetHereOrAbove (&Track::soloIsolated, includeIndirectSolo); }

void Track::setMute (bool shouldMute)               { muted = shouldMute; }
void Track::setSolo (bool shouldSolo)               { soloed = shouldSolo; }
void Track::setSoloIsolate (bool shouldIsolate)     { soloIsolated = shouldIsolate; }

void Track::updateAudibility (bool anyTracksSolo)
{
    setAudibility (anyTracksSolo, isMuted (true), isSolo (true), isSoloIsolate (true));
}

void Track::setAudibility (bool anyTracksSolo, bool mutedHereOrAbove, bool soloHereOrAbove, bool isolatedHereOrAbove)
{
    // Mute wins over solo: a soloed track in a muted folder is silent. With another track soloed,
    // an unmuted track needs a solo or isolate flag here or above to be heard.
    audible = ! mutedHereOrAbove && (! anyTracksSolo || soloHereOrAbove || isolatedHereOrAbove);
}

int Track::getIndexInEditTrackList() const
{
    if (detached)
        return -1;

    return getAllTracks (edit).indexOf (const_cast<Track*> (this));
}

Track* Track::getSiblingTrack (int delta, bool keepWithinSameParent) const
{
    if (detached)
        return nullptr;

    auto all = getAllTracks (edit);

    if (keepWithinSameParent)
    {
        auto* parent = getParentTrack();
        juce::Array<Track*> siblings;

        for (auto* t : all)
            if (t->getParentTrack() == parent)
                siblings.add (t);

        all = siblings;
    }

    auto index = all.indexOf (const_cast<Track*> (this));

    if (index < 0)
        return nullptr;

    // Past either end the array gives nullptr: with three tracks, index 2 and delta 1 ask for 3.
    return all[index + delta];
}

Track* Track::getParentTrack() const
{
    return getParentFolderTrack();
}

FolderTrack* Track::getParentFolderTrack() const
{
    if (detached)
        return nullptr;

    auto parent = state.getParent();

    if (parent.hasType (IDs::FOLDERTRACK))
        return dynamic_cast<FolderTrack*> (edit.findTrackForState (parent));

    return nullptr;
}

juce::String Track::getSelectableDescription()
{
    return "Track: " + getName();
}

void Track::detachFromEdit()
{
    if (ownedPluginList != nullptr)
        ownedPluginList->detach();

    // The flag is set before listeners are told, so they already see the track as detached.
    detached = true;
    notifyListenersOfDeletion();
}

} // namespace tracktion_engine
