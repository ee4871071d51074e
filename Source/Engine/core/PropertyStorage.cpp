/*
 * Translates setting ids into key text and passes reads and writes on to the shared
 * ApplicationSettings object; the only state held here is the application name. A setting has
 * either one value under its plain key or one value per item under a key extended with the item's
 * name. The XML variants use the same keys as the plain ones, so a later write through either form
 * goes to the same entry.
 */
#include "PropertyStorage.h"
#include "ApplicationSettings.h"

namespace tracktion_engine
{

juce::String getSettingName (SettingID id)
{
    switch (id)
    {
        // These strings are what the settings file holds, and some differ from the enumerator.
        // Changing one makes values saved under the old key unreachable.
        case SettingID::renderSettings:      return "renderSettings";
        case SettingID::knownPluginList:     return "knownPluginList64";
        case SettingID::audioDeviceState:    return "audiosettings";
        case SettingID::waveInStereoPairs:   return "waveInStereoPairs";
        case SettingID::waveInEnabled:       return "waveInEnabled";
        case SettingID::lastPluginScanPath:  return "lastPluginScanPath";
    }

    // Reached only by a value without a case above, such as a newly added enumerator.
    jassertfalse;
    return {};
}

// For waveInEnabled and the item "Mic 1" the key is "waveInEnabled_Mic 1".
static juce::String itemKey (SettingID id, const juce::String& item)
{
    return getSettingName (id) + "_" + item;
}

PropertyStorage::PropertyStorage (const juce::String& name)
    : appName (name)
{
}

juce::File PropertyStorage::getAppPrefsFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                      .getChildFile (appName);

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

juce::var PropertyStorage::getProperty (SettingID id, const juce::var& defaultValue)
{
    // The default is handed over as text, so a default of true becomes "1" and an omitted one an
    // empty string.
    return ApplicationSettings::getInstance()->getValue (getSettingName (id), defaultValue.toString());
}

void PropertyStorage::setProperty (SettingID id, const juce::var& value)
{
    ApplicationSettings::getInstance()->setValue (getSettingName (id), value);
}

void PropertyStorage::removeProperty (SettingID id)
{
    ApplicationSettings::getInstance()->removeValue (getSettingName (id));
}

std::unique_ptr<juce::XmlElement> PropertyStorage::getXmlProperty (SettingID id)
{
    return ApplicationSettings::getInstance()->getXmlValue (getSettingName (id));
}

void PropertyStorage::setXmlProperty (SettingID id, const juce::XmlElement& xml)
{
    ApplicationSettings::getInstance()->setValue (getSettingName (id), &xml);
}

juce::var PropertyStorage::getPropertyItem (SettingID id, const juce::String& item, const juce::var& defaultValue)
{
    return ApplicationSettings::getInstance()->getValue (itemKey (id, item), defaultValue.toString());
}

void PropertyStorage::setPropertyItem (SettingID id, const juce::String& item, const juce::var& value)
{
    ApplicationSettings::getInstance()->setValue (itemKey (id, item), value);
}

// Names one item's key only; other items under the same id keep theirs.
void PropertyStorage::removePropertyItem (SettingID id, const juce::String& item)
{
    ApplicationSettings::getInstance()->removeValue (itemKey (id, item));
}

std::unique_ptr<juce::XmlElement> PropertyStorage::getXmlPropertyItem (SettingID id, const juce::String& item)
{
    return ApplicationSettings::getInstance()->getXmlValue (itemKey (id, item));
}

void PropertyStorage::setXmlPropertyItem (SettingID id, const juce::String& item, const juce::XmlElement& xml)
{
    ApplicationSettings::getInstance()->setValue (itemKey (id, item), &xml);
}

juce::File PropertyStorage::getDefaultLoadSaveDirectory (const juce::String&)
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

// Nothing is stored here, so the getter above keeps answering with the documents folder. A
// subclass that remembers folders has to override both.
void PropertyStorage::setDefaultLoadSaveDirectory (const juce::String&, const juce::File&)
{
}

juce::String PropertyStorage::getUserName()
{
    return juce::SystemStats::getLogonName();
}

} // namespace tracktion_engine
