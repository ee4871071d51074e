#pragma once

#include "Plugin.h"

namespace tracktion_engine
{

/** A plugin hosted through JUCE's plugin formats (type "vst"; VST3 on this
    platform).

    The PLUGIN state names the plugin (name, manufacturer, uniqueId, filename,
    format) and keeps its own settings as a base64 chunk in "state". The
    instance is made on the message thread when the object is, at the device's
    sample rate, with stereo in and out and no MIDI. The chunk is written only
    by Edit::flushPluginStateIfNeeded, after the plugin reported a change (which
    marks the edit changed). When the plugin says its parameters changed (their
    names, units or number), an open window of it is rebuilt through the
    UIBehaviour. A plugin that can't be loaded keeps its state and passes audio
    through.
*/
class ExternalPlugin  : public Plugin,
                        private juce::AudioProcessorListener,
                        private juce::AsyncUpdater
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<ExternalPlugin>;

    explicit ExternalPlugin (PluginCreationInfo);
    ~ExternalPlugin() override;

    static constexpr const char* xmlTypeName = "vst";

    juce::String getName() const override;
    juce::String getPluginType() override                   { return xmlTypeName; }
    juce::String getSelectableDescription() override;

    void initialise (const PluginInitialisationInfo&) override;
    void deinitialise() override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;
    int getNumOutputChannelsGivenInputs (int numInputChannels) override;

    /** Loads the chunk of the other state, when it has one. */
    void restorePluginStateFromValueTree (const juce::ValueTree&) override;
    void flushPluginStateToValueTree() override;
    juce::ValueTree createStateCopy() override;

    //==============================================================================
    /** The hosted instance, or nullptr when the plugin couldn't be loaded. */
    juce::AudioPluginInstance* getAudioPluginInstance() const noexcept     { return instance.get(); }

    const juce::PluginDescription& getPluginDescription() const noexcept   { return description; }

    /** Why loading failed; empty when the instance exists. */
    juce::String getLoadError() const                                       { return loadError; }

    /** The description as stored on a PLUGIN state, and back. */
    static void writeDescription (juce::ValueTree&, const juce::PluginDescription&);
    static juce::PluginDescription readDescription (const juce::ValueTree&);

private:
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String loadError;
    juce::StringArray parameterInfo;
    std::atomic<bool> parameterInfoMayHaveChanged { false };

    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer midiScratch;
    bool prepared = false;

    void loadInstance();
    void loadChunk (const juce::String& base64);
    void rebuildWindowIfParametersChanged();
    static juce::StringArray describeParameters (juce::AudioProcessor&);

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE (ExternalPlugin)
};

} // namespace tracktion_engine
