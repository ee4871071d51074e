/*
 * Takes clips through the clipboard from copy to paste to undo: they are cut to a time range,
 * stored with times counted from the start of the copied material, then placed in an edit at an
 * insert point. The copy and paste tests share one two-clip content, so its spans (0-6 s and 3-6
 * s, two tracks apart) return in both. Tests that check undo start a new step and take the edit's
 * XML before pasting, since that snapshot is what undo must restore. An insert point given no
 * track falls back on the selection.
 */
#include "Engine/EditingFixture.h"
#include "Support/MessagePump.h"

using namespace tracktion_engine;
using voxlane_test::EditingFixture;
using voxlane_test::Span;

namespace
{
    // The state holds a length and no end, so the end is worked out here: a stored start of 3 and
    // length of 3 give a span of 3 to 6. Times count from the start of the content, not of the
    // edit.
    Span spanOf (const Clipboard::Clips::ClipInfo& info)
    {
        double start = info.state[IDs::start], length = info.state[IDs::length];
        return { start, start + length, (double) info.state[IDs::offset] };
    }

    // The values come from adding and subtracting doubles, hence the small tolerance. EXPECT
    // rather than ASSERT lets one failure still report the other two fields.
    void expectSpan (const Span& actual, const Span& expected)
    {
        EXPECT_NEAR (actual.start, expected.start, 1.0e-9);
        EXPECT_NEAR (actual.end, expected.end, 1.0e-9);
        EXPECT_NEAR (actual.offset, expected.offset, 1.0e-9);
    }

    /** Copies the part of a 10-20 s clip on the first track and of a 15-25 s clip
        (offset 1) on the third that lies in 12-18 s. */
    std::unique_ptr<Clipboard::Clips> copyFromTwoTracks (EditingFixture& f)
    {
        // Cutting to 12-18 s leaves a at content time 0-6, its offset grown from 0 to 2 by the two
        // seconds cut off its front. It leaves b at 3-6 with offset 1 unchanged, because b starts
        // inside the range. The fixture needs at least three audio tracks.
        auto& a = f.addClip (f.track (0), 10.0, 10.0);
        auto& b = f.addClip (f.track (2), 15.0, 10.0, 1.0);
        auto& outside = f.addClip (f.track (1), 30.0, 10.0);

        auto content = std::make_unique<Clipboard::Clips>();
        // Clips are stored in the order of this list, so callers find a at index 0 and b at index
        // 1.
        content->addSelectedClips ({ &a, &f.track (1), &outside, &b }, { 12.0, 18.0 });
        return content;
    }
}

TEST (Clipboard, HoldsOneContentAndAnnouncesChanges)
{
    EditingFixture f;
    // The clipboard is one instance for the whole process, so the first check holds only if
    // whatever ran before left it empty.
    auto& clipboard = *Clipboard::getInstance();
    EXPECT_TRUE (clipboard.isEmpty());

    struct Counter  : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override    { ++count; }
        int count = 0;
    } counter;

    clipboard.addChangeListener (&counter);
    clipboard.setContent (std::make_unique<Clipboard::Clips>());
    EXPECT_NE (clipboard.getContentWithType<Clipboard::Clips>(), nullptr);
    // The notice arrives through the message loop, so it has to be pumped. Waiting for it before
    // clear() also matters: a juce::ChangeBroadcaster merges messages that are still pending, and
    // two changes in a row could give a single callback.
    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return counter.count == 1; }));

    clipboard.clear();
    EXPECT_TRUE (clipboard.isEmpty());
    EXPECT_EQ (clipboard.getContentWithType<Clipboard::Clips>(), nullptr);
    EXPECT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return counter.count == 2; }));
    // The counter is a local and the clipboard outlives it, so it must be taken off the listener
    // list before the test returns.
    clipboard.removeChangeListener (&counter);
}

TEST (Clipboard, CopyCutsClipsToTheRangeAndKeepsAbsoluteTrackIndices)
{
    EditingFixture f (3);
    auto content = copyFromTwoTracks (f);

    // The clip outside the range and the track in the list are left out.
    ASSERT_EQ (content->clips.size(), 2u);
    expectSpan (spanOf (content->clips[0]), { 0.0, 6.0, 2.0 });
    expectSpan (spanOf (content->clips[1]), { 3.0, 6.0, 1.0 });

    // Indices count the tempo and marker tracks that come first.
    EXPECT_EQ (content->clips[0].trackIndex, f.track (0).getIndexInEditTrackList());
    EXPECT_EQ (content->clips[1].trackIndex, f.track (2).getIndexInEditTrackList());
    // Fixes the number itself: tempo is 0, marker is 1, so the first audio track is 2. The
    // comparisons above would still pass if both sides shifted together.
    EXPECT_EQ (content->clips[0].trackIndex, 2);
    EXPECT_EQ (content->getLengthOfContent(), 6.0);

    // The edit itself is untouched.
    f.expectSpans (f.track (0), { { 10.0, 20.0, 0.0 } });

    // Without a range, or with one that starts before them (the whole edit), the
    // clips are copied whole, timed from the earliest, the content ending with the latest.
    for (auto range : { EditTimeRange(), EditTimeRange (0.0, 40.0) })
    {
        // Prints 0 for the default range and 40 for the explicit one, which tells the two passes
        // apart in a failure.
        SCOPED_TRACE (range.getEnd());
        Clipboard::Clips whole;
        // The later clip is listed first on purpose: the content keeps list order, yet times still
        // count from the earliest clip, not from the first in the list.
        whole.addSelectedClips ({ f.track (2).getClips()[0].get(), f.track (0).getClips()[0].get() }, range);
        ASSERT_EQ (whole.clips.size(), 2u);
        // The earliest clip starts at 10 s, so 15-25 s becomes 5-15 and 10-20 s becomes 0-10.
        expectSpan (spanOf (whole.clips[0]), { 5.0, 15.0, 1.0 });
        expectSpan (spanOf (whole.clips[1]), { 0.0, 10.0, 0.0 });
        EXPECT_EQ (whole.getLengthOfContent(), 15.0);
    }
}

TEST (Clipboard, PasteKeepsTheTrackDistanceAndDropsWhatHasNoTrack)
{
    EditingFixture source (3);
    auto content = copyFromTwoTracks (source);

    struct Case
    {
        const char* name;
        int insertTrack;                                // audio track index
        std::vector<std::vector<Span>> expected;       // per audio track
    };

    // Pasting at 5 s moves 0-6 to 5-11 and 3-6 to 8-11. The second clip belongs two tracks below
    // the first, so with three tracks it fits only when the first goes to track 0; otherwise it is
    // dropped and the first is still pasted.
    const Case cases[] =
    {
        { "first track",  0, { { { 5.0, 11.0, 2.0 } }, {},                     { { 8.0, 11.0, 1.0 } } } },
        { "second track", 1, { {},                     { { 5.0, 11.0, 2.0 } }, {} } },
        { "last track",   2, { {},                     {},                     { { 5.0, 11.0, 2.0 } } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case pastes the same content into a new edit, so one paste can't affect the next
        // and the content has to survive being pasted repeatedly.
        EditingFixture f (3);
        f.startNewUndoStep();
        auto before = f.xml();

        EditInsertPoint insertPoint (*f.edit);
        insertPoint.setNextInsertPoint (5.0, &f.track (c.insertTrack));
        EXPECT_TRUE (content->pasteIntoEdit (*f.edit, insertPoint, &f.selection));

        size_t numPasted = 0;

        for (int i = 0; i < 3; ++i)
        {
            f.expectSpans (f.track (i), c.expected[(size_t) i]);
            numPasted += c.expected[(size_t) i].size();

            for (auto* clip : f.track (i).getClips())
                EXPECT_TRUE (f.selection.isSelected (clip));
        }

        // Together with the check on each clip, the equal count proves that nothing besides the
        // pasted clips is selected.
        EXPECT_EQ ((size_t) f.selection.getNumObjectsSelected(), numPasted);

        f.expectUndoRestores (before);
    }

    // Nothing lands when no target track can hold the clips: no change, false.
    EditingFixture f (1);
    Clipboard::Clips one;
    one.addSelectedClips ({ source.track (0).getClips()[0].get() }, { 12.0, 18.0 });
    f.selection.select (&f.track());
    auto before = f.xml();

    EditInsertPoint insertPoint (*f.edit);
    // The marker track can't take a wave clip, so the paste has no valid target even though the
    // edit has an audio track.
    insertPoint.setNextInsertPoint (5.0, f.edit->getMarkerTrack());
    EXPECT_FALSE (one.pasteIntoEdit (*f.edit, insertPoint, &f.selection));
    EXPECT_EQ (f.xml(), before);
    // A failed paste must leave the earlier selection alone as well as the edit.
    EXPECT_TRUE (f.selection.isSelected (&f.track()));
}

TEST (Clipboard, PasteOntoAClipOverlapsIt)
{
    EditingFixture f;
    auto& clip = f.addClip (f.track(), 10.0, 10.0);
    Clipboard::Clips content;
    content.addSelectedClips ({ &clip }, { 14.0, 16.0 });
    f.selection.select (&f.track());
    f.startNewUndoStep();
    auto before = f.xml();

    EditInsertPoint insertPoint (*f.edit);
    // With no track given, the track selected above becomes the target.
    insertPoint.setNextInsertPoint (12.0, nullptr);
    ASSERT_TRUE (content.pasteIntoEdit (*f.edit, insertPoint, &f.selection));

    // The piece copied from 14-16 s lies four seconds into the clip, hence offset 4. Pasted at 12
    // s it covers 12-14, and the clip beneath keeps its full span.
    f.expectSpans (f.track(), { { 10.0, 20.0, 0.0 }, { 12.0, 14.0, 4.0 } });
    auto* pasted = f.selection.getFirstItemOfType<Clip>();
    ASSERT_NE (pasted, nullptr);
    EXPECT_EQ (f.selection.getNumObjectsSelected(), 1);
    // The paste must get an id of its own, since the original is still in the same edit.
    EXPECT_NE (pasted->itemID, clip.itemID);
    EXPECT_EQ (pasted->getName(), clip.getName());

    f.expectUndoRestores (before);
}

TEST (Clipboard, PasteInsertingOpensAGapOnTheSelectedTracks)
{
    EditingFixture f (2);
    auto& clip = f.addClip (f.track (0), 10.0, 10.0);
    f.addClip (f.track (0), 30.0, 10.0);
    f.addClip (f.track (1), 15.0, 5.0);  // not selected: stays

    Clipboard::Clips content;
    content.addSelectedClips ({ &clip }, { 14.0, 16.0 });
    f.selection.select (&f.track (0));
    f.startNewUndoStep();
    auto before = f.xml();

    EditInsertPoint insertPoint (*f.edit);
    insertPoint.setNextInsertPoint (12.0, nullptr);
    ASSERT_TRUE (content.pasteInsertingAtCursorPos (*f.edit, insertPoint, f.selection));

    // The two-second content splits the 10-20 s clip at 12 s. Its right part moves from 12-20 to
    // 14-22 with offset 2, the paste fills 12-14, and the clip at 30 s moves on to 32.
    f.expectSpans (f.track (0), { { 10.0, 12.0, 0.0 }, { 12.0, 14.0, 4.0 }, { 14.0, 22.0, 2.0 }, { 32.0, 42.0, 0.0 } });
    f.expectSpans (f.track (1), { { 15.0, 20.0, 0.0 } });

    // Only the pasted clip ends up selected.
    ASSERT_EQ (f.selection.getNumObjectsSelected(), 1);
    EXPECT_EQ (f.selection.getFirstItemOfType<Clip>()->getPosition().getStart(), 12.0);

    f.expectUndoRestores (before);
}

TEST (Clipboard, InsertPointChoosesTheTrackFromTheSelection)
{
    struct Case
    {
        const char* name;
        int insertTrack;                    // -1: none
        std::vector<int> selectedTracks, selectedClips;
        int expectedTrack;
    };

    // The rows run in order of priority: an explicit track beats the selection, and the first
    // audio track is the last resort. Selections are listed as { 2, 1 } so that taking the first
    // selected item instead of the topmost would fail.
    const Case cases[] =
    {
        { "the insert point's track",           1, { 2 },    {},     1 },
        { "the topmost selected track",        -1, { 2, 1 }, {},     1 },
        { "the topmost track of the clips",    -1, {},       { 2, 1 }, 1 },
        { "the first audio track",             -1, {},       {},     0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditingFixture f (3);
        juce::Array<Clip*> clips;

        // The clips cover 0-5, 10-15 and 20-25 s, one on each track.
        for (int i = 0; i < 3; ++i)
            clips.add (&f.addClip (f.track (i), 10.0 * i, 5.0));

        for (auto t : c.selectedTracks)     f.selection.addToSelection (&f.track (t));
        for (auto i : c.selectedClips)      f.selection.addToSelection (clips[i]);

        EditInsertPoint insertPoint (*f.edit);
        insertPoint.setNextInsertPoint (3.0, c.insertTrack >= 0 ? &f.track (c.insertTrack) : nullptr);

        Track::Ptr track;
        double start = -1.0;
        insertPoint.chooseInsertPoint (track, start, false, &f.selection);
        EXPECT_EQ (track.get(), &f.track (c.expectedTrack));
        EXPECT_EQ (start, 3.0);

        // Pasting after the selection starts at the latest end of the selected clips.
        insertPoint.chooseInsertPoint (track, start, true, &f.selection);
        // Clips 2 and 1 end at 25 and 15 s, so 25 wins. Without selected clips the insert point's
        // own time of 3 s stands.
        EXPECT_EQ (start, c.selectedClips.empty() ? 3.0 : 25.0);
    }
}
