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

/** Four clips per track over the whole length, each playing its own stretch of
    the track's source, with gains, fades and track volumes; master fades too.
    Returns the number of clips made. */
inline int buildPodcastEdit (tracktion_engine::Edit& edit, const juce::Array<juce::File>& sources, double length)
{
    edit.ensureNumberOfAudioTracks (sources.size());
    auto tracks = tracktion_engine::getAudioTracks (edit);
    const int clipsPerTrack = 4;
    const double segment = length / clipsPerTrack;
    int numClips = 0;

    for (int t = 0; t < tracks.size(); ++t)
    {
        auto* track = tracks.getUnchecked (t);

        if (auto* volume = track->getVolumePlugin())
        {
            volume->setVolumeDb (-3.0f + (float) (t % 4));
            volume->setPan ((float) ((t % 3) - 1) * 0.3f);
        }

        for (int c = 0; c < clipsPerTrack; ++c)
        {
            // Small gaps between the clips, staggered per track; the last clip of
            // the first track ends at the edit's end.
            auto start = c * segment + (c == 0 ? 0.0 : 0.5 + 0.1 * t);
            auto end = (c + 1) * segment - (c == clipsPerTrack - 1 && t == 0 ? 0.0 : 0.25 + 0.05 * t);
            auto clip = track->insertWaveClip (sources[t].getFileNameWithoutExtension() + " " + juce::String (c + 1),
                                               sources[t], { { start, end }, start }, false);

            if (clip == nullptr)
                continue;

            clip->setGainDB (-2.0f + (float) ((t + c) % 5));
            clip->setFadeIn (0.5 + 0.25 * c);
            clip->setFadeOut (1.0 + 0.1 * t);
            ++numClips;
        }
    }

    edit.masterFadeIn = 2.0;
    edit.masterFadeOut = 5.0;
    return numClips;
}

} // namespace voxlane_bench
