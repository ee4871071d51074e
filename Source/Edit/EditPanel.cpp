/*
 * Runs the edit screen: it builds the header, toolbar, timeline and side panels and ties them to
 * the edit of the open project. Opening a project leads to attachEdit, which registers the
 * listeners and builds the timeline; closing it leads to detachEdit, which lets go of the edit's
 * users before the edit itself. In between, a timer refreshes the position and meters, while
 * change and state callbacks pass through updateTransportState to the buttons and range labels.
 * The panel lives on between projects, so edit can be null.
 */
#include "EditPanel.h"

#include "App/Application.h"
#include "App/ApplicationHelpers.h"
#include "App/AssetManager.h"
#include "App/Widgets/ButtonImages.h"
#include "App/EngineHelpers.h"
#include "App/TimeFormatting.h"
#include "EditHooks.h"
#include "Engine/core/ApplicationSettings.h"
#include "Engine/playback/EditPlaybackContext.h"
#include "Project/ClipCombine.h"
#include "Project/EditOperations.h"
#include "Project/Project.h"
#include "Project/ProgressableJob.h"
#include "Project/RegionMuteWorker.h"

namespace Brevane
{

namespace te = tracktion_engine;

// Empty by default, which gives the normal message box; once set, showMessage hands it the message
// instead.
std::function<void (juce::MessageBoxIconType, const juce::String&, const juce::String&)> EditPanel::messageBoxOverride;

namespace
{
    /** The side panel's title bar: where the "Menu" button lies under the
        panel it shows the menu symbol in its opened state. */
    class MenuSidePanelTitle  : public juce::Component
    {
    public:
        MenuSidePanelTitle()
        {
            setSize (200, 70);
            // The bar itself lets clicks pass through, while the button inside it still receives
            // them.
            setInterceptsMouseClicks (false, true);
            setButtonImages (button, "Icons/Edit_Menu_On.png", "Icons/Edit_Menu_OverOn.png", "Icons/Edit_Menu_DownOn.png",
                             "Icons/Edit_Menu_On.png", "Icons/Edit_Menu_OverOn.png", "Icons/Edit_Menu_DownOn.png", {}, {});
            button.setEdgeIndent (0);
            addAndMakeVisible (button);
            button.setBounds (0, 0, 70, 70);
        }

    private:
        juce::DrawableButton button { {}, juce::DrawableButton::ImageFitted };
    };

    // Returns null when the asset gives no valid image, so the caller must accept a missing
    // drawable.
    std::unique_ptr<juce::Drawable> imageDrawable (const juce::String& asset)
    {
        auto image = getImageAsset (asset);

        if (! image.isValid())
            return {};

        auto d = std::make_unique<juce::DrawableImage>();
        d->setImage (image);
        return d;
    }

    void setImages (juce::DrawableButton& button, const char* normal, const char* over, const char* down,
                    const char* normalOn, const char* overOn, const char* downOn)
    {
        // The button makes its own copies of the drawables, so these can be freed when the
        // function returns. The disabled look reuses the normal image.
        auto n = imageDrawable (normal), o = imageDrawable (over), d = imageDrawable (down), dis = imageDrawable (normal);
        auto nOn = imageDrawable (normalOn), oOn = imageDrawable (overOn), dOn = imageDrawable (downOn);
        button.setImages (n.get(), o.get(), d.get(), dis.get(), nOn.get(), oOn.get(), dOn.get(), nullptr);
        button.setEdgeIndent (0);
    }

    /** The audio tracks, nested ones included, in track order. */
    juce::Array<te::AudioTrack*> getAllAudioTracks (te::Edit& edit)
    {
        return te::getAudioTracks (edit);
    }
}

//==============================================================================
EditPanel::EditPanel()
    : engine (*getProjectManager().getEngine())
{
    selectionManager = std::make_unique<te::SelectionManager> (engine);
    tooltipWindow = std::make_unique<juce::TooltipWindow>();

    engine.getDeviceManager().addChangeListener (this);
    getProjectManager().addListener (this);

    if (auto& kettora = Application::getApp().kettoraManager)
        kettora->addListener (this);

    // The panel is also the model of burgerMenu, so watching the command manager lets the menu
    // refresh when the state of the commands changes.
    setApplicationCommandManagerToWatch (&commandManager);
    commandManager.setFirstCommandTarget (nullptr);
    commandManager.registerAllCommandsForTarget (this);
    addKeyListener (commandManager.getKeyMappings());
    burgerMenu.setModel (this);
    burgerMenu.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff0071bc));

    // The number of clients is fixed here and does not grow with the tracks. timerCallback pairs
    // track i with client i, so tracks beyond numInputMeterClients add nothing to the meters.
    for (int i = 0; i < numInputMeterClients; ++i)
        inputMeterClients.push_back (std::make_unique<te::LevelMeasurer::Client>());

    addAndMakeVisible (headerBar);

    // The order matters, since a child added later lies in front. When headerOverlay is shown it
    // covers the buttons and meters listed before it, while the captions and values listed after
    // it stay in front.
    for (auto* c : std::initializer_list<juce::Component*> { &menuButton, &skipBackButton, &playButton, &skipForwardButton,
                                                             &recordButton, &positionLabel, &leftLevelMeter, &rightLevelMeter,
                                                             &statusButton, &timeStretchButton, &automaticButton, &padButton,
                                                             &headerOverlay, &startCaption, &endCaption, &lengthCaption,
                                                             &startValueLabel, &endValueLabel, &lengthValueLabel })
        headerBar.addAndMakeVisible (c);

    headerOverlay.setVisible (false);
    statusButton.setVisible (false);     // shown while a mixer is connected

    toolbar = std::make_unique<EditToolbar> (commandManager);
    addAndMakeVisible (*toolbar);

    positionLabel.setBorderSize ({});
    positionLabel.setJustificationType (juce::Justification::centred);
    positionLabel.setColour (juce::Label::textColourId, juce::Colour (0xff4d4d4d));
    positionLabel.setColour (juce::Label::outlineColourId, juce::Colour (0x00ffffff));
    positionLabel.setText (formatTime (0.0, true), juce::dontSendNotification);

    for (auto* meter : { &leftLevelMeter, &rightLevelMeter })
    {
        meter->setRange (-60.0, 6.0);
        meter->setOverThreshold (0.0);
    }

    auto setUpCaption = [] (juce::Label& label, const char* text)
    {
        label.setName (TRANS (text));
        label.setText (TRANS (text), juce::dontSendNotification);
        label.setFont (juce::Font (18.0f));
        label.setJustificationType (juce::Justification::centredRight);
    };

    setUpCaption (startCaption, "START");
    setUpCaption (endCaption, "END");
    setUpCaption (lengthCaption, "LENGTH");

    for (auto* label : { &startValueLabel, &endValueLabel, &lengthValueLabel })
    {
        label->setBorderSize ({});
        label->setFont (juce::Font (18.0f));
        label->setText ("00:00:00.00", juce::dontSendNotification);
        label->setColour (juce::Label::backgroundColourId, juce::Colour (0x00ffffff));
        label->setColour (juce::Label::outlineColourId, juce::Colour (0x00ffffff));
        label->setColour (juce::Label::textColourId, juce::Colour (0xffa2a2a2));
    }

    initialiseButtons();

    addAndMakeVisible (timelineArea);

    sidePanel = std::make_unique<MySidePanel> ("", 300, true);
    sidePanel->setInterceptsMouseClicks (false, true);
    // The side panel takes ownership of the title bar and deletes it. The content below is passed
    // with false because burgerMenu is a member of this panel and must not be deleted twice.
    sidePanel->setTitleBarComponent (new MenuSidePanelTitle(), false, true);
    sidePanel->setTitleBarHeight (70);
    sidePanel->setContent (&burgerMenu, false);
    sidePanel->setColour (juce::SidePanel::backgroundColour, juce::Colour (0x00ffffff));
    addAndMakeVisible (*sidePanel);
    sidePanel->onPanelShowHide = [this] (bool shown) { sidePanelShownOrHidden (shown); };

    menuItemsChanged();

    padPanel = EditHooks::createPadPanel();

    if (padPanel != nullptr)
        addChildComponent (*padPanel);

    fileListPanel = EditHooks::createFileListPanel();

    if (fileListPanel != nullptr)
    {
        fileListPanel->setSize (400, 700);
        addAndMakeVisible (*fileListPanel);
    }

    // The overlay is added after the pad and file list panels, so it lies over them when visible.
    // The side panel is then raised above the overlay, otherwise the open menu would be covered as
    // well.
    panelOverlay.setVisible (false);
    panelOverlay.onClick = [this] { overlayClicked(); };
    addChildComponent (panelOverlay);
    sidePanel->toFront (false);
}

EditPanel::~EditPanel()
{
    // The edit is detached first, while the toolbar and timeline that detachEdit works on still
    // exist. The temporary folder is deleted only after that, once this panel has stopped playback
    // and released the edit.
    if (edit != nullptr)
        detachEdit();

    auto temporaryFolder = getTemporaryFolderToDelete (engine);

    // A default File means that the folder did not pass the checks in getTemporaryFolderToDelete,
    // and then nothing is deleted.
    if (temporaryFolder != juce::File())
        temporaryFolder.deleteRecursively();

    getProjectManager().removeListener (this);

    if (auto& kettora = Application::getApp().kettoraManager)
        kettora->removeListener (this);

    engine.getDeviceManager().removeChangeListener (this);
    removeKeyListener (commandManager.getKeyMappings());
    stopTimer();

    removeAndReleaseJob (runningJob, 0);
    exportJob.reset();
    regionMuteWorker = nullptr;
    toolbar.reset();
    fileListPanel.reset();
    padPanel.reset();
    sidePanel.reset();
    editComponent.reset();
    setApplicationCommandManagerToWatch (nullptr);
}

juce::File EditPanel::getTemporaryFolderToDelete (te::Engine& e)
{
    auto folder = e.getTemporaryFileManager().getTempDirectory();

    // The folder goes with everything in it, so it must be the engine's own:
    // never the system's temporary folder, a home folder or a root.
    auto isShared = [&folder] (juce::File::SpecialLocationType type)
    {
        auto shared = juce::File::getSpecialLocation (type);
        // Matches the shared folder itself and any folder that contains it, since deleting a
        // parent would take the shared folder along. A folder inside a shared one is allowed:
        // /tmp/App/Temporary passes, but /data/Temporary is refused if the home folder is
        // /data/Temporary/home.
        return folder == shared || shared.isAChildOf (folder);
    };

    // The name check alone is not enough, as a shared folder could also be called "Temporary". A
    // root is recognised by being its own parent.
    if (folder.getFileName() != "Temporary" || folder.getParentDirectory() == folder
         || isShared (juce::File::tempDirectory) || isShared (juce::File::userHomeDirectory)
         || isShared (juce::File::userApplicationDataDirectory) || isShared (juce::File::commonApplicationDataDirectory))
        return {};

    return folder;
}

//==============================================================================
void EditPanel::initialiseButtons()
{
    setButtonImages (menuButton, "Icons/Edit_Menu_Normal.png", "Icons/Edit_Menu_Over.png", "Icons/Edit_Menu_Over.png", {},
                     "Icons/Edit_Menu_On.png", "Icons/Edit_Menu_OverOn.png", "Icons/Edit_Menu_OverOn.png", {});
    menuButton.setEdgeIndent (0);
    // The button flips its toggle state before onClick runs, so menuButtonClicked reads the state
    // that the click asks for, not the one before it.
    menuButton.setClickingTogglesState (true);
    menuButton.onClick = [this] { menuButtonClicked(); };

    setImages (skipBackButton, "Icons/Edit_SkipBack_Normal.png", "Icons/Edit_SkipBack_Over.png", "Icons/Edit_SkipBack_Down.png",
               "Icons/Edit_SkipBack_Normal.png", "Icons/Edit_SkipBack_Normal.png", "Icons/Edit_SkipBack_Normal.png");
    skipBackButton.onClick = [this]
    {
        if (edit == nullptr)
            return;

        edit->getTransport().setCurrentPosition (0.0);

        if (editComponent != nullptr)
            editComponent->getEditViewState().followOnce = true;
    };

    // The "on" images show the stop symbol. A click does not flip the toggle state itself;
    // updateTransportState sets it from the transport, so the symbol follows playback that was
    // started or stopped elsewhere too.
    setImages (playButton, "Icons/Edit_Play_Normal.png", "Icons/Edit_Play_Over.png", "Icons/Edit_Play_Down.png",
               "Icons/Edit_Stop_Normal.png", "Icons/Edit_Stop_Over.png", "Icons/Edit_Stop_Down.png");
    playButton.onClick = [this]
    {
        if (edit != nullptr)
            togglePlay (*edit);
    };

    setImages (skipForwardButton, "Icons/Edit_SkipForward_Normal.png", "Icons/Edit_SkipForward_Over.png", "Icons/Edit_SkipForward_Down.png",
               "Icons/Edit_SkipForward_Normal.png", "Icons/Edit_SkipForward_Normal.png", "Icons/Edit_SkipForward_Normal.png");
    skipForwardButton.onClick = [this]
    {
        if (edit == nullptr)
            return;

        edit->getTransport().setCurrentPosition (edit->getLength());

        if (editComponent != nullptr)
            editComponent->getEditViewState().followOnce = true;
    };

    setImages (recordButton, "Icons/Edit_Rec_Normal.png", "Icons/Edit_Rec_Over.png", "Icons/Edit_Rec_Down.png",
               "Icons/Edit_Rec_On.png", "Icons/Edit_Rec_OverOn.png", "Icons/Edit_Rec_DownOn.png");
    recordButton.onClick = [this]
    {
        // toggleRecord dereferences the edit without a check of its own, so the test above must
        // stay.
        if (edit != nullptr)
            EditHooks::toggleRecord (*this);
    };

    setImages (statusButton, "Icons/Edit_Status_Normal.png", "Icons/Edit_Status_Over.png", "Icons/Edit_Status_Down.png",
               "Icons/Edit_Status_On.png", "Icons/Edit_Status_On.png", "Icons/Edit_Status_On.png");

    setImages (timeStretchButton, "Icons/Edit_TimeStretch_Normal.png", "Icons/Edit_TimeStretch_Over.png", "Icons/Edit_TimeStretch_Down.png",
               "Icons/Edit_TimeStretch_On.png", "Icons/Edit_TimeStretch_On.png", "Icons/Edit_TimeStretch_On.png");
    timeStretchButton.onClick = [this] { EditHooks::toggleTimeStretchMode (*this); };

    setImages (automaticButton, "Icons/Edit_Automatic_Normal.png", "Icons/Edit_Automatic_Over.png", "Icons/Edit_Automatic_Down.png",
               "Icons/Edit_Automatic_On.png", "Icons/Edit_Automatic_On.png", "Icons/Edit_Automatic_On.png");
    automaticButton.onClick = [this] { EditHooks::applyAutomaticEffect (*this); };

    setImages (padButton, "Icons/Edit_PAD_Normal.png", "Icons/Edit_PAD_Over.png", "Icons/Edit_PAD_Down.png",
               "Icons/Edit_PAD_On.png", "Icons/Edit_PAD_OverOn.png", "Icons/Edit_PAD_DownOn.png");
    padButton.setClickingTogglesState (true);
    padButton.onClick = [this] { padButtonClicked(); };
}

//==============================================================================
void EditPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffebebeb));
}

void EditPanel::resized()
{
    auto W = getWidth();
    auto H = getHeight();
    auto top = juce::jmin (H, 70);

    headerBar.setBounds (0, 0, W, top);
    headerOverlay.setBounds (0, 0, W, top);

    juce::Rectangle<int> left (0, 0, W, 70);

    // Each button takes up to 70 pixels from what is left, and the last ones shrink to nothing in
    // a narrow window. At a width of 200 the first two get 70, the play button 60 and the other
    // two 0.
    for (auto* b : { &menuButton, &skipBackButton, &playButton, &skipForwardButton, &recordButton })
        b->setBounds (left.removeFromLeft (juce::jmin (left.getWidth(), 70)));

    positionLabel.setBounds (499, 8, 268, 34);
    positionLabel.setFont (juce::Font (34.0f));
    leftLevelMeter.setBounds (499, 44, 268, 5);
    rightLevelMeter.setBounds (499, 51, 268, 5);

    startCaption.setBounds (820, 11, 80, 16);
    endCaption.setBounds (820, 27, 80, 16);
    lengthCaption.setBounds (820, 43, 80, 16);
    startValueLabel.setBounds (904, 11, 69, 16);
    endValueLabel.setBounds (904, 27, 69, 16);
    lengthValueLabel.setBounds (904, 43, 69, 16);

    juce::Rectangle<int> right (0, 0, W, 70);

    // Laid out from the right edge inwards, so the first in the list is the outermost. At a width
    // of 1280 the pad button starts at 1210, then come 1140, 1070 and 1000.
    for (auto* b : { &padButton, &automaticButton, &timeStretchButton, &statusButton })
        b->setBounds (right.removeFromRight (juce::jmin (right.getWidth(), 70)));

    toolbar->setBounds (0, 70, W, 51);
    // setBounds calls resized only when the size changes. This call makes the toolbar lay itself
    // out again even with the same bounds, as when attachEdit calls resized after handing it a new
    // view state.
    toolbar->resized();

    if (editComponent != nullptr)
    {
        // 121 is the header's 70 plus the toolbar's 51. The limit keeps the height from going
        // negative: in a panel 100 high the timeline starts at 100 and has height 0.
        auto timelineTop = juce::jmin (H, 121);
        timelineArea.setBounds (0, timelineTop, W, H - timelineTop);
        editComponent->setBounds (timelineArea.getLocalBounds());
    }

    panelOverlay.setBounds (0, 0, W, H);
    sidePanel->setTitleBarHeight (70);

    if (padPanel != nullptr)
        padPanel->setBounds (0, top, W, H - top);
}

//==============================================================================
void EditPanel::menuButtonClicked()
{
    if (menuButton.getToggleState())
    {
        // Has the burger menu rebuilt from its model before the panel slides in, so that it opens
        // with current entries.
        menuItemsChanged();
        panelOverlay.setVisible (true);
        sidePanel->showOrHide (true);
    }
    else
    {
        panelOverlay.setVisible (false);
        sidePanel->showOrHide (false);
    }
}

// Moves the menu button between the header and the overlay as the side panel opens and closes. The
// visible overlay covers the header, so the button has to lie on it to remain usable for closing
// the menu. Both parents start at (0, 0), so the button keeps its place without new bounds.
void EditPanel::sidePanelShownOrHidden (bool shown)
{
    if (shown)
    {
        // The index is stored only while the button is in the header. If this ran again with the
        // button already on the overlay, the lookup would give -1, and the button would later
        // return in front of its siblings instead of to its old place.
        if (menuButton.getParentComponent() == &headerBar)
            menuButtonIndex = headerBar.getIndexOfChildComponent (&menuButton);

        menuButton.setToggleState (true, juce::dontSendNotification);
        menuButton.setVisible (true);
        panelOverlay.addChildComponent (menuButton);
    }
    else
    {
        panelOverlay.setVisible (false);
        // Without dontSendNotification the state change would count as a click, run
        // menuButtonClicked and call showOrHide again from inside its own callback.
        menuButton.setToggleState (false, juce::dontSendNotification);
        panelOverlay.removeChildComponent (&menuButton);
        menuButton.setVisible (true);
        headerBar.addChildComponent (menuButton, menuButtonIndex);
    }
}

void EditPanel::overlayClicked()
{
    panelOverlay.setVisible (false);

    if (sidePanel->isPanelShowing())
        sidePanel->showOrHide (false);

    if (padPanel != nullptr && padPanel->isVisible())
        padPanel->setVisible (false);
}

void EditPanel::closeSidePanel()
{
    panelOverlay.setVisible (false);

    if (sidePanel->isPanelShowing())
        sidePanel->showOrHide (false);
}

void EditPanel::padButtonClicked()
{
    // The panel's visibility decides, not the button's toggle state. Without a pad panel open is
    // false, so the overlay stays hidden and the commands stay available.
    auto open = padPanel != nullptr && ! padPanel->isVisible();

    if (padPanel != nullptr)
        padPanel->setVisible (open);

    // The overlay covers the other header buttons while the pads are open. The pad button must
    // then be raised above it, or there would be no way to close the pads with it; passing true
    // also gives it the keyboard focus.
    headerOverlay.setVisible (open);
    padButton.toFront (true);

    // While the pads are open they alone take the keyboard: every command of the screen rests.
    setCommandTarget (! open && edit != nullptr);
}

void EditPanel::setCommandTarget (bool active)
{
    // The flag is set before the manager is told, so that whatever asks for the command states as
    // a result already finds the new value.
    commandsActive = active;
    commandManager.setFirstCommandTarget (active ? this : nullptr);
    commandManager.commandStatusChanged();
}

//==============================================================================
std::pair<double, double> EditPanel::sumMeterLevels (const juce::Array<bool>& trackIsStereo, int numClients,
                                                     const LevelReader& readTrack, float masterLeftDb, float masterRightDb)
{
    // Decibels cannot be added directly, so each level becomes an amplitude, the amplitudes are
    // summed for each side, and the sum is turned back. Two tracks and a master at -20 dB each
    // give 0.1 + 0.1 + 0.1 = 0.3, which is about -10.5 dB.
    double left = 0.0, right = 0.0;

    // Stops at the smaller count, so a reader is never asked for a client that does not exist.
    // With 20 tracks and 16 clients, the first 16 tracks are counted.
    for (int i = 0; i < juce::jmin (trackIsStereo.size(), numClients); ++i)
    {
        auto l = readTrack (i, 0);
        // A mono track's single level counts on both sides, and its second channel is not read at
        // all.
        auto r = trackIsStereo[i] ? readTrack (i, 1) : l;
        left += std::pow (10.0, l / 20.0);
        right += std::pow (10.0, r / 20.0);
    }

    left += std::pow (10.0, masterLeftDb / 20.0);
    right += std::pow (10.0, masterRightDb / 20.0);

    // The logarithm of zero is not finite, so a sum of zero is reported as -100 dB.
    auto toDb = [] (double sum) { return sum > 0.0 ? 20.0 * std::log10 (sum) : -100.0; };
    return { toDb (left), toDb (right) };
}

void EditPanel::timerCallback()
{
    if (edit == nullptr)
        return;

    positionLabel.setText (formatTime (edit->getTransport().getCurrentPosition(), true), juce::dontSendNotification);

    auto& kettora = Application::getApp().kettoraManager;
    // An id of -1 stands for no connected mixer, which hides the button just as a missing manager
    // does.
    statusButton.setVisible (kettora != nullptr && kettora->currentModelId.load() != -1);

    juce::Array<bool> stereo;

    for (auto* t : getAllAudioTracks (*edit))
        stereo.add (EditOperations::isTrackStereo (*t));

    // Reading a level also clears it, so each tick shows what arrived since the last one, and a
    // second reader of the same client would take levels away from this one. The master levels
    // come from the panel itself, which attachMasterLevelClient registers as a client.
    auto meterLevels = sumMeterLevels (stereo, (int) inputMeterClients.size(),
                                  [this] (int client, int channel) { return inputMeterClients[(size_t) client]->getAndClearAudioLevel (channel).dB; },
                                  getAndClearAudioLevel (0).dB, getAndClearAudioLevel (1).dB);

    leftLevelMeter.setLevel (meterLevels.first);
    rightLevelMeter.setLevel (meterLevels.second);
}

//==============================================================================
void EditPanel::projectOpened (ProjectManager&, Project& project)
{
    // The name is stored before attachEdit runs, so code reached from there already sees the new
    // project's name.
    shownProjectName = project.getFile().getFileNameWithoutExtension();
    attachEdit();
}

void EditPanel::projectAboutToClose (ProjectManager&)
{
    detachEdit();
    shownProjectName = {};
}

void EditPanel::attachEdit()
{
    setCommandTarget (true);
    selectionManager->deselectAll();
    // The old timeline was built on the previous edit, so it is destroyed before edit is replaced
    // below.
    editComponent.reset();

    auto project = getProjectManager().getCurrentProject();
    edit = project != nullptr ? project->getEdit() : nullptr;

    if (edit == nullptr)
    {
        setCommandTarget (false);
        return;
    }

    edit->playInStopEnabled = true;
    auto& transport = edit->getTransport();
    transport.addChangeListener (this);
    transport.stop (false, false, true, false);
    startTimer (33);

    // With punch in and out on, the two loop points bound the recording: it can run from 0 to
    // recordingRangeEnd. Looping is switched off so that playback does not jump back at the second
    // point.
    edit->recordingPunchInOut = true;
    transport.looping = false;
    transport.loopPoint1 = 0.0;
    transport.loopPoint2 = recordingRangeEnd;

    setUpRecordingInputs();

    editComponent = std::make_unique<EditComponent> (*edit, *selectionManager);
    timelineArea.addAndMakeVisible (*editComponent);
    toolbar->setEditViewState (editComponent->getEditViewState());
    // resized places timelineArea and the timeline only when editComponent exists, so it has to
    // run again now that there is one.
    resized();

    // These listeners are added after the set-up above, so changes made to the edit's state there
    // do not call back into the panel. detachEdit has to remove each of them again.
    selectionManager->addChangeListener (this);
    edit->state.addListener (this);
    te::Clipboard::getInstance()->addChangeListener (this);

    if (auto master = edit->getMasterVolumePlugin())
        master->setVolumeDb (0.0f);

    // Must come after the set-up, which changes the edit, for instance its master volume. The
    // user's first undo then cannot take back something the screen did by itself.
    edit->getUndoManager().clearUndoHistory();
    updateTransportState();

    // A component can take the keyboard focus only while it is on screen.
    if (isShowing())
        grabKeyboardFocus();
}

void EditPanel::detachEdit()
{
    setCommandTarget (false);
    // Removes every listener of the selection manager, not just this panel. Anything else that
    // wants to hear about selections must register again after the next attach.
    selectionManager->removeAllChangeListeners();

    if (edit != nullptr)
    {
        auto& transport = edit->getTransport();
        // The panel stops listening before the transport is stopped, so the stop does not come
        // back to changeListenerCallback while the edit is being taken apart.
        transport.removeChangeListener (this);

        if (transport.isPlaying())
            transport.stop (false, false, true, false);

        edit->state.removeListener (this);
        te::Clipboard::getInstance()->removeChangeListener (this);
    }

    // The toolbar works with the view state that belongs to editComponent, so it is cleared first.
    // The timeline goes next, and the panel's hold on the edit is released after both.
    toolbar->clearEditViewState();
    editComponent.reset();
    edit.reset();
    stopTimer();
}

void EditPanel::attachMasterLevelClient()
{
    if (edit == nullptr)
        return;

    if (auto* context = edit->getTransport().ensureContextAllocated (false))
    {
        // This can run several times for one context, for example after an export. Removing the
        // panel first keeps it from being registered twice.
        context->masterLevels.removeClient (*this);
        context->masterLevels.addClient (*this);
    }
}

void EditPanel::updateTransportState()
{
    if (edit == nullptr)
        return;

    auto& transport = edit->getTransport();
    // dontSendNotification is essential here and below: a notifying change would run onClick, and
    // showing that playback has started would toggle it again.
    playButton.setToggleState (transport.isPlaying(), juce::dontSendNotification);
    recordButton.setToggleState (transport.isRecording(), juce::dontSendNotification);
    toolbar->updateButtonStates();

    if (editComponent != nullptr)
        timeStretchButton.setToggleState (editComponent->getEditViewState().timeStretchMode.get(), juce::dontSendNotification);

    auto range = EditOperations::getSelectedRange (*edit);
    startValueLabel.setText (formatTime (range.getStart(), true), juce::dontSendNotification);
    endValueLabel.setText (formatTime (range.getEnd(), true), juce::dontSendNotification);
    lengthValueLabel.setText (formatTime (range.getEnd() - range.getStart(), true), juce::dontSendNotification);
}

void EditPanel::editStateChanged()
{
    updateTransportState();

    if (editComponent != nullptr)
        editComponent->repaint();
}

void EditPanel::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    // The project keeps knowing the file of a region that goes, so a recording
    // is never forgotten because its last region was deleted.
    if (te::Clip::isClipState (child))
        if (auto project = getProjectManager().getCurrentProject())
        {
            auto source = child.getProperty (te::IDs::source).toString();

            // A region without a source property gives an empty string, and there is no file to
            // remember for it.
            if (source.isNotEmpty())
                project->addReferencedFile (source, true);
        }

    editStateChanged();
}

void EditPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (edit != nullptr && source == &edit->getTransport())
    {
        auto& transport = edit->getTransport();
        playButton.setToggleState (transport.isPlaying(), juce::dontSendNotification);
        recordButton.setToggleState (transport.isRecording(), juce::dontSendNotification);
        updateTransportState();
    }
    else if (source == selectionManager.get() || source == te::Clipboard::getInstance())
    {
        updateTransportState();
    }
    else if (source == &engine.getDeviceManager())
    {
        auto& devices = engine.getDeviceManager();

        if (devices.isWaveDeviceListOutOfDate())
            devices.rebuildWaveDeviceList();

        // Inputs are set up again only when the input device's name differs from the last one.
        // Another change, such as a new buffer size, leaves the present input set-up alone.
        if (devices.deviceManager.getAudioDeviceSetup().inputDeviceName != lastInputDeviceName)
            setUpRecordingInputs();
    }
}

//==============================================================================
void EditPanel::audioDeviceWillClose (KettoraManager&)
{
    // Kept until audioDeviceReopened restores it. Without an edit an empty list is stored, so
    // assignments saved for an earlier project are not kept for a later one.
    EditOperations::savedInputAssignments = edit != nullptr ? EditOperations::getInputAssignments (*edit)
                                                            : std::vector<EditOperations::InputAssignment>();
}

void EditPanel::audioDeviceReopened (KettoraManager&)
{
    if (edit == nullptr)
        return;

    // The master meter is registered again because the playback context may be a new one after the
    // device was closed. The input meters come last, once the inputs are assigned to their tracks
    // again.
    attachMasterLevelClient();
    EditOperations::restoreInputAssignments (*edit);
    reattachInputMeters();
}

void EditPanel::recordingStateChanged (KettoraManager&, bool recording)
{
    if (edit == nullptr)
        return;

    auto& transport = edit->getTransport();

    // The hook can only toggle, so it is called just when the two states differ. If the mixer
    // reports recording while the transport already records, nothing happens; a toggle there would
    // stop the recording.
    if (recording != transport.isRecording())
        EditHooks::toggleRecord (*this);
}

//==============================================================================
void EditPanel::showMessage (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text)
{
    if (messageBoxOverride != nullptr)
        messageBoxOverride (icon, title, text);
    else
        juce::AlertWindow::showMessageBoxAsync (icon, title, text);
}

void EditPanel::saveProject()
{
    auto project = getProjectManager().getCurrentProject();

    // With no project open there is nothing to save, and no message appears either.
    if (project == nullptr)
        return;

    auto result = project->saveWithResult();

    // A failed save is said out loud: the user must not believe the work is safe.
    if (result.wasOk())
        showMessage (juce::MessageBoxIconType::InfoIcon, {}, TRANS ("Saved."));
    else
        showMessage (juce::MessageBoxIconType::WarningIcon, {},
                     TRANS ("The project could not be saved.") + "\n" + result.getErrorMessage());
}

void EditPanel::showAbout()
{
    auto& app = Application::getApp();
    showMessage (juce::MessageBoxIconType::InfoIcon, TRANS ("About ORVANT Voxlane"),
                 app.getApplicationName() + "\n" + TRANS ("Version ") + app.getApplicationVersion()
                   + "   Build " + "0112" + "\n" + TRANS ("COPY_RIGHT"));
}

} // namespace Brevane
