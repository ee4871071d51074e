#include "FileSync.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    juce::CriticalSection observerLock;
    std::function<void (const juce::File&)> folderSyncObserver, fileSyncObserver;

    /** 0, or the system's error number. */
    int sync (const juce::File& file, int flags)
    {
        const auto fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | flags);

        if (fd < 0)
            return errno;

        int result;

        do
            result = ::fsync (fd);
        while (result != 0 && errno == EINTR);

        const auto error = result == 0 ? 0 : errno;
        ::close (fd);

        // Some file systems sync a folder's entries with the files and refuse
        // the call on the folder itself.
        if ((flags & O_DIRECTORY) != 0 && (error == EINVAL || error == EROFS))
            return 0;

        return error;
    }

    void tell (const std::function<void (const juce::File&)>& observer, const juce::File& file)
    {
        const juce::ScopedLock sl (observerLock);

        if (observer != nullptr)
            observer (file);
    }

    int syncFile (const juce::File& file)
    {
        const auto error = sync (file, 0);
        tell (fileSyncObserver, file);
        return error;
    }
}

bool syncFileToDisk (const juce::File& file)
{
    return syncFile (file) == 0;
}

bool syncFolderToDisk (const juce::File& folder)
{
    const auto error = sync (folder, O_DIRECTORY);
    tell (folderSyncObserver, folder);
    return error == 0;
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

juce::Result renameFile (const juce::File& from, const juce::File& to)
{
    if (std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0)
        return juce::Result::ok();

    return juce::Result::fail (std::strerror (errno));
}

juce::Result syncThenRename (const juce::File& complete, const juce::File& target)
{
    if (const auto error = syncFile (complete); error != 0)
        return juce::Result::fail (std::strerror (error));

    return renameFile (complete, target);
}

bool replaceTargetAndSync (const juce::TemporaryFile& temporary)
{
    return syncFileToDisk (temporary.getFile())
            && temporary.overwriteTargetFileWithTemporary()
            && syncFolderToDisk (temporary.getTargetFile().getParentDirectory());
}
