#pragma once

// The engine every benchmark runs on: settings in the benchmark's own folder,
// no audio device opened, no system device types.

#include "Engine/tracktion_engine.h"

namespace voxlane_bench
{

struct BenchmarkStorage  : public tracktion_engine::PropertyStorage
{
    BenchmarkStorage (const juce::String& name, const juce::File& f) : PropertyStorage (name), folder (f) {}

    juce::File getAppPrefsFolder() override
    {
        folder.createDirectory();
        return folder;
    }

    juce::File folder;
};

struct BenchmarkBehaviour  : public tracktion_engine::EngineBehaviour
{
    bool autoInitialiseDeviceManager() override     { return false; }
    bool addSystemAudioIODeviceTypes() override     { return false; }
};

/** An engine whose settings live in settingsFolder, under the benchmark's name. */
inline std::unique_ptr<tracktion_engine::Engine> createBenchmarkEngine (const juce::String& name, const juce::File& settingsFolder)
{
    return std::make_unique<tracktion_engine::Engine> (std::make_unique<BenchmarkStorage> (name, settingsFolder),
                                                       std::make_unique<tracktion_engine::UIBehaviour>(),
                                                       std::make_unique<BenchmarkBehaviour>());
}

} // namespace voxlane_bench
