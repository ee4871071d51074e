/*
 * Shows a single toggle bound directly to the application settings, inside a modal dialog that
 * owns itself. The toggle reads the stored value when it is built and writes it back on each
 * click, so there is nothing to confirm or undo on closing.
 */
#include "PadSettingDialog.h"
#include "App/Settings/SettingKeys.h"
#include "Engine/tracktion_engine.h"

namespace Brevane
{

PadSettingComponent::PadSettingComponent()
{
    normaliseToggle.setButtonText (TRANS ("Normalize at assigning to PAD"));
    // Off when nothing has been stored yet. Setting the state without a notification keeps this
    // from counting as a user's change.
    normaliseToggle.setToggleState (tracktion_engine::ApplicationSettings::getInstance()
                                        ->getBoolValue (SettingKeys::padNormalizeAtAssigning, false),
                                    juce::dontSendNotification);
    normaliseToggle.onClick = [this]
    {
        tracktion_engine::ApplicationSettings::getInstance()
            ->setValue (SettingKeys::padNormalizeAtAssigning, normaliseToggle.getToggleState() ? 1 : 0);
    };

    addAndMakeVisible (normaliseToggle);
    setSize (420, 160);
}

void PadSettingComponent::resized()
{
    normaliseToggle.setBounds (20, 20, 300, 30);
}

//==============================================================================
PadSettingDialog::PadSettingDialog()
    : BrevaneDialogWindow (TRANS ("Sound Pad Settings"), false, true)
{
    setContent (std::make_unique<PadSettingComponent>());
    setResizable (false, false);
}

PadSettingDialog* PadSettingDialog::show()
{
    auto* dialog = new PadSettingDialog();
    dialog->centreAroundComponent (juce::TopLevelWindow::getActiveTopLevelWindow(), dialog->getWidth(), dialog->getHeight());
    // Returns at once rather than waiting for the dialog to close. The last argument hands
    // deletion to the modal manager, so callers must not delete the dialog.
    dialog->enterModalState (true, nullptr, true);
    return dialog;
}

} // namespace Brevane
