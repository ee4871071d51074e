#include "AudioFileFormatManager.h"
#include <juce_events/juce_events.h>

namespace tracktion_engine
{

static constexpr int readBufferSize = 65536;

AudioFileFormatManager::AudioFileFormatManager()
{
    wavFormat = new juce::WavAudioFormat();
    readFormatManager.registerFormat (wavFormat, true);
    readFormatManager.registerFormat (new juce::AiffAudioFormat(), false);
    readFormatManager.registerFormat (new juce::FlacAudioFormat(), false);
    readFormatManager.registerFormat (new juce::OggVorbisAudioFormat(), false);
    readFormatManager.registerFormat (new juce::MP3AudioFormat(), false);
}

AudioFileFormatManager::~AudioFileFormatManager() = default;

juce::Array<juce::AudioFormat*> AudioFileFormatManager::getReadFormats() const
{
    juce::Array<juce::AudioFormat*> formats;

    for (auto* f : readFormatManager)
        formats.add (f);

    return formats;
}

void AudioFileFormatManager::addLameFormat (std::unique_ptr<juce::AudioFormat> forReading,
                                            std::unique_ptr<juce::AudioFormat> forWriting)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The encoder front-end has no decoder: registering it would only put a second
    // ".mp3" claimant in the list that fails every file it is offered.
    const bool canRead = forReading != nullptr
                          && dynamic_cast<juce::LAMEEncoderAudioFormat*> (forReading.get()) == nullptr;

    if (canRead)
        readFormatManager.registerFormat (forReading.release(), false);
    else
        lameReadFormat = std::move (forReading);

    lameWriteFormat = std::move (forWriting);
}

juce::AudioFormat* AudioFileFormatManager::getFormatFromFileName (const juce::File& file) const
{
    auto extension = file.getFileExtension();

    if (extension.isEmpty())
        return nullptr;

    return readFormatManager.findFormatForFileExtension (extension);
}

std::unique_ptr<juce::AudioFormatReader> AudioFileFormatManager::createReaderFor (const juce::File& file) const
{
    if (file == juce::File() || ! file.existsAsFile())
        return {};

    for (auto* format : readFormatManager)
    {
        if (! format->canHandleFile (file))
            continue;

        // Readers ask for a few kilobytes at a time; read from the disk in larger
        // pieces, or every block of every track costs a system call.
        if (auto in = file.createInputStream())
            if (auto* reader = format->createReaderFor (new juce::BufferedInputStream (in.release(), readBufferSize, true), true))
                return std::unique_ptr<juce::AudioFormatReader> (reader);
    }

    return {};
}

juce::String AudioFileFormatManager::getWildcardForAllFormats() const
{
    return readFormatManager.getWildcardForAllFormats();
}

} // namespace tracktion_engine
