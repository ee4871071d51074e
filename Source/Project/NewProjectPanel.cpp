/*
 * Builds the form that asks for a project's name and location, checks the entries and hands them
 * to a callback. Create and Return both end in one submit path, which reads the fields, runs the
 * checks and stops at the first refusal, leaving the dialog open. Once the entries pass, the
 * dialog leaves its modal state before the callback runs, so nothing after that point may depend
 * on the panel. Browsing for a folder finishes later through a weak reference, since the panel may
 * be gone by then.
 */
#include "NewProjectPanel.h"
#include "App/ApplicationHelpers.h"
#include "App/Files/ProjectFiles.h"

namespace
{
    constexpr float fieldFontHeight = 20.0f;

    std::unique_ptr<juce::Label> makeLabel (const juce::String& name, const juce::String& text)
    {
        auto label = std::make_unique<juce::Label> (name, text);
        label->setFont (juce::Font (fieldFontHeight, juce::Font::plain).withTypefaceStyle ("Regular"));
        label->setJustificationType (juce::Justification::centredRight);
        label->setEditable (false, false, false);
        return label;
    }

    std::unique_ptr<juce::TextEditor> makeEditor (const juce::String& name)
    {
        auto editor = std::make_unique<juce::TextEditor> (name);
        editor->setMultiLine (false);
        editor->setReturnKeyStartsNewLine (false);
        editor->setReadOnly (false);
        editor->setScrollbarsShown (true);
        editor->setCaretVisible (true);
        editor->setPopupMenuEnabled (true);
        editor->setFont (juce::Font (fieldFontHeight));
        return editor;
    }
}

NewProjectPanel::NewProjectPanel (bool duplicateMode)
{
    // The labels reach further left than their text needs in English, so that
    // longer translations fit at full size; their right edges stay by the fields.
    nameLabel = makeLabel ("labelProjectName", TRANS ("Project Name"));
    addAndMakeVisible (*nameLabel);
    // The right edge is at 40 + 218 = 258, which leaves 37 pixels before the name field at 295.
    nameLabel->setBounds (40, 104, 218, 24);

    nameEditor = makeEditor ("textEditorProjectName");
    addAndMakeVisible (*nameEditor);
    nameEditor->setBounds (295, 104, 310, 30);

    locationLabel = makeLabel ("labelProjectLocation", TRANS ("Project Location"));
    addAndMakeVisible (*locationLabel);
    locationLabel->setBounds (40, 157, 218, 30);

    locationEditor = makeEditor ("textEditorProjectLocation");
    addAndMakeVisible (*locationEditor);
    locationEditor->setBounds (294, 157, 269, 30);
    locationEditor->setText (Brevane::getProjectsFolder().getFullPathName(), false);

    browseButton = std::make_unique<juce::TextButton> ("textButtonRefLocation@rectangle");
    browseButton->setButtonText (TRANS ("..."));
    addAndMakeVisible (*browseButton);
    // The location field ends at 294 + 269 = 563, so this leaves an 11 pixel gap and ends at 604,
    // level with the Create button (473 + 131).
    browseButton->setBounds (574, 157, 30, 30);
    browseButton->onClick = [this] { chooseLocation(); };

    createButton = std::make_unique<juce::TextButton> ("textButtonCreare@positive@default");
    createButton->setButtonText (TRANS ("Create"));
    addAndMakeVisible (*createButton);
    createButton->setBounds (473, 272, 131, 44);
    createButton->onClick = [this] { create(); };

    cancelButton = std::make_unique<juce::TextButton> ("textButtonCancel");
    cancelButton->setButtonText (TRANS ("Cancel"));
    addAndMakeVisible (*cancelButton);
    cancelButton->setBounds (138, 272, 131, 44);
    cancelButton->onClick = [this] { cancel(); };

    blankTrackNameToggle = std::make_unique<juce::ToggleButton> ("new toggle button");
    blankTrackNameToggle->setButtonText (TRANS ("Blank Track Name"));
    addAndMakeVisible (*blankTrackNameToggle);
    blankTrackNameToggle->setBounds (461, 221, 150, 24);

    // The toggle is hidden but still exists and is off, so create() can read it in both modes and
    // passes false here.
    if (duplicateMode)
    {
        blankTrackNameToggle->setToggleState (false, juce::dontSendNotification);
        blankTrackNameToggle->setVisible (false);
    }

    nameEditor->onReturnKey = [this] { create(); };
    locationEditor->onReturnKey = [this] { create(); };

    // The default way to show a refusal. The box is asynchronous, so create() has returned before
    // the user dismisses it.
    showRefusal = [] (const juce::String& message)
    {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, {}, message);
    };

    // Lets the panel itself take the focus, so that keyPressed() can catch Return when neither
    // text field has it.
    setWantsKeyboardFocus (true);
    setSize (width, height);
}

NewProjectPanel::~NewProjectPanel()
{
    // Nulls the weak references, so a folder chooser that finishes after this finds no panel and
    // leaves it alone.
    masterReference.clear();
}

// Returns the first refusal that applies together with the cleaned name; an empty refusal means
// the entries are accepted. It looks at the disk but creates nothing.
NewProjectPanel::Check NewProjectPanel::check (const juce::String& typedName, const juce::String& location)
{
    // Only a name with no character at all is empty: blanks are a name.
    if (typedName.isEmpty())
        return { TRANS ("Enter Project name"), {} };

    // Path separators are dropped, so "a/b" becomes "ab": one folder name, not a nested path. The
    // later tests and the callback use this form, not the typed text.
    auto name = juce::File::createLegalFileName (typedName);

    // A relative or missing location would put the project wherever the program
    // happens to run from, or nowhere; it must name a folder that is there.
    if (! juce::File::isAbsolutePath (location) || ! juce::File (location).isDirectory())
        return { TRANS ("The project location must be the full path of an existing folder."), name };

    // A name cleaned down to nothing targets the location itself, which exists.
    if (juce::File (location + juce::File::getSeparatorString() + name).exists())
        return { TRANS ("Project Already exist"), name };

    // Comes after the existence test, so a typed ".demo" that is already there is reported as
    // existing, and only a new one gets this message.
    if (name.startsWithChar ('.'))
        return { TRANS ("You cannot create a project that starts with \".\"."), name };

    return { {}, name };
}

void NewProjectPanel::create()
{
    auto location = locationEditor->getText();
    auto blankTrackNames = blankTrackNameToggle->getToggleState();
    auto result = check (nameEditor->getText(), location);

    if (result.refusal.isNotEmpty())
    {
        if (showRefusal != nullptr)
            showRefusal (result.refusal);

        return;
    }

    // The dialog deletes the panel once it has left its modal state; the
    // callback is held here so that it outlives it.
    auto callback = onCreate;

    // Outside a dialog the cast gives null and the callback below still runs.
    if (auto* dialog = dynamic_cast<juce::DialogWindow*> (getTopLevelComponent()))
        dialog->exitModalState (0);

    if (callback != nullptr)
        callback (result.name, location, blankTrackNames);
}

bool NewProjectPanel::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey)
    {
        create();
        return true;
    }

    return false;
}

void NewProjectPanel::chooseLocation()
{
    auto chooser = std::make_shared<juce::FileChooser> (TRANS ("Choose Location"), Brevane::getProjectsFolder(), juce::String(), true);

    Brevane::runFileChooser (chooser, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                             [safeThis = juce::WeakReference<NewProjectPanel> (this)] (const juce::FileChooser& fc)
                             {
                                 auto folder = fc.getResult();

                                 // A cancelled chooser gives an empty File, and the typed location
                                 // then stays as it was.
                                 if (safeThis != nullptr && folder != juce::File())
                                     safeThis->locationEditor->setText (folder.getFullPathName(), true);
                             });
}

// Leaves without calling onCreate; outside a dialog it does nothing.
void NewProjectPanel::cancel()
{
    // As the dialog's close button: the dialog closes and deletes the panel.
    if (auto* dialog = dynamic_cast<juce::DialogWindow*> (getTopLevelComponent()))
        dialog->userTriedToCloseWindow();
}
