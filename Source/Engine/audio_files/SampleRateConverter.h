#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <memory>

namespace tracktion_engine
{

/** A band-limited sample-rate converter for a stream of float samples on separate
    channels: libsoxr at its high quality (images and aliases more than 100 dB
    down, flat within 0.01 dB to 91% of the lower of the two Nyquist frequencies).

    Its output is timed from its input: output sample k is the input at k * ratio,
    the filter's delay taken out (the first outputs wait for enough input). Before
    the first input it hears silence. Making, resetting and processing may
    allocate: not for the audio thread. */
class SampleRateConverter
{
public:
    /** ratio: input samples per output sample. */
    SampleRateConverter (double ratio, int numChannels);
    ~SampleRateConverter();

    /** False when no converter could be made for that ratio (it then makes nothing). */
    bool isValid() const noexcept;

    /** Back to a fresh start, as if no input had come. */
    void reset();

    struct Result
    {
        int used = 0, made = 0;
        bool failed = false;
    };

    /** Takes up to numInput samples of each input channel and makes up to numOutput
        into each output channel. nullptr input means the input has ended: what the
        filter still holds comes out, as if silence followed. */
    Result process (const float* const* input, int numInput, float* const* output, int numOutput);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    const int numChannels;

    JUCE_DECLARE_NON_COPYABLE (SampleRateConverter)
};

} // namespace tracktion_engine
