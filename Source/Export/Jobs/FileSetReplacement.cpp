/*
 * Swaps a set of complete files into the places of their destinations and takes retired files
 * away, leaving enough on the disk to settle a swap that broke off. A record naming the whole set
 * is written before the first move, and earlier files are renamed aside, not deleted. settle then
 * reads the record and either drops those files or puts them back; replace calls it at its end,
 * recoverIn and recoverJournalled for records left behind. A process-wide set of claimed paths
 * keeps recovery away from a replacement that is still running.
 */
#include "FileSetReplacement.h"
#include "Engine/tracktion_engine.h"
#include "Platform/FileSync.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace te = tracktion_engine;

namespace Brevane
{

namespace
{
    const char* const setAsideMarker = ".set-aside-";
    const char* const recordMarker = ".replacing-";

    std::mutex claimsLock;
    // Full paths in use by this process. They vanish with it, so what a kill leaves behind is free
    // for recovery at the next start.
    std::set<juce::String> claims;

    std::mutex journalLock;
    juce::File journalFolder;

    /** One file of a set: names only, as the folder may be found elsewhere next
        time (a card mounted at another place). */
    struct Entry
    {
        juce::String destination;
        juce::String complete;      // empty: a retired file, which only goes
        juce::String setAside;      // empty: there was no earlier file
        juce::int64 size = 0;       // of the complete file
    };

    juce::File getJournalFolder()
    {
        const std::lock_guard<std::mutex> sl (journalLock);
        return journalFolder;
    }

    /** A name from a record names a file directly in its folder, and nothing else. */
    bool isPlainName (const juce::String& name)
    {
        // settle renames and deletes by these names, and "../a.wav" would reach outside the
        // record's folder. Both separators are refused on every platform, as the folder may have
        // been written on another one.
        return name.isNotEmpty() && name != "." && name != ".." && ! name.containsAnyOf ("/\\");
    }

    juce::File child (const juce::File& folder, const juce::String& name)
    {
        return name.isEmpty() ? juce::File() : folder.getChildFile (name);
    }

    /** The new file has reached its place (a retired file: has left it). */
    bool isInPlace (const juce::File& folder, const Entry& e)
    {
        const auto destination = folder.getChildFile (e.destination);
        const bool setAside = e.setAside.isEmpty() || child (folder, e.setAside).existsAsFile();

        // A retired file that never existed has neither a set-aside name nor a destination, so it
        // counts as done.
        if (e.complete.isEmpty())
            return setAside && ! destination.exists();

        // Before its move the complete file is where it was written, and an
        // earlier file still holds the destination until it is moved aside.
        return setAside && ! child (folder, e.complete).exists()
                && destination.existsAsFile() && destination.getSize() == e.size;
    }

    /** Writes the record beside it first, so that it appears whole or not at all,
        and on the disk before the first file moves. */
    juce::Result writeRecord (const juce::File& record, const std::vector<Entry>& entries)
    {
        juce::XmlElement xml ("REPLACEMENT");

        for (auto& e : entries)
        {
            auto* file = xml.createNewChildElement ("FILE");
            file->setAttribute ("destination", e.destination);
            file->setAttribute ("complete", e.complete);
            file->setAttribute ("setAside", e.setAside);
            // The size is stored as text because XmlElement's integer attributes hold 32 bits: a
            // file of 3221225472 bytes (3 GB) would not fit.
            file->setAttribute ("size", juce::String (e.size));
        }

        const BesideFileClaim partial (te::TemporaryFileManager::getTemporaryFileBeside (record));
        auto result = juce::Result::ok();

        {
            juce::FileOutputStream out (partial.getFile());

            if (! out.openedOk())
                return out.getStatus();

            xml.writeTo (out);
            out.flush();

            if (out.getStatus().failed() || partial.getFile().getSize() != out.getPosition())
                result = juce::Result::fail (te::getWriteFailureReason (out));
        }

        if (result.wasOk())
            result = syncThenRename (partial.getFile(), record);

        if (result.failed())
            partial.getFile().deleteFile();
        else
            syncFolderToDisk (record.getParentDirectory());

        return result;
    }

    /** The record's entries; false for a record that cannot be read, which a
        kill while it was written leaves (nothing had moved then). */
    bool readRecord (const juce::File& record, std::vector<Entry>& entries)
    {
        // Even 99 parts take a few kilobytes.
        if (record.getSize() > 1024 * 1024)
            return false;

        auto xml = te::XmlFile::parse (record, 4);

        if (xml == nullptr || ! xml->hasTagName ("REPLACEMENT"))
            return false;

        for (auto* file : xml->getChildWithTagNameIterator ("FILE"))
        {
            Entry e;
            e.destination = file->getStringAttribute ("destination");
            e.complete = file->getStringAttribute ("complete");
            e.setAside = file->getStringAttribute ("setAside");
            e.size = file->getStringAttribute ("size").getLargeIntValue();

            // One bad name rejects the whole record, since acting on part of a set would mix old
            // and new files. Entries read before it stay in the vector, so the caller may use them
            // only when this returns true.
            if (! isPlainName (e.destination) || (e.complete.isNotEmpty() && ! isPlainName (e.complete))
                 || (e.setAside.isNotEmpty() && ! isPlainName (e.setAside)))
                return false;

            entries.push_back (e);
        }

        return true;
    }

    // rollBack and complete are orders from replace, which knows how far its moves came. asFound
    // is for recovery, which has to judge that from the files on the disk.
    enum class Settle { asFound, rollBack, complete };

    /** Finishes the set (asFound: when every new file is in place), else puts
        every earlier file back and removes the new ones; the record goes once
        that is done. An earlier file that cannot be put back keeps the record for
        another try. True when the record is settled. */
    bool settle (const juce::File& record, Settle how)
    {
        const auto folder = record.getParentDirectory();
        std::vector<Entry> entries;

        if (! readRecord (record, entries))
            return record.deleteFile();

        // One entry out of place rolls back the whole set. If a kill came between the two moves of
        // a pair, the second complete file still has its temporary name, so the first new file is
        // taken away again too.
        const bool rollBack = how == Settle::rollBack
                               || (how == Settle::asFound
                                    && ! std::all_of (entries.begin(), entries.end(),
                                                      [&folder] (const Entry& e) { return isInPlace (folder, e); }));

        bool settled = true;

        for (auto& e : entries)
        {
            const auto destination = folder.getChildFile (e.destination);
            const auto complete = child (folder, e.complete);
            const auto setAside = child (folder, e.setAside);

            if (! rollBack)
            {
                if (setAside.existsAsFile())
                    settled = setAside.deleteFile() && settled;

                continue;
            }

            // An earlier file goes back by a rename onto the destination. Without one, the new
            // file is deleted only when isInPlace recognises it; a file found there while the
            // complete one is still unmoved is not from this set and stays. If a set-aside name is
            // recorded but no such file exists, neither branch runs and the destination is left as
            // it is.
            if (setAside.existsAsFile())
                settled = renameFile (setAside, destination).wasOk() && settled;
            else if (e.setAside.isEmpty() && complete != juce::File() && isInPlace (folder, e))
                settled = destination.deleteFile() && settled;

            // A failure here does not hold the record back: a leftover copy harms no destination,
            // and removeStalePartialFiles can take it later.
            if (complete.existsAsFile())
                complete.deleteFile();
        }

        // The renames are synced before the record goes; in the other order a power cut could undo
        // a rename with no record left to repeat it.
        syncFolderToDisk (folder);
        return settled && record.deleteFile();
    }

    // The note holds the record's full path, so that recoverJournalled can find a folder nobody
    // names to it. Without a journal folder, or when writing fails, an empty File comes back and
    // the replacement goes on; its record is then found only by recoverIn on that folder.
    juce::File writeJournalNote (const juce::File& record)
    {
        const auto journal = getJournalFolder();

        if (journal == juce::File() || journal.createDirectory().failed())
            return {};

        auto note = journal.getNonexistentChildFile ("replacement", ".txt", false);

        if (! note.replaceWithText (record.getFullPathName()) || ! syncFileToDisk (note))
            return {};

        syncFolderToDisk (journal);
        return note;
    }
}

//==============================================================================
BesideFileClaim::BesideFileClaim (const juce::File& f)
    : file (f)
{
    const std::lock_guard<std::mutex> sl (claimsLock);
    claims.insert (file.getFullPathName());
}

// Ends the claim but leaves the file. The set keeps no count, so a path claimed twice is free as
// soon as the first claim ends.
BesideFileClaim::~BesideFileClaim()
{
    const std::lock_guard<std::mutex> sl (claimsLock);
    claims.erase (file.getFullPathName());
}

bool BesideFileClaim::isClaimed (const juce::File& f)
{
    const std::lock_guard<std::mutex> sl (claimsLock);
    return claims.count (f.getFullPathName()) > 0;
}

//==============================================================================
bool FileSetReplacement::isSetAsideFile (const juce::File& f)     { return te::TemporaryFileManager::isFileBeside (f, setAsideMarker); }
bool FileSetReplacement::isRecordFile (const juce::File& f)       { return te::TemporaryFileManager::isFileBeside (f, recordMarker); }

// The files must share one folder, because the record holds bare names. If the record cannot be
// written, nothing has moved and the complete files are left to the caller. If a move fails,
// settle undoes the earlier ones. If betweenMoves stops it, everything stays as it is at that
// moment, record and note included.
FileSetReplacement::Outcome FileSetReplacement::replace (const std::vector<juce::File>& completes,
                                                         const std::vector<juce::File>& destinations,
                                                         const std::vector<juce::File>& retired,
                                                         const std::function<bool (int)>& betweenMoves)
{
    jassert (completes.size() == destinations.size());
    Outcome outcome;

    // Destinations come first, then retired files: two destinations and one retired file give
    // entries 0, 1 and 2, and only the last has no complete name.
    std::vector<juce::File> files (destinations);
    files.insert (files.end(), retired.begin(), retired.end());

    if (files.empty())
        return outcome;

    const auto folder = files.front().getParentDirectory();
    std::vector<Entry> entries;
    std::vector<std::unique_ptr<BesideFileClaim>> held;

    for (size_t i = 0; i < files.size(); ++i)
    {
        jassert (files[i].getParentDirectory() == folder);
        Entry e;
        e.destination = files[i].getFileName();

        if (i < completes.size())
        {
            e.complete = completes[i].getFileName();
            e.size = completes[i].getSize();
        }

        // The set-aside name is claimed and recorded before any file bears it. A retired file that
        // does not exist gets no name at all, and its turn in the loop below moves nothing.
        if (files[i].existsAsFile())
        {
            held.push_back (std::make_unique<BesideFileClaim> (te::TemporaryFileManager::getUnusedFileBeside (files[i], setAsideMarker)));
            e.setAside = held.back()->getFile().getFileName();
        }

        entries.push_back (e);
    }

    const BesideFileClaim record (te::TemporaryFileManager::getUnusedFileBeside (files.front(), recordMarker));

    if (auto written = writeRecord (record.getFile(), entries); written.failed())
    {
        record.getFile().deleteFile();
        outcome.failedIndex = 0;
        outcome.file = files.front();
        outcome.reason = written.getErrorMessage();
        return outcome;
    }

    const auto note = writeJournalNote (record.getFile());

    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& e = entries[i];
        auto result = juce::Result::ok();

        if (e.setAside.isNotEmpty())
            result = renameFile (files[i], folder.getChildFile (e.setAside));

        // Asked when the earlier file is already aside and the new one not yet in, so a stop here
        // leaves the destination missing. The claims end with the return, which opens the record
        // to recovery in this same process.
        if (result.wasOk() && betweenMoves != nullptr && ! betweenMoves ((int) i))
        {
            outcome.stopped = true;
            return outcome;
        }

        // Nothing takes a user's file's place before it is on the disk.
        if (result.wasOk() && e.complete.isNotEmpty())
            result = syncThenRename (completes[i], files[i]);

        if (result.failed())
        {
            // Only the entries moved so far have anything to undo; the others
            // keep their earlier files and their complete files.
            settle (record.getFile(), Settle::rollBack);
            note.deleteFile();
            outcome.failedIndex = (int) i;
            outcome.file = files[i];
            outcome.reason = result.getErrorMessage();
            return outcome;
        }
    }

    // The moves are synced before settle deletes the earlier files, otherwise a power cut could
    // cost both the old and the new one.
    syncFolderToDisk (folder);
    settle (record.getFile(), Settle::complete);
    note.deleteFile();
    return outcome;
}

int FileSetReplacement::recoverIn (const juce::File& folder)
{
    int settled = 0;

    // The count includes sets that were rolled back and unreadable records that were merely
    // deleted.
    for (auto& record : folder.findChildFiles (juce::File::findFiles, false, juce::String (".*") + recordMarker + "*"))
        if (isRecordFile (record) && ! BesideFileClaim::isClaimed (record) && settle (record, Settle::asFound))
            ++settled;

    return settled;
}

void FileSetReplacement::setJournalFolder (const juce::File& folder)
{
    const std::lock_guard<std::mutex> sl (journalLock);
    journalFolder = folder;
}

int FileSetReplacement::recoverJournalled()
{
    const auto journal = getJournalFolder();

    if (journal == juce::File())
        return 0;

    int settled = 0;

    for (auto& note : journal.findChildFiles (juce::File::findFiles, false, "replacement*.txt"))
    {
        // An oversized note or one without an absolute path yields an empty File, and the note is
        // then deleted without touching anything else.
        const auto path = note.getSize() < 65536 ? note.loadFileAsString().trim() : juce::String();
        const auto record = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

        if (record != juce::File() && isRecordFile (record))
        {
            if (BesideFileClaim::isClaimed (record))
                continue;

            // A set that cannot be settled keeps its note for the next try. A record that is gone
            // from an existing folder was settled before, so only the note is left to delete.
            if (record.existsAsFile())
            {
                if (! settle (record, Settle::asFound))
                    continue;

                ++settled;
            }
            else if (! record.getParentDirectory().isDirectory())
            {
                continue;   // on a card that is not inserted now
            }
        }

        note.deleteFile();
    }

    return settled;
}

int FileSetReplacement::removeStalePartialFiles (const juce::File& folder, const juce::StringArray& targetNames)
{
    static const juce::String savingMarker (".saving-");
    int removed = 0;

    for (auto& f : folder.findChildFiles (juce::File::findFiles, false, ".*" + savingMarker + "*"))
    {
        if (! te::TemporaryFileManager::isTemporaryFileBeside (f))
            continue;

        const auto name = f.getFileName();
        // In ".Mix.wav.saving-7" the marker starts at index 8, so characters 1 to 7 give
        // "Mix.wav". The last marker is taken because the target's own name could contain one.
        const auto target = name.substring (1, name.lastIndexOf (savingMarker));

        if (targetNames.contains (target) && ! BesideFileClaim::isClaimed (f) && f.deleteFile())
            ++removed;
    }

    return removed;
}

void FileSetReplacement::tidyTargetFolder (const juce::File& folder, const juce::StringArray& targetNames)
{
    if (! folder.isDirectory())
        return;

    // Records are settled first, while the complete files they name are still there for isInPlace
    // to judge by. What remains are copies that no record needs.
    recoverIn (folder);
    removeStalePartialFiles (folder, targetNames);
}

} // namespace Brevane
