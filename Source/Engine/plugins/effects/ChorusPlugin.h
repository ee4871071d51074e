#pragma once

#include "EffectHelpers.h"

namespace tracktion_engine
{

/** Chorus (type "chorus"), set by values kept in the state only: "depthMs"
    (0.1 … 20 ms of delay swing, default 3), "speedHz" (0.1 … 10, default 1),
    "width" (0 … 1 stereo width of the result, 0.5 leaves it as it is) and
    "mixProportion" (0 … 1, default 0.5). */
class ChorusPlugin  : public Plugin
{
public:
    explicit ChorusPlugin (PluginCreationInfo);
    ~ChorusPlugin() override;

    static constexpr const char* xmlTypeName = "chorus";

    juce::String getName() const override                   { return TRANS("Chorus"); }
    juce::String getPluginType() override                   { return xmlTypeName; }
    juce::String getShortName (int) override                { return TRANS("Chrs"); }

    void initialise (const PluginInitialisationInfo&) override;
    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;
    void restorePluginStateFromValueTree (const juce::ValueTree&) override;

    EffectHelpers::SharedFloat depthMs, speedHz, width, mixProportion;

protected:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

private:
    // One processor for mono and one for stereo: JUCE's need exactly the channels they were prepared for.
    std::array<juce::dsp::Chorus<float>, 2> choruss;
    int maxBlockSize = 512;

    JUCE_DECLARE_NON_COPYABLE (ChorusPlugin)
};

} // namespace tracktion_engine
