/*
 * Checks range edits, splitting, clipboard work and clip placement by running one operation on a
 * small edit and comparing the result as text. The table tests build a new fixture for each case,
 * bring it to the starting state, open an undo step and save the edit's XML before the operation
 * runs. Tracks, clipboard and selection are compared first, and undo comes last because it takes
 * away the result being checked. The clipboard is a singleton shared by the cases, while tracks,
 * selection and warnings belong to the fixture.
 */
#include "Project/EditOperationsFixture.h"
#include "Support/TemporaryFolder.h"
#include "Support/WavFixtures.h"

using namespace Brevane;
using voxlane_test::EditOperationsFixture;
namespace te = tracktion_engine;

namespace
{
    /** The clipboard's clips as "audio track:start-end", or "empty". */
    juce::String clipboardSummary (const EditOperationsFixture& f)
    {
        // The result is null when the clipboard holds no clips, which the tables write as "empty".
        auto* content = te::Clipboard::getInstance()->getContentWithType<te::Clipboard::Clips>();

        if (content == nullptr)
            return "empty";

        // Clipboard track indexes count along the edit's whole track list, which can hold other
        // tracks ahead of the audio ones. Subtracting the first audio track's index makes that
        // track 0 in the text.
        auto base = f.track (0).getIndexInEditTrackList();
        juce::StringArray items;

        for (auto& info : content->clips)
        {
            // Starts are relative to the beginning of the copied content, not to the edit: X
            // copied from 12 to 14 s reads as 0-2.
            double start = info.state[te::IDs::start], length = info.state[te::IDs::length];
            items.add (juce::String (info.trackIndex - base) + ":" + f.time (start) + "-" + f.time (start + length));
        }

        return items.joinIntoString (" ") + " (" + f.time (content->getLengthOfContent()) + " s)";
    }

    using Step = std::function<void (EditOperationsFixture&)>;

    // These helpers return closures instead of acting at once, because the tables are built before
    // a fixture exists. Arguments are captured by value so that they last until the step runs.
    Step range (double a, double b)     { return [=] (EditOperationsFixture& f) { EditOperations::setSelectedRange (*f.edit, a, b); }; }
    Step at (double t)                  { return [=] (EditOperationsFixture& f) { f.setPlayPosition (t); }; }
    Step select (juce::StringArray s)   { return [=] (EditOperationsFixture& f) { f.select (s); }; }

    // Joins several steps into one that runs them in the order given. Order matters in the tables:
    // a copy has to come after the selection it takes and before the selection of the target.
    Step steps (std::initializer_list<Step> list)
    {
        // The array behind an initializer_list does not outlive this call, so the steps are copied
        // into a vector that the returned closure owns.
        std::vector<Step> all (list);
        return [all] (EditOperationsFixture& f) { for (auto& s : all) s (f); };
    }

    const Step copy = [] (EditOperationsFixture& f)      { EditOperations::copySelection (*f.edit, f.selection); };
    const Step removeRange = [] (EditOperationsFixture& f)    { EditOperations::removeSelectedRange (*f.edit, f.selection); };
    // Unlike removeRange, this leaves the gap open and puts nothing on the clipboard. A refusal by
    // canDelete turns the step into a no-op.
    const Step del = [] (EditOperationsFixture& f)
    {
        if (EditOperations::canDelete (*f.edit, f.selection))
            EditOperations::deleteSelectedRange (*f.edit, f.selection, false, false);
    };
    const Step split = [] (EditOperationsFixture& f)     { EditOperations::splitAtPlayhead (*f.edit, f.selection); };
    // Paste and insert are plain functions so that the stereo test can loop over both as function
    // pointers; the Step constants below wrap them for the tables.
    void pasteStep (EditOperationsFixture& f)           { EditOperations::pasteFromClipboard (*f.edit, f.selection); }
    void insertStep (EditOperationsFixture& f)          { EditOperations::insertFromClipboard (*f.edit, f.selection); }
    const Step paste = pasteStep, insert = insertStep;

    /** Runs the steps before, then the operation as an undo step of its own, and
        checks the tracks, the clipboard and the selection (when given) after it,
        that undo takes the operation back and that nothing was refused. */
    void expectOperation (EditOperationsFixture& f, const Step& before, const Step& operation,
                          const char* layout, const char* clipboard, const char* selected = nullptr)
    {
        // A case without preparation gives {} as its first step, which is an empty std::function,
        // and calling that would throw.
        if (before != nullptr)
            before (f);

        // The undo step begins after the preparation, so one undo must lead back exactly to the
        // XML saved here, with the preparation still in place.
        f.startNewUndoStep();
        auto xml = f.xml();
        operation (f);

        EXPECT_EQ (f.layout(), layout);
        EXPECT_EQ (clipboardSummary (f), clipboard);

        // Null means that the case makes no claim about the selection, which differs from "", an
        // empty selection.
        if (selected != nullptr)
        {
            EXPECT_EQ (f.selectionSummary(), selected);
        }

        // Undo changes the tracks, so it follows the layout check. Warnings are collected over the
        // whole run, including the preparation.
        f.expectUndoRestores (xml);
        EXPECT_TRUE (f.ui->warnings.isEmpty()) << f.ui->warnings.joinIntoString ("; ").toStdString();
    }
}

/** Three tracks: X 10-20 and Y 25-30 on the first, Z 0-40 on the second, W 0-40 on the third. */
TEST (EditOperations, RangeEditsAndTheClipboard)
{
    struct Case
    {
        const char* name;
        Step before, operation;
        const char* layout;
        const char* clipboard;
        const char* selected = nullptr;     // when it matters
    };

    // Removing 12-14 from track T0 cuts X 10-20 into 10-12 and 14-20, then moves the second part
    // and Y two seconds earlier, to 12-18 and 23-28. With the clip X selected instead of its
    // track, Y stays at 25-30. Splitting at 10.0005 leaves X whole, because its first part would
    // last 0.5 ms, while Z and W, which start at 0, are split.
    const Case cases[] =
    {
        { "remove from a selected track", steps ({ select ({ "T0" }), range (12, 14) }), removeRange,
          "X 10-12, X 12-18, Y 23-28 | Z 0-40 | W 0-40",
          "0:0-2 (2 s)", "T0" },

        { "delete from a selected track leaves the gap and the clipboard", steps ({ select ({ "T0" }), range (12, 14) }), del,
          "X 10-12, X 14-20, Y 25-30 | Z 0-40 | W 0-40", "empty" },

        { "remove from a selected clip moves only its own parts", steps ({ select ({ "X" }), range (12, 14) }), removeRange,
          "X 10-12, X 12-18, Y 25-30 | Z 0-40 | W 0-40",
          "0:0-2 (2 s)" },

        { "remove with nothing selected acts on every track", range (12, 14), removeRange,
          "X 10-12, X 12-18, Y 23-28 | Z 0-12, Z 12-38 | W 0-12, W 12-38",
          "0:0-2 1:0-2 2:0-2 (2 s)" },

        { "a selected track without a range is emptied", select ({ "T0" }), removeRange,
          " | Z 0-40 | W 0-40", "0:0-10 0:15-20 (20 s)" },

        { "nothing selected and no range does nothing", {}, removeRange,
          "X 10-20, Y 25-30 | Z 0-40 | W 0-40", "empty" },

        { "a range of 0.0001 s removes nothing from the tracks", steps ({ select ({ "T0" }), range (12, 12.0001) }), removeRange,
          "X 10-20, Y 25-30 | Z 0-40 | W 0-40", "0:0-0.0001 (0.0001 s)" },

        { "split with nothing selected", at (15), split,
          "X 10-15, X 15-20, Y 25-30 | Z 0-15, Z 15-40 | W 0-15, W 15-40",
          "empty" },

        { "split a selected track only", steps ({ select ({ "T1" }), at (15) }), split,
          "X 10-20, Y 25-30 | Z 0-15, Z 15-40 | W 0-40", "empty" },

        { "split a selected clip only", steps ({ select ({ "X" }), at (15) }), split,
          "X 10-15, X 15-20, Y 25-30 | Z 0-40 | W 0-40", "empty" },

        { "split 0.5 ms inside a clip leaves it whole", at (10.0005), split,
          "X 10-20, Y 25-30 | Z 0-10.0005, Z 10.0005-40 | W 0-10.0005, W 10.0005-40", "empty" },

        { "split at a clip's edge leaves it whole", steps ({ select ({ "X" }), at (20) }), split,
          "X 10-20, Y 25-30 | Z 0-40 | W 0-40", "empty" },

        { "paste over a clip replaces that stretch", steps ({ select ({ "X" }), range (12, 14), copy, select ({ "T1" }), at (5) }), paste,
          "X 10-20, Y 25-30 | Z 0-5, X 5-7, Z 7-40 | W 0-40",
          "0:0-2 (2 s)", "X" },

        { "insert into a clip pushes the rest later", steps ({ select ({ "X" }), range (12, 14), copy, select ({ "T1" }), at (5) }), insert,
          "X 10-20, Y 25-30 | Z 0-5, X 5-7, Z 7-42 | W 0-40",
          "0:0-2 (2 s)", "X" },

        { "paste from two tracks keeps their distance", steps ({ range (12, 14), select ({ "X", "Z" }), copy, select ({ "T1" }), at (5) }), paste,
          "X 10-20, Y 25-30 | Z 0-5, X 5-7, Z 7-40 | W 0-5, Z 5-7, W 7-40",
          "0:0-2 1:0-2 (2 s)", "X Z" },

        { "insert from two tracks opens the gap on both", steps ({ range (12, 14), select ({ "X", "Z" }), copy, select ({ "Z" }), at (5) }), insert,
          "X 10-20, Y 25-30 | Z 0-5, X 5-7, Z 7-42 | W 0-5, Z 5-7, W 7-42",
          "0:0-2 1:0-2 (2 s)", "X Z" },

        { "one copied track pasted onto three", steps ({ select ({ "X" }), range (12, 14), copy, select ({ "T0", "T1", "T2" }), at (32) }), paste,
          "X 10-20, Y 25-30, X 32-34 | Z 0-32, X 32-34, Z 34-40 | W 0-32, X 32-34, W 34-40",
          "0:0-2 (2 s)", "X X X" },

        { "one copied track inserted into three", steps ({ select ({ "X" }), range (12, 14), copy, select ({ "T0", "T1", "T2" }), at (32) }), insert,
          "X 10-20, Y 25-30, X 32-34 | Z 0-32, X 32-34, Z 34-42 | W 0-32, X 32-34, W 34-42",
          "0:0-2 (2 s)", "X X X" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The tracks must be new for each case because the operations change them. Cases expecting
        // an "empty" clipboard follow cases that fill it, so the table also relies on earlier
        // content being gone by then.
        EditOperationsFixture f (3);
        f.clip (0, "X", 10.0, 20.0);
        f.clip (0, "Y", 25.0, 30.0);
        f.clip (1, "Z", 0.0, 40.0);
        f.clip (2, "W", 0.0, 40.0);

        expectOperation (f, c.before, c.operation, c.layout, c.clipboard, c.selected);
    }
}

/** Copies land with their earliest part at the play position, however much of the
    edit the copied range covers, and insert opens a gap exactly as long as the
    copied parts. The first track holds A 10-13 and C 30-40, the second B 11-15. */
TEST (EditOperations, CopiesLandAtThePlayPositionAndInsertOpensTheirLength)
{
    struct Case
    {
        const char* name;
        Step before, operation;
        const char* clipboard;
        const char* layout;
    };

    // Copying A 10-13 and B 11-15 spans 10 to 15, so the content is 5 s long with A at 0-3 and B
    // at 1-5. Inserted at 5, it moves the later clips by 5 s: A to 15-18, C to 35-45 and B to
    // 16-20. With the range 8-12 the first copied part starts at 10, so the length is 2 s rather
    // than 4.
    const Case cases[] =
    {
        { "one region, no range, pasted", steps ({ select ({ "A" }), copy, at (5) }), paste,
          "0:0-3 (3 s)", "A 5-8, A 10-13, C 30-40 | B 11-15" },

        { "one region, no range, inserted", steps ({ select ({ "A" }), copy, at (5) }), insert,
          "0:0-3 (3 s)", "A 5-8, A 13-16, C 33-43 | B 11-15" },

        { "two regions on two tracks, no range, pasted", steps ({ select ({ "A", "B" }), copy, at (5) }), paste,
          "0:0-3 1:1-5 (5 s)", "A 5-8, A 10-13, C 30-40 | B 6-10, B 11-15" },

        { "two regions on two tracks, no range, inserted", steps ({ select ({ "A", "B" }), copy, at (5) }), insert,
          "0:0-3 1:1-5 (5 s)", "A 5-8, A 15-18, C 35-45 | B 6-10, B 16-20" },

        { "a range cutting into both regions starts the copy", steps ({ range (12, 14), select ({ "A", "B" }), copy, at (20) }), paste,
          "0:0-1 1:0-2 (2 s)", "A 10-13, A 20-21, C 30-40 | B 11-15, B 20-22" },

        { "a range starting before the regions adds no lead-in", steps ({ range (8, 12), select ({ "T0", "T1" }), copy, at (20) }), insert,
          "0:0-2 1:1-2 (2 s)", "A 10-13, A 20-22, C 32-42 | B 11-15, B 21-22" },

        { "the whole edit copied from tracks starts at its first region", steps ({ select ({ "T0", "T1" }), copy, at (50) }), insert,
          "0:0-3 0:20-30 1:1-5 (30 s)", "A 10-13, C 30-40, A 50-53, C 70-80 | B 11-15, B 51-55" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditOperationsFixture f (2);
        f.clip (0, "A", 10.0, 13.0);
        f.clip (0, "C", 30.0, 40.0);
        f.clip (1, "B", 11.0, 15.0);

        // The selection is left out, as these cases are about times and lengths.
        expectOperation (f, c.before, c.operation, c.layout, c.clipboard);
    }
}

// Runs each combination of copied clips and target tracks through both paste and insert. A refused
// operation must leave the XML, the undo history and the selection untouched; an accepted one must
// change the edit and be undoable.
TEST (EditOperations, StereoClipsAreNotPastedOntoMonoTracks)
{
    struct Case
    {
        const char* name;
        juce::StringArray copied;       // clips copied (12-14 s)
        // With several copied tracks, the first lands on the target and the others on the tracks
        // after it, so a track that is not named here can decide the outcome.
        juce::StringArray targets;
        // Refusal depends on where a stereo clip actually lands. S1 and S2 pasted at T3 put S1 on
        // T3, while S2 would need a fifth track; with no mono track under it, nothing is refused.
        bool refused;
    };

    // Tracks 0 and 2 are stereo, 1 and 3 mono; each holds one clip S0..S3 from 10 to 20 s.
    const Case cases[] =
    {
        { "stereo onto mono", { "S0" }, { "T1" }, true },
        { "stereo onto stereo", { "S0" }, { "T2" }, false },
        { "mono onto stereo", { "S1" }, { "T0" }, false },
        { "one stereo track onto several, one of them mono", { "S0" }, { "T0", "T2", "T3" }, true },
        { "one stereo track onto several stereo ones", { "S0" }, { "T0", "T2" }, false },
        { "two tracks, the stereo one landing on mono", { "S1", "S2" }, { "T0" }, true },       // S2 -> T1
        { "two tracks, each landing on its kind", { "S0", "S1" }, { "T2" }, false },             // S0 -> T2, S1 -> T3
        { "the stereo one would land past the last track", { "S1", "S2" }, { "T3" }, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        for (auto operation : { pasteStep, insertStep })
        {
            // Created inside the inner loop, so that insert does not start from an edit that paste
            // has already changed.
            EditOperationsFixture f (4);

            for (int i = 0; i < 4; ++i)
            {
                // Even tracks become stereo and odd ones mono, which gives the pattern the table
                // is written for.
                EditOperations::setTrackStereo (f.track (i), i % 2 == 0);
                f.clip (i, "S" + juce::String (i), 10.0, 20.0);
            }

            EditOperations::setSelectedRange (*f.edit, 12.0, 14.0);
            f.select (c.copied);
            EditOperations::copySelection (*f.edit, f.selection);
            f.select (c.targets);
            // All clips end at 20 s, so 30 s is free on every track and the outcome depends on
            // channel counts alone.
            f.setPlayPosition (30.0);

            f.startNewUndoStep();
            auto before = f.xml();
            // Asks the check directly before the operation runs, so a refusal is reported here
            // once already.
            EXPECT_EQ (EditOperations::checkStereoToMono (*f.edit, f.selection), ! c.refused);
            operation (f);

            if (c.refused)
            {
                // The text appears twice: once from the direct call above and once from the
                // operation, which makes the same check itself.
                EXPECT_EQ (f.ui->warnings, juce::StringArray ({ "Stereo regions cannot be inserted / pasted into Mono tracks.",
                                                               "Stereo regions cannot be inserted / pasted into Mono tracks." }));
                EXPECT_EQ (f.xml(), before);
                // Equal XML alone would not show an action that was recorded but changed nothing,
                // and such an action would leave the user an undo step without effect.
                EXPECT_EQ (f.edit->getUndoManager().getNumActionsInCurrentTransaction(), 0);
                EXPECT_EQ (f.selectionSummary(), c.targets.joinIntoString (" "));
            }
            else
            {
                EXPECT_TRUE (f.ui->warnings.isEmpty());
                // Makes sure something was really pasted; without this, an operation that silently
                // did nothing would pass the undo check.
                EXPECT_NE (f.xml(), before);
                f.expectUndoRestores (before);
            }
        }
    }
}

// Places a ten-second file at 5 s over a longer clip, once with selecting and trimming and once
// without, to show that the flag decides both the cut and what happens to the selection.
TEST (EditOperations, AudioFileInsertedAsAClipCutsWhatItCovers)
{
    voxlane_test::TemporaryFolder folder;
    // The name has a second dot on purpose of the check below: the clip is called
    // "Interview.part", so just the last extension is dropped.
    auto tenSeconds = voxlane_test::writeSineWav (folder.getChildFile ("Interview.part.wav"), { 48000.0, 1, 16, 10.0 });

    for (bool selectAndTrim : { true, false })
    {
        SCOPED_TRACE (selectAndTrim ? "select and trim" : "just add");
        EditOperationsFixture f (2);
        f.clip (0, "Old", 0.0, 30.0);
        f.clip (1, "Other", 0.0, 5.0);
        // A clip on another track is selected beforehand, which shows whether the new clip
        // replaces the selection or joins it.
        f.select ({ "Other" });
        f.startNewUndoStep();
        auto before = f.xml();

        auto clip = EditOperations::insertAudioFileAsClip (*f.edit, f.selection, &f.track (0), tenSeconds, 5.0, selectAndTrim);
        ASSERT_NE (clip, nullptr);
        EXPECT_EQ (clip->getCurrentSourceFile(), tenSeconds);

        if (selectAndTrim)
        {
            EXPECT_EQ (f.layout(), "Old 0-5, Interview.part 5-15, Old 15-30 | Other 0-5");
            EXPECT_EQ (f.selectionSummary(), "Interview.part");
            // Old began at 0 with offset 0, so the part that now starts at 15 s must also start 15
            // s into its source. A wrong offset would keep the layout right but play the wrong
            // audio.
            EXPECT_NEAR (f.track (0).getClips()[2]->getPosition().getOffset(), 15.0, 1.0e-9);
        }
        else
        {
            // Without trimming the two clips overlap and Old keeps its full length, while the new
            // clip is added to the selection after Other.
            EXPECT_EQ (f.layout(), "Old 0-30, Interview.part 5-15 | Other 0-5");
            EXPECT_EQ (f.selectionSummary(), "Other Interview.part");
        }

        f.expectUndoRestores (before);
    }
}

TEST (EditOperations, APlacedRegionLeavesNoRegionShorterThanAMillisecondBesideIt)
{
    // A render of 0 to 10.0000011 s is 960000 samples at 96 kHz, 1.1 microseconds short.
    constexpr double end = 10.0 + 1.1e-6;

    struct Case
    {
        const char* situation;
        std::vector<std::tuple<const char*, double, double>> clips;     // the last one is placed
        const char* layout;
    };

    // Remainders touching the placed region go when they are shorter than a millisecond: Old up to
    // 10.0005 would leave 0.5 ms and disappears, while up to 10.002 it leaves 2 ms and stays.
    // Length alone does not decide, since Short also lasts 0.5 ms but lies half a second away and
    // is kept.
    const Case cases[] =
    {
        { "covered but for 1.1 microseconds", { { "Old", 0.0, end }, { "New", 0.0, 10.0 } }, "New 0-10" },
        { "covered but for half a millisecond", { { "Old", 0.0, 10.0005 }, { "New", 0.0, 10.0 } }, "New 0-10" },
        { "two millisecond left", { { "Old", 0.0, 10.002 }, { "New", 0.0, 10.0 } }, "New 0-10, Old 10-10.002" },
        { "slivers on both sides of a split", { { "Old", 4.9999, 10.0001 }, { "New", 5.0, 10.0 } }, "New 5-10" },
        { "a sliver left earlier, touching", { { "Sliver", 10.0, end }, { "New", 0.0, 10.0 } }, "New 0-10" },
        { "a short region further away", { { "Short", 10.5, 10.5005 }, { "New", 0.0, 10.0 } }, "New 0-10, Short 10.5-10.5005" },
        { "a region beside it", { { "Next", 10.0, 12.0 }, { "New", 0.0, 10.0 } }, "New 0-10, Next 10-12" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.situation);
        EditOperationsFixture f (1);

        // The clips may overlap at this point; adding them does not trim anything, so the cut is
        // left to the operation under test.
        for (auto& [name, start, clipEnd] : c.clips)
            f.clip (0, name, start, clipEnd);

        f.startNewUndoStep();
        auto before = f.xml();
        // Selects the last clip of the list as the placed one. Selection goes by name and finds
        // the first match, so names within a case must differ.
        f.select ({ std::get<0> (c.clips.back()) });
        EditOperations::trimClipsUnderSelection (*f.edit, f.selection);

        // Times are printed to 0.1 ms, but a leftover of 1.1 microseconds would still be noticed,
        // as an extra entry "Old 10-10".
        EXPECT_EQ (f.layout(), c.layout);
        f.expectUndoRestores (before);
    }
}

// The clip would be placed at 5 s in the middle of Old, with trimming on. If Old were cut or the
// selection changed before the file proved unusable, the comparisons at the end would show it.
TEST (EditOperations, AFileThatCannotBePlacedLeavesTheEditAndTheSelectionAlone)
{
    voxlane_test::TemporaryFolder folder;
    auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("not audio");

    // Covers three kinds of failure: a file with a .wav name but no audio in it, a path where
    // nothing exists, and an empty File without a path.
    for (auto file : { text, folder.getChildFile ("missing.wav"), juce::File() })
    {
        SCOPED_TRACE (file.getFullPathName());
        EditOperationsFixture f (1);
        f.clip (0, "Old", 0.0, 30.0);
        f.select ({ "Old" });
        auto before = f.xml();

        EXPECT_EQ (EditOperations::insertAudioFileAsClip (*f.edit, f.selection, &f.track (0), file, 5.0, true), nullptr);
        EXPECT_EQ (f.xml(), before);
        EXPECT_EQ (f.selectionSummary(), "Old");
    }
}

// Changing the source swaps the clip for a new one with its own ID instead of editing it in place,
// so callers must not go on using the old clip as the one on the track.
TEST (EditOperations, ClipSourceIsReplacedByACopyPlayingTheOtherFile)
{
    EditOperationsFixture f (1);
    auto& old = f.addClip (f.track (0), 4.0, 6.0, 1.5, "Take");
    old.state.setProperty (te::IDs::fadeIn, 0.25, nullptr);
    // Holds a reference so that the old clip outlives its removal from the track; it is still
    // asked below whether it is detached.
    te::Clip::Ptr keep (&old);
    auto oldID = old.itemID;
    f.startNewUndoStep();
    auto before = f.xml();

    // The test does not create this file, as it compares the stored path and plays nothing.
    auto other = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("muted.wav");
    EditOperations::setClipSourceFile (*f.edit, old, other);

    auto clips = f.track (0).getClips();
    ASSERT_EQ (clips.size(), 1);
    auto copy = clips.getFirst();
    EXPECT_NE (copy->itemID, oldID);
    EXPECT_TRUE (old.isDetached());
    EXPECT_EQ (copy->state[te::IDs::source].toString(), other.getFullPathName());
    EXPECT_EQ (copy->getName(), "Take");
    EXPECT_EQ ((double) copy->state[te::IDs::fadeIn], 0.25);
    // Start 4 and length 6 give the end 10, and the offset 1.5 must be carried over with the name
    // and the fade.
    f.expectSpans (f.track (0), { { 4.0, 10.0, 1.5 } });

    f.expectUndoRestores (before);
}

// Deletes 12-14 s through a selected folder track and follows the effect on the clips, volume
// points and tempo changes, each of which is treated differently. A single undo has to restore all
// of them.
TEST (EditOperations, DeletingARangeFromTracksReachesSubTracksAutomationAndTempo)
{
    EditOperationsFixture f (1);
    f.clip (0, "Top", 10.0, 20.0);

    // A folder holding a track with a clip, and a tempo change at 13 s (beat 26 at 120 bpm).
    f.edit->state.appendChild (juce::ValueTree::fromXml (R"(<FOLDERTRACK id="900" name="Folder"><TRACK id="901" name="Inner"><PLUGIN type="volume" id="902"/></TRACK></FOLDERTRACK>)"), nullptr);
    // The track inside the folder counts as an audio track, so track (1) and clip (1, ...) below
    // refer to Inner.
    ASSERT_EQ (te::getAudioTracks (*f.edit).size(), 2);
    f.clip (1, "Inner", 12.0, 30.0);
    // Lasts 0.05 ms and begins just behind the range. It is missing from the expected layout, so a
    // remnant this short is not moved along with the rest.
    f.clip (1, "Tiny", 14.00005, 14.0001);

    // One tempo change lies inside the range and one behind it. They are added without an undo
    // manager, so this setup is not part of the undo history.
    auto tempo = f.edit->getTempoSequence().state;
    tempo.appendChild (juce::ValueTree::fromXml (R"(<TEMPO startBeat="26" bpm="90"/>)"), nullptr);
    tempo.appendChild (juce::ValueTree::fromXml (R"(<TEMPO startBeat="40" bpm="100"/>)"), nullptr);

    // The three points lie before, inside and after the range, so each way of treating them can be
    // told apart.
    auto& curve = f.track (1).getVolumePlugin()->volParam->getOrCreateCurve();
    curve.addPoint (11.0, 0.5f, 0.0f);
    curve.addPoint (13.0, 0.6f, 0.0f);
    curve.addPoint (20.0, 0.7f, 0.0f);

    // The folder is selected: its inner track goes, the top track stays.
    auto* folder = te::getAllTracks (*f.edit)[3];
    // Guards the fixed index above: if the track list were ordered differently, another track
    // would be selected and the result would mean nothing.
    ASSERT_TRUE (folder->isFolderTrack());
    f.selection.select (folder);
    f.startNewUndoStep();
    auto before = f.xml();

    EditOperations::deleteRegionFromTracks (*f.edit, { 12.0, 14.0 }, true, true, &f.selection);

    // Inner 12-30 loses its first two seconds, and the remaining 14-30 moves back to 12-28. Top
    // overlaps the range as well but is not in the selected folder, so it stays whole.
    EXPECT_EQ (f.layout(), "Top 10-20 | Inner 12-28");
    // The point at 13 s is gone; the one at 20 s keeps its time although the clips around it moved
    // two seconds earlier.
    ASSERT_EQ (curve.getNumPoints(), 2);
    EXPECT_EQ (curve.getPointTime (0), 11.0);
    EXPECT_EQ (curve.getPointTime (1), 20.0);     // later points are not moved
    EXPECT_EQ (tempo.getNumChildren(), 3);        // the first tempo, the time signature and the one at 20 s
    // The later tempo change keeps its beat too; it is not shifted by the length of the deleted
    // range.
    EXPECT_EQ ((double) tempo.getChild (2)["startBeat"], 40.0);
    EXPECT_TRUE (f.selection.isSelected (folder));

    f.expectUndoRestores (before);
}
