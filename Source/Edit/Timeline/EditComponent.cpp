/*
 * Lays out one row per shown track, a header and a lane at the same index of two lists, and keeps
 * zoom slider, scroll bar and visible time range in agreement. Zoom and scrolling both end in
 * editViewState.setVisibleRange(); the view state's tree then reports the new range to the
 * property callback, which marks a layout. Tree callbacks set one of two flags, and
 * handleAsyncUpdate() later does the work, building rows before laying them out. visibleLength is
 * the length that zoom and scroll bar share, so it has to be set before the range is changed.
 */
#include "EditComponent.h"

#include "App/Widgets/ButtonImages.h"
#include "ClipComponent.h"
#include "Project/ClipCombine.h"
#include "Project/EditOperations.h"
#include "Edit/TextPicture.h"
#include "TrackComponent.h"
#include "TrackHeaderComponent.h"

#include <cmath>

namespace Brevane
{

namespace te = tracktion_engine;

namespace
{
    // Sorts tree changes by cost: for these types the set or order of rows may differ and they are
    // rebuilt, while a clip's change needs a layout only.
    bool isTrackElement (const juce::ValueTree& v)
    {
        using namespace te::IDs;
        return v.hasType (TRACK) || v.hasType (FOLDERTRACK) || v.hasType (AUTOMATIONTRACK) || v.hasType (MARKERTRACK)
            || v.hasType (TEMPOTRACK) || v.hasType (CHORDTRACK) || v.hasType (ARRANGERTRACK);
    }

    void setUpZoomButton (juce::DrawableButton& button, const char* picture, const char* text)
    {
        setButtonImages (button, picture, {}, {}, {}, {}, {}, {}, {});
        useTextWhenPictureMissing (button, picture, text, juce::Colour (0xff4d4d4d));
    }
}

double EditComponent::getVisibleLengthForZoom (double sliderValue)
{
    // Slider 0 gives 60 s, 10 gives about 23.1 s, and the slider's ends, -80 and 60, give about 34
    // hours and 0.2 s.
    return 60.0 / std::pow (1.1, sliderValue);
}

EditComponent::EditComponent (te::Edit& e, te::SelectionManager& selectionManager)
    : edit (e),
      editViewState (e, selectionManager, this),
      visibleLength (editViewState.getVisibleLength()),
      playhead (e, editViewState),
      timebar (e, editViewState)
{
    viewport = std::make_unique<EditViewport>();
    viewport->setViewedComponent (new juce::Component(), true);
    addAndMakeVisible (*viewport);

    edit.state.addListener (this);
    editViewState.selectionManager.addChangeListener (this);

    addAndMakeVisible (timebar);
    addAndMakeVisible (playhead);

    // The rows don't exist yet when the constructor returns: the first build comes with the
    // deferred update.
    markAndUpdate (updateTracks);

    addAndMakeVisible (scrollBar);
    scrollBar.setAutoHide (false);
    scrollBar.addListener (this);
    updateScrollBarRange();

    addAndMakeVisible (zoomInButton);
    addAndMakeVisible (zoomOutButton);
    setUpZoomButton (zoomInButton, "Icons/Edit_ZoomUp.png", "+");
    setUpZoomButton (zoomOutButton, "Icons/Edit_ZoomDown.png", "-");
    zoomInButton.onClick = [this] { zoomIn(); };
    zoomOutButton.onClick = [this] { zoomOut(); };

    zoomSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    zoomSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    zoomSlider.setRange (-80.0, 60.0, 1.0);
    // The inverse of getVisibleLengthForZoom(), snapped to whole steps: 30 s gives 7.27, so the
    // slider goes to 7, which stands for 30.8 s. The notification is asynchronous, so a changed
    // value still reaches the onValueChange set below.
    zoomSlider.setValue (std::log (60.0 / visibleLength) / std::log (1.1), juce::sendNotificationAsync);
    addAndMakeVisible (zoomSlider);
    zoomSlider.onValueChange = [this] { zoomChanged(); };
}

EditComponent::~EditComponent()
{
    // Listeners and the pending update go first, so that no callback can mark or build rows while
    // they are being deleted.
    editViewState.selectionManager.removeChangeListener (this);
    edit.state.removeListener (this);
    scrollBar.removeListener (this);
    cancelPendingUpdate();
    headers.clear();
    tracks.clear();
}

void EditComponent::zoomIn()
{
    // The slider limits the value to its range, so at the end of the range nothing changes and
    // zoomChanged() isn't called.
    zoomSlider.setValue (zoomSlider.getValue() + zoomSlider.getInterval(), juce::sendNotificationAsync);
}

void EditComponent::zoomOut()
{
    zoomSlider.setValue (zoomSlider.getValue() - zoomSlider.getInterval(), juce::sendNotificationAsync);
}

void EditComponent::zoomChanged()
{
    auto w = playhead.getWidth();

    // Lanes 0 pixels wide have no pixel to keep the playhead at: the view stays
    // as it is, and so does the slider, rather than dividing by the width.
    if (w <= 0)
    {
        zoomSlider.setValue (std::log (60.0 / visibleLength) / std::log (1.1), juce::dontSendNotification);
        return;
    }

    auto oldLength = visibleLength;
    visibleLength = getVisibleLengthForZoom (zoomSlider.getValue());

    auto x1 = editViewState.viewX1.get();
    auto x2 = editViewState.viewX2.get();
    auto position = edit.getTransport().getCurrentPosition();
    double newX1;

    // With the playhead in view, its pixel is kept. For lanes 1000 pixels wide showing 0 to 60 s
    // and the playhead at 15 s, x is 250; one step in makes the length 54.55 s, and the view
    // starts at 15 - 13.64 = 1.36 s.
    if (x1 <= position && position < x2)
    {
        auto x = juce::roundToInt ((position - x1) * w / (x2 - x1));
        newX1 = position - x * visibleLength / w;
    }
    else
    {
        // Otherwise the middle of the view is kept: 10 to 70 s becomes 12.73 to 67.27 s, still
        // centred on 40 s.
        newX1 = x1 + (oldLength - visibleLength) * 0.5;
    }

    // No view starts before 0. The new length is kept, so near the start the playhead or the
    // middle moves instead.
    newX1 = juce::jmax (newX1, 0.0);
    editViewState.setVisibleRange (newX1, newX1 + visibleLength);
}

void EditComponent::updateScrollBarRange()
{
    // The end only grows here: a shorter edit leaves the scroll range as long as it was.
    editViewState.scrollRangeEnd = juce::jmax (edit.getLength(), editViewState.scrollRangeEnd);
    scrollBar.setRangeLimits (0.0, editViewState.scrollRangeEnd);
    scrollBar.setCurrentRange (editViewState.viewX1.get(), visibleLength, juce::sendNotificationAsync);
}

void EditComponent::scrollBarMoved (juce::ScrollBar*, double newRangeStart)
{
    // The length comes from visibleLength, not from the bar's thumb, which the range limits may
    // have shortened, so scrolling doesn't alter the zoom.
    editViewState.setVisibleRange (newRangeStart, newRangeStart + visibleLength);
}

juce::Array<ClipComponent*> EditComponent::getSelectedClipComponents()
{
    return ClipComponentHost::getSelectedClipComponents (editViewState.selectionManager);
}

juce::Array<ClipComponent*> EditComponent::getClipComponentsOfSelectedTracks()
{
    return ClipComponentHost::getClipComponentsOfSelectedTracks (editViewState.selectionManager);
}

juce::Array<TrackComponent*> EditComponent::getTrackComponents() const
{
    // The pointers are valid until the next buildTracks(), which deletes the rows.
    juce::Array<TrackComponent*> result;

    for (auto* t : tracks)
        result.add (t);

    return result;
}

juce::Array<TrackHeaderComponent*> EditComponent::getTrackHeaders() const
{
    juce::Array<TrackHeaderComponent*> result;

    for (auto* h : headers)
        result.add (h);

    return result;
}

juce::Array<juce::Component*> EditComponent::getTrackLanes()
{
    juce::Array<juce::Component*> result;

    for (auto* t : tracks)
        result.add (t);

    return result;
}

bool EditComponent::isTrackShown (const te::Track& t) const
{
    // The flags are read as the rows are built, so a changed flag shows after the next
    // buildTracks().
    if (t.isTempoTrack())       return editViewState.showGlobalTrack.get();
    if (t.isMarkerTrack())      return editViewState.showMarkerTrack.get();
    if (t.isChordTrack())       return editViewState.showChordTrack.get();
    if (t.isArrangerTrack())    return editViewState.showArrangerTrack.get();
    return true;
}

void EditComponent::buildTracks()
{
    ++numBuilds;
    headers.clear();
    tracks.clear();

    auto* content = viewport->getViewedComponent();

    for (auto* t : te::getAllTracks (edit))
    {
        if (! isTrackShown (*t))
            continue;

        // Lane and header are added as a pair, since resized() matches them by index.
        auto* lane = tracks.add (new TrackComponent (editViewState, t));
        content->addAndMakeVisible (lane);
        // Passing true also delivers the mouse events of components nested inside the lane.
        lane->addMouseListener (this, true);

        auto* header = headers.add (new TrackHeaderComponent (editViewState, t, 0));
        content->addAndMakeVisible (header);
    }

    playhead.toFront (false);
    // New rows have no bounds until they are laid out.
    resized();
    updateScrollBarRange();
}

void EditComponent::combineClips (const te::Clip::Array& clips)
{
    // One render at a time: its dialog is modal, but without a display nothing blocks a second press.
    if (EditOperations::currentRenderJob != nullptr)
        return;

    juce::Array<te::Clip*> list;

    for (auto* c : clips)
        list.add (c);

    EditOperations::combineClipList (edit, list, {});
}

void EditComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff999999));
    g.fillRect (0, rulerHeight - 1, getWidth(), 1);
}

void EditComponent::resized()
{
    ++numLayouts;

    auto W = getWidth();
    auto H = getHeight();
    auto laneWidth = juce::jmax (0, W - headerWidth - rightMargin);
    // Read before the content is resized, which can move the scroll position; it is put back
    // further down.
    auto verticalStart = viewport->getVerticalScrollBar().getCurrentRangeStart();

    timebar.setBounds (headerWidth, 0, laneWidth, juce::jmin (rulerHeight, H));
    playhead.setBounds (headerWidth, 0, laneWidth, juce::jmax (0, H - bottomHeight));

    auto y = juce::roundToInt (editViewState.viewY.get());
    auto rowsTop = y;

    for (int i = 0; i < juce::jmin (tracks.size(), headers.size()); ++i)
    {
        // A hidden track keeps a low row instead of losing it: three full rows and a hidden one
        // take 3 * 73 + 30 = 249 pixels.
        auto h = tracks[i]->track->hidden.get() ? collapsedRowHeight : rowHeight;
        headers[i]->setBounds (0, y, headerWidth, h);
        tracks[i]->setBounds (headerWidth, y, laneWidth, h);
        y += h;
    }

    // setBounds() calls resized() only when the size changes. After a scroll or zoom the lanes
    // keep their size, so they have to be told here.
    for (auto* lane : tracks)
        lane->resized();

    viewport->setBounds (0, rulerHeight, W, juce::jmax (0, H - rulerHeight - bottomHeight));
    viewport->setScrollBarThickness (rightMargin);
    viewport->getViewedComponent()->setBounds (0, 0, juce::jmax (0, viewport->getWidth() - rightMargin), juce::jmax (0, y - rowsTop));
    viewport->getVerticalScrollBar().setCurrentRangeStart (verticalStart, juce::sendNotificationSync);

    // Cut from the right: at a width of 1000 the "+" button starts at 950, the slider at 830, the
    // "-" button at 800, and the scroll bar gets the 800 pixels left.
    auto bottom = juce::Rectangle<int> (0, H - bottomHeight, W, bottomHeight);
    bottom.removeFromRight (20);
    zoomInButton.setBounds (bottom.removeFromRight (30));
    zoomSlider.setBounds (bottom.removeFromRight (120));
    zoomOutButton.setBounds (bottom.removeFromRight (30));
    scrollBar.setBounds (bottom);

    updateScrollBarRange();
}

void EditComponent::handleAsyncUpdate()
{
    // Each flag is cleared before its work starts, so a change made during the work can mark it
    // again.
    if (compareAndReset (updateTracks))
        buildTracks();

    if (compareAndReset (updateLayout))
        resized();
}

void EditComponent::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& property)
{
    if (v.hasType (ViewStateIDs::EDITVIEWSTATE))
    {
        // Setting both ends of the range marks the same flag twice but costs one layout.
        if (property == ViewStateIDs::viewX1 || property == ViewStateIDs::viewX2 || property == ViewStateIDs::viewY
             || property == ViewStateIDs::showHeaders || property == ViewStateIDs::showFooters)
            markAndUpdate (updateLayout);
        else if (property == ViewStateIDs::drawWaveforms)
            repaintLanes();
    }
    else if (v.hasType (te::IDs::AUDIOCLIP) || v.hasType (te::IDs::TRACK))
    {
        markAndUpdate (updateLayout);
    }
}

void EditComponent::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (isTrackElement (child))
        markAndUpdate (updateTracks);
    else if (child.hasType (te::IDs::AUDIOCLIP))
        markAndUpdate (updateLayout);
}

void EditComponent::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (isTrackElement (child))
        markAndUpdate (updateTracks);
    else if (child.hasType (te::IDs::AUDIOCLIP))
        markAndUpdate (updateLayout);
}

void EditComponent::valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex)
{
    // Both places are checked because the moved child is now at newIndex and a neighbour may be at
    // oldIndex; an index out of range gives an invalid tree, which has no track type.
    if (isTrackElement (parent.getChild (oldIndex)) || isTrackElement (parent.getChild (newIndex)))
        markAndUpdate (updateTracks);
    else if (parent.hasType (te::IDs::AUDIOCLIP))
        markAndUpdate (updateLayout);
}

void EditComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Selected tracks and regions are drawn in the lanes, which keep what they drew.
    repaintLanes();
}

void EditComponent::repaintLanes()
{
    repaint();

    for (auto* lane : tracks)
        lane->repaint();
}

} // namespace Brevane
