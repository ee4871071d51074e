#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include <ebur128.h>

namespace Brevane
{

/** The result of a loudness operation. */
struct LoudnessNormalizerResultWrapper
{
    enum Result { succeeded = 0, cancelled = 1, failedResult = 2 };
    enum ErrorCode { outOfMemory = 0, inUse = 1, notMeasured = 2, other = 3 };

    int result = succeeded;
    int errorCode = other;
    juce::String detail;

    bool wasOk() const noexcept         { return result == succeeded; }
    bool wasCancelled() const noexcept  { return result == cancelled; }
    bool failed() const noexcept        { return result == failedResult; }

    static LoudnessNormalizerResultWrapper success()                { return {}; }
    static LoudnessNormalizerResultWrapper cancel()                 { return { cancelled, other, {} }; }
    static LoudnessNormalizerResultWrapper error (int code, const juce::String& detailText = {});

    /** A libebur128 return value as a result. */
    static LoudnessNormalizerResultWrapper fromEbur128 (int errorNumber);

    /** The text of a failure ("Currently in use (detail)"); empty otherwise. */
    juce::String getErrorText() const;
};

/** A programme's integrated loudness and true peak; minus infinity for silence. */
struct ProgrammeLevels
{
    double loudnessLufs = 0.0;
    double truePeakDbtp = 0.0;
};

//==============================================================================
/** EBU R128 integrated loudness and true peak of one programme (one or two
    channels), fed block by block, so a programme of any length is measured in
    bounded memory. The normaliser measures with one; so does a render that
    measures its mix as it writes it, handing the result to the normaliser
    afterwards. */
class LoudnessMeter
{
public:
    ~LoudnessMeter();

    /** Null, with the reason in error, when libebur128 cannot make its state. */
    static std::unique_ptr<LoudnessMeter> create (int numChannels, int sampleRate, LoudnessNormalizerResultWrapper& error);

    /** Feeds frames [start, start + num) of the buffer's first one or two channels. */
    LoudnessNormalizerResultWrapper addFrames (const juce::AudioBuffer<float>&, int start, int num);

    /** The gated integrated loudness so far, in LUFS (minus infinity for silence). */
    LoudnessNormalizerResultWrapper getIntegratedLoudness (double& lufs) const;

    /** The highest true peak so far over the channels (4 times oversampled, as
        libebur128 measures it), in dBTP (minus infinity for silence). */
    LoudnessNormalizerResultWrapper getTruePeak (double& dbtp) const;

    int getNumChannels() const noexcept     { return numChannels; }

private:
    LoudnessMeter (ebur128_state*, int numChannels);

    ebur128_state* state;
    int numChannels;
    std::vector<float> interleaved;
};

//==============================================================================
/** Measures the integrated loudness of a programme and scales it towards a
    target. The programme is streamed from a reader in blocks at 64-bit
    positions, never held whole in memory, so a programme of any length costs
    the same few megabytes. measure and adjust run on worker threads, may be
    cancelled, and report progress to any other thread. */
class LoudnessNormalizer
{
public:
    struct AdjustParameters
    {
        double targetLufs = -23.0;
        bool allowGain = false;         // raising the level is allowed
        bool compensateMono = true;     // one channel counts as 3.01 dB louder

        /** The highest true peak the result may have, in dBTP: the gain is held
            down to it, even below the target. None by default. */
        double truePeakCeilingDbtp = std::numeric_limits<double>::infinity();
    };

    /** Receives the adjusted programme in order, numFrames at a time; returning
        false stops the adjustment as failed. */
    using BlockSink = std::function<bool (const juce::AudioBuffer<float>& block, int numFrames)>;

    /** Takes over the reader of the programme; nullptr when there is none. */
    static std::unique_ptr<LoudnessNormalizer> create (std::unique_ptr<juce::AudioFormatReader> programme);

    /** Takes a loudness and true peak (dBTP) measured elsewhere from the same
        programme (by a meter fed the mix as it was rendered), so that measure has
        nothing left to do. Refused (false) while a measurement runs or once one
        has succeeded. */
    bool setMeasuredLoudness (double lufs, double truePeakDbtp);

    /** Measures once: a second call after a success returns at once. A
        programme of other than one or two channels is not measured and passes
        through adjust unchanged. */
    LoudnessNormalizerResultWrapper measure (const std::function<bool()>& shouldCancel);

    /** Streams the scaled programme into output, from its first frame to its
        last; it can run again (with other parameters) from the same programme.
        A cancelled or failed call stops giving blocks, and what output got so
        far is the caller's to discard. Needs a successful measure first. */
    LoudnessNormalizerResultWrapper adjust (const AdjustParameters&, const BlockSink& output,
                                            const std::function<bool()>& shouldCancel);

    /** 0 … 1 while the operation runs, -1 otherwise. Any thread. */
    double getMeasureProgress() const;
    double getAdjustProgress() const;

    /** The measured values (one for a mono or stereo programme); empty before a measurement. */
    std::vector<double> getLoudness() const;

    /** The measured true peak in dBTP; minus infinity for silence and before a measurement. */
    double getTruePeak() const;

    /** The gain in dB for each of numChannels channels, from the measured values:
        lowered to the target when louder, raised only when allowed, and never so
        high that the true peak passes the ceiling. */
    static std::vector<double> computeGains (std::vector<double> loudness, double truePeakDbtp,
                                             int numChannels, const AdjustParameters&);

    /** The factor for a gain in dB; 0 (silence) at -100 dB and below. */
    static float gainFactor (double gainDb);

    /** The frames libebur128 is fed at once (10 s at 44.1 kHz); also the measuring's cancel granularity. */
    static constexpr int measureBlockFrames = 441000;
    static constexpr int adjustBlockFrames = 4096;

private:
    explicit LoudnessNormalizer (std::unique_ptr<juce::AudioFormatReader>);

    mutable std::mutex lock;
    bool measuring = false, adjusting = false;
    float measureProgress = 0.0f, adjustProgress = 0.0f;
    const std::unique_ptr<juce::AudioFormatReader> programme;
    const int sampleRate;
    const int channelMode = 0;
    std::unique_ptr<std::vector<double>> loudness;
    double truePeak = -std::numeric_limits<double>::infinity();

    LoudnessNormalizerResultWrapper measureIntegratedLoudness (const std::function<bool()>&, std::vector<double>& values,
                                                               double& truePeakDbtp);
    bool readBlock (juce::AudioBuffer<float>&, juce::int64 position, int numFrames) const;
    void setMeasureProgress (float);
    void setAdjustProgress (float);

    JUCE_DECLARE_NON_COPYABLE (LoudnessNormalizer)
};

} // namespace Brevane
