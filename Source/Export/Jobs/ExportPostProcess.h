#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <optional>
#include "ExportJob.h"
#include "LoudnessNormalizer.h"

namespace Brevane
{

/** The highest true peak of a loudness-normalised export: the delivery ceiling
    of EBU R128, which leaves room for the overshoot of a decoder or a converter. */
constexpr double deliveryTruePeakCeilingDbtp = -1.0;

struct PostProcessParameters
{
    juce::String source;                                // the rendered WAV
    juce::String destination;                           // the file to write
    juce::AudioFormat* sourceFormat = nullptr;          // not owned
    juce::AudioFormat* destinationFormat = nullptr;     // not owned: WAV or the MP3 encoder
    int bitDepth = 16;
    juce::StringPairArray metadata { false };
    double loudnessLevel = -15.0;                       // LUFS
    int qualityOptionIndex = 0;
    bool normalizeLoudness = false;
    std::function<void (double)> onProgress;            // 0 … 1, on the calling thread
    std::function<bool()> shouldCancel;

    /** The highest true peak the loudness pass lets through, in dBTP. */
    double truePeakCeilingDbtp = deliveryTruePeakCeilingDbtp;

    /** The programme's loudness and true peak when they are already known
        (measured while the mix was rendered): the measuring pass is then skipped. */
    std::optional<ProgrammeLevels> measuredLevels;

    /** Told what the loudness pass measured and the gain in dB it applies (0 when
        it leaves the level). */
    std::function<void (const ProgrammeLevels&, double gainDb)> onGainChosen;
};

/** Turns the rendered file into the delivered one, streaming it in blocks, so
    memory stays bounded whatever the programme's length. With the loudness pass
    the loudness normaliser measures the programme (unless its loudness is known)
    and then streams it, scaled, into the destination's writer; without it, one
    pass copies through the destination format. A floating-point source is
    scaled before the writer converts it, so a mix past full scale is not
    clipped first. Returns copying on success, else cancelled or failed with
    the reason; a source without audio is a failure. */
ExportJobStatus postProcess (PostProcessParameters);

/** Runs the normaliser's measure and then its adjust (never raising the level,
    nor letting the true peak pass the ceiling; a mono programme counts 3.01 dB
    louder) on tasks of their own, polling their progress into the two callbacks
    on this thread every 100 ms. The adjusted programme goes to output. finished,
    cancelled, or failed with the reason: a measurement that is not a number, or
    infinitely loud, fails rather than leaving the level as it is. */
ExportJobStatus normalizeLoudness (LoudnessNormalizer&, double targetLufs, double truePeakCeilingDbtp,
                                   const LoudnessNormalizer::BlockSink& output,
                                   const std::function<bool()>& shouldCancel,
                                   const std::function<void (double)>& onMeasureProgress,
                                   const std::function<void (double)>& onAdjustProgress);

/** A delivered file's loudness and true peak, read back through its decoder with
    the normaliser's meter; a mono file counts 3.01 dB louder. Empty when it
    cannot be read or measured. */
std::optional<ProgrammeLevels> measureDeliveredLevels (const juce::File& delivered, const std::function<bool()>& shouldCancel);

/** The note under "Complete" when a normalised programme's loudness is more
    than 0.2 LU from the target: the loudness delivered and why (lowered further
    to keep its peaks under the ceiling, or quieter than the target, which is
    never raised). Empty when it is on the target. */
juce::String describeDeliveredLoudness (double deliveredLufs, double targetLufs, bool loweredForPeaks);

} // namespace Brevane
