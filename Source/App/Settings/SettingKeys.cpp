/*
 * Writes program settings through the engine's settings object, and forces a save straight after
 * the change for the few keys that must not wait.
 */
#include "SettingKeys.h"
#include "Engine/tracktion_engine.h"

namespace Brevane
{

bool isSavedAtOnce (const juce::String& key)
{
    return key == SettingKeys::updateMessageHash
        || key == SettingKeys::updateVersionHash
        || key == SettingKeys::automaticallySyncTime;
}

void writeSetting (const juce::String& key, const juce::var& value)
{
    auto* settings = tracktion_engine::ApplicationSettings::getInstance();
    settings->setValue (key, value);

    if (isSavedAtOnce (key))
        settings->save();
}

} // namespace Brevane
