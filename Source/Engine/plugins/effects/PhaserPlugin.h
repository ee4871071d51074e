#pragma once

#include "EffectHelpers.h"

namespace tracktion_engine
{

/** Phaser (type "phaser"), set by values kept in the state only: "rate"
    (0 … 16 Hz, 0 holds the sweep still, default 0.4), "depth" (0.1 … 7 octaves
    of sweep, default 5) and "feedback" (0 … 0.99, default 0.7). Up to two channels; further channels pass
    through. */
class PhaserPlugin  : public Plugin
{
public:
    explicit PhaserPlugin (PluginCreationInfo);
    ~PhaserPlugin() override;

    static constexpr const char* xmlTypeName = "phaser";

    juce::String getName() const override                   { return TRANS("Phaser"); }
    juce::String getPluginType() override                   { return xmlTypeName; }
    juce::String getShortName (int) override                { return TRANS("Phs"); }

    void initialise (const PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;
    void restorePluginStateFromValueTree (const juce::ValueTree&) override;

    EffectHelpers::SharedFloat rate, depth, feedback;

protected:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

private:
    // One processor for mono and one for stereo: JUCE's need exactly the channels they were prepared for.
    std::array<juce::dsp::Phaser<float>, 2> phasers;
    int maxBlockSize = 512;
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE (PhaserPlugin)
};

} // namespace tracktion_engine
