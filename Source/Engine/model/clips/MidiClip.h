#pragma once

#include "Clip.h"

namespace tracktion_engine
{

/** A MIDI clip, kept and shown but never played (element MIDICLIP). */
class MidiClip  : public Clip
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MidiClip>;

    MidiClip (Edit& e, const juce::ValueTree& v) : Clip (e, v, TrackItem::Type::midi) {}

    struct Note
    {
        int noteNumber = 60;
        double startBeat = 0.0;
        double lengthInBeats = 0.0;
        int velocity = 100;
    };

    /** The notes of the clip's sequence, in stored order. */
    juce::Array<Note> getSequence() const;

    JUCE_DECLARE_NON_COPYABLE (MidiClip)
};

} // namespace tracktion_engine
