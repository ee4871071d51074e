#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include "Engine/core/EditTimeRange.h"

namespace tracktion_engine
{

/** The stored automation points of one parameter (AUTOMATIONCURVE with POINT
    children: time t, value v, curve c). */
class AutomationCurve
{
public:
    AutomationCurve() = default;
    AutomationCurve (const juce::ValueTree& curveState, juce::UndoManager*);

    void setState (const juce::ValueTree& curveState, juce::UndoManager*);

    int getNumPoints() const;
    double getPointTime (int index) const;
    float getPointValue (int index) const;
    void addPoint (double time, float value, float curve);

    /** Removes the points inside the range; later points stay where they are. */
    void removePointsInRegion (EditTimeRange);

    juce::ValueTree state;

private:
    juce::UndoManager* undoManager = nullptr;
};

} // namespace tracktion_engine
