#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "Plugin.h"

namespace tracktion_engine
{

class Engine;

/** The plugin types the engine can make: built-in types registered by name, and
    external plugins through JUCE's plugin formats. The list of known external
    plugins is kept in the settings file. */
class PluginManager  : private juce::ChangeListener
{
public:
    explicit PluginManager (Engine&);
    ~PluginManager() override;

    /** Registers the plugin formats and reads the known-plugin list. */
    void initialise();

    struct BuiltInType
    {
        explicit BuiltInType (const juce::String& typeName) : type (typeName) {}
        virtual ~BuiltInType() = default;

        virtual Plugin::Ptr create (PluginCreationInfo) = 0;

        const juce::String type;
    };

    template <typename PluginClass>
    struct BuiltInTypeBase  : public BuiltInType
    {
        BuiltInTypeBase() : BuiltInType (PluginClass::xmlTypeName) {}
        Plugin::Ptr create (PluginCreationInfo info) override    { return new PluginClass (info); }
    };

    template <typename PluginClass>
    void createBuiltInType()        { builtInTypes.push_back (std::make_unique<BuiltInTypeBase<PluginClass>>()); }

    /** The registered type with that name (the latest registration wins), or nullptr. */
    BuiltInType* findBuiltInType (const juce::String& typeName) const;

    Engine& engine;
    std::vector<std::unique_ptr<BuiltInType>> builtInTypes;
    juce::KnownPluginList knownPluginList;
    juce::AudioPluginFormatManager pluginFormatManager;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    bool initialised = false;

    JUCE_DECLARE_NON_COPYABLE (PluginManager)
};

} // namespace tracktion_engine
