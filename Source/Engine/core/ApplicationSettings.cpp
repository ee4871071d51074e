#include "ApplicationSettings.h"
#include "Engine.h"
#include "PropertyStorage.h"

namespace tracktion_engine
{

JUCE_IMPLEMENT_SINGLETON (ApplicationSettings)

static juce::File getSettingsFile()
{
    auto engines = Engine::getEngines();

    // The settings live in the first engine's folder, so nothing may use them before an engine exists.
    jassert (! engines.isEmpty());

    if (engines.isEmpty())
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (ApplicationSettings::getFileName());

    return engines.getFirst()->getPropertyStorage().getAppPrefsFolder().getChildFile (ApplicationSettings::getFileName());
}

juce::PropertiesFile::Options ApplicationSettings::getStorageOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = saveDelayMs;
    options.ignoreCaseOfKeyNames = false;
    options.commonToAllUsers = false;
    return options;
}

ApplicationSettings::ApplicationSettings()
    : juce::PropertiesFile (getSettingsFile(), getStorageOptions())
{
}

ApplicationSettings::~ApplicationSettings()
{
    clearSingletonInstance();
}

} // namespace tracktion_engine
