#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion_engine
{

/** The kinds of item a clip track holds. */
struct TrackItem
{
    enum class Type
    {
        unknown,
        wave,
        midi,
        edit,
        step,
        marker,
        chord,
        arranger
    };

    /** The state element type for a kind of clip. */
    static juce::Identifier clipTypeToXMLType (Type);
    static Type stateToType (const juce::ValueTree&);
};

} // namespace tracktion_engine
