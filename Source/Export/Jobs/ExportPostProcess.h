#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <optional>
#include "ExportJob.h"
#include "LoudnessNormalizer.h"

namespace Brevane
{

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

    /** The programme's integrated loudness when it is already known (measured
        while the mix was rendered): the measuring pass is then skipped. */
    std::optional<double> measuredLoudness;

    /** Told the gain in dB the loudness pass applies (0 when it leaves the level). */
    std::function<void (double)> onGainChosen;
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

/** Runs the normaliser's measure and then its adjust (never raising the level;
    a mono programme counts 3.01 dB louder) on tasks of their own, polling their
    progress into the two callbacks on this thread every 100 ms. The adjusted
    programme goes to output. finished, cancelled, or failed with the reason. */
ExportJobStatus normalizeLoudness (LoudnessNormalizer&, double targetLufs, const LoudnessNormalizer::BlockSink& output,
                                   const std::function<bool()>& shouldCancel,
                                   const std::function<void (double)>& onMeasureProgress,
                                   const std::function<void (double)>& onAdjustProgress);

/** How far a delivered file's loudness is from the target, in dB (positive:
    too quiet), read back through its decoder with the normaliser's meter; a
    mono file counts 3.01 dB louder. Empty when it cannot be read or measured. */
std::optional<double> measureDistanceFromTarget (const juce::File& delivered, double targetLufs,
                                                 const std::function<bool()>& shouldCancel);

} // namespace Brevane
