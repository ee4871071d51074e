/*
 * Both overloads decide whether work on the card may start: the short one supplies the
 * application's manager and a message box, while the long one runs the tests and stops at the
 * first failure, so showAlert is called once at most.
 */
#include "DeviceReadiness.h"
#include "App/ApplicationHelpers.h"
#include "MIDI/KettoraManager/KettoraManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

bool checkDeviceReady (const KettoraManager& manager, bool forWriting, const std::function<void (const juce::String&)>& showAlert)
{
    // Tested first, so that without a model id the alert speaks of the connection and not of the
    // card.
    if (manager.currentModelId.load() == -1)
    {
        showAlert (TRANS ("Kettora is not connected."));
        return false;
    }

    auto cardText = TRANS ("Cannot access SD card. Please check if the SD card is not locked and inserted properly.");

    if (manager.sdState.load() == KettoraManager::Empty || (forWriting && manager.writeProtected.load()))
    {
        showAlert (cardText);
        return false;
    }

    return true;
}

bool checkDeviceReady (bool forWriting)
{
    return checkDeviceReady (getKettoraManager(), forWriting, [] (const juce::String& text)
    {
        // The box is asynchronous: the caller gets false before the user has dismissed it.
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, {}, text, TRANS ("OK"));
    });
}

} // namespace Brevane
