/*
 * Turns float samples into integers of a writer's bit depth and writes them in chunks.
 * writeFloatSamples() passes float writers the buffer as it is; for others it rounds each sample
 * with floatToIntegerSample() and shifts the result to the top of a 32-bit value.
 */
#include "SampleConversion.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace tracktion_engine
{

int floatToIntegerSample (float sample, int bitsPerSample) noexcept
{
    jassert (bitsPerSample >= 8 && bitsPerSample <= 32);
    const auto scale = (double) (1LL << (juce::jlimit (8, 32, bitsPerSample) - 1));

    // NaN would slip through the limits below, and converting it to int is undefined.
    if (std::isnan (sample))
        return 0;

    // At 16 bits the scale is 32768: 0.5 gives 16384, while 1.0 would give 32768 and is held at
    // 32767. Doubles are used because a float can't hold every 32-bit value.
    return (int) juce::jlimit (-scale, scale - 1.0, std::floor ((double) sample * scale + 0.5));
}

bool writeFloatSamples (juce::AudioFormatWriter& writer, const juce::AudioBuffer<float>& source, int startSample, int numSamples)
{
    jassert (startSample >= 0 && startSample + numSamples <= source.getNumSamples());

    if (numSamples <= 0)
        return true;

    if (writer.isFloatingPoint())
        return writer.writeFromAudioSampleBuffer (source, startSample, numSamples);

    // The writer takes 32-bit values and keeps their top bits.
    const auto bits = juce::jlimit (8, 32, writer.getBitsPerSample());
    // For 16 bits the step is 65536, so 32767 becomes 2147418112, which still fits an int.
    const auto step = (juce::int64) 1 << (32 - bits);
    const auto numChannels = juce::jmax (1, writer.getNumChannels());

    // About 8192 values are shared among the channels, so stereo goes in chunks of 4096 samples.
    const auto chunk = juce::jmax (1, 8192 / numChannels);
    std::vector<int> samples ((size_t) chunk * (size_t) numChannels);
    // The extra entry stays null, since JUCE writers expect a null-terminated channel list.
    std::vector<const int*> channels ((size_t) numChannels + 1, nullptr);

    for (int done = 0; done < numSamples;)
    {
        const auto n = juce::jmin (chunk, numSamples - done);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* dest = samples.data() + (size_t) ch * (size_t) chunk;
            channels[(size_t) ch] = dest;

            if (ch < source.getNumChannels())
            {
                auto* src = source.getReadPointer (ch, startSample + done);

                for (int i = 0; i < n; ++i)
                    dest[i] = (int) (floatToIntegerSample (src[i], bits) * step);
            }
            else
            {
                // Channels the source lacks are written as silence.
                std::fill (dest, dest + n, 0);
            }
        }

        // On failure, chunks already written stay written.
        if (! writer.write (channels.data(), n))
            return false;

        done += n;
    }

    return true;
}

} // namespace tracktion_engine
