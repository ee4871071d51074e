#pragma once

#include "Edit/FlaggedAsyncUpdater.h"
#include "Edit/Timeline/TrackComponentBase.h"

namespace Brevane
{

/** A clip of the pad wave editor drawn as a plain rounded block. */
class _ClipComponent  : public juce::Component
{
public:
    _ClipComponent (EditViewState&, tracktion_engine::Clip::Ptr);
    void paint (juce::Graphics&) override;

    EditViewState& editViewState;
    tracktion_engine::Clip::Ptr clip;
};

/** An audio clip of the pad wave editor with its waveform. */
class PadClipComponent  : public _ClipComponent
{
public:
    PadClipComponent (EditViewState&, tracktion_engine::Clip::Ptr);
    void paint (juce::Graphics&) override;

    void updateThumbnail();

    std::unique_ptr<tracktion_engine::SmartThumbnail> thumbnail;
};

/** The floating label that shows the pad level while its handle is used. */
class VolumeBubbleComponent  : public juce::BubbleComponent,
                               public juce::Timer
{
public:
    VolumeBubbleComponent();

    void getContentSize (int& w, int& h) override   { w = 90; h = 40; }
    void paintContent (juce::Graphics&, int w, int h) override;
    void timerCallback() override                   { setVisible (false); }

    /** "-inf dB" at -150 dB and below, else like "-6.0dB". */
    static juce::String getLevelText (float decibels);

    juce::Font font { 24.0f, juce::Font::plain };
    float levelDb = 0.0f;
};

/** The one track of the pad wave editor: its clips, the time grid, the fade
    handles and the level band. Drags select a range, set the master fades and
    set the master level on the pad level steps. Refuses every drop. */
class PadTrackComponent  : public TrackComponentBase,
                           private FlaggedAsyncUpdater,
                           public juce::DragAndDropTarget,
                           public juce::FileDragAndDropTarget,
                           private juce::ChangeListener
{
public:
    PadTrackComponent (EditViewState&, tracktion_engine::Track::Ptr);
    ~PadTrackComponent() override;

    enum Hotspot { none = 0, range = 1, fadeInHandle = 2, fadeOutHandle = 3, levelBand = 4, levelHandle = 5 };

    juce::Rectangle<int> getHotspot (int kind) const;
    int hitTestHotspot (int x, int y) const;
    double getClipsLength() const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails&) override           { return false; }
    void itemDragMove (const SourceDetails&) override                       {}
    void itemDropped (const SourceDetails&) override                        {}
    bool isInterestedInFileDrag (const juce::StringArray&) override         { return false; }
    void filesDropped (const juce::StringArray&, int, int) override         {}

    void showVolumeBubble (int hideAfterMs);
    void hideVolumeBubble();
    void updateVolumeBubble();
    VolumeBubbleComponent* getVolumeBubble() const noexcept    { return bubble.get(); }

    const juce::OwnedArray<_ClipComponent>& getClipComponents() const noexcept  { return clips; }

    /** Builds the clip views now instead of on the next message-loop turn. */
    void buildClips();

private:
    juce::Image levelHandleImage;
    juce::OwnedArray<_ClipComponent> clips;
    bool updateClips = false, updatePositions = false;
    int dragMode = none;
    std::shared_ptr<VolumeBubbleComponent> bubble;

    tracktion_engine::Edit& getEdit() const     { return track->edit; }
    float getMasterPosition() const;
    int getLevelY() const;
    int getParentWidth() const;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeChanged() override {}
    void handleAsyncUpdate() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    JUCE_DECLARE_NON_COPYABLE (PadTrackComponent)
};

} // namespace Brevane
