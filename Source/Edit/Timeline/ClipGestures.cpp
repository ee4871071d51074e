/*
 * Turns pointer positions and drag distances on a region into zones, cursors, clip positions,
 * ratios and offsets. The functions hold no state, so each result depends on the arguments alone.
 * Hit testing searches the same rectangles that getZoneBounds hands out, which keeps the two in
 * agreement. Trims, stretches, snaps and lane changes are worked out from the position passed in,
 * so a drag distance has to be the total since that position, not the step since the last mouse
 * event. Requests out of range are mostly pulled back to the nearest allowed value instead of
 * being refused.
 */
#include "ClipGestures.h"

namespace Brevane::ClipGestures
{

namespace te = tracktion_engine;

juce::Rectangle<int> getZoneBounds (const ZoneLayout& l, Zone zone)
{
    const int w = l.width, h = l.height;

    // Level mode swaps the whole set: the level line and handle exist only in it, the other zones
    // only outside it. A zone that doesn't apply gives an empty rectangle, which contains no
    // point, so hit testing needs no mode checks of its own.
    switch (zone)
    {
        case Zone::none:            return {};
        case Zone::body:            return l.levelMode ? juce::Rectangle<int>() : juce::Rectangle<int> (0, 0, w, h);
        case Zone::upperHalf:       return l.levelMode ? juce::Rectangle<int>() : juce::Rectangle<int> (0, 0, w, h / 2);
        case Zone::leftEdge:        return l.levelMode ? juce::Rectangle<int>() : juce::Rectangle<int> (0, 0, 10, h);
        case Zone::rightEdge:       return l.levelMode ? juce::Rectangle<int>() : juce::Rectangle<int> (w - 10, 0, 10, h);
        case Zone::fadeInHandle:    return l.levelMode || ! l.isAudio ? juce::Rectangle<int>() : juce::Rectangle<int> (l.fadeInWidth, 0, 10, 10);
        // The handle sits just inside the point where the fade begins: with w = 200 and a 30 pixel
        // fade it covers x 160 to 169.
        case Zone::fadeOutHandle:   return l.levelMode || ! l.isAudio ? juce::Rectangle<int>() : juce::Rectangle<int> (w - l.fadeOutWidth - 10, 0, 10, 10);
        // Seven pixels tall, three either side of the line, so a thin line can still be grabbed.
        case Zone::levelLine:       return l.levelMode && l.isAudio ? juce::Rectangle<int> (0, l.levelY - 3, w, 7) : juce::Rectangle<int>();
        case Zone::levelHandle:     return l.levelMode && l.isAudio ? juce::Rectangle<int> ((w - 24) / 2, l.levelY - 10, 24, 20) : juce::Rectangle<int>();
        case Zone::leftJoin:        return ! l.levelMode && l.joinAtStart ? juce::Rectangle<int> (0, 0, 2, h) : juce::Rectangle<int>();
        case Zone::rightJoin:       return ! l.levelMode && l.joinAtEnd ? juce::Rectangle<int> (w - 2, 0, 2, h) : juce::Rectangle<int>();
    }

    return {};
}

Zone getZoneAt (const ZoneLayout& l, int x, int y)
{
    // Zones overlap, so the order decides. The 2 pixel join bands must precede the 10 pixel edges
    // that cover them, and body comes last because it contains the rest. On a region under 20
    // pixels wide the edges overlap and the left one wins.
    static constexpr Zone order[] { Zone::fadeInHandle, Zone::fadeOutHandle, Zone::leftJoin, Zone::rightJoin,
                                    Zone::leftEdge, Zone::rightEdge, Zone::levelHandle, Zone::levelLine,
                                    Zone::upperHalf, Zone::body };

    for (auto zone : order)
        if (getZoneBounds (l, zone).contains (x, y))
            return zone;

    return Zone::none;
}

juce::MouseCursor::StandardCursorType getCursorFor (Zone zone, bool trackCollapsed, bool timeStretchMode)
{
    using C = juce::MouseCursor;

    if (trackCollapsed)
        return C::NormalCursor;

    switch (zone)
    {
        case Zone::none:
        case Zone::body:            return C::NormalCursor;
        case Zone::upperHalf:       return C::DraggingHandCursor;
        // In time-stretch mode only the right edge shows the resize cursor.
        case Zone::leftEdge:        return timeStretchMode ? C::NormalCursor : C::LeftRightResizeCursor;
        case Zone::rightEdge:       return C::LeftRightResizeCursor;
        case Zone::fadeInHandle:
        case Zone::fadeOutHandle:
        case Zone::leftJoin:
        case Zone::rightJoin:       return C::PointingHandCursor;
        case Zone::levelLine:
        case Zone::levelHandle:     return C::UpDownResizeCursor;
    }

    return C::NormalCursor;
}

//==============================================================================
double pixelsToSeconds (double d, int laneWidth, double visibleLength)
{
    return laneWidth > 0 ? d / laneWidth * visibleLength : 0.0;
}

int secondsToPixels (double seconds, int laneWidth, double visibleLength)
{
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // lengths.
    if (! (visibleLength > 0.0))
        return 0;

    auto px = laneWidth * seconds / visibleLength;
    // Clamped before rounding because a far-off time at high zoom could exceed the range of int.
    // Normally 2 s in a 1000 pixel lane showing 10 s gives 200.
    return std::isfinite (px) ? juce::roundToInt (juce::jlimit (-1.0e9, 1.0e9, px)) : 0;
}

int getLevelLineY (float gainDb, int height)
{
    auto p = te::decibelsToVolumeFaderPosition (gainDb);
    // Fader position 1 is the top and y grows downwards, hence the inversion.
    return juce::roundToInt ((1.0f - p) * (float) height);
}

float getLevelDbAt (int y, int height)
{
    if (height <= 0)
        return 0.0f;

    // A pointer above the region would give a position over 1, so it is capped; the low end is
    // left to the limit on the gain below.
    auto p = juce::jmin (1.0f, (float) (height - y) / (float) height);
    return juce::jlimit (te::AudioClipBase::minimumGainDb, te::AudioClipBase::maximumGainDb,
                         te::volumeFaderPositionToDB (p));
}

//==============================================================================
te::ClipPosition trimStart (te::ClipPosition pos, double delta)
{
    if (! std::isfinite (delta))
        return pos;

    // Moving left can uncover no more source than the offset holds. With start 5, end 8 and offset
    // 1, a delta of -3 becomes -1: start 4, offset 0.
    auto d = juce::jmax (delta, -pos.getOffset());
    // With the same region a delta of 5 becomes 2.99. One already below the minimum length gets 0
    // here, so its start cannot move right.
    d = juce::jmin (d, juce::jmax (0.0, pos.getLength() - minimumTrimmedLength));

    te::ClipPosition result;
    result.time = { pos.getStart() + d, pos.getEnd() };
    // Start and offset shift by the same amount, which keeps the remaining material at its place
    // on the timeline.
    result.offset = pos.getOffset() + d;
    return result;
}

te::ClipPosition trimEnd (te::ClipPosition pos, double delta)
{
    if (! std::isfinite (delta))
        return pos;

    // A region already shorter than the minimum keeps its own length as the limit, so dragging its
    // end left doesn't lengthen it.
    auto shortest = pos.getStart() + juce::jmin (pos.getLength(), minimumTrimmedLength);
    auto result = pos;
    result.time = { pos.getStart(), juce::jmax (shortest, pos.getEnd() + delta) };
    return result;
}

//==============================================================================
double getStretchRatio (int dxTotal, int w0)
{
    auto base = (double) juce::jmax (1, w0);
    auto ratio = (dxTotal + base) / base;
    // With w0 = 100, a dx of 50 gives 1.5, while -200 would give -1 and is raised to 0.01, one
    // pixel's worth.
    return juce::jmax (1.0 / base, ratio);
}

double limitStretchForSpeed (double ratio, double currentSpeedRatio)
{
    if (! (currentSpeedRatio > 0.0) || ! std::isfinite (ratio) || ! (ratio > 0.0))
        return 1.0;

    // Speed divides by the ratio, so the fastest speed sets the smallest ratio and the slowest
    // speed the largest.
    return juce::jlimit (currentSpeedRatio / te::AudioClipBase::maximumSpeedRatio,
                         currentSpeedRatio / te::AudioClipBase::minimumSpeedRatio,
                         ratio);
}

//==============================================================================
Snap snapMove (const juce::Array<MoveTarget>& targets, int dx, int zeroX, int playX)
{
    for (int i = 0; i < targets.size(); ++i)
    {
        const auto& t = targets.getReference (i);
        const int newLeft = t.x + dx, newRight = newLeft + t.width;

        // Tested first, so time zero beats the playhead. With x = 50, zeroX = 0 and dx = -60 the
        // result is -50. Because targets come in start order, stopping the earliest one here keeps
        // the later ones from crossing zero too.
        if (newLeft < zeroX)                    return { Snap::Rule::timeZero,        i, -1, zeroX - t.x };
        if (std::abs (newLeft - playX) < 10)    return { Snap::Rule::startToPlayhead, i, -1, playX - t.x };
        if (std::abs (newRight - playX) < 10)   return { Snap::Rule::endToPlayhead,   i, -1, playX - t.x - t.width };

        for (int j = 0; j < t.others.size(); ++j)
        {
            auto other = t.others.getReference (j);

            if (std::abs (newLeft - other.getEnd()) < 10)
                return { Snap::Rule::startToOtherEnd, i, j, other.getEnd() - t.x };

            if (std::abs (newRight - other.getStart()) < 10)
                return { Snap::Rule::endToOtherStart, i, j, other.getStart() - t.width - t.x };
        }
    }

    return { Snap::Rule::none, -1, -1, dx };
}

//==============================================================================
int getLaneOffsetAt (const juce::Array<juce::Rectangle<int>>& lanes, int fromIndex, juce::Point<int> pointer)
{
    for (int i = 0; i < lanes.size(); ++i)
        if (i != fromIndex && lanes.getReference (i).contains (pointer))
            return i - fromIndex;

    // Lane rectangles exclude their bottom row, hence >=. From lane 1 of 4, a pointer below them
    // all gives 2. Above the first lane, or still in the starting one, the offset is 0.
    if (! lanes.isEmpty() && pointer.y >= lanes.getLast().getBottom())
        return lanes.size() - 1 - fromIndex;

    return 0;
}

int limitTrackOffset (int offset, int lowestIndex, int highestIndex, int numAudioTracks)
{
    // With regions on tracks 1 to 3 of 5, an offset of 4 becomes 1 and -3 becomes -1. The lower
    // limit is applied last, so it wins if the two conflict.
    offset = juce::jmin (offset, numAudioTracks - 1 - highestIndex);
    return juce::jmax (offset, -lowestIndex);
}

//==============================================================================
int findJoinedNeighbour (const juce::Array<te::EditTimeRange>& clips, int self, bool atStart, double tolerance)
{
    if (! juce::isPositiveAndBelow (self, clips.size()))
        return -1;

    auto edge = atStart ? clips.getReference (self).getStart() : clips.getReference (self).getEnd();

    // The first match in track order is returned, even if a later region lies closer.
    for (int i = 0; i < clips.size(); ++i)
    {
        if (i == self)
            continue;

        auto otherEdge = atStart ? clips.getReference (i).getEnd() : clips.getReference (i).getStart();

        // A gap typed as the tolerance itself (15.05 after 15.0) comes out a
        // hair larger in binary; it still counts as within.
        if (std::abs (otherEdge - edge) < tolerance + 1.0e-9)
            return i;
    }

    return -1;
}

} // namespace Brevane::ClipGestures
