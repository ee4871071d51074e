/*
 * Keeps the pad screen in step with the open project's value tree and runs the three card
 * transfers. A click on a pad or bank writes the selection to the tree; the tree's listener then
 * sets flags, and a later asynchronous update rebuilds the buttons or editors. These components
 * are deleted and made again, not refreshed, so delayed callbacks hold safe pointers to them. The
 * transfers share one job slot, and a receive holds back changes of editor until it ends.
 */
#include "PadPanel.h"
#include "PadCardJob.h"
#include "WaveEditPane.h"
#include "App/Application.h"
#include "App/Devices/DeviceReadiness.h"
#include "MIDI/TransferJobs/ExportSoundPadsThread.h"
#include "MIDI/TransferJobs/ImportSoundPadsThread.h"
#include "MIDI/TransferJobs/RestoreSoundPadsThread.h"
#include "Project/Project.h"

namespace te = tracktion_engine;

namespace Brevane
{

// The running card job of every panel: one at a time, the dialog is modal.
static RunningJobSlot currentJob;

//==============================================================================
PadViewState::PadViewState (juce::ValueTree padTree)
    : state (padTree.getOrCreateChildWithName (PadIDs::PadViewState, nullptr))
{
    // No undo manager is passed, so changing the selection is not an undoable step. A missing
    // property reads as 0.
    currentBank.referTo (state, PadIDs::currentBank, nullptr, 0);
    currentPad.referTo (state, PadIDs::currentPad, nullptr, 0);
}

int PadViewState::getBank() const
{
    // A stored bank outside the range, such as -3, reads as bank 0; the stored value itself is
    // left as it is.
    const int b = currentBank.get();
    return juce::isPositiveAndBelow (b, PadAssign::numBanks) ? b : 0;
}

int PadViewState::getPad() const
{
    // Unlike the bank, -1 is kept: it means that no pad is selected, as while the default sounds
    // load. Anything else out of range reads as pad 0.
    const int p = currentPad.get();
    return (p >= -1 && p < PadAssign::numPadsPerBank) ? p : 0;
}

//==============================================================================
PadPanel::PadPanel()
    : PadPanel (getApplicationEngine(), *Application::getApp().projectManager, Application::getApp().kettoraManager.get())
{
}

// The mixer link may be null. The panel then adds no listener to it, and the default checkDevice
// refuses every card action.
PadPanel::PadPanel (te::Engine& e, ProjectManager& pm, KettoraManager* k)
    : engine (e), projectManager (pm), kettora (k)
{
    titleLabel.setText (TRANS ("Sound Pad"), juce::dontSendNotification);
    defaultSoundsButton.setButtonText (TRANS ("Default Sounds"));
    sendButton.setButtonText (TRANS ("Sync to SD"));
    receiveButton.setButtonText (TRANS ("Sync from SD"));

    addAndMakeVisible (content);
    content.addAndMakeVisible (buttonArea);
    content.addAndMakeVisible (titleLabel);
    content.addAndMakeVisible (cardLabel);

    for (auto* b : { &defaultSoundsButton, &sendButton, &receiveButton })
    {
        b->setColour (juce::TextButton::buttonColourId, juce::Colour (0xffdadada));
        b->setColour (juce::TextButton::textColourOffId, juce::Colour (0xff6c6c6c));
        content.addAndMakeVisible (*b);
    }

    titleLabel.setFont (juce::Font (22.0f));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xff969696));
    cardLabel.setFont (juce::Font (22.0f));
    cardLabel.setJustificationType (juce::Justification::centred);
    cardLabel.setColour (juce::Label::textColourId, juce::Colour (0xff838383));

    sendButton.onClick = [this] { syncToSd(); };
    receiveButton.onClick = [this] { syncFromSd(); };
    defaultSoundsButton.onClick = [this] { loadDefaultSounds(); };

    // Needed before setProject, because rebuildButtons hands this object to each pad button.
    padLook = std::make_unique<PadButtonLookAndFeel>();

    // Without a mixer link this refuses silently; otherwise the text passed on by checkDeviceReady
    // is shown as a warning.
    checkDevice = [this] (bool forWriting)
    {
        if (kettora == nullptr)
            return false;

        return checkDeviceReady (*kettora, forWriting, [this] (const juce::String& text)
        {
            engine.getUIBehaviour().showWarningAlert ({}, text);
        });
    };

    setWantsKeyboardFocus (true);
    projectManager.addListener (this);

    if (kettora != nullptr)
        kettora->addListener (this);

    updateCardButtons();

    // A project opened before the listener was added sends this panel no projectOpened call, so it
    // is picked up here.
    if (auto open = projectManager.getCurrentProject())
        setProject (*open);
}

// The flag stops card label texts that are already queued. The pending update and the listeners go
// before the components, so that no callback reaches a half-destroyed panel.
PadPanel::~PadPanel()
{
    *alive = false;
    cancelPendingUpdate();
    projectManager.removeListener (this);

    if (kettora != nullptr)
        kettora->removeListener (this);

    padTree.removeListener (this);
    waveEditor.reset();
    padEditor.reset();
    // The pad buttons draw with padLook, so they must be deleted before it.
    padButtons.clear();
    bankButtons.clear();
    padLook.reset();
}

juce::File PadPanel::getSoundPadFolder() const
{
    return project != nullptr ? project->getSoundPadFolder() : juce::File();
}

void PadPanel::updateCardButtons()
{
    // The card jobs work on the open project's pads and folder.
    const bool hasProject = project != nullptr && padModel != nullptr;

    for (auto* b : { &defaultSoundsButton, &sendButton, &receiveButton })
        b->setEnabled (hasProject);
}

//==============================================================================
void PadPanel::projectOpened (ProjectManager&, Project& p)
{
    setProject (p);
}

void PadPanel::projectClosed (ProjectManager&)
{
    projectClosed();
}

// Moves the panel to another project. The listener leaves the old tree first and joins the new one
// last, so the set-up in between does not schedule a second rebuild.
void PadPanel::setProject (Project& p)
{
    padTree.removeListener (this);

    project = &p;
    padModel = p.getPadAssign();
    padTree = padModel != nullptr ? padModel->state : juce::ValueTree();
    viewState = std::make_unique<PadViewState> (padTree);

    // Pads without a file are skipped: an empty name would resolve to the sound folder itself.
    if (padModel != nullptr)
        for (auto& bank : padModel->getBanks())
            for (auto& pad : bank->getPads())
                if (pad->getFilename().isNotEmpty())
                    p.addReferencedFile (p.getSoundPadFolder().getChildFile (pad->getFilename()).getFullPathName(), false);

    rebuildButtons();
    updateSelection();

    // Comes after the set-up above, which may have added the view state child to the tree.
    if (padModel != nullptr)
        padModel->clearChanged();

    padTree.addListener (this);
    updateCardButtons();
}

// The model, the view state and the buttons stay until the next setProject. The null project is
// what disables the card buttons and makes getSoundPadFolder return an empty file.
void PadPanel::projectClosed()
{
    padTree.removeListener (this);
    removePadEditor();
    waveEditor.reset();
    project = nullptr;
    updateCardButtons();
}

void PadPanel::removePadEditor()
{
    if (padEditor != nullptr)
        buttonArea.removeChildComponent (padEditor.get());

    padEditor.reset();
}

//==============================================================================
void PadPanel::valueTreeChanged()
{
    markAndUpdate (needsRebuild);
}

// Every property change remakes the buttons, since their text, colour and toggle state are set
// only when they are built. The selection and the file name also decide which editors are shown,
// so they set the second flag too. Choosing pad 3 therefore remakes the buttons and then the
// editors, while a colour change leaves the editors alone.
void PadPanel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    markAndUpdate (needsRebuild);

    if (property == PadIDs::currentBank || property == PadIDs::currentPad)
    {
        markAndUpdate (needsSelection);
    }
    else if (property == PadIDs::filename)
    {
        auto name = tree[PadIDs::filename].toString();

        // Registers a newly assigned file at once, as setProject does for the files already there.
        // Clearing a pad registers nothing.
        if (name.isNotEmpty() && project != nullptr)
            project->addReferencedFile (project->getSoundPadFolder().getChildFile (name).getFullPathName(), false);

        markAndUpdate (needsSelection);
    }
}

void PadPanel::handleAsyncUpdate()
{
    if (compareAndReset (needsRebuild))
        rebuildButtons();

    if (compareAndReset (needsSelection))
        updateSelection();
}

//==============================================================================
juce::String PadPanel::getPadButtonText (const Pad& pad)
{
    // A special function wins over the file: a pad set to bleep shows "Bleep" even when it also
    // has a file name.
    const auto advanced = pad.advanced.get();

    if (advanced == padAdvancedBleep)   return TRANS ("Bleep");
    if (advanced == padAdvancedReverb)  return TRANS ("Effect");

    return PadPropertyComponent::getDisplayName (pad.getFilename());
}

// Makes a button for every bank but pad buttons only for the shown one. All old buttons are
// deleted, so a button's own click handler must not call this directly; it goes through the tree
// and the asynchronous update. Without a model both arrays stay empty.
void PadPanel::rebuildButtons()
{
    bankButtons.clear();
    padButtons.clear();

    if (padModel == nullptr || viewState == nullptr)
        return;

    const auto& banks = padModel->getBanks();
    const int shownBank = viewState->getBank();

    for (int b = 0; b < (int) banks.size(); ++b)
    {
        auto* button = bankButtons.add (new BankButton ("@rectangle"));
        button->setButtonText (juce::String (b + 1));
        button->setRadioGroupId (2);
        button->setWantsKeyboardFocus (false);
        button->setMouseClickGrabsKeyboardFocus (false);
        buttonArea.addAndMakeVisible (button);

        button->onClick = [this, b]
        {
            // Clicking the bank already shown changes nothing. Another bank starts at its pad 0,
            // and the old pad's editor goes at once instead of waiting for the update.
            if (viewState != nullptr && b != viewState->getBank())
            {
                viewState->currentBank = b;
                viewState->currentPad = 0;
                removePadEditor();
                resized();
            }
        };

        auto bank = banks[(size_t) b];
        // The call-out opens from a later message, and a rebuild may delete the button before
        // then, hence the safe pointer. The captured bank stays alive by itself.
        button->secondaryAction = [bank, safeButton = juce::Component::SafePointer<BankButton> (button)]
        {
            juce::MessageManager::callAsync ([bank, safeButton]
            {
                if (safeButton != nullptr)
                    openBankProperties (bank, *safeButton);
            });
        };

        button->setToggleState (b == shownBank, juce::dontSendNotification);
    }

    // getBank() only limits the index to numBanks; the model's own list is checked here before it
    // is indexed.
    if (juce::isPositiveAndBelow (shownBank, (int) banks.size()))
    {
        const auto& pads = banks[(size_t) shownBank]->getPads();
        const int shownPad = viewState->getPad();

        for (int p = 0; p < (int) pads.size(); ++p)
        {
            auto pad = pads[(size_t) p];
            auto* button = padButtons.add (new PadButton (pad->name.get(), pad));
            button->engine = &engine;
            button->soundPadFolder = getSoundPadFolder();
            button->setColour (juce::TextButton::textColourOffId, juce::Colours::black);
            button->setColour (juce::TextButton::textColourOnId, juce::Colours::black);
            button->setRadioGroupId (1);
            button->setColour (juce::TextButton::buttonColourId, juce::Colour (padColourToArgb (pad->color.get())));
            button->setLookAndFeel (padLook.get());
            button->setButtonText (getPadButtonText (*pad));
            buttonArea.addAndMakeVisible (button);

            button->onClick = [this, p, safeButton = juce::Component::SafePointer<PadButton> (button)]
            {
                // Buttons 1 to 8 form a radio group, so a click can also turn another one off.
                // Only a button that is on writes its index, so one being switched off cannot take
                // over the selection.
                if (safeButton != nullptr && safeButton->getToggleState() && viewState != nullptr)
                    viewState->currentPad = p;
            };

            // Shows the stored selection without running onClick, which would write it back to the
            // tree.
            button->setToggleState (p == shownPad, juce::dontSendNotification);
        }
    }

    resized();
}

void PadPanel::updateSelection()
{
    // While a receive runs the editors stay as they are; syncFromSd's callback clears the flag and
    // calls this again.
    if (receiving || viewState == nullptr)
        return;

    content.setVisible (true);

    // getBank() gives at least 0, so it is pad -1 that leads here: the wave editor closes and no
    // new editor is made.
    if (viewState->getBank() < 0 || viewState->getPad() < 0)
    {
        waveEditor.reset();
    }
    else
    {
        juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<PadPanel> (this)]
        {
            if (safeThis != nullptr)
                safeThis->showPadEditor();
        });
    }

    if (auto* parent = getParentComponent())
        parent->resized();
}

// Reads the selection afresh, because it may have changed since this call was posted.
void PadPanel::showPadEditor()
{
    if (viewState == nullptr || padModel == nullptr || viewState->getPad() < 0)
        return;

    auto pad = padModel->getPad (viewState->getBank(), viewState->getPad());

    if (pad == nullptr)
        return;

    // An editor marked as transferring is kept until the receive has ended; otherwise a new one
    // replaces it, even for the same pad.
    if (padEditor == nullptr || ! padEditor->transferring)
    {
        removePadEditor();
        padEditor = std::make_unique<PadPropertyComponent> (pad, engine, getSoundPadFolder(), kettora);
        // Only x, y and width last: resized() sets the height to that of the panel.
        padEditor->setBounds (468, 20, 294, 294);
        buttonArea.addAndMakeVisible (*padEditor);

        // Looks the wave editor up when called, as the one present now may have been replaced or
        // removed by then.
        padEditor->onShowWaveEditor = [this]
        {
            if (waveEditor != nullptr)
                waveEditor->setVisible (true);
        };
    }

    if (waveEditor != nullptr)
    {
        // A pending update spares the wave editor for one round. This call clears the flag and
        // posts another selection update; that one comes back here, finds the flag false and
        // replaces the editor.
        if (waveEditor->pendingUpdate)
        {
            waveEditor->pendingUpdate = false;

            juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<PadPanel> (this)]
            {
                if (safeThis != nullptr)
                    safeThis->updateSelection();
            });

            resized();
            return;
        }

        waveEditor.reset();
    }

    // A pad without a file gets no wave editor, and the old one is already gone.
    if (pad->getFilename().isNotEmpty() && project != nullptr)
    {
        waveEditor = std::make_unique<WaveEditPane> (pad, engine, getSoundPadFolder(), project->getFile());
        content.addAndMakeVisible (*waveEditor);
    }

    resized();
}

//==============================================================================
juce::String PadPanel::getCardLabelText (juce::uint8 sdState, juce::uint64 capacity, juce::uint64 used)
{
    if (sdState == KettoraManager::AppWrite || sdState == KettoraManager::AppRead)
        return {};

    // A report with more used than there is must not show a wrapped-around free space.
    const auto freeBytes = used < capacity ? capacity - used : (juce::uint64) 0;
    const auto freeMb = (float) freeBytes * (1.0f / 1048576.0f);

    // The total is cut to whole megabytes, the free space keeps one decimal. With a capacity of
    // 33554432 and 1572864 used, 31981568 bytes are free and the text is "SD[30.5MB/32MB]".
    return "SD[" + juce::String::formatted ("%.1f", (double) freeMb) + "MB/"
             + juce::String ((int) (capacity >> 20)) + "MB]";
}

void PadPanel::connectionStateChanged (KettoraManager&)
{
    // The dashes stay until the next card status report brings figures.
    cardLabel.setText ("SD[--MB/--MB]", juce::dontSendNotification);
}

void PadPanel::sdCardStatusChanged (KettoraManager& manager, juce::uint64 capacity, juce::uint64 used, bool, juce::uint8)
{
    // Called on the MIDI input thread: build the text here, touch the label there.
    auto text = getCardLabelText (manager.sdState.load(), capacity, used);

    // The lambda shares the flag, so it can still be read after the panel is gone; members are
    // touched only while it is true. The destructor clears it on the same message thread, so the
    // panel cannot vanish between test and use.
    juce::MessageManager::callAsync ([this, flag = alive, text]
    {
        if (*flag)
            cardLabel.setText (text, juce::dontSendNotification);
    });
}

//==============================================================================
void PadPanel::syncToSd()
{
    // checkDevice comes last because it may show a warning; the other conditions just return.
    if (project == nullptr || padModel == nullptr || kettora == nullptr || ! checkDevice (true))
        return;

    auto model = padModel;
    auto job = std::make_shared<ExportSoundPadsThread> (*kettora, *model, getSoundPadFolder());
    // The callback does nothing, but its capture keeps the model alive while the job, which was
    // given a reference to it, runs on, even if another project is opened.
    startPadCardJob (engine, currentJob, job, TRANS ("Sending to Kettora..."), 500,
                     [model] (const juce::Result&) {});
}

bool PadPanel::isCardJobRunning() noexcept
{
    return currentJob != nullptr;
}

void PadPanel::syncFromSd()
{
    if (project == nullptr || padModel == nullptr || kettora == nullptr || ! checkDevice (false))
        return;

    auto model = padModel;
    auto job = std::make_shared<ImportSoundPadsThread> (*kettora, *model, getSoundPadFolder());

    // Set before the job starts, so that pad changes it makes cannot replace the editors halfway
    // through.
    receiving = true;

    if (padEditor != nullptr)
        padEditor->transferring = true;

    const bool started = startPadCardJob (engine, currentJob, job, TRANS ("Receiving from Kettora ..."), 500,
        [model, safeThis = juce::Component::SafePointer<PadPanel> (this)] (const juce::Result&)
        {
            if (safeThis == nullptr)
                return;

            safeThis->receiving = false;

            if (safeThis->padEditor != nullptr)
                safeThis->padEditor->transferring = false;

            // Catches up with the selection changes that were held back during the receive.
            safeThis->updateSelection();
        });

    // A refused start never runs the callback above, so both flags are taken back here.
    if (! started)
    {
        receiving = false;

        if (padEditor != nullptr)
            padEditor->transferring = false;
    }
}

void PadPanel::loadDefaultSounds()
{
    if (project == nullptr || padModel == nullptr || viewState == nullptr || ! checkDevice (true))
        return;

    std::shared_ptr<ProgressableJob> job;

    // A replacement job maker takes precedence and needs no mixer link here. If neither way gives
    // a job, the method returns before it touches the selection.
    if (makeRestoreJob != nullptr)
        job = makeRestoreJob();
    else if (kettora != nullptr)
        job = std::make_shared<RestoreSoundPadsThread> (*kettora, *padModel, getSoundPadFolder());

    if (job == nullptr)
        return;

    // Deselects the pad and closes its wave editor before the job starts. When the job has
    // settled, pad 0 is stored again, and the tree's listener brings the editors back.
    viewState->currentPad = -1;
    waveEditor.reset();

    auto model = padModel;
    const bool started = startPadCardJob (engine, currentJob, job, TRANS ("Default Sounds"), 1000,
        [model, safeThis = juce::Component::SafePointer<PadPanel> (this)] (const juce::Result&)
        {
            if (safeThis != nullptr && safeThis->viewState != nullptr)
                safeThis->viewState->currentPad = 0;
        });

    if (! started)
        viewState->currentPad = 0;
}

//==============================================================================
void PadPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffebebeb));
    g.setColour (juce::Colour (0xffdbdbdb));
    g.fillRoundedRectangle (buttonArea.getBounds().toFloat(), 5.0f);

    auto area = buttonArea.getBounds();
    g.setColour (juce::Colour (0x809c9c9c));
    // The divider stands at the pad editor's left edge: 64 for the button area plus 468 inside it
    // gives 532.
    g.drawVerticalLine (532, (float) area.getY() + 20.0f, (float) area.getBottom() - 20.0f);
}

void PadPanel::resized()
{
    const int w = getWidth(), h = getHeight();

    content.setBounds (0, 0, w, h);
    titleLabel.setBounds (70, 53, 100, 22);
    cardLabel.setBounds (111, 97, 375, 25);
    buttonArea.setBounds (64, 83, 789, 333);

    if (padEditor != nullptr)
        padEditor->setBounds (padEditor->getX(), padEditor->getY(), padEditor->getWidth(), h);

    // Four pads to a row, 99 apart and 84 wide, which leaves gaps of 15. Pad 5 is in column 1 of
    // row 1, at x 39 + 99 = 138 and y 47 + 99 = 146.
    for (int i = 0; i < padButtons.size(); ++i)
        padButtons[i]->setBounds (39 + 99 * (i % 4), 47 + 99 * (i / 4), 84, 84);

    for (int i = 0; i < bankButtons.size(); ++i)
        bankButtons[i]->setBounds (42 + 49 * i, 255, 30, 30);

    if (waveEditor != nullptr)
    {
        // The wave editor takes what is left below the pads: in a 900 by 700 panel it is 772 by
        // 212 at (64, 449). A panel of 488 or less in height leaves it no height.
        auto r = getLocalBounds();
        r.removeFromTop (449);
        r.removeFromLeft (64);
        r.removeFromRight (64);
        r.removeFromBottom (39);
        waveEditor->setBounds (r);
    }

    // The row begins 37 above the panel's bottom edge, just below the wave editor, which ends 39
    // above it. Send covers x 60 to 170 and receive 182 to 292.
    auto bottom = getLocalBounds();
    bottom.removeFromLeft (60);
    bottom.removeFromBottom (7);
    auto row = bottom.removeFromBottom (30);
    sendButton.setBounds (row.removeFromLeft (110));
    row.removeFromLeft (12);
    receiveButton.setBounds (row.removeFromLeft (110));

    defaultSoundsButton.setBounds (713, 38, 142, 37);
}

} // namespace Brevane
