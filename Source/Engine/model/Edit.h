#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <unordered_map>
#include "Engine/core/ProjectItemID.h"
#include "Engine/core/EditItemID.h"
#include "Engine/core/EditTimeRange.h"
#include "Engine/model/tracks/Track.h"
#include "Engine/model/ValueRepair.h"

namespace tracktion_engine
{

class Engine;
class AudioTrack;
class MarkerTrack;
class TempoSequence;
class Plugin;
class PluginCache;
class PluginList;
class TransportControl;
class VolumeAndPanPlugin;

/** One edit: tracks, clips, plugins and settings, all kept in the EDIT state
    tree, which is the only store (saving writes the tree as it is). Model
    objects follow the tree, undo and redo included; the edit never reorders
    the tree's children and keeps elements and properties it doesn't know. */
class Edit  : private juce::ValueTree::Listener,
              private juce::ChangeListener,
              private juce::Timer
{
public:
    enum Role
    {
        forEditing,
        forRendering,
        forExamining
    };

    struct LoadContext {};

    struct Options
    {
        Engine& engine;
        juce::ValueTree editState;
        ProjectItemID editProjectItemID = {};
        Role role = forEditing;
        LoadContext* loadContext = nullptr;
        int numUndoLevelsToStore = 30;
        std::function<juce::File()> editFileRetriever = {};
        std::function<juce::File (const juce::String&)> filePathResolver = {};
    };

    /** Builds the model on the given tree (or a new one), adding only the engine
        elements that are missing, without recording undo steps. */
    explicit Edit (Options);

    /** Lets go of the model objects; the tree is left as it is. */
    ~Edit() override;

    Engine& engine;
    juce::ValueTree state;

    /** Clip starts are kept within this many seconds (48 hours). */
    static constexpr double maximumLength = 172800.0;

    //==============================================================================
    juce::UndoManager& getUndoManager() noexcept        { return undoManager; }

    /** Both stop a recording first (keeping its takes). */
    void undo();
    void redo();

    /** While any of these exists, the edit holds back starting a new undo transaction. */
    struct UndoTransactionInhibitor
    {
        explicit UndoTransactionInhibitor (Edit&);
        UndoTransactionInhibitor (const UndoTransactionInhibitor&);
        ~UndoTransactionInhibitor();

    private:
        juce::WeakReference<Edit> edit;
    };

    /** Ends the current undo transaction now if the 350 ms wait is running and
        nothing holds it back, as if the wait had ended. For tests. */
    void flushUndoTransactionTimer();

    /** How the edit asks whether a mouse button is held (replaceable in tests). */
    std::function<bool()> isMouseButtonDown;

    static constexpr int undoTransactionDelayMs = 350;

    //==============================================================================
    bool hasChangedSinceSaved() const noexcept          { return changed; }
    void resetChangedStatus();
    void markAsChanged();

    //==============================================================================
    /** The latest clip end over every clip track, 0 with no clips. */
    double getLength() const;

    /** Appends audio tracks until the edit holds that many. */
    void ensureNumberOfAudioTracks (int);

    /** Appends a new audio track (with its default plugins) after the given track, or at the end. */
    juce::ReferenceCountedObjectPtr<AudioTrack> insertNewAudioTrack (const juce::String& name, Track* after = nullptr);

    MarkerTrack* getMarkerTrack() const;
    TempoSequence& getTempoSequence() const             { return *tempoSequence; }
    bool areAnyTracksSolo() const;

    /** Both take constant time: the edit keeps its tracks by id. */
    Track* findTrackForState (const juce::ValueTree&) const;
    Track* findTrackForID (EditItemID) const;

    /** Changes whenever a track object comes, goes or is filed under another id,
        so that a lookup of findTrackForState() can be kept until it does. */
    juce::uint32 getTrackIndexVersion() const noexcept  { return trackIndexVersion; }

    ProjectItemID getProjectItemID() const;

    /** The stored numbers this edit found unusable (not finite, out of range) and put
        right in its tree when it was built; empty for a sound file. The repairs are
        not undo steps and don't mark the edit as changed: the file keeps its old
        values until the user saves. */
    const ValueRepairLog& getValuesRepairedOnLoad() const noexcept     { return valuesRepairedOnLoad; }

    //==============================================================================
    /** Makes and keeps the edit's plugin objects. */
    PluginCache& getPluginCache() const noexcept        { return *pluginCache; }

    /** The plugin under MASTERVOLUME; null only when a file holds some other type there. */
    juce::ReferenceCountedObjectPtr<VolumeAndPanPlugin> getMasterVolumePlugin() const;

    /** The plugins under MASTERPLUGINS, applied to the whole mix. */
    PluginList& getMasterPluginList() const noexcept    { return *masterPluginList; }

    /** Notes that a plugin's state changed outside the tree (an external plugin's
        own settings, a window move): the edit counts as changed, and the plugin's
        state is written to the tree by the next flushPluginStateIfNeeded(). */
    void pluginChanged (Plugin&);

    /** Writes a changed plugin's outside state (chunk, window position) into its PLUGIN tree. */
    void flushPluginStateIfNeeded (Plugin&);

    /** Writes the outside state of every plugin of the edit into its tree, changed
        or not: what a save calls before it writes the tree. Message thread. */
    void flushAllPluginStates();

    /** A new id, unique in this edit. */
    EditItemID createNewItemID();

    /** Gives every track, clip and plugin element in the tree new ids. */
    void assignNewIDs (juce::ValueTree&);

    //==============================================================================
    /** Plays and records the edit. */
    TransportControl& getTransport() const noexcept     { return *transportControl; }

    /** Builds the playback graph and input routing of the playback context again
        (if there is one), keeping the transport's state. */
    void restartPlayback();

    //==============================================================================
    juce::CachedValue<bool> playInStopEnabled, recordingPunchInOut;
    juce::CachedValue<double> masterFadeIn, masterFadeOut;

    std::function<juce::File()> editFileRetriever;
    std::function<juce::File (const juce::String&)> filePathResolver;

    const Role role;

private:
    juce::UndoManager undoManager;
    ValueRepairLog valuesRepairedOnLoad;
    std::unique_ptr<TempoSequence> tempoSequence;
    std::unique_ptr<PluginCache> pluginCache;
    std::unique_ptr<PluginList> masterPluginList;
    juce::ReferenceCountedObjectPtr<VolumeAndPanPlugin> masterVolumePlugin;
    Track::Array trackObjects;

    // The track objects by the id their state holds, so that finding the object
    // of a state doesn't search every track (building an edit of nested folders
    // would otherwise search once per track per level).
    std::unordered_multimap<juce::uint64, Track*> tracksByID;
    juce::uint32 trackIndexVersion = 0;
    std::unique_ptr<TransportControl> transportControl;
    bool isBeingDestroyed = false;
    juce::uint64 nextID = 1;
    bool changed = false;
    int numInhibitors = 0;

    void addMissingElements (const ProjectItemID&);
    void scanAndAssignIDs();
    void createTrackObjects (const juce::ValueTree& trackState);
    void removeTrackObjects (const juce::ValueTree& trackState);
    void addToTrackIndex (Track&);
    void removeFromTrackIndex (Track&);
    bool isInEdit (const juce::ValueTree& parent) const;
    void updateAudibility();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Edit)
    JUCE_DECLARE_NON_COPYABLE (Edit)
};

/** Every track of the edit in document order, folders descended into. */
juce::Array<Track*> getAllTracks (const Edit&);

/** Every audio track of the edit in document order, folders descended into. */
juce::Array<AudioTrack*> getAudioTracks (const Edit&);

} // namespace tracktion_engine
