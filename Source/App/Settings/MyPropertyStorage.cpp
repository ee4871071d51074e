#include "MyPropertyStorage.h"

namespace Brevane
{

MyPropertyStorage::MyPropertyStorage (const juce::String& name)
    : tracktion_engine::PropertyStorage (name)
{
}

juce::File MyPropertyStorage::getSettingsFolderFor (const juce::String& applicationName)
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
               .getChildFile ("DULM")
               .getChildFile (applicationName);
}

juce::File MyPropertyStorage::getAppPrefsFolder()
{
    auto folder = getSettingsFolderFor (getApplicationName());

    // A folder that cannot be made is not reported: saving then fails quietly.
    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

} // namespace Brevane
