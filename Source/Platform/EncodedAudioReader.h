#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <memory>

namespace Brevane
{

/** Reads the first audio stream of a compressed file the program delivers (an
    MP3, the AAC audio of an MP4) as 32-bit floats at the stream's own rate,
    decoded through FFmpeg's libraries. Made for reading from start to end:
    reading backwards decodes again from the start. The length is what the
    file's header says; reads past what decodes give silence. */
class EncodedAudioReader  : public juce::AudioFormatReader
{
public:
    ~EncodedAudioReader() override;

    /** nullptr when the file holds no audio stream the libraries can decode. */
    static std::unique_ptr<EncodedAudioReader> open (const juce::File&);

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    struct State;
    std::unique_ptr<State> state;

    explicit EncodedAudioReader (std::unique_ptr<State>);

    JUCE_DECLARE_NON_COPYABLE (EncodedAudioReader)
};

} // namespace Brevane
