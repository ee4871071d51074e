#pragma once

#include <juce_core/juce_core.h>

/** Makes what was written reach the disk before anyone relies on it, as a card
    or a USB disk may be pulled or handed back the moment after.

    syncFileToDisk: the file's content. syncFolderToDisk: the folder's entries,
    so that a rename or a new file in it is on the disk. Both return false when
    the system says it could not; a file system that cannot sync a folder at
    all counts as done. */
bool syncFileToDisk (const juce::File&);
bool syncFolderToDisk (const juce::File& folder);

/** Puts a complete temporary file in the place of its target: the file's content
    reaches the disk first, then the rename, then the folder's new entry. */
bool replaceTargetAndSync (const juce::TemporaryFile&);

/** Tests hear here of every folder synced, after the sync; an empty function stops it. */
void setFolderSyncObserver (std::function<void (const juce::File& folder)>);

/** Tests hear here of every file synced, after the sync; an empty function stops it. */
void setFileSyncObserver (std::function<void (const juce::File& file)>);
