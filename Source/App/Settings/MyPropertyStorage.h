#pragma once

#include "Engine/tracktion_engine.h"

namespace Brevane
{

/** The engine's property storage for this program: the settings live in the
    user's application-data folder, then "DULM", then the (untranslated)
    application name. */
class MyPropertyStorage  : public tracktion_engine::PropertyStorage
{
public:
    explicit MyPropertyStorage (const juce::String& applicationName);

    /** The settings folder, created with its parents when missing. */
    juce::File getAppPrefsFolder() override;

    /** The folder for an application name, without creating it. */
    static juce::File getSettingsFolderFor (const juce::String& applicationName);
};

} // namespace Brevane
