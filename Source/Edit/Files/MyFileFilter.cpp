#include "MyFileFilter.h"

namespace Brevane
{

MyFileFilter::MyFileFilter()
    : juce::FileFilter ({})
{
}

bool MyFileFilter::isFileSuitable (const juce::File& file) const
{
    // The text from the last dot of the name, as the framework takes it.
    auto extension = file.getFileExtension();
    return extension != ".vxe" && extension != ".edit";
}

bool MyFileFilter::isDirectorySuitable (const juce::File& folder) const
{
    auto name = folder.getFileName();
    return name == "Podcast" || name == "Sound Pad";
}

} // namespace Brevane
