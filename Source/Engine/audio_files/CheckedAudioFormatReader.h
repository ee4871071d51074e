#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>

namespace tracktion_engine
{

/** A reader whose properties have been checked, wrapped round a format's own reader.
    AudioFileFormatManager::createReaderFor() gives nothing else, so playback, renders,
    thumbnails and file info all read through one of these.

    Whatever the file says, it reads at most lengthInSamples (silence past it), never
    hands on a sample that isn't finite or lies beyond maxPlausibleSampleMagnitude
    (they become 0, and onNonFiniteSamples is reported once), and gives the format's reader a buffer for every channel it asks
    for, since some decoders write to channels the caller left out. */
class CheckedAudioFormatReader final  : public juce::AudioFormatReader
{
public:
    /** The reader's properties are copied from the source, with lengthInSamples
        limited to readableLength. */
    CheckedAudioFormatReader (std::unique_ptr<juce::AudioFormatReader> source, juce::int64 readableLength);
    ~CheckedAudioFormatReader() override;

    /** Limits that a reader's properties must keep to before anything reads from it.
        Headers are easily damaged, and a channel count of 0x8000 read as a signed
        short overruns every buffer sized from it, so anything outside what real
        recordings use is refused:
        - 1 to 64 channels (more than any interface or surround format records);
        - 8 kHz (telephone, and the lowest rate MP3 has) to 768 kHz (the highest any
          converter runs at), and finite;
        - 8, 16, 24 or 32 bits, the only depths the readers convert (any other WAV
          or AIFF depth would be read as uninitialised memory; decoders of compressed
          formats report one of them too);
        - a length of 0 or more samples. */
    static constexpr int maxNumChannels = 64;
    static constexpr double minSampleRate = 8000.0, maxSampleRate = 768000.0;

    /** Ok, or the reason (translated) that the reader must not be used. */
    static juce::Result checkProperties (const juce::AudioFormatReader&);

    /** The callback is called on the reading thread, once, the first time a read
        has to replace samples that weren't finite or were implausibly large; at once if one already has (the
        open reads the first block). Set it before the reader is shared between threads. */
    void setNonFiniteSamplesCallback (std::function<void()>);

    bool hasReplacedNonFiniteSamples() const noexcept   { return replacedNonFinite.load(); }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    std::unique_ptr<juce::AudioFormatReader> source;
    std::atomic<bool> replacedNonFinite { false };
    std::function<void()> onNonFiniteSamples;

    // Stands in for channels the caller didn't ask for.
    static constexpr int scratchSize = 4096;
    juce::HeapBlock<int> scratch;

    bool readFromSource (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                         juce::int64 startSampleInFile, int numSamples);
    void replaceNonFiniteSamples (int* const* destChannels, int numDestChannels, int startOffset, int numSamples);

    JUCE_DECLARE_NON_COPYABLE (CheckedAudioFormatReader)
};

} // namespace tracktion_engine
