#pragma once

#include <juce_core/juce_core.h>

namespace Brevane
{

/** What the File List shows of a project folder: the folders "Podcast" and
    "Sound Pad" (at any depth, exact names) with every file in them except the
    project file (".vxe") and engine edit files (".edit"). Extensions are
    compared case-sensitively, so "Show.VXE" is listed. */
class MyFileFilter  : public juce::FileFilter
{
public:
    MyFileFilter();

    bool isFileSuitable (const juce::File&) const override;
    bool isDirectorySuitable (const juce::File&) const override;
};

} // namespace Brevane
