/*
 * Streams separate float channels through one libsoxr handle, made in the constructor and kept
 * until destruction. If it can't be made, impl stays empty: reset() then does nothing and
 * process() reports failure.
 */
#include "SampleRateConverter.h"
#include <soxr.h>
#include <cmath>

namespace tracktion_engine
{

struct SampleRateConverter::Impl
{
    explicit Impl (soxr_t h) : handle (h) {}
    ~Impl()     { soxr_delete (handle); }

    soxr_t handle;
};

SampleRateConverter::SampleRateConverter (double ratio, int channels)
    : numChannels (juce::jmax (1, channels))
{
    if (! (std::isfinite (ratio) && ratio > 0.0))
        return;

    auto io = soxr_io_spec (SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    auto quality = soxr_quality_spec (SOXR_HQ, SOXR_HI_PREC_CLOCK);
    auto runtime = soxr_runtime_spec (1);
    soxr_error_t error = nullptr;
    // The ratio is passed as the input rate against an output rate of 1, so 2.0 makes about one
    // output sample from every two taken in.
    auto handle = soxr_create (ratio, 1.0, (unsigned) numChannels, &error, &io, &quality, &runtime);

    if (handle != nullptr && error == nullptr)
        impl = std::make_unique<Impl> (handle);
    else if (handle != nullptr)
        soxr_delete (handle);
}

// Defined here, where Impl is complete, because unique_ptr needs that to delete it.
SampleRateConverter::~SampleRateConverter() = default;

bool SampleRateConverter::isValid() const noexcept
{
    return impl != nullptr;
}

void SampleRateConverter::reset()
{
    if (impl != nullptr)
        soxr_clear (impl->handle);
}

SampleRateConverter::Result SampleRateConverter::process (const float* const* input, int numInput,
                                                          float* const* output, int numOutput)
{
    Result result;

    if (impl == nullptr)
    {
        result.failed = true;
        return result;
    }

    size_t used = 0, made = 0;
    // Null input goes in with length 0, which libsoxr takes as the end of the stream; negative
    // counts become 0.
    auto error = soxr_process (impl->handle, input, input != nullptr ? (size_t) juce::jmax (0, numInput) : 0, &used,
                               const_cast<float**> (output), (size_t) juce::jmax (0, numOutput), &made);

    result.used = (int) used;
    result.made = (int) made;
    result.failed = error != nullptr;
    return result;
}

} // namespace tracktion_engine
