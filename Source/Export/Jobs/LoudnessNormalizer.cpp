#include "LoudnessNormalizer.h"
#include <ebur128.h>
#include <cmath>

namespace Brevane
{

LoudnessNormalizerResultWrapper LoudnessNormalizerResultWrapper::error (int code, const juce::String& detailText)
{
    return { failedResult, code, detailText };
}

LoudnessNormalizerResultWrapper LoudnessNormalizerResultWrapper::fromEbur128 (int n)
{
    switch (n)
    {
        case EBUR128_SUCCESS:                       return success();
        case EBUR128_ERROR_NOMEM:                   return error (outOfMemory);
        case EBUR128_ERROR_INVALID_MODE:            return error (other, "EBUR128_ERROR_INVALID_MODE");
        case EBUR128_ERROR_INVALID_CHANNEL_INDEX:   return error (other, "EBUR128_ERROR_INVALID_CHANNEL_INDEX");
        case EBUR128_ERROR_NO_CHANGE:               return error (other, "EBUR128_ERROR_NO_CHANGE");
        default:                                    return error (other, "EBUR128_ERROR " + juce::String (n));
    }
}

juce::String LoudnessNormalizerResultWrapper::getErrorText() const
{
    if (result != failedResult)
        return {};

    juce::String text;

    switch (errorCode)
    {
        case outOfMemory:   text = "Out of memory"; break;
        case inUse:         text = "Currently in use"; break;
        case notMeasured:   text = "Need to be measure"; break;
        case other:         text = "Unknown error"; break;
        default:            text = "Unknown error code"; break;
    }

    if (detail.isNotEmpty())
        text << " (" << detail << ")";

    return text;
}

//==============================================================================
LoudnessMeter::LoudnessMeter (ebur128_state* s, int channels)
    : state (s), numChannels (channels)
{
}

LoudnessMeter::~LoudnessMeter()
{
    ebur128_destroy (&state);
}

std::unique_ptr<LoudnessMeter> LoudnessMeter::create (int numChannels, int sampleRate, LoudnessNormalizerResultWrapper& error)
{
    jassert (numChannels == 1 || numChannels == 2);

    auto* s = (numChannels == 1 || numChannels == 2) && sampleRate > 0
                ? ebur128_init ((unsigned int) numChannels, (unsigned long) sampleRate, EBUR128_MODE_I)
                : nullptr;

    if (s == nullptr)
    {
        // The library gives no reason; running out of memory is the only one it has
        // for channel counts and rates the export uses.
        error = LoudnessNormalizerResultWrapper::error (LoudnessNormalizerResultWrapper::outOfMemory, "ebur128_init");
        return {};
    }

    error = LoudnessNormalizerResultWrapper::success();
    return std::unique_ptr<LoudnessMeter> (new LoudnessMeter (s, numChannels));
}

LoudnessNormalizerResultWrapper LoudnessMeter::addFrames (const juce::AudioBuffer<float>& buffer, int start, int num)
{
    jassert (buffer.getNumChannels() >= numChannels && start >= 0 && start + num <= buffer.getNumSamples());

    if (num <= 0)
        return LoudnessNormalizerResultWrapper::success();

    const float* source = buffer.getReadPointer (0, start);

    if (numChannels == 2)
    {
        interleaved.resize ((size_t) num * 2);
        auto* left = buffer.getReadPointer (0, start);
        auto* right = buffer.getReadPointer (1, start);

        for (int i = 0; i < num; ++i)
        {
            interleaved[(size_t) i * 2] = left[i];
            interleaved[(size_t) i * 2 + 1] = right[i];
        }

        source = interleaved.data();
    }

    return LoudnessNormalizerResultWrapper::fromEbur128 (ebur128_add_frames_float (state, source, (size_t) num));
}

LoudnessNormalizerResultWrapper LoudnessMeter::getIntegratedLoudness (double& lufs) const
{
    return LoudnessNormalizerResultWrapper::fromEbur128 (ebur128_loudness_global (state, &lufs));
}

LoudnessNormalizerResultWrapper LoudnessMeter::getIntegratedLoudness (const std::vector<LoudnessMeter*>& parts, double& lufs)
{
    std::vector<ebur128_state*> states;

    for (auto* p : parts)
        states.push_back (p->state);

    return LoudnessNormalizerResultWrapper::fromEbur128 (ebur128_loudness_global_multiple (states.data(), states.size(), &lufs));
}

//==============================================================================
LoudnessNormalizer::LoudnessNormalizer (juce::AudioBuffer<float>&& a, int rate)
    : audio (std::move (a)), sampleRate (rate)
{
}

std::unique_ptr<LoudnessNormalizer> LoudnessNormalizer::create (juce::AudioBuffer<float>&& audio, int sampleRate)
{
    return std::unique_ptr<LoudnessNormalizer> (new LoudnessNormalizer (std::move (audio), sampleRate));
}

void LoudnessNormalizer::setMeasureProgress (float p)
{
    const std::lock_guard<std::mutex> sl (lock);
    measureProgress = p;
}

void LoudnessNormalizer::setAdjustProgress (float p)
{
    const std::lock_guard<std::mutex> sl (lock);
    adjustProgress = p;
}

double LoudnessNormalizer::getMeasureProgress() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return measuring ? (double) measureProgress : -1.0;
}

double LoudnessNormalizer::getAdjustProgress() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return adjusting ? (double) adjustProgress : -1.0;
}

std::vector<double> LoudnessNormalizer::getLoudness() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return loudness != nullptr ? *loudness : std::vector<double>();
}

LoudnessNormalizerResultWrapper LoudnessNormalizer::measure (const std::function<bool()>& shouldCancel)
{
    {
        const std::lock_guard<std::mutex> sl (lock);

        if (measuring)
            return LoudnessNormalizerResultWrapper::error (LoudnessNormalizerResultWrapper::inUse);

        if (loudness != nullptr)
            return LoudnessNormalizerResultWrapper::success();

        measuring = true;
        measureProgress = 0.0f;
    }

    std::vector<double> values;
    auto result = measureIntegratedLoudness (shouldCancel, values);

    const std::lock_guard<std::mutex> sl (lock);

    if (result.wasOk())
        loudness = std::make_unique<std::vector<double>> (std::move (values));

    measuring = false;
    return result;
}

LoudnessNormalizerResultWrapper LoudnessNormalizer::measureIntegratedLoudness (const std::function<bool()>& shouldCancel,
                                                                               std::vector<double>& values)
{
    jassert (channelMode == 0);
    const int numChannels = audio.getNumChannels();
    const int numSamples = audio.getNumSamples();

    if (numChannels != 1 && numChannels != 2)
    {
        setMeasureProgress (1.0f);
        return LoudnessNormalizerResultWrapper::success();
    }

    LoudnessNormalizerResultWrapper result;
    auto meter = LoudnessMeter::create (numChannels, sampleRate, result);

    if (meter == nullptr)
        return result;

    for (int s = 0; s < numSamples; s += measureBlockFrames)
    {
        if (shouldCancel())
            return LoudnessNormalizerResultWrapper::cancel();

        result = meter->addFrames (audio, s, juce::jmin (measureBlockFrames, numSamples - s));

        if (! result.wasOk())
            return result;

        setMeasureProgress ((float) ((double) s / (double) numSamples));
    }

    double lufs = 0.0;
    result = meter->getIntegratedLoudness (lufs);

    if (! result.wasOk())
        return result;

    values.push_back (lufs);
    setMeasureProgress (1.0f);
    return result;
}

std::vector<double> LoudnessNormalizer::computeGains (std::vector<double> values, int numChannels, const AdjustParameters& p)
{
    if (numChannels == 1 && p.compensateMono && ! values.empty())
        values[0] += 3.01;

    if (numChannels == 2 && ! values.empty())
        values = { values[0], values[0] };

    std::vector<double> gains ((size_t) juce::jmax (0, numChannels), 0.0);

    for (size_t i = 0; i < values.size() && i < gains.size(); ++i)
    {
        const auto measured = values[i];

        // A silent programme measures minus infinity: raising it has no finite
        // answer, so it is left as it is.
        if (! std::isfinite (measured))
            continue;

        if (measured > p.targetLufs || (measured < p.targetLufs && p.allowGain))
            gains[i] = p.targetLufs - measured;
    }

    return gains;
}

float LoudnessNormalizer::gainFactor (double gainDb)
{
    return gainDb > -100.0 ? (float) std::pow (10.0, gainDb * 0.05) : 0.0f;
}

LoudnessNormalizerResultWrapper LoudnessNormalizer::adjust (const AdjustParameters& params, juce::AudioBuffer<float>& output,
                                                            const std::function<bool()>& shouldCancel)
{
    std::vector<double> values;

    {
        const std::lock_guard<std::mutex> sl (lock);

        if (adjusting)
            return LoudnessNormalizerResultWrapper::error (LoudnessNormalizerResultWrapper::inUse);

        if (loudness == nullptr)
            return LoudnessNormalizerResultWrapper::error (LoudnessNormalizerResultWrapper::notMeasured);

        adjusting = true;
        adjustProgress = 0.0f;
        values = *loudness;
    }

    auto finish = [this] (LoudnessNormalizerResultWrapper r)
    {
        const std::lock_guard<std::mutex> sl (lock);
        adjusting = false;
        return r;
    };

    juce::AudioBuffer<float> working;
    working.makeCopyOf (audio);

    const auto gains = computeGains (values, working.getNumChannels(), params);
    const auto numSamples = (juce::int64) working.getNumSamples();
    const auto numGains = (juce::int64) std::count_if (gains.begin(), gains.end(), [] (double g) { return g != 0.0; });
    const auto total = numSamples * numGains;
    juce::int64 done = 0;

    for (size_t ch = 0; ch < gains.size(); ++ch)
    {
        if (gains[ch] == 0.0)
            continue;

        const auto factor = gainFactor (gains[ch]);

        for (int s = 0; s < working.getNumSamples(); s += adjustBlockSamples)
        {
            if (shouldCancel())
                return finish (LoudnessNormalizerResultWrapper::cancel());

            const int n = juce::jmin (adjustBlockSamples, working.getNumSamples() - s);
            juce::FloatVectorOperations::multiply (working.getWritePointer ((int) ch, s), factor, n);
            done += n;
            setAdjustProgress ((float) ((double) done / (double) total));
        }
    }

    setAdjustProgress (1.0f);
    output = std::move (working);
    return finish (LoudnessNormalizerResultWrapper::success());
}

} // namespace Brevane
