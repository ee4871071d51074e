#pragma once

#include "Track.h"
#include "Engine/model/clips/Clip.h"
#include "Engine/model/clips/WaveAudioClip.h"

namespace tracktion_engine
{

class SelectionManager;

/** A track that holds clips: its clip objects follow the clip elements of its
    state, undo and redo included. */
class ClipTrack  : public Track
{
public:
    ClipTrack (Edit&, const juce::ValueTree&);
    ~ClipTrack() override;

    void initialise() override;
    bool isClipTrack() const override               { return true; }

    /** The clips sorted by start (stable on tree order); the tree itself is never reordered. */
    Clip::Array getClips() const;
    Clip* findClipForState (const juce::ValueTree&) const;
    Clip* findClipForID (EditItemID) const;

    virtual bool canContainClip (const Clip&) const     { return true; }
    virtual bool canContainClipType (TrackItem::Type) const { return true; }

    /** Adds a clip playing the file over that position. */
    WaveAudioClip::Ptr insertWaveClip (const juce::String& name, const juce::File&, ClipPosition, bool deleteExistingClips);

    /** Adds an empty clip of that type over the range and selects it when given a selection manager. */
    Clip* insertNewClip (TrackItem::Type, const juce::String& name, EditTimeRange, SelectionManager*);

    /** Adds a copy of a clip state (new ids throughout) at that index of the
        track's children (appended when -1) and returns its clip. */
    Clip* insertClipWithState (const juce::ValueTree& clipState, int treeIndex = -1);

    /** Moves a clip of the same edit here from its track (appending it), keeping
        the clip object, so holders and selections keep it. */
    bool addClip (const Clip::Ptr&);

    /** Splits a clip at a time (see the rule in splitClips); returns the new right-hand part, or nullptr. */
    Clip* splitClip (Clip&, double time);

    /** Cuts the range out of every clip on the track. */
    void deleteRegion (EditTimeRange, SelectionManager*);

    void detachFromEdit() override;

    /** Called by the edit as clip elements come and go. */
    void clipStateAdded (const juce::ValueTree&);
    void clipStateRemoved (const juce::ValueTree&);

    /** Called by the edit when the track's children were reordered (moved or sorted). */
    void clipOrderChanged();

    static Clip::Ptr createClipForState (Edit&, const juce::ValueTree&);

private:
    Clip::Array clips;  // in tree order

    // The clip object handed over while addClip moves its state between tracks.
    Clip::Ptr clipArriving;
    Clip* clipLeaving = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ClipTrack)
};

} // namespace tracktion_engine
