#pragma once

#include "Platform/FileSync.h"

#include <map>
#include <mutex>
#include <vector>

namespace voxlane_test
{

/** Hears every file and folder sync (Platform/FileSync.h) while it lives, and
    notes what was on the disk at that moment: the synced file's size, or, for a
    sync of the watched folder, the size of every file in it. */
class SyncRecorder
{
public:
    explicit SyncRecorder (const juce::File& watchedFolder)
        : watched (watchedFolder)
    {
        setFileSyncObserver ([this] (const juce::File& f)
        {
            const std::lock_guard<std::mutex> sl (lock);
            events.push_back ({ false, f, f.getSize(), {} });
        });

        setFolderSyncObserver ([this] (const juce::File& folder)
        {
            Event e { true, folder, 0, {} };

            if (folder == watched)
                for (auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
                    e.sizes[f.getFileName()] = f.getSize();

            const std::lock_guard<std::mutex> sl (lock);
            events.push_back (e);
        });
    }

    ~SyncRecorder()
    {
        setFileSyncObserver ({});
        setFolderSyncObserver ({});
    }

    /** True when, before the target took its present content, a file beside it
        (a hidden one named after it) was synced holding all of that content, and
        when the watched folder was synced after the target had it: the new file
        reached the disk before it replaced the target, and its name after. */
    bool sawTheReplacementOf (const juce::File& target) const
    {
        const auto finalSize = target.getSize();
        const auto prefix = "." + target.getFileName() + ".";
        const std::lock_guard<std::mutex> sl (lock);
        bool contentSynced = false;

        for (auto& e : events)
        {
            if (! e.folder && e.file.getParentDirectory() == target.getParentDirectory()
                 && e.file.getFileName().startsWith (prefix) && e.size == finalSize)
                contentSynced = true;

            if (contentSynced && e.folder && e.file == watched)
                if (auto found = e.sizes.find (target.getFileName()); found != e.sizes.end() && found->second == finalSize)
                    return true;
        }

        return false;
    }

private:
    struct Event
    {
        bool folder;
        juce::File file;
        juce::int64 size;
        std::map<juce::String, juce::int64> sizes;
    };

    juce::File watched;
    mutable std::mutex lock;
    std::vector<Event> events;

    JUCE_DECLARE_NON_COPYABLE (SyncRecorder)
};

} // namespace voxlane_test
