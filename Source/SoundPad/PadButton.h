#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "App/Widgets/IconTextButton.h"
#include "PadAssign.h"

namespace tracktion_engine { class Engine; }

namespace Brevane
{

/** A button whose clicks toggle it, with an optional second action run by a
    right click and, when it has a long-press watcher, by holding it 500 ms. The
    release that ends a long press is not a click. */
class BaseButton  : public juce::TextButton
{
public:
    explicit BaseButton (const juce::String& name);
    ~BaseButton() override;

    std::function<void()> secondaryAction;
    bool secondaryOnRightClick = false;

    /** Fires once per press, 500 ms after it unless the press ends or leaves the button first. */
    struct LongPressWatcher  : public juce::Timer
    {
        std::function<void()> onLongPress;
        void timerCallback() override;
    };

    static constexpr int longPressMs = 500;

    LongPressWatcher* getLongPressWatcher() const noexcept  { return longPressWatcher.get(); }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

protected:
    void internalClickCallback (const juce::ModifierKeys&) override;
    void makeLongPressWatcher();

    std::unique_ptr<LongPressWatcher> longPressWatcher;
    bool longPressFired = false;

private:
    JUCE_DECLARE_NON_COPYABLE (BaseButton)
};

/** A bank selector; its second action (long press or right click) shows the bank's contents. */
class BankButton  : public BaseButton
{
public:
    explicit BankButton (const juce::String& name);

private:
    JUCE_DECLARE_NON_COPYABLE (BankButton)
};

/** One pad. Takes one audio file dropped from outside (asking first when the
    pad has a sound or a special function) or the File List's selected file, and
    assigns a copy of it to the pad. */
class PadButton  : public BaseButton,
                   public juce::FileDragAndDropTarget,
                   public juce::DragAndDropTarget
{
public:
    PadButton (const juce::String& name, std::shared_ptr<Pad>);

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    void assignFile (const juce::File&);

    std::shared_ptr<Pad> getPad() const noexcept    { return pad; }

    /** Where copies go and which engine reads the sounds; set by the panel. */
    tracktion_engine::Engine* engine = nullptr;
    juce::File soundPadFolder;

    /** Asks "Overwrite the current file. Are you sure?" and calls back with the
        answer; an asynchronous OK/Cancel box unless replaced. */
    std::function<void (std::function<void (bool)>)> confirmOverwrite;

    /** What assignFile does; a copy-in for the pad unless replaced. */
    std::function<void (const juce::File&)> onAssignFile;

private:
    std::shared_ptr<Pad> pad;

    JUCE_DECLARE_NON_COPYABLE (PadButton)
};

/** The pads' drawing: a rounded square in the pad's colour, a blue and white
    ring when selected, the name in a light box at the top. */
class PadButtonLookAndFeel  : public juce::LookAndFeel_V4
{
public:
    PadButtonLookAndFeel() = default;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
};

/** A bank's name, the file of each pad, and "Delete", which empties every pad's file at once. */
class BankPropertyComponent  : public juce::Component,
                               private juce::Button::Listener
{
public:
    explicit BankPropertyComponent (std::shared_ptr<Bank>);
    ~BankPropertyComponent() override;

    void updatePadLabels();
    void resized() override;

    juce::Label titleLabel;
    std::vector<std::unique_ptr<juce::Label>> padLabels;
    IconTextButton deleteButton { "delete@rectangle" };

private:
    std::shared_ptr<Bank> bank;

    void buttonClicked (juce::Button*) override {}
    void buttonStateChanged (juce::Button*) override {}

    JUCE_DECLARE_NON_COPYABLE (BankPropertyComponent)
};

/** Shows the bank's contents in a call-out pointing at its button. */
void openBankProperties (std::shared_ptr<Bank>, juce::Button& bankButton);

} // namespace Brevane
