#include "InputDevice.h"
#include "DeviceManager.h"
#include "Engine/model/Edit.h"
#include "Engine/playback/EditPlaybackContext.h"
#include "Engine/core/Engine.h"

namespace tracktion_engine
{

InputDevice::InputDevice (Engine& e, const juce::String& deviceName, DeviceType deviceType)
    : engine (e), name (deviceName), type (deviceType)
{
}

InputDevice::~InputDevice() = default;

void InputDevice::setEndToEnd (bool shouldMonitor)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (endToEnd.exchange (shouldMonitor) != shouldMonitor)
        restartEditsUsingDevice();
}

void InputDevice::setEnabled (bool shouldBeEnabled)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (enabled.exchange (shouldBeEnabled) != shouldBeEnabled)
        restartEditsUsingDevice();
}

void InputDevice::restartEditsUsingDevice()
{
    // Monitoring and enablement only change where the audio thread sends the
    // input, so the contexts' input routes are all that is made anew.
    for (auto* context : engine.getDeviceManager().getPlaybackContexts())
        if (context->getInputFor (*this) != nullptr)
            context->inputRoutingChanged();
}

juce::StringArray InputDevice::getMergeModeNames()
{
    return { "Overlay newly recorded clips onto edit",
             "Replace old clips in edit with new ones",
             "Don't make recordings from this device" };
}

} // namespace tracktion_engine
