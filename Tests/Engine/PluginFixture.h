#pragma once

// What the plugin tests share: a built-in plugin type written the way the
// program writes its own (the overrides, parameters and cached values the
// noise gate uses, so this also keeps that list compiling against the base
// class), and an edit with one audio track whose plugins are at hand.

#include <gtest/gtest.h>

#include "Engine/model/tracks/AudioTrack.h"
#include "Engine/model/Edit.h"
#include "Engine/core/IDs.h"
#include "Engine/plugins/LevelMeterPlugin.h"
#include "Engine/plugins/PluginCache.h"
#include "Engine/plugins/PluginList.h"
#include "Engine/plugins/PluginManager.h"
#include "Engine/plugins/VolumeAndPanPlugin.h"
#include "Support/TestEngine.h"

namespace voxlane_test
{

/** A gain with a threshold setting: "gain" (0..2, default 1) and "threshold"
    (-90..0 dB, default -40) are parameters on cached values, "expandermode" is a
    state-only flag. Records the property changes it hears. */
class TestGainPlugin  : public tracktion_engine::Plugin
{
public:
    explicit TestGainPlugin (tracktion_engine::PluginCreationInfo info)
        : tracktion_engine::Plugin (info)
    {
        gainParam = addParam ("gain", "Gain", { 0.0f, 2.0f },
                              [] (float v) { return juce::String (v, 2); },
                              [] (const juce::String& s) { return static_cast<float> (s.getDoubleValue()); });
        thresholdParam = addParam ("threshold", "Threshold", { -90.0f, 0.0f },
                                   [] (float v) { return juce::String::formatted ("%.2f dB", (double) v); },
                                   [] (const juce::String& s) { return static_cast<float> (s.getDoubleValue()); });

        auto* um = getUndoManager();
        gainValue.referTo (state, "gain", um, 1.0f);
        gainParam->attachToCurrentValue (gainValue);
        thresholdValue.referTo (state, "threshold", um, -40.0f);
        thresholdParam->attachToCurrentValue (thresholdValue);
        expanderMode.referTo (state, "expandermode", um, false);
    }

    ~TestGainPlugin() override
    {
        notifyListenersOfDeletion();
        gainParam->detachFromCurrentValue();
        thresholdParam->detachFromCurrentValue();
    }

    static constexpr const char* xmlTypeName = "testgain";

    juce::String getSelectableDescription() override                { return "Test Gain Plugin"; }
    juce::String getPluginType() override                           { return xmlTypeName; }
    juce::String getShortName (int) override                        { return "TG"; }
    void initialise (const tracktion_engine::PluginInitialisationInfo& info) override  { sampleRate = info.sampleRate; }
    void deinitialise() override                                    {}
    void reset() override                                           {}

    void applyToBuffer (const tracktion_engine::PluginRenderContext& rc) override
    {
        if (rc.destBuffer != nullptr)
            rc.destBuffer->applyGain (rc.bufferStartSample, rc.bufferNumSamples, gainParam->getCurrentValue());
    }

    int getNumOutputChannelsGivenInputs (int numInputs) override    { return numInputs; }
    juce::String getName() const override                           { return "Test Gain"; }

    void restorePluginStateFromValueTree (const juce::ValueTree& v) override
    {
        restoreValue (gainValue, v);
        restoreValue (thresholdValue, v);
        restoreValue (expanderMode, v);

        for (auto* p : getAutomatableParameters())
            p->updateFromAttachedValue();
    }

    void valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id) override
    {
        if (v == state)
            propertiesHeard.add (id.toString());

        tracktion_engine::Plugin::valueTreePropertyChanged (v, id);
    }

    template <typename Type>
    static void restoreValue (juce::CachedValue<Type>& value, const juce::ValueTree& v)
    {
        if (v.hasProperty (value.getPropertyID()))
            value = juce::VariantConverter<Type>::fromVar (v.getProperty (value.getPropertyID()));
        else
            value.resetToDefault();
    }

    tracktion_engine::AutomatableParameter::Ptr gainParam, thresholdParam;
    juce::CachedValue<float> gainValue, thresholdValue;
    juce::CachedValue<bool> expanderMode;
    juce::StringArray propertiesHeard;
    double sampleRate = 0.0;
};

/** Plugin windows that are plain components off the desktop, counted. */
struct WindowCountingUI  : public tracktion_engine::UIBehaviour
{
    std::unique_ptr<juce::Component> createPluginWindow (tracktion_engine::PluginWindowState& ws) override
    {
        ++numWindowsMade;

        if (auto* pluginState = dynamic_cast<tracktion_engine::Plugin::WindowState*> (&ws))
            lastPlugin = &pluginState->plugin;

        auto window = std::make_unique<juce::Component>();
        window->setBounds (ws.lastWindowBounds.withSize (300, 200));
        return window;
    }

    int numWindowsMade = 0;
    tracktion_engine::Plugin* lastPlugin = nullptr;
};

/** An edit with one new audio track, the test type registered. */
class PluginFixture
{
public:
    PluginFixture()
        : PluginFixture (std::make_unique<tracktion_engine::UIBehaviour>()) {}

    explicit PluginFixture (std::unique_ptr<tracktion_engine::UIBehaviour> ui)
        : engine (std::move (ui))
    {
        engine->getPluginManager().createBuiltInType<TestGainPlugin>();
        edit = makeEdit();
        edit->ensureNumberOfAudioTracks (1);
    }

    std::unique_ptr<tracktion_engine::Edit> makeEdit (const juce::ValueTree& state = {}) const
    {
        return std::make_unique<tracktion_engine::Edit> (
            tracktion_engine::Edit::Options { *engine, state, tracktion_engine::ProjectItemID (0, 1) });
    }

    /** Saves the edit's tree as text and opens a fresh edit on what was saved. */
    void saveAndReload()
    {
        auto saved = edit->state.toXmlString();
        edit.reset();
        edit = makeEdit (juce::ValueTree::fromXml (saved));
    }

    tracktion_engine::AudioTrack& track() const     { return *tracktion_engine::getAudioTracks (*edit)[0]; }
    tracktion_engine::PluginList& plugins() const   { return *track().pluginList; }

    tracktion_engine::Plugin::Ptr create (const juce::String& type) const
    {
        return edit->getPluginCache().createNewPlugin (type, {});
    }

    /** The element types of a tree's children, plugins with their type: "AUDIOCLIP volume level". */
    static juce::String childSummary (const juce::ValueTree& v)
    {
        juce::StringArray items;

        for (auto child : v)
            items.add (child.hasType (tracktion_engine::IDs::PLUGIN) ? child[tracktion_engine::IDs::type].toString()
                                                                      : child.getType().toString());

        return items.joinIntoString (" ");
    }

    TestEngine engine;
    std::unique_ptr<tracktion_engine::Edit> edit;
};

} // namespace voxlane_test
