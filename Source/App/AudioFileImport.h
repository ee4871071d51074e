#pragma once

#include <juce_core/juce_core.h>

namespace Brevane
{

/** True when the file exists and is audio: with checkContent, when the engine
    can read its header; without, when its extension is one of the engine's
    readable formats (compared ignoring case). */
bool isAudioFile (const juce::File&, bool checkContent);

bool isUsableAudioFile (const juce::String& path);

/** A file to bring into the project for a track that needs this many channels. */
struct ImportItem
{
    juce::File file;
    int channels = 1;
};

/** Copies the files into the open project's "Podcast" folder under unique names
    and returns the project files that arrived, in input order. */
juce::Array<juce::File> importAudioFiles (const juce::StringArray& paths);

/** Like importAudioFiles, but a file whose channel count differs from its
    item's is converted to a 48 kHz 16-bit WAV with that many channels. */
juce::Array<juce::File> importFilesForTracks (const juce::Array<ImportItem>&);

/** Writes the source as a 48 kHz 16-bit WAV with this many channels; true when
    the whole file was written. */
bool convertToWav (const juce::File& source, const juce::File& destination, int channels);

} // namespace Brevane
