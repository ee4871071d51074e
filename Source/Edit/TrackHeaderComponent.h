#pragma once

#include "TrackComponentBase.h"

namespace Brevane
{

/** The block at the left end of a track's row: colour strip, name and the
    collapse button; a click selects the track. The track's mixing buttons,
    fader and input choosers join it with the rest of the edit screen. */
class TrackHeaderComponent  : public TrackComponentBase
{
public:
    TrackHeaderComponent (EditViewState&, tracktion_engine::Track::Ptr, int);
    ~TrackHeaderComponent() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The colour strip of an audio track by its 0-based index among the edit's audio tracks. */
    static juce::Colour getStripColour (int audioTrackIndex);

    juce::Label& getNameLabel() noexcept                { return nameLabel; }
    juce::DrawableButton& getCollapseButton() noexcept  { return collapseButton; }

private:
    juce::Label nameLabel;
    juce::DrawableButton collapseButton { {}, juce::DrawableButton::ImageFitted };

    bool isCollapsed() const                    { return track->hidden.get(); }
    void updateCollapseButton();

    void valueTreeChanged() override {}
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;

    JUCE_DECLARE_NON_COPYABLE (TrackHeaderComponent)
};

} // namespace Brevane
