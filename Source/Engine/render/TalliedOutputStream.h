#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace tracktion_engine
{

/** Passes a writer's bytes on to a file, counting how far they reached and noting
    a write that failed. The file stream buffers, so a disk that fills up may only
    refuse the last bytes, as the file closes, where nobody hears of it: the file
    on disk is then shorter than the count. Ask the tally once the stream has been
    deleted (an audio writer deletes its stream when it is deleted). */
class TalliedOutputStream final  : public juce::OutputStream
{
public:
    struct Tally
    {
        juce::int64 end = 0;
        bool failed = false;

        /** No write failed and every byte written is in the file. */
        bool isComplete (const juce::File&) const;
    };

    /** A writer in the format onto the file, its bytes tallied; null when the
        file can't be opened or the format refuses the settings. */
    static std::unique_ptr<juce::AudioFormatWriter> createWriterFor (juce::AudioFormat&, const juce::File&, Tally&,
                                                                    double sampleRate, unsigned int numChannels,
                                                                    int bitsPerSample, int quality);

    /** The tally must outlive the stream. */
    TalliedOutputStream (std::unique_ptr<juce::FileOutputStream>, Tally&);
    ~TalliedOutputStream() override;

    void flush() override;
    bool setPosition (juce::int64) override;
    juce::int64 getPosition() override;
    bool write (const void*, size_t numBytes) override;

private:
    std::unique_ptr<juce::FileOutputStream> stream;
    Tally& tally;

    JUCE_DECLARE_NON_COPYABLE (TalliedOutputStream)
};

} // namespace tracktion_engine
