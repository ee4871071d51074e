/*
 * Keeps the registry that turns a type name into a plugin object, and the list of known external
 * plugins. The constructor fills the registry, so built-in types can be found before initialise,
 * which adds the external formats and loads the saved list. From then on a change to that list is
 * written back to the property storage.
 */
#include "PluginManager.h"
#include "Engine/core/Engine.h"
#include "LevelMeterPlugin.h"
#include "Engine/core/PropertyStorage.h"
#include "VolumeAndPanPlugin.h"
#include "effects/ChorusPlugin.h"
#include "effects/CompressorPlugin.h"
#include "effects/DelayPlugin.h"
#include "effects/EqualiserPlugin.h"
#include "effects/LowPassPlugin.h"
#include "effects/PhaserPlugin.h"
#include "effects/PitchShiftPlugin.h"
#include "effects/ReverbPlugin.h"

namespace tracktion_engine
{

PluginManager::PluginManager (Engine& e)
    : engine (e)
{
    // The engine's own types; the program adds its types after these.
    createBuiltInType<VolumeAndPanPlugin>();
    createBuiltInType<LevelMeterPlugin>();

    createBuiltInType<EqualiserPlugin>();
    createBuiltInType<ReverbPlugin>();
    createBuiltInType<DelayPlugin>();
    createBuiltInType<ChorusPlugin>();
    createBuiltInType<PhaserPlugin>();
    createBuiltInType<CompressorPlugin>();
    createBuiltInType<PitchShiftPlugin>();
    createBuiltInType<LowPassPlugin>();
}

PluginManager::~PluginManager()
{
    knownPluginList.removeChangeListener (this);
}

void PluginManager::initialise()
{
    // A second call would add the default formats twice.
    if (initialised)
        return;

    initialised = true;
    pluginFormatManager.addDefaultFormats();

    if (auto xml = engine.getPropertyStorage().getXmlProperty (SettingID::knownPluginList))
        knownPluginList.recreateFromXml (*xml);

    // Listening starts after the saved list is read, so loading it doesn't cause it to be saved
    // again.
    knownPluginList.addChangeListener (this);
}

PluginManager::BuiltInType* PluginManager::findBuiltInType (const juce::String& typeName) const
{
    // The engine's ten types take indices 0 to 9, so a program's type at 10 is tried first and can
    // replace one of the same name. The unsigned i stops at 1 and is used as i - 1, so it never
    // wraps below zero.
    for (auto i = builtInTypes.size(); i > 0; --i)
        if (builtInTypes[i - 1]->type == typeName)
            return builtInTypes[i - 1].get();

    return nullptr;
}

void PluginManager::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (auto xml = knownPluginList.createXml())
        engine.getPropertyStorage().setXmlProperty (SettingID::knownPluginList, *xml);
}

} // namespace tracktion_engine
