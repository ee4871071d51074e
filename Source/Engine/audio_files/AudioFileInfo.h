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
        (missing, not audio, unknown format, damaged header) gives wasParsedOk false,
        sampleRate 0 and the reason in problem. */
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

    /** Why the file can't be read, translated for the user; empty when it can. */
    juce::String problem;
};

} // namespace tracktion_engine
