#pragma once

#include "EditViewState.h"

namespace Brevane
{

/** The time ruler above the lanes: ticks from the view state, a time label
    on every major step, and the edit's markers. */
class TimebarComponent  : public juce::Component
{
public:
    TimebarComponent (tracktion_engine::Edit&, EditViewState&);

    void paint (juce::Graphics&) override;

    /** The ruler's height, which also fixes where markers and the playhead handle are drawn. */
    static constexpr int rulerHeight = 28;

private:
    tracktion_engine::Edit& edit;
    EditViewState& editViewState;

    JUCE_DECLARE_NON_COPYABLE (TimebarComponent)
};

} // namespace Brevane
