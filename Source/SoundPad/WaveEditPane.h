#pragma once

#include "Edit/Timeline/EditViewState.h"
#include "Edit/Timeline/PlayheadComponent.h"
#include "Edit/Timeline/TimebarComponent.h"
#include "App/Widgets/IconTextButton.h"
#include "Engine/core/ValueTreeAllEventListener.h"
#include "PadAssign.h"
#include "PadTrackComponent.h"

namespace Brevane
{

class ProgressableJob;

/** Edits one pad's sound in a temporary edit of its own: play it, cut a range
    out, drag a fade-in and a fade-out, set the pad's level, undo and redo.
    "Apply Edit" renders the sound (without the level) into a new file beside
    the old one and points the pad at it. The pad's level stays its "volume",
    kept equal to the temporary edit's master fader both ways. */
class WaveEditPane  : public juce::Component,
                      private juce::ChangeListener,
                      private juce::AsyncUpdater,
                      private tracktion_engine::ValueTreeAllEventListener,
                      public juce::Timer,
                      private juce::ScrollBar::Listener
{
public:
    WaveEditPane (std::shared_ptr<Pad>, tracktion_engine::Engine&, const juce::File& soundPadFolder,
                  const juce::File& projectFile);
    ~WaveEditPane() override;

    /** Set while an update of the buttons is outstanding; the pad panel reads and clears it. */
    bool pendingUpdate = false;

    tracktion_engine::Edit* getEdit() const noexcept            { return edit.get(); }
    tracktion_engine::SelectionManager* getSelectionManager() const noexcept  { return selectionManager.get(); }
    EditViewState* getViewState() const noexcept                { return viewState.get(); }
    PadTrackComponent* getTrackComponent() const noexcept       { return trackComponents.getFirst(); }
    double getVisibleLength() const noexcept                    { return visibleLength; }

    void applyEdit();
    void removeSelectedRange();
    void updateButtons();
    void updatePlayButton();
    void updateScrollBar();

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void timerCallback() override;

    IconTextButton skipBackButton { "|<@rectangle@light" }, playButton { "Play@rectangle@light" },
                   removeButton { "Remove@rectangle@light" }, undoButton { "Undo@rectangle@light" },
                   redoButton { "Redo@rectangle@light" }, applyButton { "Apply Edit@rectangle@light" };
    juce::Slider zoomSlider;
    juce::ScrollBar scrollBar { false };

    /** Called on the message thread when an "Apply Edit" has ended, with its result. */
    std::function<void (const juce::Result&)> onApplyFinished;

private:
    std::shared_ptr<Pad> pad;
    tracktion_engine::Engine& engine;
    const juce::File soundPadFolder, projectFile;

    std::unique_ptr<tracktion_engine::Edit> edit;
    std::unique_ptr<tracktion_engine::SelectionManager> selectionManager;
    std::unique_ptr<EditViewState> viewState;
    std::unique_ptr<TimebarComponent> timeRuler;
    juce::OwnedArray<PadTrackComponent> trackComponents;
    std::unique_ptr<PlayheadComponent> playhead;
    double visibleLength = 60.0;
    std::unique_ptr<juce::Viewport> viewport;
    juce::DrawableButton zoomInButton { "+", juce::DrawableButton::ImageFitted },
                         zoomOutButton { "-", juce::DrawableButton::ImageFitted };

    bool syncingLevel = false, rendering = false;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    void loadPad();
    void clearEdit();
    void attachEdit();
    void zoomChanged();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChanged() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void handleAsyncUpdate() override {}
    void scrollBarMoved (juce::ScrollBar*, double newRangeStart) override;

    JUCE_DECLARE_NON_COPYABLE (WaveEditPane)
};

} // namespace Brevane
