#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <cmath>
#include <vector>

namespace tracktion_engine
{

/** A stored number made safe to use: NaN and the infinities give the fallback,
    anything else is kept within min..max. Getters pass what they read from the
    tree through this, so nothing non-finite reaches the mixer whoever wrote it. */
template <typename Type>
Type limitStoredValue (Type value, Type min, Type max, Type fallback) noexcept
{
    return std::isfinite (value) ? juce::jlimit (min, max, value) : fallback;
}

//==============================================================================
/** The numbers an edit put right when it loaded (see repairStoredValues), so that
    the program can tell the user once. */
class ValueRepairLog
{
public:
    struct Repair
    {
        juce::String element;       // e.g. AUDIOCLIP "take" (id 30)
        juce::String property;
        juce::String was, now;
    };

    void add (const juce::ValueTree& element, const juce::Identifier& property,
              const juce::var& was, const juce::var& now);

    bool isEmpty() const noexcept                           { return repairs.empty(); }
    int size() const noexcept                               { return (int) repairs.size(); }
    const std::vector<Repair>& getRepairs() const noexcept  { return repairs; }

    /** One line per repair, at most maxLines of them, then how many more there were. */
    juce::String describe (int maxLines = 10) const;

private:
    std::vector<Repair> repairs;
};

/** Checks every number the engine reads from an edit tree, or from a part of one
    (a track, a clip): a non-finite value becomes the property's default, one out
    of its meaningful range is clamped to it (a value that can't mean anything,
    a speed of 0, takes the default too). Repairs are written without undo and,
    when a log is given, recorded there. Plugin parameters are checked by their
    plugins (AutomatableParameter::repairStoredValue). Linear in the tree. */
void repairStoredValues (juce::ValueTree&, ValueRepairLog*);

} // namespace tracktion_engine
