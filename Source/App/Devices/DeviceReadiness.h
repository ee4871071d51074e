#pragma once

#include <juce_core/juce_core.h>

namespace Brevane
{

class KettoraManager;

/** The gate before any access to the mixer's card: false, after telling the user
    why, when no mixer is connected, the card is missing, or a write is wanted on
    a locked card. */
bool checkDeviceReady (bool forWriting);

/** The same check on a given manager, telling the user through showAlert. */
bool checkDeviceReady (const KettoraManager&, bool forWriting, const std::function<void (const juce::String&)>& showAlert);

} // namespace Brevane
