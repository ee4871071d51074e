#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <atomic>
#include "Engine/core/EditItemID.h"
#include "Engine/core/EditTimeRange.h"
#include "Engine/audio_files/RecordingThumbnailManager.h"

namespace tracktion_engine
{

class Edit;
class Engine;
class Track;

/** One take being recorded from a wave input into a file.

    The audio thread hands it each block with the block's edit time; the part of
    the block inside the punch range goes into a lock-free FIFO, which a writer
    thread empties every few milliseconds (the audio thread never wakes it, so it
    takes no lock), writing a 24-bit WAV and feeding the take's recording
    thumbnail. The writer brings the WAV header up to date every second, so a take
    stays a readable file up to (about) the last second written even if the
    program dies. */
class WaveInputRecorder
{
public:
    /** Creates the take file (and its folders) and opens the writer. Check
        getOpenResult() before handing the recorder to the audio thread. */
    WaveInputRecorder (Engine&, const juce::File& takeFile, EditItemID targetTrack, int mergeMode,
                       double sampleRate, int numChannels, EditTimeRange punchRange,
                       juce::TimeSliceThread& writerThread);

    /** Closes the file (see finish()). */
    ~WaveInputRecorder();

    /** The first file the template names that doesn't exist yet: %projectdir% is
        the folder of the edit's file, %edit% that file's name, %track% the track's
        name, %take% the first number from 1 giving a new file (without %take%,
        later takes get "_2", "_3"… appended). Backslashes and forward slashes both
        separate folders, a leading one makes the path absolute, anything else is
        relative to %projectdir%; every element is made a legal file name, and
        ".wav" is added. */
    static juce::File getTakeFile (const juce::String& filenameTemplate, Edit&, const Track&);

    juce::Result getOpenResult() const                  { return openResult; }

    //==============================================================================
    /** Audio thread: channels hold numSamples samples starting at edit time
        blockStart; the samples inside the punch range are queued for the file. */
    void addBlock (const float* const* channels, double blockStart, int numSamples) noexcept;

    /** True once a block has reached the end of the punch range. */
    bool hasReachedPunchOut() const noexcept            { return reachedPunchOut.load(); }

    //==============================================================================
    /** Message thread, once the audio thread no longer calls addBlock: writes what
        is queued and closes the file. */
    void finish();

    const juce::File file;
    const EditItemID targetTrack;
    const int mergeMode;
    const double sampleRate;
    const int numChannels;
    const EditTimeRange punchRange;

    /** The edit time of the first sample in the file; the punch-in time until recording reaches it. */
    double getStartTime() const noexcept                { return startTime.load(); }

    /** Samples queued for the file so far (all of them written once finish() returns). */
    juce::int64 getNumSamplesRecorded() const noexcept  { return numSamplesRecorded.load(); }

    /** Samples lost because the writer fell behind. */
    juce::int64 getNumSamplesDropped() const noexcept   { return numSamplesDropped.load(); }

    /** After finish(): true when writing the file failed somewhere. */
    bool hasWriteFailed() const noexcept                { return writeFailed; }

    /** After finish(): true when the file lacks audio that was recorded (dropped or not written). */
    bool isIncomplete() const noexcept                  { return writeFailed || getNumSamplesDropped() > 0; }

    RecordingThumbnailManager::Thumbnail::Ptr thumbnail;

private:
    class Writer;

    Engine& engine;
    juce::Result openResult { juce::Result::ok() };
    std::unique_ptr<Writer> writer;
    juce::TimeSliceThread* writerThread = nullptr;

    std::atomic<double> startTime;
    std::atomic<juce::int64> numSamplesRecorded { 0 }, numSamplesDropped { 0 };
    std::atomic<bool> reachedPunchOut { false };
    bool writeFailed = false;

    JUCE_DECLARE_NON_COPYABLE (WaveInputRecorder)
};

} // namespace tracktion_engine
