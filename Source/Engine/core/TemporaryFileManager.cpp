#include "TemporaryFileManager.h"
#include "Engine.h"
#include "PropertyStorage.h"

namespace tracktion_engine
{

TemporaryFileManager::TemporaryFileManager (Engine& e)
    : engine (e)
{
}

juce::File TemporaryFileManager::getTempDirectory() const
{
    auto folder = engine.getPropertyStorage().getAppCacheFolder().getChildFile ("Temporary");

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

juce::File TemporaryFileManager::getTempFile (const juce::String& fileName) const
{
    return getTempDirectory().getChildFile (juce::File::createLegalFileName (fileName));
}

juce::File TemporaryFileManager::getSubFolder (const juce::String& name) const
{
    auto folder = getTempDirectory().getChildFile (juce::File::createLegalFileName (name));

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

} // namespace tracktion_engine
