#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include "Engine/core/EditItemID.h"
#include "Engine/editing/Selectable.h"

namespace tracktion_engine
{

class Edit;
class FolderTrack;
class PluginList;

/** A row of the edit: a thin object over its state tree. A track removed from
    the edit stays alive for whoever still holds it, but is detached: it no
    longer belongs to the edit's track list. */
class Track  : public juce::ReferenceCountedObject,
               public Selectable
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Track>;
    using Array = juce::ReferenceCountedArray<Track>;

    Track (Edit&, const juce::ValueTree&);
    ~Track() override;

    /** Called once the object is in the edit's lists. */
    virtual void initialise() {}

    juce::String getName() const;
    /** Keeps the first 64 characters. */
    void setName (const juce::String&);
    static constexpr int maxNameLength = 64;

    bool isMuted (bool includeMutingByDestination) const;
    void setMute (bool);
    bool isSolo (bool includeIndirectSolo) const;
    void setSolo (bool);
    bool isSoloIsolate (bool includeIndirectSolo) const;
    void setSoloIsolate (bool);

    /** Audible: not muted and, while any track is soloed, soloed or solo-isolated. */
    void updateAudibility (bool anyTracksSolo);

    /** The same with the flags of the track and its folders already gathered. */
    void setAudibility (bool anyTracksSolo, bool mutedHereOrAbove, bool soloHereOrAbove, bool isolatedHereOrAbove);
    bool isAudible() const noexcept                     { return audible.load(); }

    /** Position in the edit's flat track list (document order, global tracks included), or -1. */
    int getIndexInEditTrackList() const;

    /** The track delta places away in the flat track list (or among tracks of the same parent), or nullptr. */
    Track* getSiblingTrack (int delta, bool keepWithinSameParent) const;

    /** The folder holding this track, or nullptr at the top level. */
    Track* getParentTrack() const;
    FolderTrack* getParentFolderTrack() const;

    virtual bool isAudioTrack() const           { return false; }
    virtual bool isFolderTrack() const          { return false; }
    virtual bool isMarkerTrack() const          { return false; }
    virtual bool isTempoTrack() const           { return false; }
    virtual bool isChordTrack() const           { return false; }
    virtual bool isArrangerTrack() const        { return false; }
    virtual bool isAutomationTrack() const      { return false; }
    virtual bool isClipTrack() const            { return false; }

    bool isDetached() const noexcept            { return detached; }

    juce::String getSelectableDescription() override;

    Edit& edit;
    juce::ValueTree state;
    const EditItemID itemID;
    juce::CachedValue<bool> hidden;

    /** The track's plugins, or nullptr for tracks without any. */
    PluginList* pluginList = nullptr;

    /** Called by the edit when the state leaves the edit. */
    virtual void detachFromEdit();

    /** True for the element types that are tracks. */
    static bool isTrackState (const juce::ValueTree&);

protected:
    /** For tracks that carry plugins: starts following the PLUGIN children of the state. */
    void createPluginList();

    juce::CachedValue<bool> muted, soloed, soloIsolated;

    /** A flag of this track, or (when asked) of a folder it lies in. */
    bool isFlagSetHereOrAbove (juce::CachedValue<bool> Track::* flag, bool includeParents) const;
    std::atomic<bool> audible { true };
    bool detached = false;

private:
    std::unique_ptr<PluginList> ownedPluginList;

    JUCE_DECLARE_NON_COPYABLE (Track)
};

} // namespace tracktion_engine
