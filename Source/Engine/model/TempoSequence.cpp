/*
 * Converts between seconds and beats with one tempo for the whole edit, and removes tempo and
 * time-signature children that fall in a deleted time range.
 */
#include "TempoSequence.h"
#include "Edit.h"
#include "Engine/core/IDs.h"
#include "ValueRepair.h"

namespace tracktion_engine
{

TempoSequence::TempoSequence (Edit& e, const juce::ValueTree& v)
    : edit (e), state (v)
{
}

double TempoSequence::getBpm() const
{
    auto tempo = state.getChildWithName (IDs::TEMPO);
    auto bpm = (double) tempo.getProperty (IDs::bpm, defaultBpm);
    // Zero, negative and NaN tempos fail the test and give 120, while a small positive one such as
    // 5 is raised to 20.
    return bpm > 0.0 ? limitStoredValue (bpm, minimumBpm, maximumBpm, defaultBpm) : defaultBpm;
}

double TempoSequence::timeToBeats (double seconds) const    { return seconds * getBpm() / 60.0; }
double TempoSequence::beatsToTime (double beats) const      { return beats * 60.0 / getBpm(); }

void TempoSequence::deleteRegion (EditTimeRange range)
{
    auto beats = EditTimeRange (timeToBeats (range.getStart()), timeToBeats (range.getEnd()));
    bool seenTempo = false, seenTimeSig = false;

    for (int i = 0; i < state.getNumChildren(); ++i)
    {
        auto child = state.getChild (i);
        auto& seen = child.hasType (IDs::TEMPO) ? seenTempo : seenTimeSig;

        if (! child.hasType (IDs::TEMPO) && ! child.hasType (IDs::TIMESIG))
            continue;

        if (seen && beats.contains ((double) child.getProperty (IDs::startBeat, 0.0)))
        {
            // Stepping i back after the removal keeps the child that moves into this slot from
            // being skipped.
            state.removeChild (i--, &edit.getUndoManager());
            continue;
        }

        seen = true;
    }
}

} // namespace tracktion_engine
