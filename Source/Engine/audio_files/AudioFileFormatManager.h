#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include "CheckedAudioFormatReader.h"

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

    /** Opens a checked reader for the file (see createCheckedReaderFor); nullptr
        when the file can't be read. */
    std::unique_ptr<juce::AudioFormatReader> createReaderFor (const juce::File&) const;

    /** The one way the engine opens an audio file. The format is the one claiming
        the file's extension if the file's first bytes look like that format; failing
        that (a wrong or missing extension), a format whose header check accepts them.
        Nothing else is tried, so a file of random bytes is refused at once instead of
        being decoded by every decoder in turn. The reader's properties are checked
        (CheckedAudioFormatReader::checkProperties), an uncompressed file's length is
        cut to the frames the file really holds, and a decoder that can't decode the
        first block is refused. On failure, result says why, translated for the user. */
    std::unique_ptr<CheckedAudioFormatReader> createCheckedReaderFor (const juce::File&, juce::Result& result) const;

    /** Ok when the file opens through createCheckedReaderFor, else the reason. */
    juce::Result checkFile (const juce::File&) const;

    /** Wildcards for every readable extension, e.g. "*.wav;*.aiff;...". */
    juce::String getWildcardForAllFormats() const;

private:
    juce::AudioFormat* wavFormat = nullptr;

    // Owned here unless they could join readFormatManager.
    std::unique_ptr<juce::AudioFormat> lameReadFormat, lameWriteFormat;

    JUCE_DECLARE_NON_COPYABLE (AudioFileFormatManager)
};

} // namespace tracktion_engine
