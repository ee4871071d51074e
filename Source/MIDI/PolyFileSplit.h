#pragma once

#include "Engine/tracktion_engine.h"

namespace Brevane
{

/** One output of a split: a file name and how many of the recording's channels
    it takes, in order. */
struct PolyFileOutput
{
    const char* fileName;
    int numChannels;
};

/** The outputs a recording with this many channels is split into: a stereo
    recording is the mixer's stereo mix; anything else is read as the mixer's
    twelve inputs (four mono microphones, then four stereo pairs). */
const std::vector<PolyFileOutput>& getPolyFileOutputs (int numRecordingChannels);

/** Splits one part of a multitrack recording of the mixer into one WAV file per
    output (see getPolyFileOutputs), created under unused names in the
    destination folder, with the recording's rate and bit depth and no metadata.
    Output channels the recording lacks are silent; recording channels past the
    outputs are not written.

    Fills the paths of the files written (in output order), the times of the
    part's cue points in seconds (a cue at the very start is none) and the part's
    length in seconds. progress, when set, gets the fraction done after every
    block. Safe to call on any thread.

    Returns false when the part can't be read or any output can't be written
    completely; the files it created are then removed again and the lists are
    empty. whyNot, when given, gets the file that failed and the system's reason. */
struct PolyFileSplitFailure
{
    juce::File file;        // the part that could not be read, or the output that could not be written
    juce::String reason;    // the system's, when it gave one
};

bool splitPolyFile (const juce::URL& part, const juce::File& destinationFolder,
                    const tracktion_engine::AudioFileFormatManager&,
                    juce::StringArray& outputFiles, juce::Array<double>& markerTimes, double& lengthInSeconds,
                    const std::function<void (float)>& progress = {}, PolyFileSplitFailure* whyNot = nullptr);

} // namespace Brevane
