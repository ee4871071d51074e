#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "EditItemID.h"
#include "EditTimeRange.h"
#include "PluginWindowState.h"

namespace tracktion_engine
{

class Edit;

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

/** The base of every plugin on a track or on the master bus. Its settings live
    in its PLUGIN tree; the audio thread works on cached copies. */
class Plugin  : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<Plugin>;
    using Array = juce::ReferenceCountedArray<Plugin>;

    explicit Plugin (PluginCreationInfo);
    ~Plugin() override;

    virtual juce::String getName() const = 0;
    virtual juce::String getPluginType() = 0;

    virtual void initialise (const PluginInitialisationInfo&)   {}
    virtual void deinitialise()                                 {}
    virtual void reset()                                        {}

    /** Processes a block in place; the default passes the audio through. */
    virtual void applyToBuffer (const PluginRenderContext&)     {}

    virtual bool canBeDisabled()                                { return true; }
    bool isEnabled() const                                      { return enabled.get(); }
    void setEnabled (bool shouldBeEnabled);

    /** A plugin's window state, which the program's window hooks look at. */
    struct WindowState  : public PluginWindowState
    {
        WindowState (Plugin&, Engine&);
        Plugin& plugin;
    };

    Edit& edit;
    juce::ValueTree state;
    EditItemID itemID;
    std::unique_ptr<WindowState> windowState;

protected:
    juce::CachedValue<bool> enabled;

    JUCE_DECLARE_NON_COPYABLE (Plugin)
};

} // namespace tracktion_engine
