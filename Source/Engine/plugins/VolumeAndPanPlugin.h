#pragma once

#include "Plugin.h"
#include "Engine/core/VolumeFaderMaths.h"

namespace tracktion_engine
{

/** The fader and pan of a track or of the master bus (type "volume").

    "volume" is a fader position on the engine's fader law (0 dB at exp(-0.3),
    +6 dB at 1). The fader itself stays within 0..1, but a value written to
    "volume" directly is kept and played as written, even above 1 (up to the
    position of +24 dB; a value that isn't a finite number plays as 0 dB). Pan is a
    balance from -1 (left only) to 1 (right only). Both are undoable.
    Part of every track's mixing, so it can't be disabled. */
class VolumeAndPanPlugin  : public Plugin
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<VolumeAndPanPlugin>;

    explicit VolumeAndPanPlugin (PluginCreationInfo);
    ~VolumeAndPanPlugin() override;

    static constexpr const char* xmlTypeName = "volume";

    juce::String getName() const override                   { return TRANS("Volume & Pan"); }
    juce::String getPluginType() override                   { return xmlTypeName; }
    juce::String getShortName (int) override                { return TRANS("Vol"); }
    bool canBeDisabled() override                           { return false; }

    void initialise (const PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;

    //==============================================================================
    /** The fader position: 0..1 when set by the fader, possibly more when written directly. */
    float getSliderPos() const;
    /** Clamped to 0..1. */
    void setSliderPos (float position);

    float getVolumeDb() const;
    void setVolumeDb (float decibels);

    float getPan() const;
    /** Clamped to -1..1. */
    void setPan (float newPan);

    /** The gains the plugin applies to the left and right channel (a mono buffer takes the left). */
    std::pair<float, float> getChannelGains() const;

    static float getDefaultVolume()                         { return decibelsToVolumeFaderPosition (0.0f); }

    /** The highest "volume" kept when written directly (+24 dB); above it the value is clamped. */
    static float getMaximumStoredVolume()                   { return decibelsToVolumeFaderPosition (24.0f); }

    juce::CachedValue<float> volume, pan;
    AutomatableParameter::Ptr volParam, panParam;

private:
    float lastGainLeft = 1.0f, lastGainRight = 1.0f;
    bool hasLastGains = false;

    JUCE_DECLARE_NON_COPYABLE (VolumeAndPanPlugin)
};

} // namespace tracktion_engine
