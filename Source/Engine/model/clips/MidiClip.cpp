/*
 * Reads a MIDI clip's notes straight from its state tree on each call, so there is no cached copy
 * to keep in step with edits or undo.
 */
#include "MidiClip.h"
#include "Engine/core/IDs.h"

namespace tracktion_engine
{

juce::Array<MidiClip::Note> MidiClip::getSequence() const
{
    juce::Array<Note> notes;
    auto sequence = state.getChildWithName (IDs::SEQUENCE);

    for (auto n : sequence)
        if (n.hasType (IDs::NOTE))
            notes.add ({ (int) n.getProperty (IDs::p, 60), (double) n.getProperty (IDs::b, 0.0),
                         (double) n.getProperty (IDs::l, 0.0), (int) n.getProperty (IDs::v, 100) });

    return notes;
}

} // namespace tracktion_engine
