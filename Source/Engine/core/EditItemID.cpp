/*
 * Converts ids to and from the decimal text kept in a ValueTree. The readers all end in
 * fromString(), so a missing property or text without a number gives 0, the invalid id.
 */
#include "EditItemID.h"

namespace tracktion_engine
{

static const juce::Identifier idProperty ("id");

EditItemID EditItemID::fromString (const juce::String& s)
{
    return fromRawID ((juce::uint64) s.trim().getLargeIntValue());
}

EditItemID EditItemID::fromVar (const juce::var& v)
{
    return fromString (v.toString());
}

EditItemID EditItemID::fromID (const juce::ValueTree& v)
{
    return fromProperty (v, idProperty);
}

EditItemID EditItemID::fromProperty (const juce::ValueTree& v, const juce::Identifier& property)
{
    return fromVar (v.getProperty (property));
}

juce::String EditItemID::toString() const
{
    // Ids from 2^63 up come out negative, and fromString() casts them back: 2^64 - 1 is written as
    // "-1".
    return juce::String ((juce::int64) id);
}

void EditItemID::writeID (juce::ValueTree& v, juce::UndoManager* um) const
{
    v.setProperty (idProperty, toVar(), um);
}

} // namespace tracktion_engine
