// Feeds the settings file: the bytes are written as the engine's "Settings.xml"
// and loaded by a new ApplicationSettings store, then read the way start-up
// reads it: every value, the program's own keys, the render settings, the known
// plugin list, the saved audio device state (opened on a JUCE device manager
// offering only the null device, as the engine does) and the wave-input pairing
// and enablement for the open null device.

#include "FuzzSupport.h"
#include "App/Settings/SettingKeys.h"
#include "Engine/core/ApplicationSettings.h"
#include "Engine/devices/DeviceManager.h"
#include "Engine/devices/NullAudioIODeviceType.h"
#include "Engine/render/RenderOptions.h"

namespace
{
    const juce::String editId ("fuzz-edit");

    juce::File getSettingsFile()
    {
        return voxlane_fuzz::getSettingsFolder().getChildFile (tracktion_engine::ApplicationSettings::getFileName());
    }

    /** Opens a device as the engine does at start-up; its state, if it was chosen, as saved. */
    std::unique_ptr<juce::XmlElement> openNullDevice (const juce::XmlElement* savedState, bool choose = false)
    {
        juce::AudioDeviceManager devices;
        devices.addAudioDeviceType (std::make_unique<tracktion_engine::NullAudioIODeviceType>());
        juce::ignoreUnused (devices.initialise (128, 2, savedState, true));

        if (choose)
        {
            auto setup = devices.getAudioDeviceSetup();
            setup.bufferSize = 256;
            devices.setAudioDeviceSetup (setup, true);
        }

        auto state = devices.createStateXml();
        devices.closeAudioDevice();
        return state;
    }
}

void voxlane_fuzz::writeSeeds (const juce::File& folder)
{
    using tracktion_engine::SettingID;
    auto& engine = getEngine();
    auto& storage = engine.getPropertyStorage();

    auto* settings = tracktion_engine::ApplicationSettings::getInstance();
    settings->setValue (Brevane::SettingKeys::language, "Japanese");
    settings->setValue (Brevane::SettingKeys::automaticallySyncTime, true);
    settings->setValue (Brevane::SettingKeys::padNormalizeAtAssigning, false);

    tracktion_engine::RenderOptions render (engine);
    render.setFormat (tracktion_engine::RenderOptions::mp3);
    render.setSampleRate (48000);
    render.saveToUserSettings (editId);
    render.saveToUserSettings ({});

    juce::KnownPluginList plugins;
    juce::PluginDescription description;
    description.name = "Gate";
    description.pluginFormatName = "VST3";
    description.fileOrIdentifier = "/usr/lib/vst3/Gate.vst3";
    plugins.addType (description);
    storage.setXmlProperty (SettingID::knownPluginList, *plugins.createXml());

    if (auto state = openNullDevice (nullptr, true))
        storage.setXmlProperty (SettingID::audioDeviceState, *state);

    engine.getDeviceManager().setStereoPair (0, true);
    engine.getDeviceManager().saveWaveInputEnablement();

    settings->saveIfNeeded();
    juce::MemoryBlock bytes;
    getSettingsFile().loadFileAsData (bytes);
    writeSeed (folder, "everything.xml", bytes);
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace voxlane_fuzz;
    using tracktion_engine::SettingID;
    auto& engine = getEngine();
    auto& storage = engine.getPropertyStorage();

    // The old store goes first: it would save itself over the input if it had changes.
    tracktion_engine::ApplicationSettings::deleteInstance();
    writeInput (getSettingsFile(), data, size);
    auto* settings = tracktion_engine::ApplicationSettings::getInstance();

    auto& all = settings->getAllProperties();

    for (int i = 0; i < all.size(); ++i)
        juce::ignoreUnused (settings->getXmlValue (all.getAllKeys()[i]));

    juce::ignoreUnused (settings->getValue (Brevane::SettingKeys::language),
                        settings->getBoolValue (Brevane::SettingKeys::automaticallySyncTime, false),
                        settings->getBoolValue (Brevane::SettingKeys::padNormalizeAtAssigning, true));

    {
        tracktion_engine::RenderOptions render (engine);
        render.loadFromUserSettings (editId);
    }

    if (auto xml = storage.getXmlProperty (SettingID::knownPluginList))
    {
        juce::KnownPluginList plugins;
        plugins.recreateFromXml (*xml);
    }

    // Opening a device takes milliseconds; without a saved state there is nothing of the input in it.
    if (auto savedState = storage.getXmlProperty (SettingID::audioDeviceState))
        juce::ignoreUnused (openNullDevice (savedState.get()));

    engine.getDeviceManager().rebuildWaveDeviceList();
    dispatchPendingMessages();
    return 0;
}
