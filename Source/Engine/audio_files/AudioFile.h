#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace tracktion_engine
{

class Engine;
class AudioFileInfo;

/** A reference to an audio file on disk. Cheap to copy; the file's properties are
    looked up through the engine's AudioFileManager, which caches them. */
class AudioFile
{
public:
    AudioFile (Engine&, const juce::File&);

    AudioFile (const AudioFile&) = default;
    AudioFile& operator= (const AudioFile&) = default;

    const juce::File& getFile() const noexcept      { return file; }
    Engine& getEngine() const noexcept              { return *engine; }

    /** A 64-bit hash of the full path; 0 for an empty path. */
    juce::int64 getHash() const noexcept            { return hash; }

    /** True when no file is referenced at all. */
    bool isNull() const noexcept                    { return file == juce::File(); }

    /** True when the file exists and can be read as audio. */
    bool isValid() const;

    AudioFileInfo getInfo() const;

    double getSampleRate() const;
    juce::int64 getLengthInSamples() const;
    /** The length in seconds; 0 when the file can't be read. */
    double getLength() const;
    int getNumChannels() const;

    /** Why the file can't be read, translated for the user; empty when it can. */
    juce::String getReadProblem() const;

    bool operator== (const AudioFile& other) const noexcept     { return file == other.file; }
    bool operator!= (const AudioFile& other) const noexcept     { return file != other.file; }

private:
    Engine* engine;
    juce::File file;
    juce::int64 hash = 0;
};

} // namespace tracktion_engine
