#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace tracktion_engine
{

/** The audio formats the engine reads and writes: WAV, AIFF, FLAC, Ogg and MP3
    for reading, plus the MP3 encoder once the program has added it.

    Formats are only added at start-up (on the message thread, before any file is
    opened); after that every method may be called from any thread.
*/
class AudioFileFormatManager
{
public:
    AudioFileFormatManager();
    ~AudioFileFormatManager();

    /** Every format a file can be read with; WAV is the default. */
    juce::AudioFormatManager readFormatManager;

    /** The formats in readFormatManager, in the order they are tried. */
    juce::Array<juce::AudioFormat*> getReadFormats() const;

    juce::AudioFormat* getWavFormat() const noexcept        { return wavFormat; }

    /** The MP3 writer; nullptr until addLameFormat() has been called. */
    juce::AudioFormat* getLameFormat() const noexcept       { return lameWriteFormat.get(); }

    /** Adds the MP3 encoder. The reading object only joins the read formats if it
        can actually read; juce::LAMEEncoderAudioFormat can't, so MP3s keep being
        read by juce::MP3AudioFormat. Call once, at start-up. */
    void addLameFormat (std::unique_ptr<juce::AudioFormat> forReading,
                        std::unique_ptr<juce::AudioFormat> forWriting);

    /** The read format that claims this file's extension, or nullptr. */
    juce::AudioFormat* getFormatFromFileName (const juce::File&) const;

    /** Opens a reader for the file, trying each read format that claims its
        extension; nullptr when none of them can read it. */
    std::unique_ptr<juce::AudioFormatReader> createReaderFor (const juce::File&) const;

    /** Wildcards for every readable extension, e.g. "*.wav;*.aiff;...". */
    juce::String getWildcardForAllFormats() const;

private:
    juce::AudioFormat* wavFormat = nullptr;

    // Owned here unless they could join readFormatManager.
    std::unique_ptr<juce::AudioFormat> lameReadFormat, lameWriteFormat;

    JUCE_DECLARE_NON_COPYABLE (AudioFileFormatManager)
};

} // namespace tracktion_engine
