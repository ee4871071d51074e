#pragma once

#include "Engine/tracktion_engine.h"

/** The arithmetic behind the mouse gestures on a region, kept apart from the
    component so each rule can be checked on its own: which zone a point is in,
    the cursor it shows, how a moved region snaps, how trims, time stretches,
    fades and the level line map pixels to values, and which neighbour a join
    band combines with. */
namespace Brevane::ClipGestures
{

enum class Zone
{
    none = 0,
    body,
    upperHalf,
    leftEdge,
    rightEdge,
    fadeInHandle,
    fadeOutHandle,
    levelLine,
    levelHandle,
    leftJoin,
    rightJoin
};

/** What decides the zones of one region component. */
struct ZoneLayout
{
    int width = 0, height = 0;
    bool levelMode = false;
    bool isAudio = false;
    int fadeInWidth = 0, fadeOutWidth = 0;   // the fades in pixels
    int levelY = 0;                          // the level line's y
    bool joinAtStart = false, joinAtEnd = false;
};

/** The zone's rectangle in component coordinates; empty when the zone doesn't exist. */
juce::Rectangle<int> getZoneBounds (const ZoneLayout&, Zone);

/** Handles and join bands win over the edges, the edges over the halves. */
Zone getZoneAt (const ZoneLayout&, int x, int y);

juce::MouseCursor::StandardCursorType getCursorFor (Zone, bool trackCollapsed, bool timeStretchMode);

//==============================================================================
/** d pixels of a lane as seconds; 0 for a lane without width. */
double pixelsToSeconds (double d, int laneWidth, double visibleLength);

/** Seconds as a whole number of lane pixels. */
int secondsToPixels (double seconds, int laneWidth, double visibleLength);

/** The y of the level line for a gain: +6 dB at the top, 0 dB about a quarter down. */
int getLevelLineY (float gainDb, int height);

/** The gain for a level line dragged to y, within the clip gain's range. */
float getLevelDbAt (int y, int height);

//==============================================================================
/** A trimmed region keeps at least this long, so no trim leaves it empty or turned round. */
constexpr double minimumTrimmedLength = 0.01;

/** Moves the start by delta seconds with the end fixed; the start stops where
    the source begins and short of the end. */
tracktion_engine::ClipPosition trimStart (tracktion_engine::ClipPosition atMouseDown, double delta);

/** Moves the end by delta seconds; the end stops short of the start. */
tracktion_engine::ClipPosition trimEnd (tracktion_engine::ClipPosition atMouseDown, double delta);

//==============================================================================
/** How much longer a stretched region becomes when its right edge, w0 pixels
    from its start, is dragged by dx: always positive and finite. A region drawn
    narrower than a pixel counts as one pixel wide, and the edge cannot pass the
    start (the region keeps at least one pixel). */
double getStretchRatio (int dxTotal, int w0);

/** Limits a stretch so the clip's new speed ratio (speed / ratio) stays within what the engine plays. */
double limitStretchForSpeed (double ratio, double currentSpeedRatio);

//==============================================================================
/** One region taking part in a move, as the lane shows it. */
struct MoveTarget
{
    int x = 0, width = 0;
    juce::Array<juce::Range<int>> others;   // the other regions of its lane, x and width, in child order
};

/** Which snapping rule fixed a move, and against what. */
struct Snap
{
    enum class Rule { none, timeZero, startToPlayhead, endToPlayhead, startToOtherEnd, endToOtherStart };

    Rule rule = Rule::none;
    int target = -1;   // index into the targets
    int other = -1;    // index into that target's others
    int dx = 0;        // the horizontal offset the rule gives (or the offset asked for)
};

/** Snaps a move of dx pixels: a region never goes before time 0 and its edges
    catch the playhead and its neighbours' edges within 9 pixels. Targets are in
    start order; the first rule that applies to any of them wins. */
Snap snapMove (const juce::Array<MoveTarget>& targetsInStartOrder, int dx, int zeroX, int playX);

//==============================================================================
/** The lane a pointer ends in, as an offset from the lane at the press: the
    first lane holding the pointer other than that one; below the last lane
    counts as the last lane. */
int getLaneOffsetAt (const juce::Array<juce::Rectangle<int>>& laneBounds, int fromIndex, juce::Point<int> pointer);

/** Limits an offset so regions on audio tracks lowest .. highest all stay on one of count tracks. */
int limitTrackOffset (int offset, int lowestIndex, int highestIndex, int numAudioTracks);

//==============================================================================
/** The index of the region (among ranges, in track order) touching the start
    or the end of region self within tolerance seconds; -1 when none. The region
    itself never counts, however short. */
int findJoinedNeighbour (const juce::Array<tracktion_engine::EditTimeRange>& clips, int self,
                         bool atStart, double tolerance);

} // namespace Brevane::ClipGestures
