#pragma once

#include <juce_audio_utils/juce_audio_utils.h>
#include <set>
#include <unordered_map>
#include "AudioFile.h"
#include "AudioFileInfo.h"
#include "CheckedAudioFormatReader.h"

namespace tracktion_engine
{

class Engine;

/** Keeps what the engine knows about audio files on disk: a cache of their
    properties, the readers opened for playback, and the thumbnail cache shared
    by every waveform drawn. */
class AudioFileManager  : private juce::AsyncUpdater
{
public:
    explicit AudioFileManager (Engine&);
    ~AudioFileManager() override;

    /** The file's properties, read on first use and again whenever its modification
        time differs from the cached one. Any thread. */
    AudioFileInfo getInfo (const AudioFile&);

    /** Forgets every cached info, so the next getInfo() reads the files again even
        when a rewrite kept their modification times. */
    void clearFiles();

    /** Closes the file handle of every reader from createReader(), so the files can
        be deleted or overwritten. Each reader reopens its file on its next read. */
    void releaseAllFiles();

    /** On the message thread, compares the file's modification time with the cached
        one; when it differs, forgets the info, closes the file's readers and tells
        the listeners. Any thread. */
    void checkFileForChangesAsync (const AudioFile&);

    /** A reader whose file handle releaseAllFiles() may close at any time; it reopens
        the file when next read. It keeps the properties it was opened with: a rewrite
        with another sample rate or channel count reads as silence (and read() returns
        false). Reads take a lock, so share it between threads only with care. Delete it
        before the engine. nullptr when the file can't be read; if it exists, the user
        is told why (once per file). Samples that aren't finite, or lie beyond
        maxPlausibleSampleMagnitude, read as silence, and the user is told about the
        file once. */
    std::unique_ptr<juce::AudioFormatReader> createReader (const AudioFile&);

    /** The same as createReader(), but the file's info is read and the reader opened on
        a background thread; onOpened gets the reader (nullptr when the file can't be
        read) on the message thread. Nothing is called once this manager is deleted. */
    void createReaderAsync (const AudioFile&, std::function<void (std::unique_ptr<juce::AudioFormatReader>)> onOpened);

    /** Told on the message thread about files seen to change on disk. */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void audioFileChanged (const AudioFile&) = 0;
    };

    void addListener (Listener*);
    void removeListener (Listener*);

    /** The cache and background thread that every file thumbnail loads through. */
    juce::AudioThumbnailCache& getThumbnailCache() noexcept     { return *thumbnailCache; }

    /** The thread that reads ahead for playback, so the audio thread never waits on the disk. */
    juce::TimeSliceThread& getReadAheadThread() noexcept        { return readAheadThread; }

    /** The read-ahead thread runs while some owner plays: the owner calls this with
        true before it starts reading and with false once it has stopped (repeated
        calls change nothing). A transport does so while it plays; code that plays
        a graph player of its own does the same. Idle, the readers would each look
        every 100 ms for work that only playing makes. What was read ahead stays
        buffered meanwhile. Message thread. */
    void keepReadingAhead (const void* owner, bool shouldRead);

    Engine& engine;

private:
    class ReleasableReader;

    juce::CriticalSection infoLock;
    std::unordered_map<juce::String, AudioFileInfo> infos;

    juce::CriticalSection readerLock;
    juce::Array<ReleasableReader*> readers;

    juce::CriticalSection pendingLock;
    juce::Array<juce::File> filesToCheck, changedFiles;
    juce::StringArray messagesToShow;
    std::set<juce::String> toldAbout;

    juce::ListenerList<Listener> listeners;
    std::unique_ptr<juce::AudioThumbnailCache> thumbnailCache;
    juce::TimeSliceThread readAheadThread { "audio file read-ahead" };
    std::set<const void*> readAheadOwners;

    // Last, so its jobs have finished before anything they use is deleted.
    juce::ThreadPool openingPool { 1 };

    std::unique_ptr<juce::AudioFormatReader> adoptReader (const juce::File&, std::unique_ptr<CheckedAudioFormatReader>,
                                                          const juce::Result&);
    void fileHasChanged (const juce::File&);
    void releaseReadersFor (const juce::File&);
    void tellUserOnce (const juce::String& what, const juce::File&, const juce::String& message);
    void handleAsyncUpdate() override;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioFileManager)
    JUCE_DECLARE_NON_COPYABLE (AudioFileManager)
};

} // namespace tracktion_engine
