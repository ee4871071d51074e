/*
 * Property queries go through getInfo() to the engine's manager each time, so a copied AudioFile
 * holds only path, hash and engine pointer, and sees changes on disk.
 */
#include "AudioFile.h"
#include "AudioFileInfo.h"
#include "AudioFileManager.h"
#include "Engine/core/Engine.h"

namespace tracktion_engine
{

static juce::int64 hashPath (const juce::File& f)
{
    auto path = f.getFullPathName();
    return path.isEmpty() ? 0 : path.hashCode64();
}

AudioFile::AudioFile (Engine& e, const juce::File& f)
    : engine (&e), file (f), hash (hashPath (f))
{
}

AudioFileInfo AudioFile::getInfo() const
{
    // May block: a file not cached, or with a new modification time, is parsed on the calling
    // thread.
    return engine->getAudioFileManager().getInfo (*this);
}

// A failed parse leaves sampleRate at 0.
bool AudioFile::isValid() const                 { return getSampleRate() > 0.0; }
double AudioFile::getSampleRate() const         { return getInfo().sampleRate; }
juce::int64 AudioFile::getLengthInSamples() const { return getInfo().lengthInSamples; }
double AudioFile::getLength() const             { return getInfo().getLengthInSeconds(); }
int AudioFile::getNumChannels() const           { return getInfo().numChannels; }
juce::String AudioFile::getReadProblem() const  { return getInfo().problem; }

} // namespace tracktion_engine
