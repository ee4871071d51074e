#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace tracktion_engine
{

class Engine;
class AudioFile;

/** What an audio file's header says. Get one through AudioFile::getInfo(), which
    caches it; parse() always reads the file. */
class AudioFileInfo
{
public:
    /** An info for a file that couldn't be read. */
    explicit AudioFileInfo (Engine&);

    /** Opens the file and reads its properties. A file that can't be read as audio
        (missing, not audio, unknown format) gives wasParsedOk false and sampleRate 0. */
    static AudioFileInfo parse (const AudioFile&);

    double getLengthInSeconds() const noexcept
    {
        return sampleRate > 0.0 ? (double) lengthInSamples / sampleRate : 0.0;
    }

    Engine* engine;
    bool wasParsedOk = false;
    double sampleRate = 0.0;
    juce::int64 lengthInSamples = 0;
    int numChannels = 0;
    int bitsPerSample = 0;
    bool isFloatingPoint = false;
    juce::Time fileModificationTime;
    juce::StringPairArray metadata;
};

} // namespace tracktion_engine
