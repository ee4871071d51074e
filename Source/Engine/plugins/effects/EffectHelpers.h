#pragma once

#include <juce_dsp/juce_dsp.h>
#include "Engine/plugins/Plugin.h"

namespace tracktion_engine
{

/** What the built-in effects share: the audio-thread copy of a value that lives
    only in the plugin state, block splitting for JUCE processors prepared for a
    maximum block size, and the restoring of state-only values. */
namespace EffectHelpers
{
    /** The most channels an effect processes; further channels pass through. */
    constexpr int maxChannels = 8;

    /** A CachedValue<float> with a copy the audio thread may read. The owner calls
        refresh() from its property callback; a stored value that isn't a finite
        number reads as the default, and one outside the limits is clamped. */
    struct SharedFloat
    {
        void referTo (juce::ValueTree& v, const juce::Identifier& id, juce::UndoManager* um,
                      float defaultValue, juce::Range<float> valueLimits)
        {
            limits = valueLimits;
            value.referTo (v, id, um, defaultValue);
            refresh();
        }

        void refresh()
        {
            auto v = static_cast<float> (value.getValueTree().getProperty (value.getPropertyID(), value.getDefault()));
            copy.store (std::isfinite (v) ? limits.clipValue (v) : value.getDefault(), std::memory_order_relaxed);
        }

        float get() const noexcept      { return copy.load (std::memory_order_relaxed); }

        juce::CachedValue<float> value;
        juce::Range<float> limits;
        std::atomic<float> copy { 0.0f };
    };

    template <typename Type>
    void restoreValue (juce::CachedValue<Type>& value, const juce::ValueTree& from)
    {
        if (from.hasProperty (value.getPropertyID()))
            value = juce::VariantConverter<Type>::fromVar (from.getProperty (value.getPropertyID()));
        else
            value.resetToDefault();
    }

    /** The part of the context's buffer the plugin may touch: at most maxChannels
        channels, the sample range cut to the buffer. Empty when there is no buffer. */
    inline juce::dsp::AudioBlock<float> getBlock (const PluginRenderContext& rc)
    {
        auto* buffer = rc.destBuffer;

        if (buffer == nullptr)
            return {};

        auto start = juce::jlimit (0, buffer->getNumSamples(), rc.bufferStartSample);
        auto num = juce::jlimit (0, buffer->getNumSamples() - start, rc.bufferNumSamples);
        auto channels = (size_t) juce::jmin (buffer->getNumChannels(), maxChannels);

        if (channels == 0 || num == 0)
            return {};

        return juce::dsp::AudioBlock<float> (*buffer).getSubsetChannelBlock (0, channels)
                                                     .getSubBlock ((size_t) start, (size_t) num);
    }

    /** Gives every filter the second-order coefficients. Assigning them reuses a
        filter's storage, so once a filter has its own (from initialise) a change
        of setting on the audio thread allocates nothing. */
    template <typename Filters>
    void setCoefficients (Filters& filters, const std::array<float, 6>& coefficients)
    {
        for (auto& f : filters)
        {
            if (f.coefficients == nullptr || f.coefficients->getFilterOrder() != 2)
                f.coefficients = new juce::dsp::IIR::Coefficients<float> (coefficients);
            else
                *f.coefficients = coefficients;
        }
    }

    /** Calls process on pieces no longer than maxBlockSize. */
    template <typename Function>
    void forEachPiece (juce::dsp::AudioBlock<float> block, int maxBlockSize, Function&& process)
    {
        auto step = (size_t) juce::jmax (1, maxBlockSize);

        for (size_t start = 0; start < block.getNumSamples(); start += step)
            process (block.getSubBlock (start, juce::jmin (step, block.getNumSamples() - start)));
    }
}

} // namespace tracktion_engine
