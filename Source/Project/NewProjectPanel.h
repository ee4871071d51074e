#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of the "New Project" and "Duplicate Project" dialogs: asks for
    a name and a location, refuses what cannot become a new project folder, and
    hands the accepted values to its owner. It creates nothing itself. */
class NewProjectPanel  : public juce::Component
{
public:
    /** In duplicate mode the "Blank Track Name" choice is hidden and always off. */
    explicit NewProjectPanel (bool duplicateMode);
    ~NewProjectPanel() override;

    /** Called once after a successful Create, when the dialog has been told to
        close: the cleaned name, the location as typed, the blank-track-names choice. */
    std::function<void (const juce::String& name, const juce::String& location, bool blankTrackNames)> onCreate;

    /** Shows why a Create was refused; a warning box unless replaced (tests). */
    std::function<void (const juce::String& message)> showRefusal;

    /** What a Create decides on a name and a location: the refusal to show
        (empty when accepted) and the name after cleaning. */
    struct Check
    {
        juce::String refusal;
        juce::String name;
    };

    /** The checks of Create, in their order: an empty name, a location that is not
        the full path of an existing folder, something already at the target, a
        name that starts with a dot. */
    static Check check (const juce::String& typedName, const juce::String& location);

    /** Create: checks, then closes the dialog and calls onCreate. */
    void create();

    bool keyPressed (const juce::KeyPress&) override;

    juce::TextEditor& getNameEditor() noexcept          { return *nameEditor; }
    juce::TextEditor& getLocationEditor() noexcept      { return *locationEditor; }
    juce::ToggleButton& getBlankTrackNameToggle() noexcept { return *blankTrackNameToggle; }
    juce::Button& getCreateButton() noexcept            { return *createButton; }
    juce::Button& getCancelButton() noexcept            { return *cancelButton; }
    juce::Button& getBrowseButton() noexcept            { return *browseButton; }

    static constexpr int width = 746, height = 419;

private:
    void chooseLocation();
    void cancel();

    std::unique_ptr<juce::Label> nameLabel;
    std::unique_ptr<juce::TextEditor> nameEditor;
    std::unique_ptr<juce::Label> locationLabel;
    std::unique_ptr<juce::TextEditor> locationEditor;
    std::unique_ptr<juce::TextButton> browseButton;
    std::unique_ptr<juce::TextButton> createButton;
    std::unique_ptr<juce::TextButton> cancelButton;
    std::unique_ptr<juce::ToggleButton> blankTrackNameToggle;

    JUCE_DECLARE_WEAK_REFERENCEABLE (NewProjectPanel)
    JUCE_DECLARE_NON_COPYABLE (NewProjectPanel)
};
