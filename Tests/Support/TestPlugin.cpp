/*
 * Finds the test plugin by scanning its folder into the engine's known-plugin list and then
 * searching that list by name.
 */
#include "TestPlugin.h"
#include "Engine/tracktion_engine.h"

namespace voxlane_test
{

juce::File TestPlugin::getBundle()
{
    return juce::File (VOXLANE_TEST_PLUGIN_BUNDLE);
}

juce::File TestPlugin::getFolder()
{
    return getBundle().getParentDirectory();
}

juce::PluginDescription TestPlugin::scan (tracktion_engine::Engine& engine)
{
    auto& manager = engine.getPluginManager();
    juce::AudioPluginFormat* vst3 = nullptr;

    for (auto* format : manager.pluginFormatManager.getFormats())
        if (format->getName() == "VST3")
            vst3 = format;

    if (vst3 == nullptr)
        return {};

    // The scan is recursive; the temporary file is where the scanner notes a plugin that crashes
    // it.
    juce::PluginDirectoryScanner scanner (manager.knownPluginList, *vst3, juce::FileSearchPath (getFolder().getFullPathName()),
                                          true, engine.getTemporaryFileManager().getTempFile ("PluginScanDeadMansPedal"));
    juce::String scanned;

    // Each call handles one file until none is left. Passing true skips files already listed and
    // up to date, so the result is looked up in the list, not taken from this scan.
    while (scanner.scanNextFile (true, scanned))
    {}

    for (auto& type : manager.knownPluginList.getTypes())
        if (type.name == name)
            return type;

    return {};
}

juce::AudioProcessorParameter* TestPlugin::findParameter (juce::AudioProcessor& processor, const juce::String& parameterName)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (128) == parameterName)
            return parameter;

    return nullptr;
}

} // namespace voxlane_test
