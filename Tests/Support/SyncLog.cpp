/*
 * Records each sync the FileSync observers report, with snapshots of what the files held, and
 * judges from that record whether a file was replaced in a durable order. The constructor installs
 * both observers, which feed add(); the destructor takes them out, as they hold this object's
 * address.
 */
#include "SyncLog.h"
#include "Platform/FileSync.h"
#include <filesystem>
#include <juce_cryptography/juce_cryptography.h>

namespace voxlane_test
{

juce::String contentOf (const juce::File& file)
{
    if (file.isDirectory())
    {
        juce::StringArray names;

        for (auto& child : file.findChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, false))
            names.add (child.getFileName());

        // Sorted, as the order files are found in is not fixed and equal folders must give equal
        // strings.
        names.sort (false);
        return "[" + names.joinIntoString (", ") + "]";
    }

    // Opening anything else could wait for ever (a pipe).
    std::error_code error;

    // With the error code passed in, a missing path gives false instead of throwing.
    if (! std::filesystem::is_regular_file (file.getFullPathName().toStdString(), error))
        return file.exists() ? "no file" : "-";

    return juce::MD5 (file).toHexString();
}

SyncLog::SyncLog (std::initializer_list<juce::File> watched)
    : SyncLog (juce::Array<juce::File> (watched))
{
}

SyncLog::SyncLog (const juce::Array<juce::File>& watched)
    : watchedFiles (watched)
{
    setFileSyncObserver ([this] (const juce::File& f) { add (false, f); });
    setFolderSyncObserver ([this] (const juce::File& f) { add (true, f); });
}

SyncLog::~SyncLog()
{
    setFileSyncObserver (nullptr);
    setFolderSyncObserver (nullptr);
}

void SyncLog::add (bool isFolder, const juce::File& file)
{
    // All contents are read before the lock is taken, so it covers only the append.
    Sync sync { isFolder, file, contentOf (file), {} };

    for (auto& w : watchedFiles)
        sync.watched.add (contentOf (w));

    const juce::ScopedLock sl (lock);
    syncs.push_back (std::move (sync));
}

std::vector<SyncLog::Sync> SyncLog::getSyncs() const
{
    const juce::ScopedLock sl (lock);
    return syncs;
}

::testing::AssertionResult SyncLog::replacedDurably (int index) const
{
    const auto target = watchedFiles[index];
    const auto now = contentOf (target);
    const auto all = getSyncs();
    size_t i = 0;

    // If the target went from A to B, this finds the first sync of another file holding B while
    // the target's snapshot was not yet B.
    while (i < all.size() && ! (! all[i].isFolder && all[i].file != target && all[i].content == now
                                  && all[i].watched[index] != now))
        ++i;

    if (i == all.size())
        return ::testing::AssertionFailure() << "no file holding what " << target.getFullPathName()
                                             << " holds was synced before it held it";

    // Goes on from the same i, so a folder sync made before the content sync does not count.
    while (i < all.size() && ! (all[i].isFolder && all[i].file == target.getParentDirectory() && all[i].watched[index] == now))
        ++i;

    if (i == all.size())
        return ::testing::AssertionFailure() << "the folder of " << target.getFullPathName()
                                             << " was not synced once the file was in place";

    return ::testing::AssertionSuccess();
}

} // namespace voxlane_test
