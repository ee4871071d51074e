/*
 * Hands out paths in the scratch folder, and hidden sibling names for files that are written
 * beside their target. The folder is looked up and created again on each request, so it may be
 * deleted between calls. The static functions need no engine: one builds a sibling name, its
 * counterpart recognises it by the same marker and digit count, and the sweep deletes only what is
 * recognised.
 */
#include "TemporaryFileManager.h"
#include "Engine.h"
#include "PropertyStorage.h"
#include <mutex>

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
    // Characters that are illegal in file names are dropped, so "a/b" becomes "ab" and not a path
    // into a sub-folder.
    return getTempDirectory().getChildFile (juce::File::createLegalFileName (fileName));
}

juce::File TemporaryFileManager::getSubFolder (const juce::String& name) const
{
    auto folder = getTempDirectory().getChildFile (juce::File::createLegalFileName (name));

    if (! folder.isDirectory())
        folder.createDirectory();

    return folder;
}

//==============================================================================
static const char* const savingMarker = ".saving-";
// Shared by the naming and the recognising code, which must agree on it.
static constexpr int savingSuffixDigits = 8;

juce::File TemporaryFileManager::getTemporaryFileBeside (const juce::File& target)
{
    return getUnusedFileBeside (target, savingMarker);
}

bool TemporaryFileManager::isTemporaryFileBeside (const juce::File& file)
{
    return isFileBeside (file, savingMarker);
}

juce::File TemporaryFileManager::getUnusedFileBeside (const juce::File& target, const juce::String& marker)
{
    // Renders running side by side ask for their files at once, and the shared
    // generator's state is not safe to step from two threads.
    static std::mutex randomLock;

    for (;;)
    {
        int number = 0;

        {
            const std::lock_guard<std::mutex> sl (randomLock);
            number = juce::Random::getSystemRandom().nextInt();
        }

        // Padding keeps the length fixed, as isFileBeside() demands: 26 becomes "0000001a".
        auto suffix = juce::String::toHexString (number).paddedLeft ('0', savingSuffixDigits);
        auto file = target.getSiblingFile ("." + target.getFileName() + marker + suffix);

        if (! file.exists())
            return file;
    }
}

bool TemporaryFileManager::isFileBeside (const juce::File& file, const juce::String& marker)
{
    auto name = file.getFileName();
    // Searches from the end, because the target's own name may contain the marker.
    auto at = name.lastIndexOf (marker);

    // Below 2 there is no marker, or no target name between the leading dot and the marker.
    if (! name.startsWithChar ('.') || at < 2)
        return false;

    auto suffix = name.substring (at + marker.length());
    return suffix.length() == savingSuffixDigits && suffix.containsOnly ("0123456789abcdef");
}

int TemporaryFileManager::removeStaleTemporaryFilesIn (const juce::File& folder)
{
    int removed = 0;

    // The wildcard is only a coarse filter: ".Show.vxe.saving-old" matches it but fails the check
    // on the suffix and stays.
    for (auto& f : folder.findChildFiles (juce::File::findFiles, false, juce::String (".*") + savingMarker + "*"))
        if (isTemporaryFileBeside (f) && f.deleteFile())
            ++removed;

    return removed;
}

} // namespace tracktion_engine
