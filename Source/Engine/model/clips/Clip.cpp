/*
 * Keeps a clip's start, length and offset in its tree state and maps clip types to element names.
 * The position setters read the current position, change part of it and hand the result to
 * setPosition, which limits and stores it. The owning track is looked up from the state's parent
 * and remembered. Detaching cuts that link and tells listeners.
 */
#include "Clip.h"
#include "Engine/model/tracks/ClipTrack.h"
#include "Engine/model/Edit.h"
#include "Engine/core/IDs.h"
#include "Engine/model/ValueRepair.h"

namespace tracktion_engine
{

juce::Identifier TrackItem::clipTypeToXMLType (Type t)
{
    switch (t)
    {
        case Type::wave:        return IDs::AUDIOCLIP;
        case Type::midi:        return IDs::MIDICLIP;
        case Type::edit:        return IDs::EDITCLIP;
        case Type::step:        return IDs::STEPCLIP;
        case Type::marker:      return IDs::MARKERCLIP;
        case Type::chord:       return IDs::CHORDCLIP;
        case Type::arranger:    return IDs::ARRANGERCLIP;
        case Type::unknown:     break;
    }

    return {};
}

TrackItem::Type TrackItem::stateToType (const juce::ValueTree& v)
{
    // Searching through clipTypeToXMLType keeps the names in one place, but a new type has to be
    // added to this list as well as to that switch.
    for (auto t : { Type::wave, Type::midi, Type::edit, Type::step, Type::marker, Type::chord, Type::arranger })
        if (v.hasType (clipTypeToXMLType (t)))
            return t;

    return Type::unknown;
}

//==============================================================================
Clip::Clip (Edit& e, const juce::ValueTree& v, TrackItem::Type t)
    : edit (e), state (v), itemID (EditItemID::fromID (v)), type (t)
{
    auto* um = &edit.getUndoManager();
    clipStart.referTo (state, IDs::start, um, 0.0);
    clipLength.referTo (state, IDs::length, um, 0.0);
    clipOffset.referTo (state, IDs::offset, um, 0.0);
}

Clip::~Clip()
{
    notifyListenersOfDeletion();
}

bool Clip::isClipState (const juce::ValueTree& v)
{
    return TrackItem::stateToType (v) != TrackItem::Type::unknown;
}

juce::String Clip::getName() const
{
    return state[IDs::name].toString();
}

void Clip::setName (const juce::String& newName)
{
    if (newName != getName())
        state.setProperty (IDs::name, newName, &edit.getUndoManager());
}

ClipPosition Clip::getPosition() const
{
    // Read through the limits, so a value written straight into the tree can't
    // give an endless or undefined clip.
    auto s = limitStoredValue (clipStart.get(), 0.0, Edit::maximumLength, 0.0);
    auto length = limitStoredValue (clipLength.get(), 0.0, Edit::maximumLength, 0.0);
    auto offset = limitStoredValue (clipOffset.get(), -Edit::maximumLength, Edit::maximumLength, 0.0);
    // The end is derived, so it can lie past Edit::maximumLength when a late start meets a long
    // clip.
    return { { s, s + length }, offset };
}

/** A requested value that is not a number leaves the current one; infinities are clamped. */
static double limitRequest (double requested, double min, double max, double current)
{
    return std::isnan (requested) ? current : juce::jlimit (min, max, requested);
}

void Clip::setPosition (ClipPosition newPosition)
{
    auto current = getPosition();
    auto start = limitRequest (newPosition.getStart(), 0.0, Edit::maximumLength, current.getStart());
    auto offset = limitRequest (newPosition.getOffset(), 0.0, Edit::maximumLength, current.getOffset());
    auto length = limitRequest (newPosition.getLength(), 0.0, Edit::maximumLength, current.getLength());

    // The offset is settled before this because it uses up part of the source: with 10 seconds
    // available and an offset of 4, a length of 8 becomes 6. A looping clip isn't capped.
    if (! isLooping())
        length = juce::jmin (length, juce::jmax (0.0, getMaximumLength() - offset));

    if (start != clipStart.get())    clipStart = start;
    if (length != clipLength.get())  clipLength = length;
    if (offset != clipOffset.get())  clipOffset = offset;
}

void Clip::setStart (double newStart, bool preserveSync, bool keepLength)
{
    if (std::isnan (newStart))
        return;

    auto pos = getPosition();
    newStart = juce::jlimit (0.0, Edit::maximumLength, newStart);

    if (keepLength)
    {
        pos.time = pos.time.movedToStartAt (newStart);
    }
    else
    {
        // The end stays put here and the length gives way. For a clip from 2 to 10 with offset 1,
        // a new start of 5 gives 5 to 10; preserveSync raises the offset to 4, so the remaining
        // material keeps its place in time. A start beyond the end leaves zero length.
        auto delta = newStart - pos.getStart();

        if (preserveSync)
            pos.offset += delta;

        pos.time = { newStart, juce::jmax (newStart, pos.getEnd()) };
    }

    setPosition (pos);
}

void Clip::setEnd (double newEnd, bool)
{
    if (std::isnan (newEnd))
        return;

    auto pos = getPosition();
    pos.time = { pos.getStart(), juce::jmax (pos.getStart(), newEnd) };
    setPosition (pos);
}

void Clip::setLength (double newLength, bool preserveStart)
{
    if (std::isnan (newLength))
        return;

    auto pos = getPosition();
    newLength = juce::jmax (0.0, newLength);

    // Without preserveStart the end is held: a clip from 6 to 10 set to length 3 becomes 7 to 10.
    if (preserveStart)
        pos.time = pos.time.withLength (newLength);
    else
        pos.time = { pos.getEnd() - newLength, pos.getEnd() };

    setPosition (pos);
}

void Clip::setOffset (double newOffset)
{
    if (std::isnan (newOffset))
        return;

    auto pos = getPosition();
    pos.offset = juce::jmax (0.0, newOffset);
    // Raising the offset can also shorten a clip that doesn't loop, through the cap in
    // setPosition: 10 seconds of source played in full become 7 at offset 3.
    setPosition (pos);
}

double Clip::getMaximumLength()
{
    return Edit::maximumLength;
}

Track* Clip::getTrack() const
{
    if (detached)
        return nullptr;

    auto parent = state.getParent();
    auto version = edit.getTrackIndexVersion();

    // The remembered track holds only for the same parent state and the same track index version;
    // if either differs, the edit is searched again.
    if (version != trackIndexVersionLookedUp || parent != trackStateLookedUp)
    {
        trackLookedUp = edit.findTrackForState (parent);
        trackStateLookedUp = parent;
        trackIndexVersionLookedUp = version;
    }

    return trackLookedUp;
}

ClipTrack* Clip::getClipTrack() const
{
    return dynamic_cast<ClipTrack*> (getTrack());
}

void Clip::removeFromParentTrack()
{
    // The track lets go of this object while the state is removed; callers often hold only a reference.
    Ptr keepAlive (this);
    auto parent = state.getParent();

    if (parent.isValid())
        parent.removeChild (state, &edit.getUndoManager());
}

void Clip::moveToTrack (ClipTrack& newTrack)
{
    newTrack.addClip (this);
}

void Clip::detachFromEdit()
{
    // The flag is set before listeners are told, so one that calls getTrack from its callback
    // already gets nullptr.
    detached = true;
    notifyListenersOfDeletion();
}

juce::String Clip::getSelectableDescription()
{
    return "Clip: " + getName();
}

} // namespace tracktion_engine
