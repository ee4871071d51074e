/*
 * Draws and drives the sound pad and bank buttons, and fills the pop-up panel listing a bank's pad
 * files. BaseButton turns one mouse press into either an ordinary toggle click or a secondary
 * action, the latter by right click or by holding the button down. PadButton takes a dropped audio
 * file, asks first if the pad is occupied and the file comes from outside, then passes it through
 * onAssignFile to the job that copies it and assigns the copy. BankPropertyComponent shares
 * ownership of its bank and writes directly to the pads' cached values, so an edit there lands in
 * the project tree without undo.
 */
#include "PadButton.h"
#include "CopyFilesToSoundPadDirectory.h"
#include "App/AssetManager.h"
#include "App/Files/AudioFileImport.h"
#include "Edit/Files/FileTreeComponent.h"
#include "Engine/tracktion_engine.h"

namespace Brevane
{

//==============================================================================
void BaseButton::LongPressWatcher::timerCallback()
{
    // A juce::Timer repeats until stopped, so stopping it first gives one long press per mouse
    // press, however long the button is held.
    stopTimer();

    if (onLongPress != nullptr)
        onLongPress();
}

BaseButton::BaseButton (const juce::String& name)
    : juce::TextButton (name)
{
    setClickingTogglesState (true);
}

BaseButton::~BaseButton() = default;

void BaseButton::makeLongPressWatcher()
{
    // The lambda may capture this because the button owns the watcher.
    longPressWatcher = std::make_unique<LongPressWatcher>();
    longPressWatcher->onLongPress = [this]
    {
        // Set before the release arrives, so that internalClickCallback can swallow the click
        // belonging to this press. The visual state goes back to normal now, as the action may
        // open something while the finger is still down.
        longPressFired = true;
        setState (buttonNormal);

        if (secondaryAction != nullptr)
            secondaryAction();
    };
}

void BaseButton::mouseDown (const juce::MouseEvent& e)
{
    longPressFired = false;
    juce::TextButton::mouseDown (e);

    if (longPressWatcher != nullptr)
        longPressWatcher->startTimer (longPressMs);
}

void BaseButton::mouseDrag (const juce::MouseEvent& e)
{
    // Leaving the button cancels the pending long press, and dragging back in does not restart it:
    // only a new mouseDown does.
    if (longPressWatcher != nullptr && longPressWatcher->isTimerRunning() && ! contains (e.getPosition()))
        longPressWatcher->stopTimer();

    juce::TextButton::mouseDrag (e);
}

void BaseButton::mouseUp (const juce::MouseEvent& e)
{
    if (longPressWatcher != nullptr)
        longPressWatcher->stopTimer();

    // The base class delivers the click from inside this call, so longPressFired may be cleared
    // only afterwards; clearing it earlier would let a long press toggle the button as well.
    juce::TextButton::mouseUp (e);
    longPressFired = false;
}

void BaseButton::internalClickCallback (const juce::ModifierKeys& mods)
{
    if (longPressFired)
        return;

    // Returning without the base call means no toggle and no click message. With the flag set, a
    // right click is swallowed even when there is no secondaryAction.
    if (secondaryOnRightClick && mods.isRightButtonDown())
    {
        if (secondaryAction != nullptr)
            secondaryAction();

        return;
    }

    juce::TextButton::internalClickCallback (mods);
}

//==============================================================================
BankButton::BankButton (const juce::String& name)
    : BaseButton (name)
{
    secondaryOnRightClick = true;
    makeLongPressWatcher();

    setColour (juce::TextButton::buttonColourId, juce::Colour (0xffcccbcb));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xff6f6f6f));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff0071bc));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xfff2f2f2));
    // The ARGB value does not fit a positive int, so the cast stores the same bits as a negative
    // number; a reader has to convert back to an unsigned value to get the colour.
    getProperties().set ("overColor", (int) 0xff155681);
    getProperties().set ("downColor", (int) 0xff4f9dd1);
}

//==============================================================================
PadButton::PadButton (const juce::String& name, std::shared_ptr<Pad> p)
    : BaseButton (name), pad (std::move (p))
{
    // The box is shown asynchronously and the call returns at once; the answer comes later, true
    // only for result 1, the OK button.
    confirmOverwrite = [safeThis = juce::Component::SafePointer<PadButton> (this)] (std::function<void (bool)> answer)
    {
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, {},
                                            TRANS ("Overwrite the current file. Are you sure?"),
                                            TRANS ("OK"), TRANS ("Cancel"), nullptr,
                                            juce::ModalCallbackFunction::create ([answer] (int result) { answer (result == 1); }));
        juce::ignoreUnused (safeThis);
    };

    onAssignFile = [this] (const juce::File& file)
    {
        // Engine and folder are read when a file is dropped, so they can be set after
        // construction. Until there is an engine, nothing is assigned.
        if (engine != nullptr)
            assignFileToPad (*engine, soundPadFolder, pad, file);
    };
}

bool PadButton::isInterestedInFileDrag (const juce::StringArray& files)
{
    // The absolute path test comes before a juce::File is built, since that class expects a full
    // path. Drags of several files are refused, as a pad holds one sound.
    return engine != nullptr && files.size() == 1 && juce::File::isAbsolutePath (files[0])
            && isAudioFile (*engine, juce::File (files[0]), false);
}

void PadButton::filesDropped (const juce::StringArray& files, int, int)
{
    if (files.isEmpty() || ! juce::File::isAbsolutePath (files[0]))
        return;

    const juce::File file (files[0]);

    // A pad with a special function but no file counts as occupied too, because assigning a sound
    // clears that function.
    if (pad->getFilename().isEmpty() && pad->advanced.get().isEmpty())
    {
        assignFile (file);
        return;
    }

    // The answer can arrive after the button has been deleted, hence the SafePointer and the file
    // captured by value.
    confirmOverwrite ([safeThis = juce::Component::SafePointer<PadButton> (this), file] (bool ok)
    {
        if (ok && safeThis != nullptr)
            safeThis->assignFile (file);
    });
}

bool PadButton::isInterestedInDragSource (const SourceDetails& details)
{
    if (auto* tree = dynamic_cast<FileTreeComponent*> (details.sourceComponent.get()))
        return engine != nullptr && isAudioFile (*engine, tree->getSelectedFile (0), true);

    return false;
}

void PadButton::itemDropped (const SourceDetails& details)
{
    if (auto* tree = dynamic_cast<FileTreeComponent*> (details.sourceComponent.get()))
        assignFile (tree->getSelectedFile (0));
}

void PadButton::assignFile (const juce::File& file)
{
    if (onAssignFile != nullptr)
        onAssignFile (file);
}

//==============================================================================
juce::Font PadButtonLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return juce::Font (16.0f, juce::Font::plain);
}

void PadButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                 bool highlighted, bool down)
{
    auto fill = button.findColour (juce::TextButton::buttonColourId);

    if (down)
        fill = fill.contrasting (0.2f);
    else if (highlighted)
        fill = fill.contrasting (0.1f);

    // A button joined to a neighbour on any side gets no background at all.
    if (button.isConnectedOnLeft() || button.isConnectedOnRight() || button.isConnectedOnTop() || button.isConnectedOnBottom())
        return;

    const auto w = (float) std::max (0, button.getWidth() - 1);
    const auto h = (float) std::max (0, button.getHeight() - 1);
    constexpr float corner = 5.0f;

    if (button.getToggleState())
    {
        // The selection frame is made of nested fills. For a button 90 pixels wide, w is 89: blue
        // spans 0.5 to 89.5, white 2 to 88 and the body 3.5 to 86.5, leaving two rings of 1.5
        // pixels each.
        g.setColour (juce::Colour (0xff0071bc));
        g.fillRoundedRectangle (0.5f, 0.5f, w, h, corner);
        g.setColour (juce::Colours::white);
        g.fillRoundedRectangle (2.0f, 2.0f, std::max (0.0f, w - 3.0f), std::max (0.0f, h - 3.0f), corner);
    }

    juce::Rectangle<float> body (3.5f, 3.5f, std::max (0.0f, w - 6.0f), std::max (0.0f, h - 6.0f));
    g.setColour (fill);
    g.fillRoundedRectangle (body, corner);
    g.setColour (button.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (body, corner, 1.0f);

    // Half-transparent strip behind the name; drawButtonText centres the text in the same rows, 2
    // pixels in from either end, so the two rectangles must be changed together.
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    g.fillRoundedRectangle (8.0f, 8.0f, 68.0f, 17.0f, 2.0f);
}

void PadButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId);
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    g.setColour (colour);

    // The indents only decide whether there is room to draw; the text rectangle itself is fixed.
    // An unconnected, taller button 6 pixels wide has indents of 3 + 3 and gets no text, one of 7
    // pixels does.
    const auto cornerSize = std::min (button.getWidth(), button.getHeight()) / 2;
    const auto fontPart = juce::roundToInt (font.getHeight() * 0.6f);
    const auto leftIndent = std::min (fontPart, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent = std::min (fontPart, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));

    if (button.getWidth() - leftIndent - rightIndent > 0)
        g.drawFittedText (button.getButtonText(), 10, 8, 64, 17, juce::Justification::centred, 1);
}

//==============================================================================
BankPropertyComponent::BankPropertyComponent (std::shared_ptr<Bank> b)
    : bank (std::move (b))
{
    titleLabel.setText (bank->name.get(), juce::dontSendNotification);
    titleLabel.setFont (juce::Font (20.0f));
    titleLabel.setColour (juce::Label::textColourId, juce::Colour (0xff838383));
    titleLabel.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (titleLabel);

    for (int i = 0; i < PadAssign::numPadsPerBank; ++i)
    {
        auto label = std::make_unique<juce::Label>();
        label->setFont (juce::Font (18.0f));
        label->setMinimumHorizontalScale (1.0f);
        label->setColour (juce::Label::textColourId, juce::Colour (0xff4d4d4d));
        addAndMakeVisible (*label);
        padLabels.push_back (std::move (label));
    }

    deleteButton.setButtonText (TRANS ("Delete"));
    deleteButton.setShowText (false);
    deleteButton.setImages (getImageAsset ("Icons/PAD_Delete.png"));
    deleteButton.addListener (this);
    deleteButton.onClick = [this]
    {
        // Clears only the file names; colour, play method, volume and special function stay, and
        // the copied sound files are not deleted.
        for (auto& pad : bank->getPads())
            pad->filename = juce::String();

        updatePadLabels();
    };
    addAndMakeVisible (deleteButton);

    updatePadLabels();
    // Comes last because it triggers resized, which lays out the children created above.
    setSize (260, 230);
}

BankPropertyComponent::~BankPropertyComponent()
{
    deleteButton.removeListener (this);
}

void BankPropertyComponent::updatePadLabels()
{
    // A damaged project can have fewer pads in a bank: those lines stay empty.
    const auto& pads = bank->getPads();

    for (size_t i = 0; i < padLabels.size(); ++i)
    {
        juce::String text (juce::String ((int) i + 1) + " : ");

        if (i < pads.size())
            text << pads[i]->getFilename();

        padLabels[i]->setText (text, juce::dontSendNotification);
    }
}

void BankPropertyComponent::resized()
{
    titleLabel.setBounds (10, 15, 120, 19);
    // Placed before the labels, whose width depends on the button's: at 260 pixels they get 260 -
    // 31 - 20 = 209. The eighth line starts at 39 + 20 * 7 = 179.
    deleteButton.setBounds (getWidth() - 42, getHeight() - 42, 31, 31);

    for (size_t i = 0; i < padLabels.size(); ++i)
        padLabels[i]->setBounds (10, 39 + 20 * (int) i, getWidth() - deleteButton.getWidth() - 20, 18);
}

//==============================================================================
void openBankProperties (std::shared_ptr<Bank> bank, juce::Button& bankButton)
{
    if (bank == nullptr)
        return;

    // The call-out box takes ownership of the panel and deletes itself when dismissed. Without a
    // parent component it sits on the desktop, hence the screen coordinates.
    auto& box = juce::CallOutBox::launchAsynchronously (std::make_unique<BankPropertyComponent> (bank),
                                                        bankButton.getScreenBounds(), nullptr);
    box.setArrowSize (20.0f);

    // Posted so that the reset runs after the event now being handled, by which time the button
    // may be gone.
    juce::MessageManager::callAsync ([safeButton = juce::Component::SafePointer<juce::Button> (&bankButton)]
    {
        if (safeButton != nullptr)
        {
            safeButton->setState (juce::Button::buttonNormal);
            safeButton->repaint();
        }
    });
}

} // namespace Brevane
