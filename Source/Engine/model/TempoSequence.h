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

    /** The first tempo, within minimumBpm..maximumBpm (defaultBpm for a value that means nothing). */
    double getBpm() const;

    static constexpr double minimumBpm = 20.0, maximumBpm = 300.0, defaultBpm = 120.0;
    double timeToBeats (double seconds) const;
    double beatsToTime (double beats) const;

    /** Removes tempo and time-signature changes inside the range, never the first. */
    void deleteRegion (EditTimeRange);

    Edit& edit;
    juce::ValueTree state;

    JUCE_DECLARE_NON_COPYABLE (TempoSequence)
};

} // namespace tracktion_engine
