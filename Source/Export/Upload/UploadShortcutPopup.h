#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "UploadShortcutList.h"

namespace Brevane
{

/** A small editor of the first three stored upload shortcuts: a text field and
    an "Access" button per row. "Access" opens the row's web address and stores
    the three rows as the new list. */
class UploadShortcutPopup  : public juce::Component
{
public:
    UploadShortcutPopup();
    ~UploadShortcutPopup() override;

    static constexpr int numRows = 3;

    /** Opens the row's text when it is a web address (see isOpenableUploadAddress)
        and then stores the three rows, empty ones included. Anything else is
        neither opened nor stored. */
    void accessRow (int row);

    /** The browser; replaced by tests. */
    BrowserLauncher openInBrowser = getDefaultBrowserLauncher();

    juce::TextEditor& getField (int row)            { return *fields[(size_t) row]; }
    juce::TextButton& getAccessButton (int row)     { return *buttons[(size_t) row]; }

    void resized() override;

private:
    std::array<std::unique_ptr<juce::TextEditor>, numRows> fields;
    std::array<std::unique_ptr<juce::TextButton>, numRows> buttons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UploadShortcutPopup)
};

/** Shows a popup in a call-out box without an arrow, centred in the opener's
    window (the export dialog, itself centred on the main window); a click
    outside or Escape dismisses it. */
void showUploadShortcutPopup (juce::Component& opener);

} // namespace Brevane
