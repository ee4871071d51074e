/*
 * Reads and edits automation points directly in the shared value tree passed to setState. addPoint
 * keeps the points in time order, and children of other types are skipped.
 */
#include "AutomationCurve.h"
#include "Engine/core/IDs.h"

namespace tracktion_engine
{

AutomationCurve::AutomationCurve (const juce::ValueTree& v, juce::UndoManager* um)
{
    setState (v, um);
}

void AutomationCurve::setState (const juce::ValueTree& v, juce::UndoManager* um)
{
    state = v;
    undoManager = um;
}

int AutomationCurve::getNumPoints() const
{
    int n = 0;

    for (auto child : state)
        if (child.hasType (IDs::POINT))
            ++n;

    return n;
}

// The index drops only when a POINT child is passed. One out of range gives an invalid tree, from
// which the getters read 0.
static juce::ValueTree getPoint (const juce::ValueTree& state, int index)
{
    for (auto child : state)
        if (child.hasType (IDs::POINT) && index-- == 0)
            return child;

    return {};
}

double AutomationCurve::getPointTime (int index) const  { return getPoint (state, index)[IDs::t]; }
float AutomationCurve::getPointValue (int index) const  { return getPoint (state, index)[IDs::v]; }

void AutomationCurve::addPoint (double time, float value, float curve)
{
    if (! state.isValid())
        return;

    // A new point goes after those at the same time: with points at 0, 2 and 5, one added at 2
    // gets index 2.
    int insertIndex = 0;

    for (int i = 0; i < state.getNumChildren(); ++i)
        if (state.getChild (i).hasType (IDs::POINT) && (double) state.getChild (i)[IDs::t] <= time)
            insertIndex = i + 1;

    juce::ValueTree point (IDs::POINT);
    point.setProperty (IDs::t, time, nullptr);
    point.setProperty (IDs::v, value, nullptr);
    point.setProperty (IDs::c, curve, nullptr);
    state.addChild (point, insertIndex, undoManager);
}

void AutomationCurve::removePointsInRegion (EditTimeRange range)
{
    // Runs backwards so that a removal shifts no child still to be visited. Both ends of the range
    // count as inside.
    for (int i = state.getNumChildren(); --i >= 0;)
    {
        auto child = state.getChild (i);

        if (child.hasType (IDs::POINT))
        {
            auto t = (double) child[IDs::t];

            if (t >= range.getStart() && t <= range.getEnd())
                state.removeChild (i, undoManager);
        }
    }
}

} // namespace tracktion_engine
