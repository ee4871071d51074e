#include "AudioFileInfo.h"
#include "AudioFile.h"
#include "AudioFileFormatManager.h"
#include "Engine/core/Engine.h"

namespace tracktion_engine
{

AudioFileInfo::AudioFileInfo (Engine& e)
    : engine (&e)
{
}

AudioFileInfo AudioFileInfo::parse (const AudioFile& audioFile)
{
    auto& e = audioFile.getEngine();
    AudioFileInfo info (e);

    if (audioFile.isNull())
        return info;

    const auto& file = audioFile.getFile();

    // Taken before opening, so a write that lands while the header is read makes
    // the cached entry look out of date rather than current.
    info.fileModificationTime = file.getLastModificationTime();

    auto result = juce::Result::ok();

    if (auto reader = e.getAudioFileFormatManager().createCheckedReaderFor (file, result))
    {
        info.wasParsedOk     = true;
        info.sampleRate      = reader->sampleRate;
        info.lengthInSamples = reader->lengthInSamples;
        info.numChannels     = (int) reader->numChannels;
        info.bitsPerSample   = (int) reader->bitsPerSample;
        info.isFloatingPoint = reader->usesFloatingPointData;
        info.metadata        = reader->metadataValues;
    }
    else
    {
        info.problem = result.getErrorMessage();
    }

    return info;
}

} // namespace tracktion_engine
