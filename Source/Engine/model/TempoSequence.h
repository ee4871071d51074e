#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include "Engine/core/EditTimeRange.h"

namespace tracktion_engine
{

class Edit;

/** The edit's tempo and time signatures (TEMPOSEQUENCE). Only the first tempo
    is used for time conversions. */
class TempoSequence
{
public:
    TempoSequence (Edit&, const juce::ValueTree&);

    double getBpm() const;
    double timeToBeats (double seconds) const;
    double beatsToTime (double beats) const;

    /** Removes tempo and time-signature changes inside the range, never the first. */
    void deleteRegion (EditTimeRange);

    Edit& edit;
    juce::ValueTree state;

    JUCE_DECLARE_NON_COPYABLE (TempoSequence)
};

} // namespace tracktion_engine
