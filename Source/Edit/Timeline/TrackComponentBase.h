#pragma once

#include "EditViewState.h"

namespace Brevane
{

/** The base of every track view: the view state it draws through and the
    track it shows, held for the component's whole life. Derived views listen
    to their track's state and define valueTreeChanged. */
class TrackComponentBase  : public juce::Component,
                            public tracktion_engine::ValueTreeAllEventListener
{
public:
    TrackComponentBase (EditViewState& evs, tracktion_engine::Track::Ptr t)
        : editViewState (evs), track (std::move (t))
    {
        jassert (track != nullptr);
    }

    EditViewState& editViewState;
    const tracktion_engine::Track::Ptr track;

private:
    JUCE_DECLARE_NON_COPYABLE (TrackComponentBase)
};

} // namespace Brevane
