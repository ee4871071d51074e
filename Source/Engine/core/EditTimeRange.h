/*
 * Describes a span of edit time as a start and an end, and derives new spans from it without
 * changing the original. Results pass through the two-value constructor, which keeps the end from
 * falling before the start, so an operation that would turn a range inside out gives an empty one
 * instead.
 */
#pragma once

#include <juce_core/juce_core.h>

namespace tracktion_engine
{

/** A range of edit time in seconds; empty when end <= start. */
struct EditTimeRange
{
    EditTimeRange() = default;
    // Raises a too early end to the start: (5, 3) becomes [5, 5).
    EditTimeRange (double s, double e) noexcept : start (s), end (juce::jmax (s, e)) {}

    // Swaps instead of clamping: between (5, 3) is [3, 5).
    static EditTimeRange between (double a, double b) noexcept    { return a <= b ? EditTimeRange (a, b) : EditTimeRange (b, a); }

    double getStart() const noexcept                    { return start; }
    double getEnd() const noexcept                      { return end; }
    double getLength() const noexcept                   { return end - start; }
    double getCentre() const noexcept                   { return (start + end) * 0.5; }
    bool isEmpty() const noexcept                       { return end <= start; }

    /** True when t lies in [start, end). */
    bool contains (double t) const noexcept             { return t >= start && t < end; }
    bool contains (EditTimeRange other) const noexcept  { return other.start >= start && other.end <= end; }
    // Ranges that only touch do not overlap: [0, 2) and [2, 4) give false.
    bool overlaps (EditTimeRange other) const noexcept  { return other.start < end && start < other.end; }

    EditTimeRange getIntersectionWith (EditTimeRange other) const noexcept
    {
        auto s = juce::jmax (start, other.start);
        // Ranges apart give an empty range at the later start: [0, 2) and [5, 8) give [5, 5).
        return { s, juce::jmax (s, juce::jmin (end, other.end)) };
    }

    EditTimeRange getUnionWith (EditTimeRange other) const noexcept
    {
        // Any gap between the two is covered too: [0, 1) and [4, 5) give [0, 5).
        return { juce::jmin (start, other.start), juce::jmax (end, other.end) };
    }

    EditTimeRange expanded (double amount) const noexcept   { return { start - amount, end + amount }; }
    // Taking off more than half the length leaves an empty range at start + amount: [0, 3) reduced
    // by 2 is [2, 2).
    EditTimeRange reduced (double amount) const noexcept    { return { start + amount, juce::jmax (start + amount, end - amount) }; }
    EditTimeRange movedToStartAt (double t) const noexcept  { return { t, t + getLength() }; }
    EditTimeRange withStart (double s) const noexcept       { return { s, juce::jmax (s, end) }; }
    // An end before the start pulls the start back with it: [4, 8) with end 3 is [3, 3).
    EditTimeRange withEnd (double e) const noexcept         { return { juce::jmin (start, e), e }; }
    EditTimeRange withLength (double l) const noexcept      { return { start, start + l }; }
    EditTimeRange operator+ (double delta) const noexcept   { return { start + delta, end + delta }; }
    EditTimeRange operator- (double delta) const noexcept   { return { start - delta, end - delta }; }

    bool operator== (const EditTimeRange& other) const noexcept { return start == other.start && end == other.end; }
    bool operator!= (const EditTimeRange& other) const noexcept { return ! operator== (other); }

    double start = 0.0, end = 0.0;
};

} // namespace tracktion_engine
