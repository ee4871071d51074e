/*
 * Asks stat what a name leads to, and words the refusal.
 */
#include "SpecialFiles.h"

#include <sys/stat.h>

bool isSpecialFile (const juce::File& file)
{
    struct stat info;

    // A missing or unreadable name counts as not special, leaving the error to the open that
    // follows.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;

    return ! S_ISREG (info.st_mode) && ! S_ISDIR (info.st_mode);
}

juce::String getSpecialFileText (const juce::File& file)
{
    return TRANS ("NNN is not a file and was not read.").replace ("NNN", file.getFullPathName());
}
