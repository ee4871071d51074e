#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <functional>
#include <vector>

namespace voxlane_test
{

/** What a file holds, for comparing: an MD5 of its bytes for a file, the names
    it holds (hidden ones left out) for a folder, "no file" for anything else
    there (a pipe: never opened), "-" for nothing. */
juce::String contentOf (const juce::File&);

/** Every file and folder the program syncs to the disk while this lives, in
    order, with what the synced file held and what the watched files held at
    that moment (so a test sees whether a rename came before or after). */
class SyncLog
{
public:
    SyncLog (std::initializer_list<juce::File> watched);
    explicit SyncLog (const juce::Array<juce::File>& watched);
    ~SyncLog();

    struct Sync
    {
        bool isFolder;
        juce::File file;
        juce::String content;           // contentOf (file) right after the sync
        juce::StringArray watched;      // contentOf each watched file then
    };

    std::vector<Sync> getSyncs() const;

    /** Passes when the watched file (by index) came to hold what it holds now
        through a file whose content was synced while the watched one did not
        yet hold it, and its folder was synced once it did. */
    ::testing::AssertionResult replacedDurably (int watchedIndex) const;

private:
    const juce::Array<juce::File> watchedFiles;
    juce::CriticalSection lock;
    std::vector<Sync> syncs;

    void add (bool isFolder, const juce::File&);

    JUCE_DECLARE_NON_COPYABLE (SyncLog)
};

} // namespace voxlane_test
