/*
 * Turns source files into stored path strings and back again, with the edit file's folder as the
 * base for relative paths in both directions.
 */
#include "SourceFileReference.h"
#include "Edit.h"

namespace tracktion_engine
{

static juce::File getEditFolder (Edit& edit)
{
    if (edit.editFileRetriever != nullptr)
    {
        auto editFile = edit.editFileRetriever();

        if (editFile != juce::File())
            return editFile.getParentDirectory();
    }

    return {};
}

juce::String SourceFileReference::findPathFromFile (Edit& edit, const juce::File& file, bool useRelativePath)
{
    if (file == juce::File())
        return {};

    if (useRelativePath)
    {
        auto folder = getEditFolder (edit);

        // Forward slashes are stored whatever the platform, so the same text can be read on
        // another one.
        if (folder != juce::File() && file.isAChildOf (folder))
            return file.getRelativePathFrom (folder).replaceCharacter ('\\', '/');
    }

    return file.getFullPathName();
}

juce::File SourceFileReference::findFileFromString (Edit& edit, const juce::String& text)
{
    if (text.isEmpty())
        return {};

    if (edit.filePathResolver != nullptr)
    {
        // The resolver gets the text exactly as stored, before separators are changed; an empty
        // File from it falls through to the path rules below.
        auto resolved = edit.filePathResolver (text);

        if (resolved != juce::File())
            return resolved;
    }

    auto path = text;

   #if ! JUCE_WINDOWS
    path = path.replaceCharacter ('\\', '/');
   #endif

    if (juce::File::isAbsolutePath (path))
        return juce::File (path);

    auto folder = getEditFolder (edit);

    if (folder == juce::File())
        return {};

    return folder.getChildFile (path);
}

} // namespace tracktion_engine
