#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

namespace tracktion_engine
{

/** The one settings file that the engine and the program share: "Settings.xml"
    in the first engine's preferences folder, XML, written 2000 ms after the last
    change and when the store is deleted at shutdown. Create it only once an
    Engine exists. */
class ApplicationSettings  : public juce::PropertiesFile,
                             private juce::DeletedAtShutdown
{
public:
    ApplicationSettings();
    ~ApplicationSettings() override;

    static constexpr int saveDelayMs = 2000;
    static juce::String getFileName()               { return "Settings.xml"; }
    static juce::PropertiesFile::Options getStorageOptions();

    JUCE_DECLARE_SINGLETON (ApplicationSettings, false)
};

} // namespace tracktion_engine
