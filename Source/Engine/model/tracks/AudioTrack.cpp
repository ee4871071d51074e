/*
 * Gives a clip track its plugins and finds the volume and meter plugins among them. Initialising
 * builds the clips and then the plugin list; until that has run, the plugin lookups return
 * nullptr. A default track state carries both plugins from the start.
 */
#include "AudioTrack.h"
#include "Engine/model/Edit.h"
#include "Engine/core/IDs.h"
#include "Engine/plugins/LevelMeterPlugin.h"
#include "Engine/plugins/PluginList.h"
#include "Engine/plugins/VolumeAndPanPlugin.h"
#include "Engine/core/VolumeFaderMaths.h"

namespace tracktion_engine
{

AudioTrack::AudioTrack (Edit& e, const juce::ValueTree& v)
    : ClipTrack (e, v)
{
}

AudioTrack::~AudioTrack() = default;

void AudioTrack::initialise()
{
    ClipTrack::initialise();
    createPluginList();
}

int AudioTrack::getAudioTrackNumber() const
{
    if (isDetached())
        return 0;

    // indexOf gives -1 for a track that isn't listed, which the + 1 turns into 0; the first audio
    // track gets 1.
    return getAudioTracks (edit).indexOf (const_cast<AudioTrack*> (this)) + 1;
}

VolumeAndPanPlugin* AudioTrack::getVolumePlugin() const
{
    return pluginList != nullptr ? pluginList->findFirstPluginOfType<VolumeAndPanPlugin>() : nullptr;
}

LevelMeterPlugin* AudioTrack::getLevelMeterPlugin() const
{
    return pluginList != nullptr ? pluginList->findFirstPluginOfType<LevelMeterPlugin>() : nullptr;
}

juce::ValueTree AudioTrack::createDefaultState (const juce::String& name)
{
    // The tree isn't in an edit yet, so its properties are set without an undo manager.
    juce::ValueTree track (IDs::TRACK);
    track.setProperty (IDs::name, name, nullptr);

    juce::ValueTree volume (IDs::PLUGIN);
    volume.setProperty (IDs::type, "volume", nullptr);
    volume.setProperty (IDs::volume, decibelsToVolumeFaderPosition (0.0f), nullptr);
    volume.setProperty (IDs::pan, 0.0f, nullptr);
    track.appendChild (volume, nullptr);

    juce::ValueTree meter (IDs::PLUGIN);
    meter.setProperty (IDs::type, "level", nullptr);
    track.appendChild (meter, nullptr);

    return track;
}

} // namespace tracktion_engine
