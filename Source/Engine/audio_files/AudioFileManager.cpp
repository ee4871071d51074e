#include "AudioFileManager.h"
#include "AudioFileFormatManager.h"
#include "Engine/core/Engine.h"
#include "Engine/core/UIBehaviour.h"

namespace tracktion_engine
{

/** Forwards to a reader of the file that can be closed and reopened underneath it. */
class AudioFileManager::ReleasableReader final  : public juce::AudioFormatReader
{
public:
    ReleasableReader (AudioFileManager& m, const juce::File& f, std::unique_ptr<CheckedAudioFormatReader> opened)
        : juce::AudioFormatReader (nullptr, opened->getFormatName()),
          file (f), owner (m), source (std::move (opened))
    {
        reportNonFiniteSamplesOf (*source);

        sampleRate            = source->sampleRate;
        bitsPerSample         = source->bitsPerSample;
        lengthInSamples       = source->lengthInSamples;
        numChannels           = source->numChannels;
        usesFloatingPointData = source->usesFloatingPointData;
        metadataValues        = source->metadataValues;

        const juce::ScopedLock sl (owner.readerLock);
        owner.readers.add (this);
    }

    ~ReleasableReader() override
    {
        // Unregister first: releaseAllFiles() may be using this object right now.
        const juce::ScopedLock sl (owner.readerLock);
        owner.readers.removeFirstMatchingValue (this);
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        const juce::ScopedLock sl (sourceLock);

        if (source == nullptr)
            reopen();

        if (source != nullptr)
            return source->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer,
                                        startSampleInFile, numSamples);

        for (int i = 0; i < numDestChannels; ++i)
            if (destChannels[i] != nullptr)
                juce::zeromem (destChannels[i] + startOffsetInDestBuffer, sizeof (int) * (size_t) numSamples);

        return false;
    }

    void release()
    {
        const juce::ScopedLock sl (sourceLock);
        source.reset();
    }

    const juce::File file;

private:
    AudioFileManager& owner;
    juce::CriticalSection sourceLock;
    std::unique_ptr<CheckedAudioFormatReader> source;

    void reopen()
    {
        auto result = juce::Result::ok();
        auto r = owner.engine.getAudioFileFormatManager().createCheckedReaderFor (file, result);

        // Callers size and interpret their buffers from this reader's properties.
        if (r != nullptr
             && r->numChannels == numChannels
             && juce::roundToInt (r->sampleRate) == juce::roundToInt (sampleRate)
             && r->usesFloatingPointData == usesFloatingPointData)
        {
            reportNonFiniteSamplesOf (*r);
            source = std::move (r);
        }
    }

    void reportNonFiniteSamplesOf (CheckedAudioFormatReader& r)
    {
        // This object outlives its source, and the manager outlives this object.
        r.setNonFiniteSamplesCallback ([this]
        {
            owner.tellUserOnce ("nonFinite", file,
                                TRANS ("This audio file holds damaged samples, which play as silence:") + "\n" + file.getFullPathName());
        });
    }

    JUCE_DECLARE_NON_COPYABLE (ReleasableReader)
};

//==============================================================================
AudioFileManager::AudioFileManager (Engine& e)
    : engine (e),
      thumbnailCache (std::make_unique<juce::AudioThumbnailCache> (100))
{
}

AudioFileManager::~AudioFileManager()
{
    openingPool.removeAllJobs (true, 10000);
    cancelPendingUpdate();
    // Waited for however long its last slice takes: a thread killed by force
    // in the middle of reading takes the whole program down with it.
    readAheadThread.stopThread (-1);

    // Readers from createReader() call back into this object when deleted.
    jassert (readers.isEmpty());
}

void AudioFileManager::keepReadingAhead (const void* owner, bool shouldRead)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (shouldRead)
        readAheadOwners.insert (owner);
    else
        readAheadOwners.erase (owner);

    if (! readAheadOwners.empty())
    {
        // A thread told to stop may still be finishing its last read: let it end first.
        if (readAheadThread.threadShouldExit())
            readAheadThread.waitForThreadToExit (-1);

        readAheadThread.startThread (juce::Thread::Priority::high);
    }
    else
    {
        // Not waited for: a read in progress ends on its own, and the next start waits for it.
        readAheadThread.signalThreadShouldExit();
        readAheadThread.notify();
    }
}

AudioFileInfo AudioFileManager::getInfo (const AudioFile& audioFile)
{
    if (audioFile.isNull())
        return AudioFileInfo (engine);

    const auto& file = audioFile.getFile();
    auto path = file.getFullPathName();
    auto modificationTime = file.getLastModificationTime();
    bool hadOlderInfo = false;

    {
        const juce::ScopedLock sl (infoLock);
        auto found = infos.find (path);

        if (found != infos.end())
        {
            if (found->second.fileModificationTime == modificationTime)
                return found->second;

            hadOlderInfo = true;
        }
    }

    // Parsed outside the lock: opening a long MP3 can take a while.
    auto info = AudioFileInfo::parse (audioFile);

    {
        const juce::ScopedLock sl (infoLock);
        infos.insert_or_assign (path, info);
    }

    if (hadOlderInfo)
        fileHasChanged (file);

    return info;
}

void AudioFileManager::clearFiles()
{
    const juce::ScopedLock sl (infoLock);
    infos.clear();
}

void AudioFileManager::releaseAllFiles()
{
    const juce::ScopedLock sl (readerLock);

    for (auto* r : readers)
        r->release();
}

void AudioFileManager::releaseReadersFor (const juce::File& file)
{
    const juce::ScopedLock sl (readerLock);

    for (auto* r : readers)
        if (r->file == file)
            r->release();
}

std::unique_ptr<juce::AudioFormatReader> AudioFileManager::createReader (const AudioFile& audioFile)
{
    auto result = juce::Result::ok();
    auto opened = engine.getAudioFileFormatManager().createCheckedReaderFor (audioFile.getFile(), result);
    return adoptReader (audioFile.getFile(), std::move (opened), result);
}

std::unique_ptr<juce::AudioFormatReader> AudioFileManager::adoptReader (const juce::File& file,
                                                                        std::unique_ptr<CheckedAudioFormatReader> opened,
                                                                        const juce::Result& result)
{
    if (opened != nullptr)
        return std::make_unique<ReleasableReader> (*this, file, std::move (opened));

    // A missing file is the offline clip's business; a file that is there but can't be read needs saying.
    if (file.existsAsFile())
        tellUserOnce ("unreadable", file, TRANS ("This audio file can't be played:") + "\n" + file.getFullPathName()
                                            + "\n\n" + result.getErrorMessage());

    return {};
}

void AudioFileManager::createReaderAsync (const AudioFile& audioFile,
                                          std::function<void (std::unique_ptr<juce::AudioFormatReader>)> onOpened)
{
    JUCE_ASSERT_MESSAGE_THREAD

    openingPool.addJob ([this, audioFile, onOpened, weakThis = juce::WeakReference<AudioFileManager> (this)]
    {
        // Puts the file in the cache too: only files it knows are reported as changed.
        getInfo (audioFile);

        // Handed over as a plain checked reader: a releasable one must not outlive this manager.
        // (Shared, as std::function needs copyable captures.)
        auto result = std::make_shared<juce::Result> (juce::Result::ok());
        auto opened = std::make_shared<std::unique_ptr<CheckedAudioFormatReader>> (
                          engine.getAudioFileFormatManager().createCheckedReaderFor (audioFile.getFile(), *result));
        auto file = audioFile.getFile();

        juce::MessageManager::callAsync ([weakThis, file, opened, result, onOpened]
        {
            if (auto* manager = weakThis.get())
                onOpened (manager->adoptReader (file, std::move (*opened), *result));
        });
    });
}

void AudioFileManager::tellUserOnce (const juce::String& what, const juce::File& file, const juce::String& message)
{
    {
        const juce::ScopedLock sl (pendingLock);

        if (! toldAbout.insert (what + ":" + file.getFullPathName()).second)
            return;

        messagesToShow.add (message);
    }

    triggerAsyncUpdate();
}

void AudioFileManager::checkFileForChangesAsync (const AudioFile& audioFile)
{
    if (audioFile.isNull())
        return;

    {
        const juce::ScopedLock sl (pendingLock);
        filesToCheck.addIfNotAlreadyThere (audioFile.getFile());
    }

    triggerAsyncUpdate();
}

void AudioFileManager::fileHasChanged (const juce::File& file)
{
    releaseReadersFor (file);

    {
        const juce::ScopedLock sl (pendingLock);
        changedFiles.addIfNotAlreadyThere (file);
    }

    triggerAsyncUpdate();
}

void AudioFileManager::addListener (Listener* l)
{
    JUCE_ASSERT_MESSAGE_THREAD
    listeners.add (l);
}

void AudioFileManager::removeListener (Listener* l)
{
    JUCE_ASSERT_MESSAGE_THREAD
    listeners.remove (l);
}

void AudioFileManager::handleAsyncUpdate()
{
    juce::Array<juce::File> toCheck;

    {
        const juce::ScopedLock sl (pendingLock);
        toCheck.swapWith (filesToCheck);
    }

    for (auto& file : toCheck)
    {
        bool changed = false;

        {
            const juce::ScopedLock sl (infoLock);
            auto found = infos.find (file.getFullPathName());

            if (found != infos.end() && found->second.fileModificationTime != file.getLastModificationTime())
            {
                // The next getInfo() reads it again.
                infos.erase (found);
                changed = true;
            }
        }

        if (changed)
            fileHasChanged (file);
    }

    juce::Array<juce::File> changed;

    {
        const juce::ScopedLock sl (pendingLock);
        changed.swapWith (changedFiles);
    }

    for (auto& file : changed)
    {
        AudioFile audioFile (engine, file);
        listeners.call ([&audioFile] (Listener& l) { l.audioFileChanged (audioFile); });
    }

    juce::StringArray messages;

    {
        const juce::ScopedLock sl (pendingLock);
        messages.swapWith (messagesToShow);
    }

    for (auto& message : messages)
        engine.getUIBehaviour().showWarningAlert ({}, message);
}

} // namespace tracktion_engine
