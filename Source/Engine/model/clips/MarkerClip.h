#pragma once

#include "Clip.h"

namespace tracktion_engine
{

/** A named position on the marker track (element MARKERCLIP). */
class MarkerClip  : public Clip
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MarkerClip>;

    MarkerClip (Edit& e, const juce::ValueTree& v) : Clip (e, v, TrackItem::Type::marker) {}

    JUCE_DECLARE_NON_COPYABLE (MarkerClip)
};

} // namespace tracktion_engine
