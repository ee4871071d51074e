#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <optional>
#include "ExportJob.h"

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
};

/** Turns the rendered file into the delivered one, streaming it in blocks:
    with the loudness pass, one pass measures (unless the loudness is known)
    and a second lowers the level and writes; without it, one pass copies
    through the destination format. Memory stays bounded whatever the
    programme's length. Returns copying on success, else cancelled or failed
    with the reason; a source without audio is a failure. */
ExportJobStatus postProcess (PostProcessParameters);

/** The gain in dB the export applies to a programme of that measured loudness
    (never raised; a mono programme counts 3.01 dB louder). */
double getExportLoudnessGain (double measuredLufs, int numChannels, double targetLufs);

} // namespace Brevane
