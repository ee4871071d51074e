#pragma once

#include "EffectHelpers.h"

namespace soundtouch { class SoundTouch; }

namespace tracktion_engine
{

/** Pitch shifter (type "pitchShifter"): "semitones" from -24 to 24 (default 0),
    through SoundTouch, which changes the pitch and keeps the length. The output
    runs a fixed latencySamples behind the input, so the shift can change while
    playing without a jump in time. Up to two channels; a mono buffer is shifted
    as one channel and further channels pass through. */
class PitchShiftPlugin  : public Plugin
{
public:
    explicit PitchShiftPlugin (PluginCreationInfo);
    ~PitchShiftPlugin() override;

    static constexpr const char* xmlTypeName = "pitchShifter";
    static constexpr int latencySamples = 4096;

    juce::String getName() const override                   { return TRANS("Pitch Shifter"); }
    juce::String getPluginType() override                   { return xmlTypeName; }
    juce::String getShortName (int) override                { return TRANS("Pitch"); }

    void initialise (const PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;

    juce::CachedValue<float> semitonesValue;
    AutomatableParameter::Ptr semitones;

private:
    std::unique_ptr<soundtouch::SoundTouch> soundTouch;
    std::vector<float> interleaved, ring;
    int ringFrames = 0, ringRead = 0, ringCount = 0, numChannelsSet = 0;
    float pitchSet = 0.0f;
    bool started = false;
    double sampleRate = 44100.0;

    void configure (int numChannels);

    JUCE_DECLARE_NON_COPYABLE (PitchShiftPlugin)
};

} // namespace tracktion_engine
