#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

/** The base of the program's dialogs: a close button only, Escape closes, not
    resizable; the title bar can be hidden. */
class BrevaneDialogWindow  : public juce::DialogWindow
{
public:
    BrevaneDialogWindow (const juce::String& title, bool showTitleBar = true);
    ~BrevaneDialogWindow() override;

    void closeButtonPressed() override;

    static constexpr int titleBarHeight = 30;

    JUCE_DECLARE_NON_COPYABLE (BrevaneDialogWindow)
};

} // namespace Brevane
