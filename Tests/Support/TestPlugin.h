#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tracktion_engine { class Engine; }

namespace voxlane_test
{

/** The real VST3 plugin built for the tests (Tests/Support/GainPlugin): a
    stereo gain whose "Gain" parameter runs from -30 to +6 dB (0 dB at first)
    and whose "Show Factor" switch renames the gain's unit, after which the
    plugin says that its parameter information changed. Its own editor is
    360 x 120 pixels with a slider from x 20 to 340 at y 40 to 80, on the
    colour 0xff204060. */
struct TestPlugin
{
    static constexpr const char* name = "Voxlane Test Gain";
    static constexpr juce::uint32 editorColour = 0xff204060;

    /** The bundle, and the folder that holds nothing else: the place to scan. */
    static juce::File getBundle();
    static juce::File getFolder();

    /** Scans the folder with the engine's VST3 format into the engine's list of
        known plugins, with the scanner the plugin list dialog uses. Returns the
        description found, or an empty one. */
    static juce::PluginDescription scan (tracktion_engine::Engine&);

    /** The hosted instance's parameter of that name, or nullptr. */
    static juce::AudioProcessorParameter* findParameter (juce::AudioProcessor&, const juce::String& parameterName);

    /** The gain parameter's normalised value for a level in dB. */
    static float normalisedGain (float decibels)     { return (decibels + 30.0f) / 36.0f; }
};

} // namespace voxlane_test
