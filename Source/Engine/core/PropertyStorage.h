#pragma once

#include <juce_core/juce_core.h>

namespace tracktion_engine
{

/** The engine's own keys in the settings file. */
enum class SettingID
{
    renderSettings,
    knownPluginList,
    audioDeviceState,
    waveInStereoPairs,
    waveInEnabled,
    lastPluginScanPath
};

/** The key text under which a setting is stored. */
juce::String getSettingName (SettingID);

/** Where the engine keeps its settings and folders. The program derives from
    this to choose the settings folder; everything else defaults to the shared
    settings file (ApplicationSettings). */
class PropertyStorage
{
public:
    explicit PropertyStorage (const juce::String& applicationName);
    virtual ~PropertyStorage() = default;

    juce::String getApplicationName() const                 { return appName; }

    /** The folder holding the settings file; created when missing. */
    virtual juce::File getAppPrefsFolder();
    virtual juce::File getAppCacheFolder()                  { return getAppPrefsFolder(); }

    virtual juce::var getProperty (SettingID, const juce::var& defaultValue = {});
    virtual void setProperty (SettingID, const juce::var&);
    virtual void removeProperty (SettingID);

    virtual std::unique_ptr<juce::XmlElement> getXmlProperty (SettingID);
    virtual void setXmlProperty (SettingID, const juce::XmlElement&);

    virtual juce::var getPropertyItem (SettingID, const juce::String& item, const juce::var& defaultValue = {});
    virtual void setPropertyItem (SettingID, const juce::String& item, const juce::var&);
    virtual void removePropertyItem (SettingID, const juce::String& item);

    virtual std::unique_ptr<juce::XmlElement> getXmlPropertyItem (SettingID, const juce::String& item);
    virtual void setXmlPropertyItem (SettingID, const juce::String& item, const juce::XmlElement&);

    virtual juce::File getDefaultLoadSaveDirectory (const juce::String& label);
    virtual void setDefaultLoadSaveDirectory (const juce::String& label, const juce::File&);

    virtual juce::String getUserName();

private:
    const juce::String appName;

    JUCE_DECLARE_NON_COPYABLE (PropertyStorage)
};

} // namespace tracktion_engine
