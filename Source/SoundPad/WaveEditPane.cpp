/*
 * Loads a pad's sound file as one clip on the first track of an edit built in memory, lets the
 * user cut, fade, zoom and play it, and renders the result back to the pad. loadPad() builds the
 * edit and its views, attachEdit() starts listening on a later message-loop turn, and clearEdit()
 * undoes both. The view state's viewX1 and viewX2 hold the visible time range: zooming and
 * scrolling write them, and the value tree callback lays the pane out again. The same callback
 * keeps the pad's level and the edit's master fader in step. Without a file name there is no edit,
 * so the methods that use it test for null first.
 */
#include "WaveEditPane.h"
#include "PadVolumeSteps.h"
#include "App/AssetManager.h"
#include "App/Widgets/ButtonImages.h"
#include "App/EngineHelpers.h"
#include "Project/EditOperations.h"
#include "Project/SoundPadRenderJob.h"

namespace te = tracktion_engine;

namespace Brevane
{

// One render at a time: its dialog is modal. Outlives any pane.
static RunningJobSlot runningPadRender;

static constexpr int toolbarHeight = 44;
// Leaves 11 pixels between the 44 pixel toolbar and the viewport.
static constexpr int viewportTop = 55;
static constexpr int bottomStrip = 20;
static constexpr int rulerHeight = 28;

//==============================================================================
WaveEditPane::WaveEditPane (std::shared_ptr<Pad> p, te::Engine& e, const juce::File& folder, const juce::File& project)
    : pad (std::move (p)), engine (e), soundPadFolder (folder), projectFile (project)
{
    // Must exist before loadPad(), which adds the track and the ruler to it.
    viewport = std::make_unique<juce::Viewport>();

    struct ButtonSetup { IconTextButton* button; juce::String text, icon, onIcon; };
    const ButtonSetup setups[] = {
        { &skipBackButton, {}, "Icons/PAD_Edit_SkipBack.png", {} },
        { &playButton, "Play", "Icons/PAD_Edit_PLAY.png", "Icons/PAD_Edit_Pause.png" },
        { &removeButton, TRANS ("Cut"), "Icons/PAD_Edit_Cut.png", {} },
        { &undoButton, TRANS ("Undo"), "Icons/PAD_Edit_Undo.png", {} },
        { &redoButton, TRANS ("Redo"), "Icons/PAD_Edit_Redo.png", {} },
        { &applyButton, TRANS ("Apply Edit"), "Icons/PAD_Edit_Apply.png", {} },
    };

    for (auto& s : setups)
    {
        s.button->setButtonText (s.text);
        s.button->setImages (getImageAsset (s.icon), s.onIcon.isNotEmpty() ? getImageAsset (s.onIcon) : juce::Image());
        addAndMakeVisible (*s.button);
    }

    skipBackButton.onClick = [this]
    {
        if (edit != nullptr)
            edit->getTransport().setCurrentPosition (0.0);
    };

    playButton.onClick = [this]
    {
        if (edit == nullptr)
            return;

        auto& transport = edit->getTransport();

        if (transport.isPlaying())
            transport.stop (false, false);
        else
            transport.play (false);

        updatePlayButton();
    };

    removeButton.onClick = [this] { removeSelectedRange(); };
    undoButton.onClick = [this]
    {
        if (edit != nullptr)
        {
            edit->undo();
            repaint();
        }
    };
    redoButton.onClick = [this]
    {
        if (edit != nullptr)
        {
            edit->redo();
            repaint();
        }
    };
    applyButton.onClick = [this] { applyEdit(); };

    // The 30 ms tick drives timerCallback(), which ends playback once the position has run past
    // the end of the edit.
    startTimer (30);
    // The viewport owns and deletes this empty component. Its own scrolling is not used: the track
    // and ruler are added to the viewport directly, and the time range is moved through viewX1 and
    // viewX2 instead.
    viewport->setViewedComponent (new juce::Component(), true);
    viewport->setScrollBarsShown (false, false);
    addAndMakeVisible (*viewport);

    // Runs before the scroll bar and zoom set-up below, because both read the length of the edit
    // it creates.
    loadPad();

    addAndMakeVisible (scrollBar);
    scrollBar.setAutoHide (false);
    scrollBar.addListener (this);
    updateScrollBar();

    addAndMakeVisible (zoomInButton);
    addAndMakeVisible (zoomOutButton);
    addAndMakeVisible (zoomSlider);
    setButtonImages (zoomInButton, "Icons/Edit_ZoomUp.png", {}, {}, {}, {}, {}, {}, {});
    setButtonImages (zoomOutButton, "Icons/Edit_ZoomDown.png", {}, {}, {}, {}, {}, {}, {});
    // Each step changes the visible time by a factor of 1.1, starting from 60 seconds at 0. The
    // ends are about 0.2 seconds at 60 and about 34 hours at -80.
    zoomSlider.setRange (-80.0, 60.0, 1.0);
    zoomSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    zoomSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    zoomSlider.onValueChange = [this] { zoomChanged(); };
    zoomInButton.onClick = [this] { zoomSlider.setValue (zoomSlider.getValue() + zoomSlider.getInterval(), juce::sendNotificationAsync); };
    zoomOutButton.onClick = [this] { zoomSlider.setValue (zoomSlider.getValue() - zoomSlider.getInterval(), juce::sendNotificationAsync); };

    // Solves zoomChanged()'s formula for the clip length. Rounding down picks the wider view, so
    // the whole clip fits: 10 seconds gives 18.8, hence 18, which shows about 10.8 seconds. An
    // empty edit is skipped, as its length would be the divisor.
    if (edit != nullptr && edit->getLength() > 0.0)
        zoomSlider.setValue (std::floor (std::log10 (60.0 / edit->getLength()) / std::log10 (1.1)), juce::sendNotificationAsync);
}

WaveEditPane::~WaveEditPane()
{
    *alive = false;
    stopTimer();
    scrollBar.removeListener (this);
    clearEdit();
}

//==============================================================================
void WaveEditPane::loadPad()
{
    // Has to come before the listener is added, since clearEdit() also removes this pane from the
    // pad's state.
    clearEdit();
    pad->state.addListener (this);

    if (pad->getFilename().isNotEmpty())
    {
        // The edit keeps the lambda, so it captures its own copy of the file and not the pane.
        auto projectFileCopy = projectFile;
        te::Edit::Options options { engine, juce::ValueTree(), te::ProjectItemID::createNewID (0) };
        options.role = te::Edit::forEditing;
        options.numUndoLevelsToStore = 30;
        options.editFileRetriever = [projectFileCopy] { return projectFileCopy; };
        edit = std::make_unique<te::Edit> (options);

        if (auto* track = getOrInsertAudioTrackAt (*edit, 0))
        {
            auto file = soundPadFolder.getChildFile (pad->getFilename());

            // The reader serves only to find the clip's length: 441000 samples at 44100 Hz give 10
            // seconds. If the file can't be read, the track stays empty but the edit and its views
            // are still made.
            if (auto reader = engine.getAudioFileFormatManager().createReaderFor (file); reader != nullptr && reader->sampleRate > 0.0)
            {
                const auto length = (double) reader->lengthInSamples / reader->sampleRate;
                reader.reset();
                track->insertWaveClip (file.getFileNameWithoutExtension(), file, { { 0.0, length }, 0.0 }, false);
            }
        }

        edit->playInStopEnabled = true;
        selectionManager = std::make_unique<te::SelectionManager> (engine);
        viewState = std::make_unique<EditViewState> (*edit, *selectionManager, nullptr);
        viewState->followsPlayhead = false;

        if (auto* track = getOrInsertAudioTrackAt (*edit, 0))
        {
            // The fader starts on the step at or below the pad's level, so -6.5 dB shows as -7 dB.
            // The pane isn't listening to the edit yet, so the pad keeps its -6.5, and with no
            // undo manager the change can't be undone.
            if (auto master = edit->getMasterVolumePlugin())
                master->volume.setValue (padDecibelsToFaderPosition (findPadVolumeStep (pad->volume.get())), nullptr);

            auto* trackComponent = trackComponents.add (new PadTrackComponent (*viewState, track));
            viewport->addAndMakeVisible (trackComponent);

            timeRuler = std::make_unique<TimebarComponent> (*edit, *viewState);
            viewport->addAndMakeVisible (*timeRuler);

            // A child of the pane, not of the viewport, so resized() gives it the viewport's
            // bounds in pane coordinates.
            playhead = std::make_unique<PlayheadComponent> (*edit, *viewState);
            addAndMakeVisible (*playhead);
        }

        updateScrollBar();
    }

    updatePlayButton();
    resized();

    // The pane may be deleted before this runs, hence the safe pointer.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<WaveEditPane> (this)]
    {
        if (safeThis != nullptr)
            safeThis->attachEdit();
    });
}

void WaveEditPane::attachEdit()
{
    if (edit == nullptr)
        return;

    edit->state.addListener (this);
    // Drops what loading recorded, so that Undo can't take the clip itself away.
    edit->getUndoManager().clearUndoHistory();
    edit->getUndoManager().setMaxNumberOfStoredUnits (1000, 1000);
    edit->getTransport().addChangeListener (this);

    // The undo manager's own change message is still on its way: let it land
    // before the edit counts as unchanged.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<WaveEditPane> (this)]
    {
        if (safeThis != nullptr && safeThis->edit != nullptr)
        {
            safeThis->edit->resetChangedStatus();
            safeThis->updateButtons();
        }
    });
}

// Views go first, as they were built on references to the edit and the view state. Playback is
// then stopped and its context freed before the edit is deleted, and the selection manager
// outlives the view state that refers to it. Works with no edit too, as on the first load.
void WaveEditPane::clearEdit()
{
    pad->state.removeListener (this);
    trackComponents.clear();
    playhead.reset();
    timeRuler.reset();

    if (edit != nullptr)
    {
        edit->state.removeListener (this);
        edit->getTransport().removeChangeListener (this);
        edit->getTransport().stop (false, false);
        edit->getTransport().freePlaybackContext();
        viewState.reset();
        edit.reset();
    }

    viewState.reset();
    selectionManager.reset();
}

//==============================================================================
void WaveEditPane::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree.hasType (ViewStateIDs::EDITVIEWSTATE)
         && (property == ViewStateIDs::viewX1 || property == ViewStateIDs::viewX2 || property == ViewStateIDs::viewY))
    {
        // Also brings the scroll bar up to date, without a notification, so a scroll doesn't come
        // back here as a second one. There is no return: the change goes on to updateButtons().
        resized();
        repaint();
    }

    if (tree.hasType (te::IDs::TRACK))
        return;

    // Volume changes of trees other than the pad and the master plugin match neither branch below
    // and end here without touching the buttons.
    if (property == te::IDs::volume || property == PadIDs::volume)
    {
        // Each side writes the other once; the guard stops the echo, so the two
        // never chase each other through rounding.
        if (syncingLevel || edit == nullptr)
            return;

        auto master = edit->getMasterVolumePlugin();

        if (master == nullptr)
            return;

        const juce::ScopedValueSetter<bool> guard (syncingLevel, true);

        if (tree == pad->state)
        {
            // Level to fader: -6 dB is a gain of about 0.501 and a position of about 0.549. The
            // level is passed on as it is, not moved to a step.
            const auto position = te::gainToVolumeFaderPosition (std::pow (10.0f, pad->volume.get() * 0.05f));

            if (master->volume.get() != position)
                master->volume.setValue (position, nullptr);
        }
        else if (tree == master->state && ! rendering)
        {
            // The render holds the fader at 0 dB and puts it back; that is not the user's level.
            const auto gain = te::volumeFaderPositionToGain (master->volume.get());
            // The logarithm of a zero gain is minus infinity, so silence is stored as -100 dB.
            const auto level = gain > 0.0f ? 20.0f * std::log10 (gain) : -100.0f;

            if (pad->volume.get() != level)
                pad->volume = level;
        }

        return;
    }

    updateButtons();
}

void WaveEditPane::valueTreeChanged()
{
    updateButtons();
    repaint();
}

// Cut, Undo and Redo are set at once. Apply is set on a later message-loop turn, because its state
// depends on the edit having noticed the change.
void WaveEditPane::updateButtons()
{
    if (edit == nullptr)
        return;

    removeButton.setEnabled (! EditOperations::getTargetClips (*edit, *selectionManager).isEmpty());
    undoButton.setEnabled (edit->getUndoManager().canUndo());
    redoButton.setEnabled (edit->getUndoManager().canRedo());

    pendingUpdate = true;

    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<WaveEditPane> (this)]
    {
        if (safeThis != nullptr && safeThis->edit != nullptr)
        {
            // The edit learns of a change through its undo manager's message,
            // which may still be queued behind this call.
            safeThis->edit->getUndoManager().dispatchPendingMessages();
            safeThis->applyButton.setEnabled (safeThis->edit->hasChangedSinceSaved());
            safeThis->pendingUpdate = false;
        }
    });
}

//==============================================================================
namespace
{
    // Shares ownership of the pad and copies the folder, so the render can deliver its file after
    // the pane has closed.
    struct PadTarget  : public PadSoundTarget
    {
        std::shared_ptr<Pad> pad;
        juce::File folder;

        juce::File getSoundPadFolder() const override       { return folder; }
        juce::String getPadFileName() const override        { return pad->getFilename(); }
        void assignRenderedFile (const juce::File& f) override
        {
            // A pad without an owner is left as it was.
            if (pad->owner != nullptr)
                pad->setFile (f.getFullPathName());
        }
    };
}

void WaveEditPane::applyEdit()
{
    if (edit == nullptr || runningPadRender != nullptr)
        return;

    auto target = std::make_shared<PadTarget>();
    target->pad = pad;
    target->folder = soundPadFolder;

    pendingUpdate = true;
    // Set before the render starts, so that its fader changes are not written to the pad as a new
    // level.
    rendering = true;

    EditOperations::renderPadSound (*edit, target, runningPadRender,
        [safeThis = juce::Component::SafePointer<WaveEditPane> (this)] (const juce::Result& result)
        {
            if (safeThis == nullptr)
                return;

            // Cleared on failure as well, so that fader moves reach the pad again.
            safeThis->rendering = false;

            if (result.wasOk() && safeThis->edit != nullptr)
            {
                // Comes before updateButtons(), whose delayed step reads this status to disable
                // Apply. After a failed render the edit still counts as changed.
                safeThis->edit->resetChangedStatus();
                safeThis->updateButtons();
            }

            if (safeThis->onApplyFinished != nullptr)
                safeThis->onApplyFinished (result);
        });
}

void WaveEditPane::removeSelectedRange()
{
    if (edit == nullptr)
        return;

    EditOperations::removeSelectedRange (*edit, *selectionManager);

    // Fits the master fades into the shortened edit. Each is first cut to the new length, which
    // keeps the differences below from going negative; if they still overlap, the fade-out gives
    // way. With fades of 3 and 4 seconds and 5 seconds left, the fade-out becomes 2. The changes
    // go through the undo manager, so they can be undone.
    const auto L = edit->getLength();
    auto* um = &edit->getUndoManager();

    if (edit->masterFadeIn.get() > L)
        edit->masterFadeIn.setValue (L, um);

    if (edit->masterFadeOut.get() > L)
        edit->masterFadeOut.setValue (L, um);

    if (edit->masterFadeIn.get() > L - edit->masterFadeOut.get())
        edit->masterFadeOut.setValue (L - edit->masterFadeIn.get(), um);
}

//==============================================================================
void WaveEditPane::zoomChanged()
{
    if (viewState == nullptr)
        return;

    // The left edge stays put and the right edge moves. The length is kept for scrollBarMoved()
    // and updateScrollBar().
    visibleLength = 60.0 / std::pow (1.1, zoomSlider.getValue());
    viewState->viewX2.setValue (viewState->viewX1.get() + visibleLength, nullptr);
    updateScrollBar();
}

void WaveEditPane::scrollBarMoved (juce::ScrollBar*, double start)
{
    if (viewState == nullptr)
        return;

    // Both edges are written, so scrolling keeps the zoom.
    viewState->viewX1.setValue (start, nullptr);
    viewState->viewX2.setValue (start + visibleLength, nullptr);
}

void WaveEditPane::updateScrollBar()
{
    const auto total = edit != nullptr ? std::max (edit->getLength(), 0.0) : 0.0;
    scrollBar.setRangeLimits (0.0, total, juce::dontSendNotification);

    if (viewState != nullptr)
        scrollBar.setCurrentRange (viewState->viewX1.get(), visibleLength, juce::dontSendNotification);
}

void WaveEditPane::updatePlayButton()
{
    if (edit == nullptr)
    {
        playButton.setEnabled (false);
        playButton.setButtonText ("Play");
        return;
    }

    const bool playing = edit->getTransport().isPlaying();
    playButton.setEnabled (true);
    playButton.setButtonText (playing ? "Stop" : "Play");
    playButton.setToggleState (playing, juce::dontSendNotification);
}

void WaveEditPane::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (edit != nullptr && source == &edit->getTransport())
        updatePlayButton();
}

bool WaveEditPane::keyPressed (const juce::KeyPress& key)
{
    if (edit != nullptr && key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        togglePlay (*edit);
        return true;
    }

    return false;
}

void WaveEditPane::timerCallback()
{
    if (edit == nullptr)
        return;

    auto& transport = edit->getTransport();

    // Strictly less, so a position set exactly to the end doesn't trigger this again. Playback
    // caught at 10.02 seconds in a 10 second edit is put back to 10.
    if (transport.isPlaying() && edit->getLength() < transport.getCurrentPosition())
    {
        transport.stop (false, false);
        transport.setCurrentPosition (edit->getLength());
        updatePlayButton();
    }
}

//==============================================================================
void WaveEditPane::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffebebeb));
}

void WaveEditPane::resized()
{
    const int w = getWidth(), h = getHeight();
    int x = 0;

    IconTextButton* toolbar[] = { &skipBackButton, &playButton, &removeButton, &undoButton, &redoButton, &applyButton };

    for (auto* b : toolbar)
    {
        const int wanted = getLookAndFeel().getTextButtonWidthToFitText (*b, toolbarHeight);
        // A button gets at most the width that is left: with 300 pixels and x at 280 it is cut to
        // 20, and the next one, at 312, gets none.
        const int width = juce::jlimit (0, std::max (0, w - x), wanted);
        b->setBounds (x, 0, width, std::min (h, toolbarHeight));
        x += width + 12;
    }

    if (auto* track = trackComponents.getFirst())
    {
        const int top = std::min (h, viewportTop);
        // A pane 400 high leaves 325 for the viewport: 28 for the ruler and 297 for the track. The
        // limits at zero keep a very small pane from producing negative sizes.
        const int vh = std::max (0, h - top - bottomStrip);
        viewport->setBounds (0, top, w, vh);

        if (timeRuler != nullptr)
            timeRuler->setBounds (0, 0, w, std::min (vh, rulerHeight));

        track->setBounds (0, rulerHeight, w, std::max (0, vh - rulerHeight));

        if (playhead != nullptr)
            playhead->setBounds (viewport->getBounds());

        auto strip = juce::Rectangle<int> (0, std::max (0, h - bottomStrip), w, std::min (h, bottomStrip));
        // Taken from the right: a gap of 20, then 30, 120 and 30 for the zoom controls. The scroll
        // bar gets the rest, 400 of 600 pixels.
        strip.removeFromRight (20);
        zoomInButton.setBounds (strip.removeFromRight (30));
        zoomSlider.setBounds (strip.removeFromRight (120));
        zoomOutButton.setBounds (strip.removeFromRight (30));
        scrollBar.setBounds (strip);

        // setBounds() calls resized() only when the size changes. After a scroll or zoom the size
        // is the same, so without this call the track would keep its old layout.
        track->resized();
        track->repaint();
    }

    updateScrollBar();
}

} // namespace Brevane
