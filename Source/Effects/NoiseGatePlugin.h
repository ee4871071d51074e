#pragma once

#include "Engine/tracktion_engine.h"

/** The noise gate's signal path, kept apart from the plugin so that it can be
    driven sample by sample.

    An envelope follower on the absolute value of the channels' plain sum (so
    opposite-polarity channels cancel) opens the gate above 1.1 × threshold and
    closes it below 0.9 × threshold; the gain moves towards the new state
    exponentially, with the gate attack or release length as time constant. In
    expander mode the gain is (envelope / threshold)³ below the threshold and 1
    above it.

    Settings are written on the message thread while the audio thread processes,
    so every field is a relaxed atomic written whole: a block may see some
    settings new and others still old, which is harmless for a gate. Nothing
    here allocates or locks. */
class NoiseGateProcessor
{
public:
    NoiseGateProcessor();

    /** In place when inputs == outputs, as the plugin calls it. */
    void process (const float* const* inputs, float* const* outputs, int numChannels, int numSamples) noexcept;

    /** The times are clamped to 0.0003 … 1 s, the threshold to -90 … 0 dB. A value
        that isn't a finite number is ignored. */
    void setRectifierAttack (float seconds) noexcept;
    void setRectifierRelease (float seconds) noexcept;
    void setGateAttack (float seconds) noexcept;
    void setGateRelease (float seconds) noexcept;
    void setThresholdDb (float decibels) noexcept;

    /** Either way the gate starts again from closed with no gain. */
    void setExpanderMode (bool) noexcept;

    /** Recomputes the coefficients for the rate and closes the gate. */
    void setSampleRate (float) noexcept;

    /** Envelope, gate state and gain to 0 (audio thread). */
    void reset() noexcept;

    float getEnvelope() const noexcept          { return envelope.load (std::memory_order_relaxed); }
    float getGain() const noexcept              { return gain.load (std::memory_order_relaxed); }
    float getGateState() const noexcept         { return gateState.load (std::memory_order_relaxed); }
    float getLinearThreshold() const noexcept   { return threshold.load (std::memory_order_relaxed); }
    float getSampleRate() const noexcept        { return sampleRate.load (std::memory_order_relaxed); }
    bool isExpanderMode() const noexcept        { return expanderMode.load (std::memory_order_relaxed); }

    static constexpr float minTime = 0.0003f, maxTime = 1.0f;
    static constexpr float minThresholdDb = -90.0f, maxThresholdDb = 0.0f;

private:
    template <typename Type>
    using Relaxed = std::atomic<Type>;

    Relaxed<float> envelope { 0.0f }, attackCorner { 0.0f }, releaseCorner { 0.0f };
    Relaxed<float> gainStep { 0.0f }, gain { 0.0f };
    Relaxed<float> gateAttackLength { 1.0f }, gateReleaseLength { 1.0f };
    Relaxed<float> threshold { 0.01f }, gateState { 0.0f }, sampleRate { 44100.0f };
    Relaxed<float> rectAttackTime { 0.001f }, rectReleaseTime { 0.2f }, gateAttackTime { 0.001f }, gateReleaseTime { 0.2f };
    Relaxed<bool> expanderMode { false };

    // Set when the gate is closed from the message thread, so that a block running
    // at that moment doesn't write its old gain back over the closing.
    Relaxed<bool> closeRequested { false };

    void updateCorners() noexcept;
    void updateGateLengths() noexcept;
    void close() noexcept;
};

//==============================================================================
/** The program's own noise gate, the built-in plugin type "noisegate".

    Its parameter identifiers are also its state's property names, and other
    code looks them up by name (the automatic clean-up pass sets them), so they
    must not change: "rectattack", "rectrelease", "gateattack", "gaterelease"
    (seconds) and "threshold" (dB), plus the state-only flag "expandermode". */
class NoiseGatePlugin  : public tracktion_engine::Plugin
{
public:
    explicit NoiseGatePlugin (tracktion_engine::PluginCreationInfo);
    ~NoiseGatePlugin() override;

    static constexpr const char* xmlTypeName = "noisegate";

    //==============================================================================
    juce::String getSelectableDescription() override;
    juce::String getPluginType() override               { return xmlTypeName; }
    juce::String getShortName (int) override;
    void initialise (const tracktion_engine::PluginInitialisationInfo&) override;
    void deinitialise() override                        {}
    void reset() override;
    void applyToBuffer (const tracktion_engine::PluginRenderContext&) override;
    int getNumOutputChannelsGivenInputs (int numInputs) override     { return numInputs; }

    juce::String getName() const override;
    void restorePluginStateFromValueTree (const juce::ValueTree&) override;

    //==============================================================================
    /** The signal path, for tests and meters; the plugin keeps it up to date. */
    const NoiseGateProcessor& getProcessor() const noexcept     { return *processor; }

    tracktion_engine::AutomatableParameter::Ptr rectAttackParam, rectReleaseParam,
                                                gateAttackParam, gateReleaseParam, thresholdParam;

    juce::CachedValue<float> rectAttack, rectRelease, gateAttack, gateRelease, thresholdDb;
    juce::CachedValue<bool> expanderMode;

protected:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

private:
    std::unique_ptr<NoiseGateProcessor> processor;

    void applyPropertyToProcessor (const juce::Identifier&);

    JUCE_DECLARE_NON_COPYABLE (NoiseGatePlugin)
};
