#pragma once

#include "ClipTrack.h"

namespace tracktion_engine
{

/** The edit's marker row (element MARKERTRACK): a clip track of marker clips. */
class MarkerTrack  : public ClipTrack
{
public:
    MarkerTrack (Edit& e, const juce::ValueTree& v) : ClipTrack (e, v) {}

    bool isMarkerTrack() const override                         { return true; }
    bool canContainClipType (TrackItem::Type t) const override  { return t == TrackItem::Type::marker; }
    bool canContainClip (const Clip& c) const override          { return canContainClipType (c.getType()); }

    JUCE_DECLARE_NON_COPYABLE (MarkerTrack)
};

} // namespace tracktion_engine
