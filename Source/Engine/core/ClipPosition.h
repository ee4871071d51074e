#pragma once

#include "EditTimeRange.h"

namespace tracktion_engine
{

/** Where a clip sits: its range in the edit and how far into its source it starts
    (in edit seconds). */
struct ClipPosition
{
    double getStart() const noexcept        { return time.getStart(); }
    double getEnd() const noexcept          { return time.getEnd(); }
    double getLength() const noexcept       { return time.getLength(); }
    double getOffset() const noexcept       { return offset; }

    /** The edit time at which the source's start would lie. */
    double getStartOfSource() const noexcept { return time.getStart() - offset; }

    bool operator== (const ClipPosition& other) const noexcept  { return offset == other.offset && time == other.time; }
    bool operator!= (const ClipPosition& other) const noexcept  { return ! operator== (other); }

    EditTimeRange time;
    double offset = 0.0;
};

} // namespace tracktion_engine
