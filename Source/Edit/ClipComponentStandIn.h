#pragma once

// STAND-IN, to be replaced: the region components proper (gestures, waveform
// painting) live in ClipComponent.h. Until they are merged, the lanes create
// these plain rectangles with the same names and constructors. Replacing them
// is: delete ClipComponentStandIn.h/.cpp and include "ClipComponent.h" in
// TrackComponent.cpp instead.

#include "EditViewState.h"

namespace Brevane
{

/** A region drawn as a plain rectangle with its name. */
class ClipComponent  : public juce::Component
{
public:
    ClipComponent (EditViewState&, tracktion_engine::Clip::Ptr);

    void paint (juce::Graphics&) override;

    tracktion_engine::Clip& getClip() const noexcept    { return *clip; }

    bool levelMode = false;

protected:
    EditViewState& editViewState;
    tracktion_engine::Clip::Ptr clip;

private:
    JUCE_DECLARE_NON_COPYABLE (ClipComponent)
};

class AudioClipComponent  : public ClipComponent
{
public:
    using ClipComponent::ClipComponent;

    void updateThumbnail() {}
};

class MidiClipComponent  : public ClipComponent
{
public:
    using ClipComponent::ClipComponent;
};

} // namespace Brevane
