/*
 * Sets up dialogs of fixed size and closes them according to whether they are modal.
 */
#include "BrevaneDialogWindow.h"

namespace Brevane
{

BrevaneDialogWindow::BrevaneDialogWindow (const juce::String& title, bool showTitleBar)
    : juce::DialogWindow (title,
                          juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                          true, true)
{
    setTitleBarButtonsRequired (juce::DocumentWindow::closeButton, false);
    setTitleBarHeight (showTitleBar ? titleBarHeight : 0);
    setResizable (false, false);
}

BrevaneDialogWindow::~BrevaneDialogWindow() = default;

void BrevaneDialogWindow::closeButtonPressed()
{
    // Leaving the modal state passes 0 to its callbacks; a dialog that is not modal is only
    // hidden.
    if (isCurrentlyModal())
        exitModalState (0);
    else
        setVisible (false);
}

} // namespace Brevane
