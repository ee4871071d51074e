#include "KettoraManager.h"
#include "App/SettingKeys.h"
#include "Engine/tracktion_engine.h"

namespace Brevane
{

KettoraManager::KettoraManager()
{
    automaticClockSync = tracktion_engine::ApplicationSettings::getInstance()->getBoolValue (SettingKeys::automaticallySyncTime, false);
}

KettoraManager::~KettoraManager()
{
    stopTimer();
}

void KettoraManager::addListener (Listener* l)
{
    const juce::ScopedLock sl (listenerLock);

    if (l != nullptr)
        listeners.addIfNotAlreadyThere (l);
}

void KettoraManager::removeListener (Listener* l)
{
    const juce::ScopedLock sl (listenerLock);
    listeners.removeFirstMatchingValue (l);
}

void KettoraManager::timerCallback()
{
    // The mixer's ports are looked for here once the MIDI link exists; until then no mixer is ever found.
}

} // namespace Brevane
