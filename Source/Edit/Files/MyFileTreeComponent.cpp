/*
 * Keeps a project folder's tree in step with the disk and takes in dropped audio files. A timer
 * has the folder listed on the scanning thread, and the message thread compares the result with
 * the previous listing. A difference, or a finished import, saves the tree's state, rebuilds all
 * rows and leaves the restorer to bring the state back once a selected row has been listed again.
 * Drops are sorted by the folder under the mouse, and both kinds of copy end in the same re-scan.
 * Rows are touched on the message thread only.
 */
#include "MyFileTreeComponent.h"
#include "FileListTreeItem.h"
#include "App/Files/AudioFileImport.h"
#include "SoundPad/CopyFilesToSoundPadDirectory.h"
#include "Engine/tracktion_engine.h"

namespace Brevane
{

namespace
{
    /** Selects the row alone without telling anyone, the rows it deselects included. */
    void selectQuietly (juce::TreeViewItem& root, juce::TreeViewItem* only)
    {
        std::function<void (juce::TreeViewItem&)> visit = [&] (juce::TreeViewItem& item)
        {
            // Each row is set by itself, with the middle argument false, because letting the tree
            // deselect the others would send their notifications. A null row matches nothing, so
            // the whole selection is cleared.
            item.setSelected (&item == only, false, juce::dontSendNotification);

            for (int i = 0; i < item.getNumSubItems(); ++i)
                visit (*item.getSubItem (i));
        };

        visit (root);
    }
}

//==============================================================================
/** Copies dropped files into the project on the engine's pool: a long file
    must not stop the user interface. The outcome is told, and the listing
    re-scanned, on the message thread. */
class MyFileTreeComponent::ImportJob  : public tracktion_engine::ThreadPoolJobWithProgress,
                                        private ImportMonitor
{
public:
    ImportJob (MyFileTreeComponent& t, const juce::File& f, const juce::StringArray& p)
        : tracktion_engine::ThreadPoolJobWithProgress ("Import dropped files"),
          engine (t.engine), tree (&t), folder (f), paths (p)
    {
    }

    JobStatus runJob() override
    {
        auto result = importAudioFiles (engine, folder, paths, this);

        // The message is handled later, when the job and even the tree may be gone, so it captures
        // copies and tests the tree pointer first.
        juce::MessageManager::callAsync ([tree = tree, result]
        {
            if (tree != nullptr)
            {
                reportImportProblems (tree->engine, result);
                tree->rescanKeepingState();
            }
        });

        return jobHasFinished;
    }

    float getCurrentTaskProgress() override     { return (float) progress.load(); }

private:
    // Held apart from the tree, since the copying must not reach through a component that may be
    // deleted meanwhile.
    tracktion_engine::Engine& engine;
    juce::Component::SafePointer<MyFileTreeComponent> tree;
    const juce::File folder;
    const juce::StringArray paths;
    // Atomic because the import writes it while another thread may be reading the progress.
    std::atomic<double> progress { 0.0 };

    void setProgress (double p) override        { progress = p; }
    bool shouldCancel() override                { return shouldExit(); }
};

//==============================================================================
MyFileTreeComponent::MyFileTreeComponent (juce::DirectoryContentsList& list, tracktion_engine::Engine& e)
    : FileTreeComponent (list),
      engine (e),
      watcher (std::make_unique<DirectoryContentsChangeWatcher> (list)),
      restorer (std::make_unique<OpennessStateRestorer> (*this))
{
    copyToSoundPads = [] (const juce::StringArray& paths, std::function<void (const juce::Result&)> done)
    {
        copyFilesToSoundPadDirectory (paths, std::move (done));
    };

    watcher->addChangeListener (this);
    list.addChangeListener (this);
}

MyFileTreeComponent::~MyFileTreeComponent()
{
    // The list is not owned here and must forget this listener before the tree goes.
    watcher->removeChangeListener (this);
    directoryContentsList.removeChangeListener (this);
    restorer.reset();
    watcher.reset();
}

bool MyFileTreeComponent::isInterestedInFileDrag (const juce::StringArray& paths)
{
    // The absolute path test comes first because juce::File must not be built from a relative
    // path. One audio file is enough, and the drop then passes on all its paths.
    for (auto& path : paths)
        if (juce::File::isAbsolutePath (path) && isAudioFile (engine, juce::File (path), false))
            return true;

    return false;
}

void MyFileTreeComponent::filesDropped (const juce::StringArray& paths, int, int y)
{
    auto* root = getRootItem();
    auto* row = getItemAt (y);

    if (root == nullptr || row == nullptr)
        return;

    // The row under the mouse is selected for a moment so that its file can be read, then the old
    // selection returns. It is remembered as an identifier, since a re-scan may delete the row
    // itself.
    juce::String previouslySelected;

    if (auto* selected = getSelectedItem (0))
        previouslySelected = selected->getItemIdentifierString();

    selectQuietly (*root, row);
    auto target = getSelectedFile (0);

    if (target.getFullPathName().isNotEmpty() && target.exists())
    {
        // A file row stands for the folder holding it: a drop on "Podcast/intro.wav" gives
        // "Podcast" and is imported there.
        if (! target.isDirectory())
            target = target.getParentDirectory();

        if (target.getFileName() == "Podcast")
        {
            importIntoPodcast (paths);
        }
        else if (copyToSoundPads)
        {
            juce::Component::SafePointer<MyFileTreeComponent> safeThis (this);

            copyToSoundPads (paths, [safeThis] (const juce::Result& result)
            {
                if (safeThis == nullptr)
                    return;

                // The copy job's own cancel result needs no alert: the user asked for it.
                if (result.failed() && result.getErrorMessage() != "canceled")
                    safeThis->engine.getUIBehaviour().showWarningAlert ({}, result.getErrorMessage());

                // Runs after a failure or cancel too, so that files copied before the stop are
                // listed.
                safeThis->rescanKeepingState();
            });
        }
    }

    // A finished copy may already have made the rows anew.
    if (auto* currentRoot = getRootItem())
        selectQuietly (*currentRoot, previouslySelected.isNotEmpty() ? findItemFromIdentifierString (previouslySelected) : nullptr);
}

void MyFileTreeComponent::importIntoPodcast (const juce::StringArray& paths)
{
    // The list shows the project folder, whose "Podcast" folder takes imports.
    auto podcastFolder = directoryContentsList.getDirectory().getChildFile ("Podcast");
    // The true hands the job to the engine's job manager, which deletes it.
    engine.getBackgroundJobs().addJob (new ImportJob (*this, podcastFolder, paths), true);
}

void MyFileTreeComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &directoryContentsList)
    {
        if (directoryContentsList.getDirectory() != watcher->getFolder())
        {
            // The watcher moves first, so the change messages caused by the refresh find both
            // folders equal and do not start another refresh.
            watcher->setFolder (directoryContentsList.getDirectory());
            directoryContentsList.refresh();
        }
    }
    else if (source == watcher.get())
    {
        rescanKeepingState();
    }
}

void MyFileTreeComponent::rescanKeepingState()
{
    // The state must be taken before the refresh below deletes the rows it describes.
    restorer->restoreLater (getOpennessState (true));

    // Every row is made anew on fresh listings, so no folder shows an old one;
    // the list is emptied first, so the new root starts with no rows.
    directoryContentsList.refresh();
    refresh();
}

//==============================================================================
MyFileTreeComponent::DirectoryContentsChangeWatcher::DirectoryContentsChangeWatcher (juce::DirectoryContentsList& list)
    : thread (list.getTimeSliceThread()),
      folder (list.getDirectory())
{
    startTimer (1000);
}

MyFileTreeComponent::DirectoryContentsChangeWatcher::~DirectoryContentsChangeWatcher()
{
    // The order matters: with the timer stopped no new scan is queued, the flag cuts a running one
    // short, and removing the client waits for it to return. Only then can no further update be
    // triggered, so cancelling comes last.
    stopTimer();
    stopScanning = true;
    thread.removeTimeSliceClient (this);
    cancelPendingUpdate();
}

void MyFileTreeComponent::DirectoryContentsChangeWatcher::setFolder (const juce::File& newFolder)
{
    folder = newFolder;
}

void MyFileTreeComponent::DirectoryContentsChangeWatcher::poll()
{
    // The flag stays set until the result has been taken on the message thread, not just until the
    // scan ends. If a scan started at 0 s is delivered at 3.5 s, the ticks at 1, 2 and 3 s return
    // here and the one at 4 s scans again.
    if (scanInProgress.exchange (true))
        return;

    {
        const juce::ScopedLock sl (scanLock);
        folderToScan = folder;
    }

    thread.addTimeSliceClient (this);
}

int MyFileTreeComponent::DirectoryContentsChangeWatcher::useTimeSlice()
{
    juce::File f;

    {
        const juce::ScopedLock sl (scanLock);
        f = folderToScan;
    }

    // The disk is read without the lock, which covers only the copying of folder and result.
    auto paths = listFilesBelow (f, stopScanning);

    {
        const juce::ScopedLock sl (scanLock);
        scannedFolder = f;
        scannedPaths = std::move (paths);
    }

    triggerAsyncUpdate();
    // A negative value takes this client off the thread; the next poll adds it again.
    return -1;
}

void MyFileTreeComponent::DirectoryContentsChangeWatcher::handleAsyncUpdate()
{
    juce::File f;
    juce::StringArray paths;

    {
        const juce::ScopedLock sl (scanLock);
        f = scannedFolder;
        paths.swapWith (scannedPaths);
    }

    scanInProgress = false;
    // Counts this listing even if it is discarded below.
    ++numPollsCompleted;

    // A listing of a folder no longer watched says nothing; the next poll lists the new one.
    if (f != folder)
        return;

    // The previous listing starts out empty and is kept when the folder changes. The first listing
    // therefore sends a change if it holds any file, and a new folder is compared with the old
    // one's paths.
    const auto changed = listsDiffer (lastPaths, paths);
    lastPaths.swapWith (paths);

    if (changed)
        sendChangeMessage();
}

juce::StringArray MyFileTreeComponent::DirectoryContentsChangeWatcher::listFilesBelow (const juce::File& folder,
                                                                                      const std::atomic<bool>& shouldStop)
{
    juce::StringArray paths;

    // A watched folder that vanishes gives an empty list, which counts as a change if it held
    // files before.
    if (folder == juce::File() || ! folder.isDirectory())
        return paths;

    // Only file paths are gathered, so a new empty folder or a file rewritten in place does not
    // alter the result.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles,
                                                            juce::File::FollowSymlinks::noCycles))
    {
        if (shouldStop)
            break;

        paths.add (entry.getFile().getFullPathName());
    }

    // The order a directory is read in may change without its contents changing.
    paths.sort (false);
    return paths;
}

bool MyFileTreeComponent::DirectoryContentsChangeWatcher::listsDiffer (const juce::StringArray& before,
                                                                      const juce::StringArray& after)
{
    if (before.size() != after.size())
        return true;

    const auto caseMatters = juce::File::areFileNamesCaseSensitive();

    // Comparing by position relies on both lists being sorted. With x.wav and y.wav before and
    // x.wav and z.wav after, the sizes match and index 1 differs.
    for (int i = 0; i < before.size(); ++i)
        if (caseMatters ? before[i] != after[i] : ! before[i].equalsIgnoreCase (after[i]))
            return true;

    return false;
}

//==============================================================================
MyFileTreeComponent::OpennessStateRestorer::OpennessStateRestorer (FileTreeComponent& t)
    : tree (&t)
{
}

void MyFileTreeComponent::OpennessStateRestorer::restoreLater (std::unique_ptr<juce::XmlElement> state)
{
    pendingState = std::move (state);
    // Ten failed tries bring this to 0 and the eleventh to -1, which gives up about 1.1 seconds
    // after the start.
    retriesLeft = 10;

    if (pendingState != nullptr)
        startTimer (100);
    else
        stopTimer();
}

void MyFileTreeComponent::OpennessStateRestorer::timerCallback()
{
    if (tree == nullptr || pendingState == nullptr)
    {
        stopTimer();
        return;
    }

    bool hadSelection = false, found = false;

    // One selected row found again is enough to restore. A state with no selection has nothing to
    // wait for and is restored on the first try.
    for (auto* selected : pendingState->getChildWithTagNameIterator ("SELECTED"))
    {
        hadSelection = true;

        if (tree->findItemFromIdentifierString (selected->getStringAttribute ("id")) != nullptr)
        {
            found = true;
            break;
        }
    }

    if (! hadSelection || found)
        finish (true);
    else if (--retriesLeft < 0)
        finish (false);     // the selected rows are gone for good: the folders keep their default openness
}

void MyFileTreeComponent::OpennessStateRestorer::finish (bool restore)
{
    // The state is moved out and the timer stopped first, so nothing counts as pending while the
    // rows are being restored.
    auto state = std::move (pendingState);
    stopTimer();

    if (restore)
        tree->restoreOpennessState (*state, true);

    // Sent even when nothing was restored: the old rows took their selection with them, so
    // listeners have to read it again.
    tree->sendSelectionChangeMessage();
}

} // namespace Brevane
