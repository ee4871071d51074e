/*
 * These tests cut, split, copy, move and insert clips in a small edit and compare the result with
 * lists of spans, each giving a start, an end and an offset into the source. Most of them follow
 * one pattern: add clips, begin a new undo step, take the edit's XML, run one operation, check the
 * spans, then check that undo brings that XML back. Beyond positions, they pin down which clip
 * object survives a cut, where a new part goes among the track's children, and what happens to the
 * selection.
 */
#include "Engine/EditingFixture.h"

using namespace tracktion_engine;
using voxlane_test::EditingFixture;
using voxlane_test::Span;

//==============================================================================
TEST (ClipEditing, DeleteRegionOfClipTrimsSplitsOrRemoves)
{
    struct Case
    {
        const char* name;
        EditTimeRange range;
        // The offset has to grow by whatever is cut off the front, or the audio that is left would
        // shift in time. For the clip from 10 to 20 with offset 0, deleting 12 to 14 leaves a
        // right part at 14 with offset 14 - 10 = 4.
        std::vector<Span> expected;
    };

    // Ranges that only touch the clip, or are empty, change nothing. The tiny rest of 0.5 ms is
    // kept here although splitClip refuses a cut that close to an end, so deleting a region must
    // not depend on that limit.
    const Case cases[] =
    {
        { "covers",             { 5.0, 25.0 },      {} },
        { "exactly covers",     { 10.0, 20.0 },     {} },
        { "covers the start",   { 5.0, 12.0 },      { { 12.0, 20.0, 2.0 } } },
        { "from the start",     { 10.0, 12.0 },     { { 12.0, 20.0, 2.0 } } },
        { "covers the end",     { 18.0, 25.0 },     { { 10.0, 18.0, 0.0 } } },
        { "up to the end",      { 18.0, 20.0 },     { { 10.0, 18.0, 0.0 } } },
        { "inside",             { 12.0, 14.0 },     { { 10.0, 12.0, 0.0 }, { 14.0, 20.0, 4.0 } } },
        { "inside, tiny rest",  { 15.0, 19.9995 },  { { 10.0, 15.0, 0.0 }, { 19.9995, 20.0, 9.9995 } } },
        { "outside",            { 0.0, 5.0 },       { { 10.0, 20.0, 0.0 } } },
        { "touching before",    { 5.0, 10.0 },      { { 10.0, 20.0, 0.0 } } },
        { "touching after",     { 20.0, 25.0 },     { { 10.0, 20.0, 0.0 } } },
        { "empty",              { 12.0, 12.0 },     { { 10.0, 20.0, 0.0 } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditingFixture f;
        auto& clip = f.addClip (f.track(), 10.0, 10.0);
        auto originalID = clip.itemID;
        // Adding the clip must not belong to the step under test, or undoing it would remove the
        // clip as well and the XML wouldn't match.
        f.startNewUndoStep();
        auto before = f.xml();

        deleteRegionOfClip (&clip, c.range);
        f.expectSpans (f.track(), c.expected);

        // The part at the original start is the original clip.
        if (! c.expected.empty() && c.expected.front().start == 10.0)
        {
            // Checked only where a part still starts at 10.0. The ID matters because whatever
            // refers to the clip by it must still find the left part after a cut.
            EXPECT_EQ (f.track().getClips().getFirst()->itemID, originalID);
        }

        f.expectUndoRestores (before);
    }
}

TEST (ClipEditing, SplitOnlyWellInsideAClip)
{
    struct Case
    {
        const char* name;
        double length, time;
        std::vector<Span> expected;
    };

    // A cut 1 ms from an edge is allowed, one at 0.5 ms is not. The 1.5 ms clip can still be
    // halved into two parts of 0.75 ms, but not cut into 0.5 ms and 1 ms, so for such a short clip
    // the limit lies below 1 ms.
    const Case cases[] =
    {
        { "0.5 ms after the start",     10.0, 10.0005,  { { 10.0, 20.0, 0.0 } } },
        { "1 ms after the start",       10.0, 10.001,   { { 10.0, 10.001, 0.0 }, { 10.001, 20.0, 0.001 } } },
        { "middle",                     10.0, 15.0,     { { 10.0, 15.0, 0.0 }, { 15.0, 20.0, 5.0 } } },
        { "0.5 ms before the end",      10.0, 19.9995,  { { 10.0, 20.0, 0.0 } } },
        { "at the end",                 10.0, 20.0,     { { 10.0, 20.0, 0.0 } } },
        { "outside",                    10.0, 25.0,     { { 10.0, 20.0, 0.0 } } },
        { "1.5 ms clip, middle",        0.0015, 10.00075, { { 10.0, 10.00075, 0.0 }, { 10.00075, 10.0015, 0.00075 } } },
        { "1.5 ms clip, off middle",    0.0015, 10.0005,  { { 10.0, 10.0015, 0.0 } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditingFixture f;
        auto& clip = f.addClip (f.track(), 10.0, c.length, 0.0, "Interview");
        // A child that isn't a clip sits behind the clip in the track's state. It makes the index
        // check below meaningful: a right part simply appended would land after this element and
        // not next to the original.
        f.track().state.appendChild (juce::ValueTree ("SOMETHINGELSE"), nullptr);
        f.startNewUndoStep();
        auto before = f.xml();

        auto* right = f.track().splitClip (clip, c.time);
        f.expectSpans (f.track(), c.expected);
        // A refused split returns null and leaves the track as it was; a result comes back exactly
        // when there are two parts.
        EXPECT_EQ (right != nullptr, c.expected.size() == 2);

        if (right != nullptr)
        {
            // The original stays the left part; the right part is a copy placed just after it.
            EXPECT_FALSE (clip.isDetached());
            EXPECT_EQ (clip.getPosition().getStart(), 10.0);
            EXPECT_NE (right->itemID, clip.itemID);
            EXPECT_EQ (right->getName(), "Interview");
            EXPECT_EQ (f.track().state.indexOf (right->state), f.track().state.indexOf (clip.state) + 1);
        }

        f.expectUndoRestores (before);
    }
}

// The left part keeps the fade-in of 1.0 and the right part the fade-out of 2.0. Fades at the cut
// go to 0, since they would otherwise be heard as a dip in the middle of what was continuous
// audio.
TEST (ClipEditing, SplitPartsLoseTheFadesAtTheCutOnly)
{
    EditingFixture f;
    auto& clip = f.addClip (f.track(), 10.0, 10.0);
    clip.state.setProperty (IDs::fadeIn, 1.0, nullptr);
    clip.state.setProperty (IDs::fadeOut, 2.0, nullptr);

    auto* right = f.track().splitClip (clip, 15.0);
    ASSERT_NE (right, nullptr);
    EXPECT_EQ ((double) clip.state[IDs::fadeIn], 1.0);
    EXPECT_EQ ((double) clip.state[IDs::fadeOut], 0.0);
    EXPECT_EQ ((double) right->state[IDs::fadeIn], 0.0);
    EXPECT_EQ ((double) right->state[IDs::fadeOut], 2.0);
}

TEST (ClipEditing, SplitClipsSplitsOnlyTheClipsOfTheList)
{
    EditingFixture f (2);
    auto& first = f.addClip (f.track (0), 10.0, 10.0);
    f.addClip (f.track (1), 10.0, 10.0);
    auto& elsewhere = f.addClip (f.track (1), 30.0, 10.0);

    // The track in the list is not a clip: its clips stay whole.
    splitClips ({ &first, &f.track (1), &elsewhere }, 15.0);

    // Only the listed clip lying across 15.0 is cut. The listed clip at 30 to 40 isn't under the
    // split time, and the one at 10 to 20 on the second track is, but only its track is in the
    // list.
    f.expectSpans (f.track (0), { { 10.0, 15.0, 0.0 }, { 15.0, 20.0, 5.0 } });
    f.expectSpans (f.track (1), { { 10.0, 20.0, 0.0 }, { 30.0, 40.0, 0.0 } });
}

TEST (ClipEditing, ClipTrackDeleteRegionCutsEveryClipAndKeepsPartsSelected)
{
    EditingFixture f;
    auto& first = f.addClip (f.track(), 0.0, 10.0);
    f.addClip (f.track(), 12.0, 2.0);
    auto& last = f.addClip (f.track(), 16.0, 14.0);
    // The middle clip is left out of the selection: the track's deleteRegion works on all its
    // clips, selected or not, and the selection is passed only to be kept up to date.
    f.selection.select (SelectableList { &first, &last });
    f.startNewUndoStep();
    auto before = f.xml();

    f.track().deleteRegion ({ 4.0, 20.0 }, &f.selection);
    // Each clip meets the range differently: the first loses its end, the middle one disappears,
    // and the last, from 16 to 30, loses 4 s at its front and so gets offset 4.
    f.expectSpans (f.track(), { { 0.0, 4.0, 0.0 }, { 20.0, 30.0, 4.0 } });

    // Cutting a selected clip in two selects the new part as well.
    f.track().deleteRegion ({ 22.0, 24.0 }, &f.selection);
    // The new right part starts 4 s into a clip that already had offset 4, which gives 8.
    f.expectSpans (f.track(), { { 0.0, 4.0, 0.0 }, { 20.0, 22.0, 4.0 }, { 24.0, 30.0, 8.0 } });

    EXPECT_EQ (f.selection.getNumObjectsSelected(), 3);

    for (auto* c : f.track().getClips())
        EXPECT_TRUE (f.selection.isSelected (c));

    // No new undo step was begun between the two deletions, so undo has to take back both
    // together.
    f.expectUndoRestores (before);
}

//==============================================================================
TEST (ClipEditing, DeleteRegionOfSelectedClipsClosesTheGapAsAsked)
{
    struct Case
    {
        const char* name;
        CloseGap closeGap;
        bool moveAllSubsequentClips;
        std::vector<Span> expected;
    };

    // The deleted range is 2 s long. Closing the gap moves the right part from 14 to 12 and leaves
    // its offset at 4, because the same audio just plays earlier. The unselected clip at 30 moves
    // to 28 only when all later clips are to follow.
    const Case cases[] =
    {
        { "leave the gap",      CloseGap::no,  false, { { 10.0, 12.0, 0.0 }, { 14.0, 20.0, 4.0 }, { 30.0, 40.0, 0.0 } } },
        { "close the gap",      CloseGap::yes, false, { { 10.0, 12.0, 0.0 }, { 12.0, 18.0, 4.0 }, { 30.0, 40.0, 0.0 } } },
        { "move all after it",  CloseGap::yes, true,  { { 10.0, 12.0, 0.0 }, { 12.0, 18.0, 4.0 }, { 28.0, 38.0, 0.0 } } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditingFixture f;
        auto& clip = f.addClip (f.track(), 10.0, 10.0);
        f.addClip (f.track(), 30.0, 10.0);
        f.selection.select (&clip);
        f.startNewUndoStep();
        auto before = f.xml();

        deleteRegionOfSelectedClips (f.selection, { 12.0, 14.0 }, c.closeGap, c.moveAllSubsequentClips);

        f.expectSpans (f.track(), c.expected);
        EXPECT_TRUE (f.ui->warnings.isEmpty());

        // Both parts of the selected clip stay selected, nothing else.
        EXPECT_EQ (f.selection.getNumObjectsSelected(), 2);
        EXPECT_TRUE (f.selection.isSelected (&clip));

        f.expectUndoRestores (before);
    }
}

TEST (ClipEditing, DeleteRegionOfSelectedClipsWarnsWhenNoneLieInTheRange)
{
    struct Case
    {
        const char* name;
        EditTimeRange range;
    };

    // The first range touches the end of the selected clip at 20 without overlapping it, and does
    // overlap the unselected clip at 30, which must not count. The second lies inside the selected
    // clip but has no length.
    const Case cases[] =
    {
        { "only an unselected clip there",  { 20.0, 35.0 } },
        { "empty range in the clip",        { 15.0, 15.0 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditingFixture f;
        auto& clip = f.addClip (f.track(), 10.0, 10.0);
        f.addClip (f.track(), 30.0, 10.0);
        f.selection.select (&clip);
        auto before = f.xml();

        deleteRegionOfSelectedClips (f.selection, c.range, CloseGap::yes);

        // The warning comes instead of an edit, so the XML must be the same as before.
        EXPECT_EQ (f.xml(), before);
        ASSERT_EQ (f.ui->warnings.size(), 1);
        EXPECT_EQ (f.ui->warnings[0], "None of the selected clips lay between the in/out marks");
    }
}

//==============================================================================
TEST (ClipEditing, DuplicateClipAddsACopyWithNewIDsAfterTheOriginal)
{
    EditingFixture f;
    auto& clip = f.addClip (f.track(), 10.0, 10.0, 2.0, "Intro");
    f.addClip (f.track(), 30.0, 5.0);
    // Set without an undo manager, so it stays outside the undo history. A value other than the
    // ones given to addClip shows that the copy takes over all properties.
    clip.state.setProperty (IDs::gain, -3.0, nullptr);
    f.startNewUndoStep();
    auto before = f.xml();

    auto copy = duplicateClip (clip);

    ASSERT_NE (copy, nullptr);
    EXPECT_NE (copy->itemID, clip.itemID);
    // Right behind the original, so before the clip at 30 that was already there.
    EXPECT_EQ (f.track().state.indexOf (copy->state), f.track().state.indexOf (clip.state) + 1);

    // Apart from the id, the copy is the same element.
    auto copyState = copy->state.createCopy();
    // The ID is overwritten in a separate copy of the state, which leaves the edit itself
    // untouched for the undo check that follows.
    copyState.setProperty (IDs::id, clip.state[IDs::id], nullptr);
    EXPECT_TRUE (copyState.isEquivalentTo (clip.state));

    f.expectUndoRestores (before);
    EXPECT_TRUE (copy->isDetached());
    // Undo has taken the copy out of the edit. A clip that no longer sits on a track can't be
    // duplicated, and the answer is null.
    EXPECT_EQ (duplicateClip (*copy), nullptr);
}

TEST (ClipEditing, MovingAClipToAnotherTrackKeepsItsObjectAndSelection)
{
    EditingFixture f (2);
    auto& clip = f.addClip (f.track (0), 10.0, 10.0);
    f.selection.select (&clip);
    f.startNewUndoStep();
    auto before = f.xml();

    // The same Clip object has to move along with its state. If the new track made its own object
    // instead, pointers to the clip and the selection would be left with a detached one.
    clip.moveToTrack (f.track (1));

    EXPECT_FALSE (clip.isDetached());
    EXPECT_EQ (clip.getTrack(), &f.track (1));
    EXPECT_EQ (f.track (1).findClipForState (clip.state), &clip);
    EXPECT_TRUE (f.track (0).getClips().isEmpty());
    EXPECT_TRUE (f.selection.isSelected (&clip));

    // A marker track can't hold an audio clip.
    clip.moveToTrack (*f.edit->getMarkerTrack());
    // The refused move leaves the clip on the second track, not without any track.
    EXPECT_EQ (clip.getTrack(), &f.track (1));

    f.expectUndoRestores (before);
    f.expectSpans (f.track (0), { { 10.0, 20.0, 0.0 } });
}

TEST (ClipEditing, InsertNewClipSelectsItOnlyWhenGivenASelection)
{
    EditingFixture f;
    auto& markers = *f.edit->getMarkerTrack();
    // The track is selected first, so that a change of the selection by either insertion can be
    // seen.
    f.selection.select (&f.track());

    // Without a selection to update, the new marker is only returned. Its length of 0.00001 s has
    // to survive as given, not be rounded up to some minimum.
    auto* quiet = markers.insertNewClip (TrackItem::Type::marker, "New Marker", { 12.5, 12.50001 }, nullptr);
    ASSERT_NE (quiet, nullptr);
    EXPECT_TRUE (f.selection.isSelected (&f.track()));
    EXPECT_EQ (quiet->state.getType(), IDs::MARKERCLIP);
    EXPECT_NEAR (quiet->getPosition().getLength(), 0.00001, 1.0e-12);

    auto* selected = markers.insertNewClip (TrackItem::Type::marker, "New Marker", { 20.0, 20.00001 }, &f.selection);
    ASSERT_NE (selected, nullptr);
    // The new clip replaces the selected track; it isn't added to it.
    EXPECT_EQ (f.selection.getNumObjectsSelected(), 1);
    EXPECT_TRUE (f.selection.isSelected (selected));

    // An audio clip can't go on the marker track, so nothing is created and null comes back. The
    // edit still ends with the second marker at 20.00001.
    EXPECT_EQ (markers.insertNewClip (TrackItem::Type::wave, "No", { 1.0, 2.0 }, &f.selection), nullptr);
    EXPECT_NEAR (f.edit->getLength(), 20.00001, 1.0e-12);
}
