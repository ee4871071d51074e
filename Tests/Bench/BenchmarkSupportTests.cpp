// What the benchmarks share: the folder they work in, which they remove when
// they end, must never be one that held anything before.

#include <gtest/gtest.h>

#include "../../bench/BenchmarkSupport.h"
#include "Support/TemporaryFolder.h"

namespace
{
    // The parser fills in numRuns, folder and keep in this type supplied by the caller; own is
    // left to the callback below and stands for an option that belongs to one benchmark.
    struct Settings
    {
        int numRuns = 1;
        juce::File folder;
        bool keep = false;
        int own = 0;
    };

    Settings parse (const juce::StringArray& args)
    {
        return voxlane_bench::parseBenchmarkArguments<Settings> (args, "voxlane-test-benchmark-",
                                                                 [] (Settings& s, const juce::String& option, auto&& next)
        {
            // next() takes the argument that follows, so it may be called only once the option has
            // matched; "--own", "7" gives own = 7.
            if (option == "--own")
                s.own = next().getIntValue();
        });
    }
}

TEST (BenchmarkArguments, TheWorkFolderIsANewOneInsideTheGivenFolderSoRemovingItKeepsWhatWasThere)
{
    voxlane_test::TemporaryFolder folder;
    auto given = folder.getChildFile ("results");
    ASSERT_TRUE (given.createDirectory());
    ASSERT_TRUE (given.getChildFile ("notes.txt").replaceWithText ("the user's"));

    // The second round names a parent that isn't there yet. In both rounds the parser must only
    // choose a name inside the parent, so nothing exists at the chosen path until a benchmark
    // writes there.
    for (auto existing : { true, false })
    {
        SCOPED_TRACE (existing ? "a folder that exists" : "a folder that doesn't exist yet");
        auto parent = existing ? given : folder.getChildFile ("new/deeper");
        auto s = parse ({ "--runs", "3", "--folder", parent.getFullPathName(), "--own", "7", "--keep" });

        EXPECT_EQ (s.numRuns, 3);
        EXPECT_EQ (s.own, 7);
        EXPECT_TRUE (s.keep);
        EXPECT_EQ (s.folder.getParentDirectory(), parent);
        EXPECT_TRUE (s.folder.getFileName().startsWith ("voxlane-test-benchmark-"));
        EXPECT_FALSE (s.folder.exists());

        // What a benchmark does with it when it ends without --keep.
        ASSERT_TRUE (s.folder.getChildFile ("sources/take.wav").create());
        // In the first round notes.txt lies right beside the work folder, so a removal that went
        // one level too high would take it along.
        ASSERT_TRUE (s.folder.deleteRecursively());
        EXPECT_EQ (given.getChildFile ("notes.txt").loadFileAsString(), "the user's");
    }

    auto s = parse ({});
    EXPECT_EQ (s.folder.getParentDirectory(), juce::File::getSpecialLocation (juce::File::tempDirectory));
    EXPECT_FALSE (s.folder.exists());
    EXPECT_FALSE (s.keep);
}
