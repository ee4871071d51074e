#pragma once

#include "ClipComponent.h"
#include "EditViewState.h"
#include "Edit/FlaggedAsyncUpdater.h"
#include "PlayheadComponent.h"
#include "TimebarComponent.h"

namespace Brevane
{

class TrackComponent;
class TrackHeaderComponent;

/** The timeline of the edit screen: the time ruler, one row per track (its
    header on the left, its lane on the right) in a vertically scrolling area,
    the playhead over ruler and lanes, and a bottom row with the horizontal
    scroll bar and the zoom controls. It owns the edit's view state, keeps the
    visible range in step with zoom and scroll bar, and follows the edit's
    tree: a burst of changes costs one deferred re-layout, and at most one
    rebuild of the rows when tracks come or go. */
class EditComponent  : public juce::Component,
                       public ClipComponentHost,
                       private tracktion_engine::ValueTreeAllEventListener,
                       private FlaggedAsyncUpdater,
                       private juce::ChangeListener,
                       private juce::ScrollBar::Listener
{
public:
    EditComponent (tracktion_engine::Edit&, tracktion_engine::SelectionManager&);
    ~EditComponent() override;

    /** One zoom step in or out, as the "+" and "-" buttons. */
    void zoomIn();
    void zoomOut();

    /** The region components of every lane, lane by lane in row order; those
        of the selected regions; those on the selected tracks. */
    using ClipComponentHost::getClipComponents;
    using ClipComponentHost::getSelectedClipComponents;
    using ClipComponentHost::getClipComponentsOfSelectedTracks;
    juce::Array<ClipComponent*> getSelectedClipComponents();
    juce::Array<ClipComponent*> getClipComponentsOfSelectedTracks();

    juce::Array<TrackComponent*> getTrackComponents() const;
    juce::Array<TrackHeaderComponent*> getTrackHeaders() const;

    /** The lanes as plain components, the parents of the region components. */
    juce::Array<juce::Component*> getTrackLanes() override;

    /** Repaints the timeline with every lane: the lanes keep what they drew, so
        repainting the timeline alone does not draw them again. */
    void repaintLanes();

    /** Deletes every row and makes one for each shown track. */
    void buildTracks() override;

    /** Renders the touching regions into one region, behind the progress dialog. */
    void combineClips (const tracktion_engine::Clip::Array&) override;

    /** Scroll range 0 … max (edit length, scroll limit); current range the visible one. */
    void updateScrollBarRange();

    void paint (juce::Graphics&) override;
    void resized() override;

    EditViewState& getEditViewState() noexcept      { return editViewState; }
    juce::Slider& getZoomSlider() noexcept          { return zoomSlider; }
    juce::ScrollBar& getScrollBar() noexcept        { return scrollBar; }
    PlayheadComponent& getPlayhead() noexcept       { return playhead; }
    TimebarComponent& getTimebar() noexcept         { return timebar; }
    juce::Viewport& getViewport() noexcept          { return *viewport; }
    double getVisibleLength() const noexcept        { return visibleLength; }

    /** How many times the rows were laid out and built so far (for tests). */
    int getNumLayouts() const noexcept              { return numLayouts; }
    int getNumBuilds() const noexcept               { return numBuilds; }

    // Layout, in pixels.
    static constexpr int headerWidth = 368;
    static constexpr int rightMargin = 20;
    static constexpr int rulerHeight = 28;
    static constexpr int bottomHeight = 20;
    static constexpr int rowHeight = 73;
    static constexpr int collapsedRowHeight = 30;

    /** The visible length of a zoom step: 60 s at 0, shorter by a factor 1.1 a step. */
    static double getVisibleLengthForZoom (double sliderValue);

private:
    class EditViewport  : public juce::Viewport {};

    tracktion_engine::Edit& edit;
    EditViewState editViewState;
    double visibleLength;
    std::unique_ptr<EditViewport> viewport;
    juce::ScrollBar scrollBar { false };
    juce::DrawableButton zoomInButton { "+", juce::DrawableButton::ImageFitted };
    juce::DrawableButton zoomOutButton { "-", juce::DrawableButton::ImageFitted };
    juce::Slider zoomSlider;
    PlayheadComponent playhead;
    TimebarComponent timebar;
    juce::OwnedArray<TrackComponent> tracks;
    juce::OwnedArray<TrackHeaderComponent> headers;
    bool updateTracks = false, updateLayout = false;
    int numLayouts = 0, numBuilds = 0;

    void zoomChanged();
    bool isTrackShown (const tracktion_engine::Track&) const;

    void valueTreeChanged() override {}
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree&) override {}
    void handleAsyncUpdate() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;

    JUCE_DECLARE_NON_COPYABLE (EditComponent)
};

} // namespace Brevane
