#pragma once

#include "Plugin.h"

namespace tracktion_engine
{

/** Measures the level of a track's signal where it sits in the chain and passes
    the audio through (type "level"). Every new audio track gets one after its
    volume plugin; it can't be disabled and counts toward a track's plugins. */
class LevelMeterPlugin  : public Plugin
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<LevelMeterPlugin>;

    explicit LevelMeterPlugin (PluginCreationInfo);
    ~LevelMeterPlugin() override;

    static constexpr const char* xmlTypeName = "level";

    juce::String getName() const override                   { return TRANS("Level Meter"); }
    juce::String getPluginType() override                   { return xmlTypeName; }
    juce::String getShortName (int) override                { return TRANS("Meter"); }
    bool canBeDisabled() override                           { return false; }

    void reset() override;
    void applyToBuffer (const PluginRenderContext&) override;

    static constexpr int maxChannels = 2;

    /** The highest absolute sample of a channel since the last call (0 when nothing
        played); a mono signal shows on both channels. Any thread. */
    float getAndClearPeak (int channel);

private:
    std::atomic<float> peaks[maxChannels] {};

    JUCE_DECLARE_NON_COPYABLE (LevelMeterPlugin)
};

} // namespace tracktion_engine
