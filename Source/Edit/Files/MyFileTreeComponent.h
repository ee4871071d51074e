#pragma once

#include "FileTreeComponent.h"
#include <atomic>

namespace tracktion_engine { class Engine; }

namespace Brevane
{

/** The File List's tree of the project folder. It follows changes on disk
    (keeping open folders, scroll position and selection across the re-scan),
    starts in-application drags of its rows, and takes audio files dropped from
    the desktop: into "Podcast" they are copied under unique names, anywhere
    else (in practice "Sound Pad") they go to the sound pads' copy job. */
class MyFileTreeComponent  : public FileTreeComponent,
                             public juce::DragAndDropContainer,
                             private juce::ChangeListener
{
public:
    MyFileTreeComponent (juce::DirectoryContentsList&, tracktion_engine::Engine&);
    ~MyFileTreeComponent() override;

    /** True when at least one path is an audio file by its extension. */
    bool isInterestedInFileDrag (const juce::StringArray& paths) override;

    void filesDropped (const juce::StringArray& paths, int x, int y) override;

    /** Hands files dropped outside "Podcast" to the sound pads and calls back on
        the message thread with the outcome; copyFilesToSoundPadDirectory unless
        replaced. */
    std::function<void (const juce::StringArray&, std::function<void (const juce::Result&)>)> copyToSoundPads;

    //==============================================================================
    /** Lists every file below the folder (hidden ones too, recursively) in a
        background poll and sends a change message when the list differs from
        the previous one, exactly as the file system compares names. */
    class DirectoryContentsChangeWatcher  : public juce::Timer,
                                            public juce::ChangeBroadcaster,
                                            private juce::TimeSliceClient,
                                            private juce::AsyncUpdater
    {
    public:
        /** Watches the list's folder, scanning on the list's thread, once a second. */
        explicit DirectoryContentsChangeWatcher (juce::DirectoryContentsList&);
        ~DirectoryContentsChangeWatcher() override;

        const juce::File& getFolder() const noexcept             { return folder; }
        void setFolder (const juce::File&);

        /** Starts a listing on the scanning thread unless one is running. Its
            result is compared on the message thread; the timer calls this. */
        void poll();

        /** Listings compared so far: a test waits for this to grow after poll(). */
        int getNumPollsCompleted() const noexcept               { return numPollsCompleted; }

        const juce::StringArray& getLastPaths() const noexcept  { return lastPaths; }

        /** Every file below the folder, sorted; stops early (returning what it
            has) once shouldStop is set. Symbolic links are followed, but never
            round a cycle. Any thread. */
        static juce::StringArray listFilesBelow (const juce::File& folder, const std::atomic<bool>& shouldStop);

        /** Whether two listings differ. Names count as the file system counts
            them: a rename that changes only letter case is a change where case
            matters (Linux). */
        static bool listsDiffer (const juce::StringArray& before, const juce::StringArray& after);

    private:
        void timerCallback() override                           { poll(); }
        int useTimeSlice() override;
        void handleAsyncUpdate() override;

        juce::TimeSliceThread& thread;
        juce::File folder;                      // message thread
        juce::StringArray lastPaths;            // message thread
        int numPollsCompleted = 0;

        juce::CriticalSection scanLock;
        juce::File folderToScan;                // guarded by scanLock
        juce::File scannedFolder;               // guarded by scanLock
        juce::StringArray scannedPaths;         // guarded by scanLock
        std::atomic<bool> scanInProgress { false }, stopScanning { false };

        JUCE_DECLARE_NON_COPYABLE (DirectoryContentsChangeWatcher)
    };

    //==============================================================================
    /** Brings a saved openness state back once the re-scan has delivered the
        selected rows, checking every 100 ms; gives up after 10 more tries. */
    class OpennessStateRestorer  : public juce::Timer
    {
    public:
        explicit OpennessStateRestorer (FileTreeComponent&);

        /** Replaces any state still waiting, and starts trying. */
        void restoreLater (std::unique_ptr<juce::XmlElement> state);

        bool hasPendingState() const noexcept                   { return pendingState != nullptr; }
        int getRetriesLeft() const noexcept                     { return retriesLeft; }

        /** One try; the timer calls it. */
        void timerCallback() override;

    private:
        juce::Component::SafePointer<FileTreeComponent> tree;
        std::unique_ptr<juce::XmlElement> pendingState;
        int retriesLeft = 0;

        void finish (bool restore);

        JUCE_DECLARE_NON_COPYABLE (OpennessStateRestorer)
    };

    DirectoryContentsChangeWatcher& getWatcher() noexcept       { return *watcher; }
    OpennessStateRestorer& getRestorer() noexcept               { return *restorer; }

private:
    class ImportJob;

    tracktion_engine::Engine& engine;
    std::unique_ptr<DirectoryContentsChangeWatcher> watcher;
    std::unique_ptr<OpennessStateRestorer> restorer;

    void importIntoPodcast (const juce::StringArray& paths);

    /** Lists the folder again from scratch and brings back the open folders,
        scroll position and selection once the selected rows are there again. */
    void rescanKeepingState();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    JUCE_DECLARE_NON_COPYABLE (MyFileTreeComponent)
};

} // namespace Brevane
