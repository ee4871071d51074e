/*
 * Builds the editor for one pad and turns its controls into changes of the shared pad, files in
 * the pad folder, or card jobs. Control handlers write to the pad; its state tree then notifies
 * the editor, which posts a refresh that reads everything back, so the pad stays the single source
 * of what is shown. File choosing and card transfers finish later, so their callbacks hold the pad
 * itself or a SafePointer to the editor. The call-out for special functions works on the same
 * shared pad, and its changes reach the editor through that notification.
 */
#include "PadPropertyComponent.h"
#include "CopyFilesToSoundPadDirectory.h"
#include "PadCardJob.h"
#include "App/AssetManager.h"
#include "App/Devices/DeviceReadiness.h"
#include "MIDI/KettoraManager/KettoraManager.h"
#include "MIDI/TransferJobs/ExportSingleSoundPadThread.h"
#include "MIDI/TransferJobs/ImportSingleSoundPadThread.h"
#include "Engine/tracktion_engine.h"

namespace te = tracktion_engine;

namespace Brevane
{

// One card job at a time across every editor; a job's completion must not
// depend on the editor that started it still being there.
static RunningJobSlot runningPadJob;

// buttonClicked tells swatches from the other buttons by this id, so no other button that reports
// to the editor may use it. Radio groups work among siblings, which is why the call-out's own
// group does not interfere.
static constexpr int swatchRadioGroup = 1;

//==============================================================================
void PadColorButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                                      bool highlighted, bool down)
{
    // Read from the button rather than from the background argument, so a chosen swatch keeps its
    // own colour and is marked by the check alone.
    auto colour = button.findColour (juce::TextButton::buttonColourId);

    if (down)
        colour = colour.contrasting (0.2f);
    else if (highlighted)
        colour = colour.contrasting (0.05f);

    // Buttons joined to a neighbour need flat edges where they meet, so they get the stock drawing
    // instead of a pill.
    if (button.isConnectedOnLeft() || button.isConnectedOnRight() || button.isConnectedOnTop() || button.isConnectedOnBottom())
    {
        juce::LookAndFeel_V4::drawButtonBackground (g, button, background, highlighted, down);
        return;
    }

    const auto w = (float) button.getWidth();
    const auto h = (float) button.getHeight();
    // The half-pixel inset keeps the outline inside the button. A 28 by 28 swatch gives a 27 by 27
    // shape with a radius of 14, which looks like a disc. The lower limit of zero covers a button
    // that has no size yet.
    juce::Rectangle<float> pill (0.5f, 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f));

    g.setColour (colour);
    g.fillRoundedRectangle (pill, h / 2.0f);
    g.setColour (juce::Colour (0xff313131));
    g.drawRoundedRectangle (pill, h / 2.0f, 0.5f);

    if (button.getToggleState())
    {
        auto check = getImageAsset ("Icons/Check_White.png");

        if (check.isValid())
        {
            // The image is drawn at half its pixel size so that it stays sharp on high-density
            // displays.
            const int iw = check.getWidth() / 2, ih = check.getHeight() / 2;
            g.setColour (juce::Colours::black);
            g.drawImage (check, (button.getWidth() - iw) / 2, (button.getHeight() - ih) / 2, iw, ih,
                         0, 0, check.getWidth(), check.getHeight(), true);
        }
    }
}

//==============================================================================
SpecialAssignComponent::SpecialAssignComponent (std::shared_ptr<Pad> p)
    : pad (std::move (p))
{
    titleLabel.setText (TRANS ("Special Effect"), juce::dontSendNotification);
    titleLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xfff2f2f2));
    titleLabel.setFont (juce::Font (20.0f));
    titleLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (titleLabel);

    noneButton.setButtonText (TRANS ("None"));
    bleepButton.setButtonText (TRANS ("Bleep(Mute all other inputs)"));
    effectButton.setButtonText (TRANS ("Effect"));

    // Shows the pad's present choice once; the buttons are not updated if the pad changes while
    // the call-out is open. A value that matches none of the three cases leaves every button off.
    const auto advanced = pad->advanced.get();

    for (auto* b : { &noneButton, &bleepButton, &effectButton })
    {
        b->setRadioGroupId (1000);
        addAndMakeVisible (*b);
    }

    if (advanced.isEmpty())                     noneButton.setToggleState (true, juce::dontSendNotification);
    else if (advanced == padAdvancedReverb)     effectButton.setToggleState (true, juce::dontSendNotification);
    else if (advanced == padAdvancedBleep)      bleepButton.setToggleState (true, juce::dontSendNotification);

    // Clears only the special function. The other two choices also drop the file name, so a pad
    // never gets both a sound and a special function from here.
    noneButton.onClick = [this] { pad->advanced = juce::String(); };
    // Two properties change in a row, and each one notifies the editor. Its refresh is posted to
    // the message queue, so it runs after both writes and doesn't show a half-changed pad.
    bleepButton.onClick = [this]
    {
        pad->advanced = juce::String (padAdvancedBleep);
        pad->filename = juce::String();
    };
    effectButton.onClick = [this]
    {
        pad->advanced = juce::String (padAdvancedReverb);
        pad->filename = juce::String();
    };

    setSize (428, 182);
}

void SpecialAssignComponent::resized()
{
    titleLabel.setBounds (0, 0, getWidth(), 44);
    noneButton.setBounds (74, 48, 250, 22);
    bleepButton.setBounds (74, 81, 250, 22);
    effectButton.setBounds (74, 114, 250, 22);
}

//==============================================================================
PadPropertyComponent::PadPropertyComponent (std::shared_ptr<Pad> p, te::Engine& e, const juce::File& folder, KettoraManager* k)
    : pad (std::move (p)), engine (e), soundPadFolder (folder), kettora (k)
{
    setName ("PadPropertyComponent");

    // Two rows of five: swatch 7 has column 2, so x is 64 + 39 * 2 = 142 and y is 132. The number
    // given as the component name survives the clearing of the text, and buttonClicked reads it
    // back as the index into the colour table.
    for (int i = 0; i < 10; ++i)
    {
        auto* swatch = swatches.add (new juce::TextButton (juce::String (i)));
        swatch->setButtonText ({});
        const int k5 = i % 5;
        swatch->setBounds (64 + 39 * k5, i < 5 ? 93 : 132, 28, 28);
        swatch->setRadioGroupId (swatchRadioGroup);
        swatch->setClickingTogglesState (true);
        swatch->addListener (this);
        addAndMakeVisible (swatch);
    }

    fileNameField.setName ("FileName");
    fileNameField.setBounds (45, 50, 189, 30);
    fileNameField.setMultiLine (false);
    fileNameField.setReturnKeyStartsNewLine (false);
    fileNameField.setScrollbarsShown (true);
    fileNameField.setCaretVisible (true);
    fileNameField.setPopupMenuEnabled (true);
    fileNameField.setIndents (4, 4);
    fileNameField.setBorder (juce::BorderSize<int> (0));
    fileNameField.setFont (juce::Font (18.0f));
    addAndMakeVisible (fileNameField);

    unassignButton.setButtonText (TRANS ("Unassign"));
    unassignButton.setImages (getImageAsset ("Icons/PAD_Delete.png"));
    unassignButton.setShowText (false);
    unassignButton.setBounds (237, 230, 42, 42);
    unassignButton.addListener (this);
    addAndMakeVisible (unassignButton);

    advancedButton.setButtonText (TRANS ("Advanced"));
    advancedButton.setBounds (189, 181, 88, 42);
    advancedButton.addListener (this);
    addAndMakeVisible (advancedButton);

    importButton.setButtonText (TRANS ("Import"));
    importButton.setImages (getImageAsset ("Icons/PAD_Import.png"));
    importButton.setShowIcon (false);
    importButton.setBounds (45, 230, 88, 42);
    importButton.addListener (this);
    addAndMakeVisible (importButton);

    playMethodBox.setEditableText (false);
    playMethodBox.setJustificationType (juce::Justification::centredLeft);
    playMethodBox.setTextWhenNothingSelected ({});
    playMethodBox.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    playMethodBox.setBounds (45, 181, 136, 42);
    addAndMakeVisible (playMethodBox);

    titleLabel.setFont (juce::Font (20.0f, juce::Font::plain));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    titleLabel.setEditable (false, false, false);
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xff838383));
    titleLabel.setBounds (45, 20, 150, 24);
    addAndMakeVisible (titleLabel);

    chooseButton.setButtonText (juce::String::fromUTF8 ("\xe2\x80\xa6"));
    chooseButton.setBounds (248, 50, 30, 30);
    addAndMakeVisible (chooseButton);

    waveEditButton.setImages (getImageAsset ("Icons/PAD_WaveEdit.png"));
    waveEditButton.setShowText (false);
    waveEditButton.setBounds (296, 184, 39, 39);
    addAndMakeVisible (waveEditButton);

    exportButton.setButtonText (TRANS ("Export"));
    exportButton.setImages (getImageAsset ("Icons/PAD_Export.png"));
    exportButton.setShowIcon (false);
    exportButton.setBounds (141, 230, 88, 42);
    exportButton.addListener (this);
    addAndMakeVisible (exportButton);

    setSize (600, 400);

    // From here on any change to the pad, from this editor or elsewhere, leads to a refresh. The
    // destructor must undo this because the pad is shared and can outlive the editor.
    pad->state.addListener (this);

    titleLabel.setText (TRANS ("Bank") + juce::String (pad->getBankIndex() + 1) + "-" + juce::String (pad->getIndexInBank() + 1),
                        juce::dontSendNotification);

    // The field should not grab the focus while the editor opens.
    fileNameField.setWantsKeyboardFocus (false);
    // Posted so that it takes effect only after the current opening code has returned; the editor
    // may already be gone by then.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<PadPropertyComponent> (this)]
    {
        if (safeThis != nullptr)
            safeThis->fileNameField.setWantsKeyboardFocus (true);
    });

    fileNameField.onReturnKey = [this] { renameFile(); };
    chooseButton.onClick = [this] { chooseFile(); };

    // The buttons keep only a pointer to this object, so the editor owns it and has to detach it
    // from them before it is destroyed.
    swatchLookAndFeel = std::make_unique<PadColorButtonLookAndFeel>();
    const auto colours = getPadColours();

    for (int i = 0; i < swatches.size(); ++i)
    {
        auto* swatch = swatches[i];
        // Indexed without a check, so the colour table needs at least as many rows as there are
        // swatches. The same holds in update().
        const auto& row = colours[(size_t) i];
        swatch->setLookAndFeel (swatchLookAndFeel.get());
        swatch->setColour (juce::TextButton::buttonColourId, juce::Colour (row.argb));
    }

    playMethodBox.setName (TRANS ("Play Method"));

    for (auto& method : getPadPlayMethods())
        playMethodBox.addItem (method.label, method.id);

    // The box deals in numeric ids while the pad stores a key, so the selected id is translated
    // through a copy of the table captured here.
    playMethodBox.onChange = [this, methods = getPadPlayMethods()]
    {
        for (auto& m : methods)
            if (m.id == playMethodBox.getSelectedId())
                pad->playmethod = m.key;
    };

    waveEditButton.onClick = [this]
    {
        if (onShowWaveEditor != nullptr)
            onShowWaveEditor();
    };

    launchFileChooser = getNativeFileChooserLauncher();
    // Asks whether the device can be used: false for receiving, true for sending. Without a device
    // manager the answer is no and nothing is reported; otherwise problems are shown through the
    // engine's alert.
    checkDevice = [this] (bool forWriting)
    {
        if (kettora == nullptr)
            return false;

        return checkDeviceReady (*kettora, forWriting, [this] (const juce::String& text)
        {
            engine.getUIBehaviour().showWarningAlert ({}, text);
        });
    };

    // Comes last because it selects among the swatches and play methods filled in above.
    update();
}

PadPropertyComponent::~PadPropertyComponent()
{
    *alive = false;
    pad->state.removeListener (this);

    // Members are destroyed in reverse order of declaration, which would delete the look-and-feel
    // while the swatches still point to it. Detaching and deleting them here avoids that.
    for (auto* swatch : swatches)
        swatch->setLookAndFeel (nullptr);

    swatches.clear();
}

// The leading slash makes the stored relative name look like a full path, so File can split it
// without consulting the working directory. "drums/Snare.1.wav" becomes "Snare.1", as only the
// last extension is cut.
juce::String PadPropertyComponent::getDisplayName (const juce::String& filename)
{
    if (filename.isEmpty())
        return {};

    return juce::File::createFileWithoutCheckingPath ("/" + filename).getFileNameWithoutExtension();
}

// A special function takes precedence over a file name. The field can be edited only when it shows
// a file, since renaming needs one to work on.
void PadPropertyComponent::update()
{
    const auto advanced = pad->advanced.get();
    const auto filename = pad->getFilename();

    if (advanced == padAdvancedBleep)
    {
        fileNameField.setText (TRANS ("Bleep"), true);
        fileNameField.setReadOnly (true);
    }
    else if (advanced == padAdvancedReverb)
    {
        fileNameField.setText (TRANS ("Effect"), true);
        fileNameField.setReadOnly (true);
    }
    else if (filename.isNotEmpty())
    {
        fileNameField.setText (getDisplayName (filename), true);
        fileNameField.setReadOnly (false);
    }
    else
    {
        fileNameField.setText ({}, true);
        fileNameField.setReadOnly (true);
    }

    const auto colours = getPadColours();
    const auto current = padColourToArgb (pad->color.get());

    // Both the resolved colour and the stored name must match, so two rows of equal colour are not
    // both marked. No notification is sent, as that would come back as a click and write to the
    // pad.
    for (int i = 0; i < swatches.size(); ++i)
        swatches[i]->setToggleState (colours[(size_t) i].argb == current && pad->color.get() == colours[(size_t) i].name,
                                     juce::dontSendNotification);

    // The asynchronous notification makes onChange run later and store the key that was just read,
    // so the value stays the same and no further refresh follows.
    for (auto& method : getPadPlayMethods())
        if (method.key == pad->playmethod.get())
            playMethodBox.setSelectedId (method.id, juce::sendNotificationAsync);

    // Looks at the text rather than the file name, so a pad set to Bleep or Effect can be exported
    // too.
    const bool hasSomething = fileNameField.getText().isNotEmpty();
    exportButton.setEnabled (hasSomething);
    waveEditButton.setEnabled (hasSomething);
}

void PadPropertyComponent::resized()
{
    // The wave editor lives in the panel below; this button is not offered.
    waveEditButton.setVisible (false);
}

// Refreshing in a later message lets a handler that sets several properties finish first. The
// SafePointer covers an editor closed in the meantime.
void PadPropertyComponent::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<PadPropertyComponent> (this)]
    {
        if (safeThis != nullptr)
            safeThis->update();
    });
}

void PadPropertyComponent::buttonClicked (juce::Button* button)
{
    if (button->getRadioGroupId() == swatchRadioGroup)
    {
        // Choosing a swatch also sends a click for the one that is switched off by the radio
        // group; only the one that ends up on may set the colour.
        if (button->getToggleState())
        {
            const auto n = button->getName().getIntValue();
            const auto colours = getPadColours();

            if (n >= 0 && n < (int) colours.size())
                pad->color = colours[(size_t) n].name;
        }

        return;
    }

    if (button == &unassignButton)
    {
        // Only the pad's reference is cleared; the sound file stays in the folder.
        pad->filename = juce::String();
        fileNameField.setText ({}, true);
    }
    else if (button == &advancedButton)
    {
        openSpecialCallOut();
    }
    else if (button == &importButton)
    {
        importFromDevice();
    }
    else if (button == &exportButton)
    {
        exportToDevice();
    }
}

// Trimming serves only the test for emptiness, so spaces around a name are kept. "kick.2" passes,
// while "a..b" and "a/b" do not.
bool PadPropertyComponent::isUsableNewName (const juce::String& text)
{
    if (text.trim().isEmpty() || text == "." || text == "..")
        return false;

    if (text.containsAnyOf ("/\\:") || text.contains (".."))
        return false;

    // Rejects control characters such as tabs or line breaks, which pasted text can contain.
    for (auto c : text)
        if (c < 0x20 || c == 0x7f)
            return false;

    return true;
}

bool PadPropertyComponent::renameFile()
{
    const auto text = fileNameField.getText();

    // The field's text names a file in the pad folder; anything that would
    // reach outside it, or name nothing, is refused.
    if (! isUsableNewName (text) || pad->getFilename().isEmpty())
        return false;

    // The stored name is relative to the pad folder, and so is the new one.
    auto oldFile = soundPadFolder.getChildFile (pad->getFilename());
    auto newName = text + ".wav";
    auto newFile = soundPadFolder.getChildFile (newName);

    // The parent test catches text that getChildFile would take as a path of its own. An unchanged
    // name is refused as well: "kick" for a pad that uses kick.wav finds that file already there.
    if (newFile.getParentDirectory() != soundPadFolder || newFile.exists() || ! oldFile.existsAsFile())
        return false;

    if (! oldFile.moveFileTo (newFile))
        return false;

    // Set only after the move has succeeded, so a failed rename leaves the pad pointing to its old
    // file.
    pad->filename = newName;
    return true;
}

void PadPropertyComponent::chooseFile()
{
    FileChooserSetup setup;
    setup.title = TRANS ("Select audio file");
    setup.startFolder = engine.getPropertyStorage().getDefaultLoadSaveDirectory ("Audio File");
    setup.patterns = engine.getAudioFileFormatManager().getWildcardForAllFormats();
    setup.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // The callback may run after this editor has closed, so it captures the engine, the folder and
    // the shared pad instead of this. The engine is held as a plain pointer and must outlive the
    // chooser.
    auto* enginePtr = &engine;
    auto folder = soundPadFolder;
    auto padToAssign = pad;

    launchFileChooser (setup, [enginePtr, folder, padToAssign] (const juce::File& chosen)
    {
        // Closes the engine's open audio files first, so that an existing file in use doesn't
        // block the copy.
        enginePtr->getAudioFileManager().releaseAllFiles();

        if (chosen == juce::File() || chosen.isDirectory())
            return;

        assignFileToPad (*enginePtr, folder, padToAssign, chosen);

        // Stored under the same key that supplies the start folder, so the next chooser opens
        // where this one ended.
        if (auto parent = chosen.getParentDirectory(); parent.getFullPathName().isNotEmpty())
            enginePtr->getPropertyStorage().setDefaultLoadSaveDirectory ("Audio File", parent);
    });
}

bool PadPropertyComponent::importFromDevice()
{
    if (kettora == nullptr || checkDevice == nullptr || ! checkDevice (false))
        return false;

    auto job = std::make_shared<ImportSingleSoundPadThread> (*kettora, pad, soundPadFolder);
    // Set before the start so that the completion callback, whenever it comes, is the last to
    // touch the flag. If no job starts there is no completion to wait for, and it is reset below.
    transferring = true;

    auto started = startPadCardJob (engine, runningPadJob, job, TRANS ("Receiving from Kettora ..."), 500,
                                    [safeThis = juce::Component::SafePointer<PadPropertyComponent> (this)] (const juce::Result&)
                                    {
                                        if (safeThis != nullptr)
                                            safeThis->transferring = false;
                                    });
    if (! started)
        transferring = false;

    return started;
}

// Needs a device that is ready for writing. It leaves the transferring flag alone, which stands
// for receiving only, and passes no completion callback.
bool PadPropertyComponent::exportToDevice()
{
    if (kettora == nullptr || checkDevice == nullptr || ! checkDevice (true))
        return false;

    auto job = std::make_shared<ExportSingleSoundPadThread> (*kettora, pad, soundPadFolder);
    return startPadCardJob (engine, runningPadJob, job, TRANS ("Sending to Kettora..."), 500, {});
}

void PadPropertyComponent::openSpecialCallOut()
{
    auto content = std::make_unique<SpecialAssignComponent> (pad);

    if (showSpecialCallOut != nullptr)
    {
        // The content is still owned here and is destroyed on return, so the hook must not keep
        // the reference.
        showSpecialCallOut (*content);
        return;
    }

    // Has to be read now, because the content is moved into the call-out box below.
    const auto contentHeight = content->getHeight();
    auto* top = getTopLevelComponent();
    auto window = top != nullptr ? top->getScreenBounds() : getScreenBounds();

    // The box takes over the content and deletes itself when dismissed, so only a reference is
    // used from here on.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), window, nullptr);
    box.setArrowSize (0.0f);

    // Limits the box to a band in the middle of the window. For a window from 0 to 800 and content
    // 182 high, the target starts at 618, the margin is 309, and the box must fit between 309 and
    // 491. A window lower than the content gives a negative margin, which counts as zero.
    auto pointAt = window.withTop (std::max (window.getY(), window.getBottom() - contentHeight));
    const auto margin = (window.getHeight() - contentHeight) / 2;
    auto fitIn = window.withTrimmedTop (std::max (0, margin)).withTrimmedBottom (std::max (0, margin));
    box.updatePosition (pointAt, fitIn.isEmpty() ? window : fitIn);
}

} // namespace Brevane
