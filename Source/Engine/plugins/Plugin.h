#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "AutomatableParameter.h"
#include "Engine/core/EditItemID.h"
#include "Engine/core/EditTimeRange.h"
#include "PluginWindowState.h"
#include "Engine/editing/Selectable.h"

namespace tracktion_engine
{

class Edit;
class Track;

/** What a plugin is built from: its edit and its PLUGIN state. */
struct PluginCreationInfo
{
    PluginCreationInfo (Edit& e, const juce::ValueTree& v, bool isNew)
        : edit (e), state (v), isNewPlugin (isNew) {}

    Edit& edit;
    juce::ValueTree state;
    bool isNewPlugin = false;
};

/** The playback or render settings a plugin is prepared with. */
struct PluginInitialisationInfo
{
    double startTime = 0.0;
    double sampleRate = 44100.0;
    int blockSizeSamples = 512;
};

/** One block of audio to process in place. */
struct PluginRenderContext
{
    juce::AudioBuffer<float>* destBuffer = nullptr;
    int bufferStartSample = 0;
    int bufferNumSamples = 0;
    EditTimeRange editTime;
    bool isPlaying = false;
    bool isRendering = false;
};

/** The base of every plugin on a track or on the master bus.

    A plugin is a thin object over its PLUGIN tree, which holds everything that
    is saved: its type, id, the "enabled" flag and its parameter values (as
    properties the parameters are attached to). The audio thread never reads the
    tree; it works on atomic copies the plugin keeps up to date on the message
    thread. Objects are made by the edit's PluginCache; a plugin whose state
    leaves its edit is detached and stays alive only for whoever still holds it.
*/
class Plugin  : public juce::ReferenceCountedObject,
                public Selectable,
                protected juce::ValueTree::Listener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Plugin>;
    using Array = juce::ReferenceCountedArray<Plugin>;

    explicit Plugin (PluginCreationInfo);
    ~Plugin() override;

    //==============================================================================
    juce::String getSelectableDescription() override;

    /** The type written to the state's "type" property. */
    virtual juce::String getPluginType() = 0;

    /** The name shown to the user. */
    virtual juce::String getName() const = 0;

    /** A short form of the name; by default the name cut to the suggested length. */
    virtual juce::String getShortName (int suggestedMaxLength);

    //==============================================================================
    /** Prepares for playback or a render (message thread for playback, the render's thread for renders). */
    virtual void initialise (const PluginInitialisationInfo&)   {}
    virtual void deinitialise()                                 {}

    /** Clears whatever the plugin carries from one block to the next (tails, envelopes). */
    virtual void reset()                                        {}

    /** Processes a block in place; the default passes the audio through. */
    virtual void applyToBuffer (const PluginRenderContext&)     {}

    virtual int getNumOutputChannelsGivenInputs (int numInputChannels)  { return numInputChannels; }

    //==============================================================================
    /** Takes the settings of another PLUGIN tree of the same type (a preset, a copy),
        through the undo manager. The default handles the attached parameter values:
        each takes the tree's property, or its default when the tree lacks it. */
    virtual void restorePluginStateFromValueTree (const juce::ValueTree&);

    /** Writes what the plugin holds outside its tree (here: the window position) into
        the tree. Edit::flushPluginStateIfNeeded calls it for a plugin marked dirty. */
    virtual void flushPluginStateToValueTree();

    /** A copy of the state holding all the plugin holds now, also what it keeps
        outside the tree until flushed (an external plugin's own settings), without
        touching the state itself. Message thread. */
    virtual juce::ValueTree createStateCopy()                   { return state.createCopy(); }

    void markAsDirty() noexcept                 { dirty = true; }
    bool isDirty() const noexcept               { return dirty.load(); }
    void clearDirtyFlag() noexcept              { dirty = false; }

    //==============================================================================
    /** Plugins that are part of a track's mixing (volume, meter) can't be switched off. */
    virtual bool canBeDisabled()                                { return true; }

    bool isEnabled() const noexcept                             { return enabledFlag.load (std::memory_order_relaxed); }

    /** Undoable; ignored (the plugin stays enabled) when canBeDisabled() is false. */
    void setEnabled (bool shouldBeEnabled);

    /** The engine's own switch, property "process" (default on, not undoable): a
        plugin that isn't processing is left out of playback and renders while
        keeping its user-facing "enabled" flag. */
    bool isProcessingEnabled() const noexcept                   { return processingFlag.load (std::memory_order_relaxed); }
    void setProcessingEnabled (bool shouldProcess);

    /** What the audio graph asks before calling applyToBuffer. */
    bool shouldProcess() const noexcept                         { return isEnabled() && isProcessingEnabled(); }

    //==============================================================================
    /** Makes a parameter of this plugin. Attach it to a CachedValue on the state to
        give it a saved value (AutomatableParameter::attachToCurrentValue). */
    AutomatableParameter::Ptr addParam (const juce::String& paramID, const juce::String& name,
                                        juce::NormalisableRange<float> valueRange,
                                        std::function<juce::String (float)> valueToString = {},
                                        std::function<float (const juce::String&)> stringToValue = {});

    juce::Array<AutomatableParameter*> getAutomatableParameters() const;
    int getNumAutomatableParameters() const noexcept            { return parameters.size(); }
    AutomatableParameter* getAutomatableParameter (int index) const noexcept  { return parameters[index].get(); }
    AutomatableParameter::Ptr getAutomatableParameterByID (const juce::String& paramID) const;

    //==============================================================================
    /** The track whose plugin list holds this plugin, or nullptr (master plugins, not in a list, detached). */
    Track* getOwnerTrack() const;

    /** Removes the plugin's state from its parent (undoable), which takes it out
        of its list; its window is closed. The master volume plugin stays. */
    void deleteFromParent();

    /** True once the plugin's state has left its edit (or the edit has gone). */
    bool isDetached() const noexcept                            { return detached; }

    /** The edit's undo manager, the one every plugin value is bound to. */
    juce::UndoManager* getUndoManager() const noexcept;

    //==============================================================================
    /** Called by the player after the plugin has processed a block: samples that
        are not finite (a plugin's NaN or infinity would make every later sample
        of the mix so) become silence, and the user is told once, on the message
        thread, which effect made them. Allocates nothing and takes no lock. */
    void silenceNonFiniteOutput (const PluginRenderContext&);

    //==============================================================================
    /** A plugin's window state, which the program's window hooks look at. */
    struct WindowState  : public PluginWindowState
    {
        explicit WindowState (Plugin&);
        Plugin& plugin;
    };

    Edit& edit;
    juce::ValueTree state;
    const EditItemID itemID;
    std::unique_ptr<WindowState> windowState;

protected:
    /** Keeps the engine's own properties up to date: "process" switches processing,
        "enabled" the enabled flag, and any change to the state counts as a change of
        the plugin (Selectable::changed). Subclasses that override it call it too. */
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    juce::CachedValue<bool> enabled;

private:
    friend class PluginCache;

    std::atomic<bool> enabledFlag { true }, processingFlag { true }, dirty { false };
    std::atomic<bool> madeNonFiniteOutput { false };

    struct NonFiniteReport  : public juce::AsyncUpdater
    {
        explicit NonFiniteReport (Plugin& p) : plugin (p) {}
        void handleAsyncUpdate() override;
        Plugin& plugin;
    };

    NonFiniteReport nonFiniteReport { *this };
    AutomatableParameter::Array parameters;
    bool detached = false, listening = false;

    /** Called by the cache once the object is complete, so the subclass's own
        CachedValues hear of a change before the plugin does. */
    void startListeningToState();

    /** Called by the cache when the state leaves the edit (or the edit goes). */
    void detachFromEdit();

    JUCE_DECLARE_NON_COPYABLE (Plugin)
};

} // namespace tracktion_engine
