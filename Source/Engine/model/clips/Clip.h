#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include "Engine/core/ClipPosition.h"
#include "Engine/core/EditItemID.h"
#include "Engine/editing/Selectable.h"
#include "Engine/model/tracks/TrackItem.h"

namespace tracktion_engine
{

class Edit;
class Track;
class ClipTrack;

/** A region on a clip track, a thin object over its state tree. */
class Clip  : public juce::ReferenceCountedObject,
              public Selectable
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Clip>;
    using Array = juce::ReferenceCountedArray<Clip>;

    Clip (Edit&, const juce::ValueTree&, TrackItem::Type);
    ~Clip() override;

    static bool isClipState (const juce::ValueTree&);

    /** The shortest region a cut leaves where it can help it (1 ms): a split
        leaves no shorter part, and placing a region removes a shorter one left
        beside it. Far below anything audible or visible on the timeline. */
    static constexpr double minimumLength = 0.001;

    TrackItem::Type getType() const noexcept        { return type; }

    juce::String getName() const;
    void setName (const juce::String&);

    ClipPosition getPosition() const;

    /** Moves or resizes the clip; the start is kept within the edit's length,
        the length within what the source allows. These setters ignore a value
        that isn't a number and clamp infinities. */
    void setPosition (ClipPosition);

    /** Moves the start. keepLength moves the whole clip; otherwise the end stays and,
        with preserveSync, the content stays where it was in the edit. */
    void setStart (double newStart, bool preserveSync, bool keepLength);
    void setEnd (double newEnd, bool preserveSync);
    void setLength (double newLength, bool preserveStart);
    void setOffset (double newOffset);

    /** The longest the clip can be (its source's length at its speed), or the edit's maximum. */
    virtual double getMaximumLength();
    virtual double getSpeedRatio() const            { return 1.0; }
    virtual bool isLooping() const                  { return false; }

    Track* getTrack() const;
    ClipTrack* getClipTrack() const;
    void removeFromParentTrack();
    /** Moves the clip to the end of another clip track of the edit; this object
        stays the clip (see ClipTrack::addClip). */
    void moveToTrack (ClipTrack&);

    bool isDetached() const noexcept                { return detached; }
    virtual void detachFromEdit();

    juce::String getSelectableDescription() override;

    Edit& edit;
    juce::ValueTree state;
    const EditItemID itemID;

protected:
    const TrackItem::Type type;
    juce::CachedValue<double> clipStart, clipLength, clipOffset;
    bool detached = false;

private:
    // Painting asks for the track of thousands of clips at a time, and finding it
    // reads the parent's id from its text: kept until the clip changes parent or
    // the edit's tracks change. As first set, it holds the answer for no parent.
    mutable juce::ValueTree trackStateLookedUp;
    mutable Track* trackLookedUp = nullptr;
    mutable juce::uint32 trackIndexVersionLookedUp = 0;

    JUCE_DECLARE_NON_COPYABLE (Clip)
};

} // namespace tracktion_engine
