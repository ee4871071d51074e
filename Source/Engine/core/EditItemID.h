/*
 * A small value type around one 64-bit number, with 0 reserved for "no id". Ids are built through
 * the static from... functions, and equality and order compare the raw number alone.
 */
#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion_engine
{

/** The id of a track, clip or plugin, unique within one edit; stored in the
    item's "id" property. */
class EditItemID
{
public:
    EditItemID() = default;

    static EditItemID fromRawID (juce::uint64 raw) noexcept     { EditItemID i; i.id = raw; return i; }
    static EditItemID fromString (const juce::String&);
    static EditItemID fromVar (const juce::var&);
    static EditItemID fromID (const juce::ValueTree&);
    static EditItemID fromProperty (const juce::ValueTree&, const juce::Identifier&);

    bool isValid() const noexcept           { return id != 0; }
    bool isInvalid() const noexcept         { return id == 0; }
    juce::uint64 getRawID() const noexcept  { return id; }
    juce::String toString() const;
    // Gives a string, not a number: a var has no unsigned 64-bit type, and fromVar() reads text
    // anyway.
    juce::var toVar() const                 { return toString(); }

    void writeID (juce::ValueTree&, juce::UndoManager*) const;

    bool operator== (EditItemID other) const noexcept   { return id == other.id; }
    bool operator!= (EditItemID other) const noexcept   { return id != other.id; }
    // The order carries no meaning; it lets ids be sorted or serve as keys in ordered containers.
    bool operator<  (EditItemID other) const noexcept   { return id < other.id; }

private:
    juce::uint64 id = 0;
};

} // namespace tracktion_engine
