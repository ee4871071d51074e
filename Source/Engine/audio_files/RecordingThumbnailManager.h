#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace tracktion_engine
{

class Engine;

/** Waveforms of files being recorded, filled block by block by the recorder and
    drawn by the clips showing the recording. One thumbnail per file, shared by
    everyone holding it. */
class RecordingThumbnailManager
{
public:
    explicit RecordingThumbnailManager (Engine&);
    ~RecordingThumbnailManager();

    /** The waveform of one file being recorded. */
    class Thumbnail  : public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Thumbnail>;

        Thumbnail (Engine&, const juce::File&);
        ~Thumbnail() override;

        /** Empties the waveform ready for a new take in this format. */
        void reset (int numChannels, double sampleRate);

        /** Adds num samples of the buffer, from sample start, at startSample of the file.
            Safe to call from the recording thread. */
        void addBlock (juce::int64 startSample, const juce::AudioBuffer<float>&, int start, int num);

        /** Seconds recorded so far: up to the end of the furthest block added. */
        double getLength() const;

        Engine& engine;
        const juce::File file;
        juce::AudioThumbnail thumb;

        /** Where in the edit the recording started, in seconds. */
        double punchInTime = 0.0;

    private:
        std::atomic<double> sampleRate { 0.0 };
        std::atomic<juce::int64> numSamplesRecorded { 0 };

        JUCE_DECLARE_NON_COPYABLE (Thumbnail)
    };

    /** The thumbnail of that file: the one already in use, or a new empty one. Any thread. */
    Thumbnail::Ptr getThumbnailFor (const juce::File&);

    Engine& engine;

private:
    juce::CriticalSection lock;
    juce::ReferenceCountedArray<Thumbnail> thumbs;

    JUCE_DECLARE_NON_COPYABLE (RecordingThumbnailManager)
};

} // namespace tracktion_engine
