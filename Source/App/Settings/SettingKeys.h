#pragma once

namespace Brevane::SettingKeys
{

// The program's keys in "Settings.xml". Keys whose change must survive a crash
// are saved at once by whoever writes them.
inline constexpr const char* language               = "Language";
inline constexpr const char* updateMessageHash      = "UpdateInformation_MessageHash";   // saved at once
inline constexpr const char* updateVersionHash      = "UpdateInformation_VersionHash";   // saved at once
inline constexpr const char* updateServer           = "UpdateInformation_Server";        // scheme, host and port
inline constexpr const char* automaticallySyncTime  = "automatically_sync_time";         // saved at once
inline constexpr const char* padNormalizeAtAssigning = "PAD_NormalizeAtAssigning";
inline constexpr const char* uploadShortcutUrls     = "upload_shortcut_urls";

} // namespace Brevane::SettingKeys

#include <juce_core/juce_core.h>

namespace Brevane
{

/** True for the keys whose change must reach the disk at once. */
bool isSavedAtOnce (const juce::String& key);

/** Writes a program setting; keys that must survive a crash are saved at once,
    the others by the settings file's save delay. */
void writeSetting (const juce::String& key, const juce::var& value);

} // namespace Brevane
