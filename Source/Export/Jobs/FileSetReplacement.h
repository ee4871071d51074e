#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <vector>

namespace Brevane
{

/** Marks a file beside an export's target as this process's own for as long as
    it lives: a partial file being written, an earlier file set aside, the record
    of a replacement. Nothing that tidies a target folder touches a claimed file,
    so an export still running is never robbed of its files by the next one. */
class BesideFileClaim
{
public:
    explicit BesideFileClaim (const juce::File&);
    ~BesideFileClaim();

    const juce::File& getFile() const noexcept      { return file; }

    static bool isClaimed (const juce::File&);

private:
    juce::File file;

    JUCE_DECLARE_NON_COPYABLE (BesideFileClaim)
};

//==============================================================================
/** Puts a set of complete files in the place of their destinations in one
    folder (the numbered parts of a multichannel export, the files of a per-track
    export): all of them or none, also when the program is killed part-way.

    Before the first file moves, a record of the set is written beside the
    destinations (".Show_01.wav.replacing-1a2b3c4d") and, when a journal folder
    is set, its place is noted there. Each earlier file is then moved aside under
    a name of its own (".Show_01.wav.set-aside-1a2b3c4d"), which no sweep of
    temporary files deletes, and its replacement moved in. Only once every new
    file is in place do the set-aside files, the record and the note go.

    A replacement the program did not live to end is settled the next time it
    starts (recoverJournalled) or exports to that folder (recoverIn): completed
    when every new file had reached its place, otherwise rolled back, every
    earlier file put back where it was. An earlier file without a complete
    replacement is never deleted. */
class FileSetReplacement
{
public:
    struct Outcome
    {
        int failedIndex = -1;   // the file whose move failed: destinations first, then the retired files
        juce::File file;        // the user's file that move was about
        juce::String reason;    // the system's
        bool stopped = false;   // betweenMoves said so: everything was left as it stood

        bool wasOk() const noexcept     { return failedIndex < 0 && ! stopped; }
    };

    /** Moves completes[i] over destinations[i] for every i, and takes the retired
        files (earlier files that have no replacement, such as parts beyond the
        new count) away with them. All files lie in one folder. A destination that
        cannot be replaced puts every earlier file back and removes the new ones,
        moved or not.
        betweenMoves (i), if given, runs after file i's earlier file was moved
        aside and before its replacement moves in; returning false stops the
        replacement there, as a kill would. */
    static Outcome replace (const std::vector<juce::File>& completes, const std::vector<juce::File>& destinations,
                            const std::vector<juce::File>& retired = {},
                            const std::function<bool (int)>& betweenMoves = {});

    /** Settles the replacements a kill interrupted in this folder, leaving those
        of exports running in this process alone. Returns how many were settled. */
    static int recoverIn (const juce::File& folder);

    /** Where replacements note the place of their records, so that the next start
        finds them wherever they are; none (the default) keeps no notes. */
    static void setJournalFolder (const juce::File&);

    /** Settles every interrupted replacement the journal notes. A note whose folder
        is not there (a card not inserted) is kept for a later start. */
    static int recoverJournalled();

    /** Removes, beside the named targets in the folder, the partial files that
        exports killed part-way left (".NAME.saving-1a2b3c4d") and that no
        export running in this process owns. Returns how many went. */
    static int removeStalePartialFiles (const juce::File& folder, const juce::StringArray& targetNames);

    /** What an export does first in its target folder: recoverIn, then
        removeStalePartialFiles for its own targets. */
    static void tidyTargetFolder (const juce::File& folder, const juce::StringArray& targetNames);

    /** True for the names of set-aside files and records. */
    static bool isSetAsideFile (const juce::File&);
    static bool isRecordFile (const juce::File&);
};

} // namespace Brevane
