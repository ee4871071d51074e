/*
 * Measures a programme's integrated loudness and true peak with libebur128, then streams the
 * programme out scaled towards a target. A measurement comes first, either from measure, which
 * feeds a LoudnessMeter block by block, or from outside through setMeasuredLoudness; adjust
 * refuses to run until one is stored. adjust turns the stored levels into one gain per channel and
 * hands the scaled blocks to the caller's sink. One mutex guards the flags, the progress and the
 * stored levels, and is not held while audio is read, so other threads can ask for progress during
 * a run. Every outcome, cancelling included, is returned as a LoudnessNormalizerResultWrapper.
 */
#include "LoudnessNormalizer.h"
#include <ebur128.h>
#include <cmath>

namespace Brevane
{

LoudnessNormalizerResultWrapper LoudnessNormalizerResultWrapper::error (int code, const juce::String& detailText)
{
    return { failedResult, code, detailText };
}

// Only running out of memory has an error code of its own here; the other library errors become
// "other" and carry their name in the detail. A value with no case, say 7, reads "Unknown error
// (EBUR128_ERROR 7)" in getErrorText.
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

// Empty for a cancelled result as well as for a success, so an empty text does not prove that the
// operation succeeded; wasOk does.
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

    // A failed ebur128_init, for example, reads "Out of memory (ebur128_init)".
    if (detail.isNotEmpty())
        text << " (" << detail << ")";

    return text;
}

//==============================================================================
LoudnessMeter::LoudnessMeter (ebur128_state* s, int channels)
    : state (s), numChannels (channels)
{
}

// The meter owns the library state from its construction on. create makes a meter only around a
// state that is not null.
LoudnessMeter::~LoudnessMeter()
{
    ebur128_destroy (&state);
}

std::unique_ptr<LoudnessMeter> LoudnessMeter::create (int numChannels, int sampleRate, LoudnessNormalizerResultWrapper& error)
{
    jassert (numChannels == 1 || numChannels == 2);

    // The assertion above is gone in release builds, so the same channel condition is tested again
    // and leads to a null meter. Both mode flags are needed: integrated loudness depends on
    // EBUR128_MODE_I and true peak on EBUR128_MODE_TRUE_PEAK, and a query without its mode fails
    // with EBUR128_ERROR_INVALID_MODE.
    auto* s = (numChannels == 1 || numChannels == 2) && sampleRate > 0
                ? ebur128_init ((unsigned int) numChannels, (unsigned long) sampleRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK)
                : nullptr;

    if (s == nullptr)
    {
        // The library gives no reason; running out of memory is the only one it has
        // for channel counts and rates the export uses.
        error = LoudnessNormalizerResultWrapper::error (LoudnessNormalizerResultWrapper::outOfMemory, "ebur128_init");
        return {};
    }

    error = LoudnessNormalizerResultWrapper::success();
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<LoudnessMeter> (new LoudnessMeter (s, numChannels));
}

// Blocks must arrive in programme order, without gaps or repeats, because the library filters and
// gates them as one continuous signal. A num of zero or less feeds nothing and counts as a
// success.
LoudnessNormalizerResultWrapper LoudnessMeter::addFrames (const juce::AudioBuffer<float>& buffer, int start, int num)
{
    jassert (buffer.getNumChannels() >= numChannels && start >= 0 && start + num <= buffer.getNumSamples());

    if (num <= 0)
        return LoudnessNormalizerResultWrapper::success();

    const float* source = buffer.getReadPointer (0, start);

    if (numChannels == 2)
    {
        // libebur128 takes interleaved samples while JUCE keeps each channel apart, so stereo is
        // rearranged as L0 R0 L1 R1 and so on; mono needs no copy. The vector is a member, so
        // later blocks of the same size reuse its memory.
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

    // The count is in frames, not samples: 4096 stereo frames are 8192 floats but are passed as
    // 4096.
    return LoudnessNormalizerResultWrapper::fromEbur128 (ebur128_add_frames_float (state, source, (size_t) num));
}

LoudnessNormalizerResultWrapper LoudnessMeter::getIntegratedLoudness (double& lufs) const
{
    return LoudnessNormalizerResultWrapper::fromEbur128 (ebur128_loudness_global (state, &lufs));
}

LoudnessNormalizerResultWrapper LoudnessMeter::getTruePeak (double& dbtp) const
{
    // The library gives linear peaks, where 1.0 is full scale. The loudest channel stands for the
    // programme, since one ceiling has to hold for all its channels.
    double highest = 0.0;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        double peak = 0.0;

        // A failure on any channel returns before dbtp is written, so the caller's value stays as
        // it was.
        if (auto error = ebur128_true_peak (state, (unsigned int) ch, &peak); error != EBUR128_SUCCESS)
            return LoudnessNormalizerResultWrapper::fromEbur128 (error);

        // A NaN is kept, not lost in a comparison: it must not pass for a low peak.
        if (std::isnan (peak) || peak > highest)
            highest = peak;
    }

    // A linear peak of 0.5 gives 20 * log10 (0.5), about -6.02 dBTP, and a peak of zero gives
    // minus infinity. Once highest is NaN no later comparison replaces it, and it comes out as NaN
    // here.
    dbtp = highest > 0.0 || std::isnan (highest) ? 20.0 * std::log10 (highest)
                                                 : -std::numeric_limits<double>::infinity();
    return LoudnessNormalizerResultWrapper::success();
}

//==============================================================================
LoudnessNormalizer::LoudnessNormalizer (std::unique_ptr<juce::AudioFormatReader> reader)
    : programme (std::move (reader)), sampleRate ((int) programme->sampleRate)
{
}

std::unique_ptr<LoudnessNormalizer> LoudnessNormalizer::create (std::unique_ptr<juce::AudioFormatReader> reader)
{
    if (reader == nullptr)
        return {};

    return std::unique_ptr<LoudnessNormalizer> (new LoudnessNormalizer (std::move (reader)));
}

// The refusal and the storing happen under one lock, so a measurement cannot start in between and
// later overwrite these values.
bool LoudnessNormalizer::setMeasuredLoudness (double lufs, double truePeakDbtp)
{
    const std::lock_guard<std::mutex> sl (lock);

    if (measuring || loudness != nullptr)
        return false;

    // Parentheses, not braces, on the vector: one element holding lufs. One value is what measure
    // stores for mono and stereo alike, and computeGains spreads it over both stereo channels.
    loudness = std::make_unique<std::vector<double>> (1, lufs);
    truePeak = truePeakDbtp;
    return true;
}

bool LoudnessNormalizer::readBlock (juce::AudioBuffer<float>& buffer, juce::int64 position, int numFrames) const
{
    // Only one of measure and adjust ever reads: adjust needs the measurement,
    // and measure does not read once there is one.
    buffer.setSize ((int) programme->numChannels, numFrames, false, false, true);
    // The position is 64-bit, so long programmes do not overflow it. The setSize above may keep
    // the existing allocation, so a shorter last block costs no new one.
    return programme->read (&buffer, 0, numFrames, position, true, programme->numChannels > 1);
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
    // The flag decides, not the stored number: after a run measureProgress still holds its last
    // value, but callers get -1.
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

double LoudnessNormalizer::getTruePeak() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return truePeak;
}

// The lock is held only to claim the run and to publish its result. In between, the measuring flag
// turns a second caller away with inUse. A failed or cancelled run stores nothing, so measure can
// be called again and starts from the first frame.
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

    // The levels are gathered in locals, so no other thread can see a loudness without its
    // matching true peak.
    std::vector<double> values;
    auto peak = -std::numeric_limits<double>::infinity();
    auto result = measureIntegratedLoudness (shouldCancel, values, peak);

    const std::lock_guard<std::mutex> sl (lock);

    if (result.wasOk())
    {
        loudness = std::make_unique<std::vector<double>> (std::move (values));
        truePeak = peak;
    }

    // Cleared under the same lock that stored the levels: whoever sees the run ended also sees its
    // result.
    measuring = false;
    return result;
}

LoudnessNormalizerResultWrapper LoudnessNormalizer::measureIntegratedLoudness (const std::function<bool()>& shouldCancel,
                                                                               std::vector<double>& values, double& truePeakDbtp)
{
    jassert (channelMode == 0);
    const int numChannels = (int) programme->numChannels;
    const auto numFrames = programme->lengthInSamples;

    // values stays empty, yet the result is a success. measure then stores an empty vector, which
    // is not null and so counts as measured, and computeGains answers it with 0 dB for each
    // channel.
    if (numChannels != 1 && numChannels != 2)
    {
        setMeasureProgress (1.0f);
        return LoudnessNormalizerResultWrapper::success();
    }

    LoudnessNormalizerResultWrapper result;
    auto meter = LoudnessMeter::create (numChannels, sampleRate, result);

    if (meter == nullptr)
        return result;

    juce::AudioBuffer<float> block;

    for (juce::int64 s = 0; s < numFrames; s += measureBlockFrames)
    {
        if (shouldCancel())
            return LoudnessNormalizerResultWrapper::cancel();

        // The last block takes what is left: 1,000,000 frames are read as 441,000, 441,000 and
        // 118,000.
        const auto n = (int) juce::jmin ((juce::int64) measureBlockFrames, numFrames - s);

        if (! readBlock (block, s, n))
            return LoudnessNormalizerResultWrapper::error (LoudnessNormalizerResultWrapper::other, "read");

        result = meter->addFrames (block, 0, n);

        if (! result.wasOk())
            return result;

        setMeasureProgress ((float) ((double) s / (double) numFrames));
    }

    double lufs = 0.0;
    result = meter->getIntegratedLoudness (lufs);

    if (result.wasOk())
        result = meter->getTruePeak (truePeakDbtp);

    if (! result.wasOk())
        return result;

    values.push_back (lufs);
    setMeasureProgress (1.0f);
    return result;
}

// values is taken by copy because it is altered here: the stored measurement stays as it was, and
// adjust can run again with other parameters.
std::vector<double> LoudnessNormalizer::computeGains (std::vector<double> values, double truePeakDbtp,
                                                      int numChannels, const AdjustParameters& p)
{
    // A mono programme measured at -20 LUFS is treated as -16.99, so a target of -23 gives -6.01
    // dB instead of -3.
    if (numChannels == 1 && p.compensateMono && ! values.empty())
        values[0] += 3.01;

    // The single value covers both channels together, so both get the same gain and the stereo
    // balance is kept.
    if (numChannels == 2 && ! values.empty())
        values = { values[0], values[0] };

    std::vector<double> gains ((size_t) juce::jmax (0, numChannels), 0.0);

    for (size_t i = 0; i < values.size() && i < gains.size(); ++i)
    {
        // With a target of -16, a measured -20 and allowGain set, the gain is +4 dB. If the true
        // peak is -3 dBTP and the ceiling -1, only +2 dB fits, and the smaller value wins. Because
        // the ceiling only ever takes the minimum, headroom never raises a gain that was 0.
        const auto measured = values[i];

        // A silent programme measures minus infinity: raising it has no finite
        // answer, so it is left as it is.
        if (std::isfinite (measured) && (measured > p.targetLufs || (measured < p.targetLufs && p.allowGain)))
            gains[i] = p.targetLufs - measured;

        // The gain moves the true peak by as much as the level; a programme that
        // is already over the ceiling is lowered even below the target.
        if (std::isfinite (truePeakDbtp))
            gains[i] = juce::jmin (gains[i], p.truePeakCeilingDbtp - truePeakDbtp);
    }

    return gains;
}

float LoudnessNormalizer::gainFactor (double gainDb)
{
    // 0.05 is 1/20, the decibel rule for amplitudes: -6.02 dB gives about 0.5 and 0 dB gives
    // exactly 1.
    return gainDb > -100.0 ? (float) std::pow (10.0, gainDb * 0.05) : 0.0f;
}

LoudnessNormalizerResultWrapper LoudnessNormalizer::adjust (const AdjustParameters& params, const BlockSink& output,
                                                            const std::function<bool()>& shouldCancel)
{
    std::vector<double> values;
    double peak = 0.0;

    {
        const std::lock_guard<std::mutex> sl (lock);

        if (adjusting)
            return LoudnessNormalizerResultWrapper::error (LoudnessNormalizerResultWrapper::inUse);

        if (loudness == nullptr)
            return LoudnessNormalizerResultWrapper::error (LoudnessNormalizerResultWrapper::notMeasured);

        adjusting = true;
        adjustProgress = 0.0f;
        // Copied under the lock, so the gains are worked out from one consistent pair of levels
        // without holding the lock during the run.
        values = *loudness;
        peak = truePeak;
    }

    // From here on each return goes through finish. One that skipped it would leave adjusting set,
    // and later calls would be refused with inUse.
    auto finish = [this] (LoudnessNormalizerResultWrapper r)
    {
        const std::lock_guard<std::mutex> sl (lock);
        adjusting = false;
        return r;
    };

    const int numChannels = (int) programme->numChannels;
    const auto numFrames = programme->lengthInSamples;
    const auto gains = computeGains (values, peak, numChannels, params);
    juce::AudioBuffer<float> block;

    // Cancelling is looked at once per block, before reading, so a block the sink has received is
    // always a whole, scaled one.
    for (juce::int64 s = 0; s < numFrames; s += adjustBlockFrames)
    {
        if (shouldCancel())
            return finish (LoudnessNormalizerResultWrapper::cancel());

        const auto n = (int) juce::jmin ((juce::int64) adjustBlockFrames, numFrames - s);

        if (! readBlock (block, s, n))
            return finish (LoudnessNormalizerResultWrapper::error (LoudnessNormalizerResultWrapper::other, "read"));

        // Channels without a measured value (programmes of more than two) pass unchanged.
        for (size_t ch = 0; ch < gains.size(); ++ch)
            if (gains[ch] != 0.0)
                juce::FloatVectorOperations::multiply (block.getWritePointer ((int) ch), gainFactor (gains[ch]), n);

        // The sink gets the buffer that the next pass overwrites, so it must use or copy the
        // samples before it returns.
        if (! output (block, n))
            return finish (LoudnessNormalizerResultWrapper::error (LoudnessNormalizerResultWrapper::other, "write"));

        setAdjustProgress ((float) ((double) (s + n) / (double) numFrames));
    }

    // Also covers a programme of no frames, where the loop above never runs and the call still
    // succeeds.
    setAdjustProgress (1.0f);
    return finish (LoudnessNormalizerResultWrapper::success());
}

} // namespace Brevane
