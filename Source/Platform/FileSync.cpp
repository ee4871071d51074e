/*
 * Flushes files and folders to disk with fsync, and builds a durable file replacement from those
 * steps. Both public sync functions go through the same helper and then tell their observer,
 * whatever the result was. One lock guards both observers.
 */
#include "FileSync.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    juce::CriticalSection observerLock;
    std::function<void (const juce::File&)> folderSyncObserver, fileSyncObserver;

    bool sync (const juce::File& file, int flags)
    {
        // Read-only is enough, since fsync flushes the file's data whichever descriptor wrote it.
        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | flags);

        if (fd < 0)
            return false;

        int result;

        do
            result = ::fsync (fd);
        while (result != 0 && errno == EINTR);

        // Some file systems sync a folder's entries with the files and refuse
        // the call on the folder itself.
        const bool ok = result == 0 || ((flags & O_DIRECTORY) != 0 && (errno == EINVAL || errno == EROFS));
        ::close (fd);
        return ok;
    }
}

bool syncFileToDisk (const juce::File& file)
{
    const bool ok = sync (file, 0);
    // Held during the call, so another thread cannot swap the observer while it runs.
    const juce::ScopedLock sl (observerLock);

    if (fileSyncObserver != nullptr)
        fileSyncObserver (file);

    return ok;
}

bool syncFolderToDisk (const juce::File& folder)
{
    const bool ok = sync (folder, O_DIRECTORY);
    const juce::ScopedLock sl (observerLock);

    if (folderSyncObserver != nullptr)
        folderSyncObserver (folder);

    return ok;
}

void setFolderSyncObserver (std::function<void (const juce::File&)> observer)
{
    const juce::ScopedLock sl (observerLock);
    folderSyncObserver = std::move (observer);
}

void setFileSyncObserver (std::function<void (const juce::File&)> observer)
{
    const juce::ScopedLock sl (observerLock);
    fileSyncObserver = std::move (observer);
}

bool replaceTargetAndSync (const juce::TemporaryFile& temporary)
{
    // Stops at the first failure: if the content cannot be synced, the target stays as it was. A
    // false from the last step comes after the target has been replaced.
    return syncFileToDisk (temporary.getFile())
            && temporary.overwriteTargetFileWithTemporary()
            && syncFolderToDisk (temporary.getTargetFile().getParentDirectory());
}
