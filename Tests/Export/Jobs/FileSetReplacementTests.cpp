// A set of files replaced all or none, also across a kill between two moves:
// what the next start or the next export to the folder makes of it, what the
// sweeps of temporary files leave of the earlier files, and the partial files
// that killed exports leave beside their targets.

#include "ExportJobFixture.h"
#include "Engine/tracktion_engine.h"

#include <cerrno>
#include <cstring>

namespace voxlane_test
{
namespace
{

using namespace Brevane;
namespace te = tracktion_engine;

/** The names and contents of the files directly in a folder, hidden ones too. */
std::map<juce::String, juce::String> contentsOf (const juce::File& folder)
{
    std::map<juce::String, juce::String> contents;

    for (auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
        contents[f.getFileName()] = f.loadFileAsString();

    return contents;
}

struct FileSetReplacementTest  : public ::testing::Test
{
    TemporaryFolder temp;
    juce::File out = temp.getChildFile ("out");
    ScopedJournal journal { temp.getChildFile ("journal") };

    std::vector<juce::File> completes, destinations, retired;

    FileSetReplacementTest()    { out.createDirectory(); }

    /** Earlier parts 1 to numEarlier, new parts 1 to numNew written beside them
        under temporary names; the earlier parts past the new ones are retired. */
    void prepare (int numEarlier, int numNew)
    {
        for (int i = 1; i <= numEarlier; ++i)
            ASSERT_TRUE (part (i).replaceWithText ("earlier part " + juce::String (i)));

        for (int i = 1; i <= numNew; ++i)
        {
            destinations.push_back (part (i));
            completes.push_back (te::TemporaryFileManager::getTemporaryFileBeside (part (i)));
            ASSERT_TRUE (completes.back().replaceWithText ("new part " + juce::String (i) + " of a longer text"));
        }

        for (int i = numNew + 1; i <= numEarlier; ++i)
            retired.push_back (part (i));
    }

    juce::File part (int i) const   { return out.getChildFile ("Show_0" + juce::String (i) + ".wav"); }

    std::map<juce::String, juce::String> earlierParts (int count) const
    {
        std::map<juce::String, juce::String> parts;

        for (int i = 1; i <= count; ++i)
            parts["Show_0" + juce::String (i) + ".wav"] = "earlier part " + juce::String (i);

        return parts;
    }

    std::map<juce::String, juce::String> newParts (int count) const
    {
        std::map<juce::String, juce::String> parts;

        for (int i = 1; i <= count; ++i)
            parts["Show_0" + juce::String (i) + ".wav"] = "new part " + juce::String (i) + " of a longer text";

        return parts;
    }

    /** Replaces, stopping as a kill would between the two moves of file stopAt. */
    void replaceKilledAt (int stopAt)
    {
        const auto outcome = FileSetReplacement::replace (completes, destinations, retired,
                                                          [stopAt] (int i) { return i != stopAt; });
        ASSERT_TRUE (outcome.stopped);
    }

    /** What a process that held nothing would find: the sweeps of temporary files
        that opening a project and the next export run. */
    void sweep()
    {
        te::TemporaryFileManager::removeStaleTemporaryFilesIn (out);
        juce::StringArray names;

        for (int i = 1; i <= 9; ++i)
            names.add (part (i).getFileName());

        FileSetReplacement::removeStalePartialFiles (out, names);
    }
};

TEST_F (FileSetReplacementTest, ACompleteReplacementLeavesOnlyTheNewFiles)
{
    prepare (6, 2);
    EXPECT_TRUE (FileSetReplacement::replace (completes, destinations, retired).wasOk());

    EXPECT_EQ (contentsOf (out), newParts (2));
    EXPECT_EQ (journal.folder.getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (FileSetReplacementTest, AKillBetweenTwoMovesIsRolledBackAtTheNextStartOrExport)
{
    struct Case
    {
        const char* name;
        int numEarlier, numNew, stopAt;
        bool byJournal;
    };

    // The second of two new parts, with four earlier ones retired; the first of
    // three replacing three; a new part where there was none before; the first
    // retired part, the new ones all in place but the set not yet whole.
    const Case cases[] = {
        { "second part, next start", 6, 2, 1, true },
        { "second part, next export", 6, 2, 1, false },
        { "first part of three, next start", 3, 3, 0, true },
        { "a part with no earlier file, next export", 1, 3, 2, false },
        { "a retired part, next start", 6, 2, 3, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        out.deleteRecursively();
        out.createDirectory();
        completes.clear(); destinations.clear(); retired.clear();
        prepare (c.numEarlier, c.numNew);

        replaceKilledAt (c.stopAt);
        sweep();

        EXPECT_EQ (c.byJournal ? FileSetReplacement::recoverJournalled() : FileSetReplacement::recoverIn (out), 1);
        EXPECT_EQ (contentsOf (out), earlierParts (c.numEarlier));

        // Settled once: nothing is left to settle or to note.
        EXPECT_EQ (FileSetReplacement::recoverJournalled(), 0);
        EXPECT_EQ (journal.folder.getNumberOfChildFiles (juce::File::findFiles), 0);
    }
}

TEST_F (FileSetReplacementTest, AKillOnceEveryNewFileIsInPlaceIsCompleted)
{
    // Four earlier parts, two new: once both new ones are in, the kill comes as
    // the last retired part is set aside.
    prepare (4, 2);
    replaceKilledAt (3);
    sweep();

    EXPECT_EQ (FileSetReplacement::recoverIn (out), 1);
    EXPECT_EQ (contentsOf (out), newParts (2));
}

TEST_F (FileSetReplacementTest, AReplacementThatFailsPutsEveryEarlierFileBack)
{
    prepare (3, 3);

    // The third destination became a folder after the copies: it is nobody's file to replace.
    ASSERT_TRUE (part (3).deleteFile());
    ASSERT_TRUE (part (3).createDirectory());

    const auto outcome = FileSetReplacement::replace (completes, destinations, retired);
    EXPECT_EQ (outcome.failedIndex, 2);
    EXPECT_EQ (outcome.file, part (3));
    EXPECT_EQ (outcome.reason, juce::String (std::strerror (EISDIR)));

    auto expected = earlierParts (2);
    EXPECT_EQ (contentsOf (out), expected);
    EXPECT_TRUE (part (3).isDirectory());
}

TEST_F (FileSetReplacementTest, AReplacementOfAnExportStillRunningIsLeftAlone)
{
    prepare (2, 2);
    replaceKilledAt (1);

    // As long as this process claims the record, the replacement is its own.
    const auto record = out.findChildFiles (juce::File::findFiles, false, ".*.replacing-*");
    ASSERT_EQ (record.size(), 1);

    {
        const BesideFileClaim running (record.getFirst());
        EXPECT_EQ (FileSetReplacement::recoverIn (out), 0);
        EXPECT_EQ (FileSetReplacement::recoverJournalled(), 0);
        EXPECT_FALSE (part (2).exists());
    }

    EXPECT_EQ (FileSetReplacement::recoverIn (out), 1);
    EXPECT_EQ (contentsOf (out), earlierParts (2));
}

TEST_F (FileSetReplacementTest, ANoteOfAFolderNotThereIsKeptForALaterStart)
{
    prepare (2, 2);
    replaceKilledAt (1);

    // The card is taken out, and put back later.
    const auto elsewhere = temp.getChildFile ("card");
    ASSERT_TRUE (out.moveFileTo (elsewhere));
    EXPECT_EQ (FileSetReplacement::recoverJournalled(), 0);
    EXPECT_EQ (journal.folder.getNumberOfChildFiles (juce::File::findFiles), 1);

    ASSERT_TRUE (elsewhere.moveFileTo (out));
    EXPECT_EQ (FileSetReplacement::recoverJournalled(), 1);
    EXPECT_EQ (contentsOf (out), earlierParts (2));
    EXPECT_EQ (journal.folder.getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST_F (FileSetReplacementTest, ARecordNamingFilesOutsideItsFolderMovesNothing)
{
    const auto outside = temp.getChildFile ("outside.wav");
    ASSERT_TRUE (outside.replaceWithText ("someone's"));
    ASSERT_TRUE (part (1).replaceWithText ("earlier part 1"));

    const struct { const char* name; const char* text; } cases[] = {
        { "a path out of the folder", "<REPLACEMENT><FILE destination=\"Show_01.wav\" complete=\"\" setAside=\"../outside.wav\" size=\"0\"/></REPLACEMENT>" },
        { "not XML", "REPLACEMENT Show_01.wav" },
        { "another root", "<PROJECT/>" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto record = te::TemporaryFileManager::getUnusedFileBeside (part (1), ".replacing-");
        ASSERT_TRUE (record.replaceWithText (c.text));

        EXPECT_EQ (FileSetReplacement::recoverIn (out), 1);
        EXPECT_FALSE (record.exists());
        EXPECT_EQ (outside.loadFileAsString(), "someone's");
        EXPECT_EQ (contentsOf (out), earlierParts (1));
    }
}

TEST_F (FileSetReplacementTest, StalePartialFilesOfTheTargetsGoAndNothingElse)
{
    const auto target = out.getChildFile ("Show.wav");
    ASSERT_TRUE (target.replaceWithText ("last week's"));

    const auto stale = te::TemporaryFileManager::getTemporaryFileBeside (target);
    const auto owned = te::TemporaryFileManager::getTemporaryFileBeside (target);
    const auto otherTarget = te::TemporaryFileManager::getTemporaryFileBeside (out.getChildFile ("Other.wav"));
    const auto lookalike = out.getChildFile (".Show.wav.saving-notes");
    const auto setAside = te::TemporaryFileManager::getUnusedFileBeside (target, ".set-aside-");

    for (auto& f : { stale, owned, otherTarget, lookalike, setAside })
        ASSERT_TRUE (f.replaceWithText ("x"));

    const BesideFileClaim running (owned);
    EXPECT_EQ (FileSetReplacement::removeStalePartialFiles (out, juce::StringArray ("Show.wav")), 1);

    EXPECT_FALSE (stale.exists());

    for (auto& f : { target, owned, otherTarget, lookalike, setAside })
        EXPECT_TRUE (f.existsAsFile()) << f.getFileName();
}

TEST (FileSetReplacementNames, MatchNoPatternOfProjectsExportsOrTheSweeps)
{
    const juce::File target ("/tmp/exports/Show_01.wav");
    const auto setAside = te::TemporaryFileManager::getUnusedFileBeside (target, ".set-aside-");
    const auto record = te::TemporaryFileManager::getUnusedFileBeside (target, ".replacing-");

    for (auto& f : { setAside, record })
    {
        SCOPED_TRACE (f.getFileName());
        EXPECT_TRUE (f.getFileName().startsWith (".Show_01.wav."));
        EXPECT_FALSE (te::TemporaryFileManager::isTemporaryFileBeside (f));

        for (auto* pattern : { "*.wav", "*.mp3", "*.mp4", "*.vxe", "*.ppl", "*.sys", ".*.saving-*" })
            EXPECT_FALSE (f.getFileName().matchesWildcard (pattern, true)) << pattern;
    }

    EXPECT_TRUE (FileSetReplacement::isSetAsideFile (setAside));
    EXPECT_TRUE (FileSetReplacement::isRecordFile (record));
    EXPECT_FALSE (FileSetReplacement::isSetAsideFile (record));
}

} // namespace
} // namespace voxlane_test
