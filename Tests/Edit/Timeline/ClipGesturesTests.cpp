/*
 * Checks the arithmetic behind region gestures without components, an edit or real mouse input:
 * layouts, pixel distances and time ranges go in as plain numbers, and zones, cursors, levels,
 * trims, ratios, snaps and track offsets are compared with values worked out by hand. The larger
 * tests walk a table of rows and call one function per row, with a trace that identifies the
 * failing row. Rows tend to come in pairs, the last value inside a limit and the first one outside
 * it, so a changed threshold or a swapped comparison shows up at once. No state is shared between
 * tests.
 */
#include <gtest/gtest.h>
#include "Edit/Timeline/ClipGestures.h"

using namespace Brevane::ClipGestures;
namespace te = tracktion_engine;

namespace
{
    // Sets only size and kind. The tests count on the other fields starting out as no fades, no
    // joins and level mode off, so a changed default in ZoneLayout would shift many expected
    // zones.
    ZoneLayout plainAudio (int w, int h)
    {
        ZoneLayout l;
        l.width = w;
        l.height = h;
        l.isAudio = true;
        return l;
    }
}

// Zones are half-open pixel ranges that overlap, so the order of the checks matters as much as
// their sizes. Edges are 10 px wide, join bands 2 px and fade handles 10 x 10 px at the top. In
// level mode only the line and its handle respond.
TEST (ClipGestures, ZonesAtPointsOfARegion)
{
    // A region 200 x 60 with a 30 px fade-in and a 20 px fade-out.
    auto normal = plainAudio (200, 60);
    normal.fadeInWidth = 30;
    normal.fadeOutWidth = 20;

    auto joined = normal;
    joined.joinAtStart = joined.joinAtEnd = true;

    auto noFades = plainAudio (200, 60);

    // Without a fade-in the handle sits at x 0, right on top of the join band. Point (1, 2) is
    // then inside the handle, the band and the left edge, which makes this the layout that proves
    // the handle is tested first.
    auto joinedNoFades = noFades;
    joinedNoFades.joinAtStart = true;

    // Differs from noFades in nothing but the kind, so (2, 2) gives the fade-in handle there and
    // the left edge here.
    auto midi = noFades;
    midi.isAudio = false;

    auto level = plainAudio (200, 60);
    level.levelMode = true;
    // The line covers y 13 to 19, three pixels either side of 16. The handle spans x 88 to 111 and
    // y 6 to 25, so at x 100 both match and the handle has to win.
    level.levelY = 16;

    struct Case { const char* name; ZoneLayout layout; int x, y; Zone expected; };

    const Case cases[] =
    {
        { "lower half",                 normal, 100, 45, Zone::body },
        { "upper half",                 normal, 100, 10, Zone::upperHalf },
        { "half line belongs below",    normal, 100, 30, Zone::body },
        { "left edge",                  normal,   0, 45, Zone::leftEdge },
        { "left edge last pixel",       normal,   9, 45, Zone::leftEdge },
        { "past left edge",             normal,  10, 45, Zone::body },
        { "right edge",                 normal, 190, 45, Zone::rightEdge },
        { "right edge last pixel",      normal, 199, 45, Zone::rightEdge },
        { "fade-in handle",             normal,  30,  0, Zone::fadeInHandle },
        { "fade-in handle far corner",  normal,  39,  9, Zone::fadeInHandle },
        { "below fade-in handle",       normal,  35, 10, Zone::upperHalf },
        { "fade-out handle",            normal, 170,  5, Zone::fadeOutHandle },
        { "no fades: in handle on edge",   noFades,   2, 2, Zone::fadeInHandle },
        { "no fades: out handle on edge",  noFades, 195, 2, Zone::fadeOutHandle },
        { "MIDI has no handles",        midi,     2,  2, Zone::leftEdge },
        { "left join band",             joined,   1, 45, Zone::leftJoin },
        { "fade-in handle over band",   joined,  31,  2, Zone::fadeInHandle },
        { "handle wins over join band", joinedNoFades, 1, 2, Zone::fadeInHandle },
        { "past left join band",        joined,   2, 45, Zone::leftEdge },
        { "right join band",            joined, 198, 45, Zone::rightJoin },
        { "past right join band",       joined, 197, 45, Zone::rightEdge },
        { "level handle",               level,  100, 16, Zone::levelHandle },
        { "level handle corner",        level,   88,  6, Zone::levelHandle },
        { "level line",                 level,   10, 13, Zone::levelLine },
        { "level line bottom",          level,   10, 19, Zone::levelLine },
        { "below level line",           level,   10, 20, Zone::none },
        { "level mode has no edges",    level,    0, 50, Zone::none },
        { "outside",                    normal, 200, 45, Zone::none },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (getZoneAt (c.layout, c.x, c.y), c.expected);
    }
}

// Rectangles are x, y, width, height and have to agree with the zones found at points above.
TEST (ClipGestures, ZoneRectangles)
{
    auto l = plainAudio (200, 60);
    l.fadeInWidth = 30;
    l.fadeOutWidth = 20;

    EXPECT_EQ (getZoneBounds (l, Zone::fadeInHandle), juce::Rectangle<int> (30, 0, 10, 10));
    // The handle ends where the fade-out begins: 200 - 20 - 10 = 170.
    EXPECT_EQ (getZoneBounds (l, Zone::fadeOutHandle), juce::Rectangle<int> (170, 0, 10, 10));
    EXPECT_EQ (getZoneBounds (l, Zone::rightEdge), juce::Rectangle<int> (190, 0, 10, 60));
    // A zone the layout doesn't offer gives an empty rectangle: no join flag is set, and level
    // mode is still off.
    EXPECT_TRUE (getZoneBounds (l, Zone::leftJoin).isEmpty());
    EXPECT_TRUE (getZoneBounds (l, Zone::levelLine).isEmpty());

    // The same layout goes on with its fade widths still set, so the last check shows that level
    // mode itself removes the fade handles.
    l.levelMode = true;
    l.levelY = 40;
    EXPECT_EQ (getZoneBounds (l, Zone::levelLine), juce::Rectangle<int> (0, 37, 200, 7));
    // Centred both ways: (200 - 24) / 2 = 88 across and 40 - 10 = 30 down.
    EXPECT_EQ (getZoneBounds (l, Zone::levelHandle), juce::Rectangle<int> (88, 30, 24, 20));
    EXPECT_TRUE (getZoneBounds (l, Zone::fadeInHandle).isEmpty());
}

// Stretching works from the right edge only, so the left edge loses its resize cursor while the
// right one keeps it. A collapsed track shows the normal cursor even over zones that can otherwise
// be dragged.
TEST (ClipGestures, CursorsByZone)
{
    using C = juce::MouseCursor;

    struct Case { Zone zone; bool collapsed, stretch; C::StandardCursorType expected; };

    const Case cases[] =
    {
        { Zone::none,          false, false, C::NormalCursor },
        { Zone::body,          false, false, C::NormalCursor },
        { Zone::upperHalf,     false, false, C::DraggingHandCursor },
        { Zone::upperHalf,     true,  false, C::NormalCursor },
        { Zone::leftEdge,      false, false, C::LeftRightResizeCursor },
        { Zone::leftEdge,      false, true,  C::NormalCursor },
        { Zone::rightEdge,     false, true,  C::LeftRightResizeCursor },
        { Zone::fadeInHandle,  false, false, C::PointingHandCursor },
        { Zone::fadeOutHandle, false, false, C::PointingHandCursor },
        { Zone::leftJoin,      false, false, C::PointingHandCursor },
        { Zone::rightJoin,     false, false, C::PointingHandCursor },
        { Zone::levelLine,     false, false, C::UpDownResizeCursor },
        { Zone::levelHandle,   false, false, C::UpDownResizeCursor },
        { Zone::levelHandle,   true,  false, C::NormalCursor },
    };

    for (auto& c : cases)
    {
        // These rows have no name, so the trace spells out the inputs, with the zone as its
        // number.
        SCOPED_TRACE (::testing::Message() << "zone " << (int) c.zone << " collapsed " << c.collapsed << " stretch " << c.stretch);
        EXPECT_EQ (getCursorFor (c.zone, c.collapsed, c.stretch), c.expected);
    }
}

TEST (ClipGestures, LevelLineMapsPlusSixToTheTopAndTheBottomToMinusHundred)
{
    // 100 px high: p = exp ((dB - 6) / 20), y = round ((1 - p) * 100).
    EXPECT_EQ (getLevelLineY (6.0f, 100), 0);
    EXPECT_EQ (getLevelLineY (0.0f, 100), 26);      // exp (-0.3) = 0.7408
    // The formula alone gives exp (-5.3) = 0.005 and so 99.5, which rounds to the bottom pixel.
    EXPECT_EQ (getLevelLineY (-100.0f, 100), 100);

    struct Case { int y; float expectedDb; };

    // The way back starts from whole pixels, so it doesn't undo the rounding: 0 dB is drawn at y
    // 26, but y 26 reads as about -0.02 dB. At the bottom p is 0 and its logarithm has no finite
    // value, hence the fixed -100. One pixel higher, y 99 gives about -86 dB.
    const Case cases[] =
    {
        { 0,    6.0f },
        { -40,  6.0f },                      // above the region: still the top
        { 26,   6.0f + 20.0f * std::log (0.74f) },
        { 50,   6.0f + 20.0f * std::log (0.5f) },
        { 100,  -100.0f },                   // the bottom
        { 130,  -100.0f },                   // below the region
        { 99,   6.0f + 20.0f * std::log (0.01f) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.y);
        EXPECT_NEAR (getLevelDbAt (c.y, 100), c.expectedDb, 1.0e-4);
    }

    EXPECT_EQ (getLevelDbAt (10, 0), 0.0f);   // a region without height changes nothing to a number
}

// Moving the start shifts the offset by the same amount, which keeps the audio in place on the
// timeline. Moving the end leaves the offset alone.
TEST (ClipGestures, TrimsStopAtTheSourceAndNeverTurnARegionRound)
{
    te::ClipPosition pos;
    // With 1.5 s of source before the start, a drag of -5 s stops at 8.5 with offset 0. A drag
    // past the other end leaves 0.01 s: the start stops at 13.99, and the offset grows by 3.99 to
    // 5.49. A delta that isn't finite changes nothing.
    pos.time = { 10.0, 14.0 };
    pos.offset = 1.5;

    struct Case { const char* name; bool start; double delta, expStart, expEnd, expOffset; };

    const Case cases[] =
    {
        { "start right",                  true,   1.0, 11.0,  14.0, 2.5 },
        { "start left within source",     true,  -1.0,  9.0,  14.0, 0.5 },
        { "start left past source",       true,  -5.0,  8.5,  14.0, 0.0 },
        { "start past the end",           true,   9.0, 13.99, 14.0, 5.49 },
        { "start not a number",           true,   std::numeric_limits<double>::quiet_NaN(), 10.0, 14.0, 1.5 },
        { "end right",                    false,  2.0, 10.0,  16.0, 1.5 },
        { "end left",                     false, -1.0, 10.0,  13.0, 1.5 },
        { "end past the start",           false, -9.0, 10.0, 10.01, 1.5 },
        { "end infinite",                 false,  std::numeric_limits<double>::infinity(), 10.0, 14.0, 1.5 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto r = c.start ? trimStart (pos, c.delta) : trimEnd (pos, c.delta);
        EXPECT_NEAR (r.getStart(), c.expStart, 1.0e-9);
        EXPECT_NEAR (r.getEnd(), c.expEnd, 1.0e-9);
        EXPECT_NEAR (r.getOffset(), c.expOffset, 1.0e-9);
        EXPECT_GT (r.getLength(), 0.0);
    }
}

// The ratio is new width over old width, each counted as at least one pixel. A drag of -300 on 100
// px gives 1 / 100, and +10 on a width of 0 gives (1 + 10) / 1 = 11.
TEST (ClipGestures, StretchRatioIsPositiveAndFinite)
{
    struct Case { const char* name; int dx, w0; double expected; };

    const Case cases[] =
    {
        { "50 px longer",                    50, 100, 1.5 },
        { "20 px shorter",                  -20, 100, 0.8 },
        { "no move",                          0, 100, 1.0 },
        { "dragged onto the start",        -100, 100, 0.01 },      // one pixel of the hundred stays
        { "dragged past the start",        -300, 100, 0.01 },
        { "region narrower than a pixel",    10,   0, 11.0 },      // counted as one pixel
        { "narrow region dragged left",     -10,   0, 1.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto r = getStretchRatio (c.dx, c.w0);
        EXPECT_NEAR (r, c.expected, 1.0e-12);
        EXPECT_TRUE (std::isfinite (r) && r > 0.0);
    }

    // The committed speed (speed / ratio) stays within 0.01 .. 100.
    EXPECT_DOUBLE_EQ (limitStretchForSpeed (1.5, 1.0), 1.5);
    // A ratio of 1000 would bring speed 1 down to 0.001, so it is cut to 100, where the speed is
    // exactly 0.01.
    EXPECT_DOUBLE_EQ (limitStretchForSpeed (1000.0, 1.0), 100.0);
    EXPECT_DOUBLE_EQ (limitStretchForSpeed (0.001, 1.0), 0.01);
    // The limit depends on the current speed: at 0.5 the ratio may go down to 0.005, since 0.5 /
    // 0.005 = 100.
    EXPECT_DOUBLE_EQ (limitStretchForSpeed (0.001, 0.5), 0.005);
    // An infinite ratio or a speed of zero leaves nothing to limit, and the result is 1, no
    // stretch.
    EXPECT_DOUBLE_EQ (limitStretchForSpeed (std::numeric_limits<double>::infinity(), 1.0), 1.0);
    EXPECT_DOUBLE_EQ (limitStretchForSpeed (2.0, 0.0), 1.0);
}

// An edge snaps when it lands less than 10 px from a line, on either side, and the returned dx
// puts it exactly there. Going left of time zero is corrected at any distance.
TEST (ClipGestures, MovesSnapToZeroThePlayheadAndNeighbours)
{
    using R = Snap::Rule;

    // Lane with time 0 at x 0, playhead at x 300. Target at x 100, 50 wide;
    // another region of its lane at 400..480.
    MoveTarget t { 100, 50, { juce::Range<int> (400, 480) } };

    struct Case { const char* name; int dx; R rule; int expectedDx; };

    const Case cases[] =
    {
        { "free move",                       20, R::none,            20 },
        { "left of zero stops at zero",    -130, R::timeZero,      -100 },
        { "start 9 px before playhead",     191, R::startToPlayhead, 200 },
        { "start 10 px before playhead",    190, R::none,            190 },
        { "start 9 px after playhead",      209, R::startToPlayhead, 200 },
        { "end 9 px before playhead",       141, R::endToPlayhead,   150 },
        { "end 10 px before playhead",      140, R::none,            140 },
        { "start onto a neighbour's end",   385, R::startToOtherEnd, 380 },
        { "end onto a neighbour's start",   245, R::endToOtherStart, 250 },
        { "end 10 px from neighbour",       240, R::none,            240 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The last two arguments are the x of time zero and of the playhead. With dx 141 the
        // region's end lands on 291, 9 px short of 300, so dx becomes 150.
        auto s = snapMove ({ t }, c.dx, 0, 300);
        EXPECT_EQ (s.rule, c.rule);
        EXPECT_EQ (s.dx, c.expectedDx);
    }

    // The first target in start order decides for all: the later one would snap
    // to the playhead, but the earlier one goes before 0 first.
    MoveTarget early { 20, 30, {} }, late { 292, 30, {} };
    // Moved by -25, the late target would start at 267 and ask for -22 to meet the playhead at
    // 270. The early one would start at -5 and needs -20, and that single dx applies to both.
    auto s = snapMove ({ early, late }, -25, 0, 270);
    EXPECT_EQ (s.rule, R::timeZero);
    EXPECT_EQ (s.target, 0);
    EXPECT_EQ (s.dx, -20);
}

TEST (ClipGestures, TrackOffsetFollowsThePointerAndStaysOnTracks)
{
    // Three lanes of 73 px under each other.
    juce::Array<juce::Rectangle<int>> lanes { juce::Rectangle<int> (0, 0, 800, 73), juce::Rectangle<int> (0, 73, 800, 73), juce::Rectangle<int> (0, 146, 800, 73) };

    struct Case { const char* name; int from; juce::Point<int> p; int expected; };

    // The offset is the lane under the pointer minus the starting lane. Below the lanes the last
    // one counts, so from lane 0 the result is 2. Above the first lane the offset is 0, not -1.
    const Case cases[] =
    {
        { "same lane",          0, { 100,  40 }, 0 },
        { "one down",           0, { 100,  80 }, 1 },
        { "two down",           0, { 100, 200 }, 2 },
        { "one up",             2, { 100, 100 }, -1 },
        { "below the last",     0, { 100, 500 }, 2 },
        { "below, from last",   2, { 100, 500 }, 0 },
        { "above the first",    1, { 100, -20 }, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (getLaneOffsetAt (lanes, c.from, c.p), c.expected);
    }

    // Regions on tracks 1 and 3 of 4 can go at most 0 down... and 1 up.
    EXPECT_EQ (limitTrackOffset (2, 1, 3, 4), 0);
    // Track numbers count from 0. The topmost region, on track 1, has one track above it, so -3
    // becomes -1 and the regions keep their distance from each other.
    EXPECT_EQ (limitTrackOffset (-3, 1, 3, 4), -1);
    EXPECT_EQ (limitTrackOffset (1, 0, 1, 4), 1);
}

TEST (ClipGestures, JoinedNeighbourIsAnotherRegionWithinTolerance)
{
    using R = te::EditTimeRange;
    // The last region is only 0.03 s long, so its own end lies within 0.05 s of its own start. A
    // search that didn't skip the region itself would return 3 instead of -1.
    juce::Array<R> clips { R (0.0, 5.0), R (5.05, 8.0), R (8.06, 9.0), R (20.0, 20.03) };

    struct Case { const char* name; int self; bool atStart; int expected; };

    const Case cases[] =
    {
        { "0.05 s gap joins",                    1, true,   0 },
        { "0.06 s gap",                          2, true,  -1 },
        { "nothing before the first",            0, true,  -1 },
        { "region shorter than the tolerance",   3, true,  -1 },
        { "... at its end too",                  3, false, -1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (findJoinedNeighbour (clips, c.self, c.atStart, 0.05), c.expected);
    }

    // Gaps of 0.04 s and 0 s. A join has to be found from both sides, or the two regions would
    // disagree about being joined.
    juce::Array<R> touching { R (0.0, 5.0), R (5.04, 8.0), R (8.0, 9.0) };
    EXPECT_EQ (findJoinedNeighbour (touching, 1, true, 0.05), 0);
    EXPECT_EQ (findJoinedNeighbour (touching, 0, false, 0.05), 1);
    EXPECT_EQ (findJoinedNeighbour (touching, 1, false, 0.05), 2);
    EXPECT_EQ (findJoinedNeighbour (touching, 2, true, 0.05), 1);
    // An index past the end of the list finds no neighbour.
    EXPECT_EQ (findJoinedNeighbour (touching, 5, true, 0.05), -1);
}
