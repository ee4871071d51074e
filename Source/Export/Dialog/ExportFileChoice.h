#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace Brevane
{

/** One file or folder question of the export dialog and its pickers. */
struct ExportFileChoice
{
    juce::String title;
    juce::File initialFileOrFolder;
    juce::String patterns;
    int flags = 0;                                  // juce::FileBrowserComponent flags
    juce::Component* parent = nullptr;
};

/** Asks the question and calls back once with the chosen file's URL, or an
    empty URL when the user cancelled. Tests answer without a dialog. */
using ExportFileChooser = std::function<void (const ExportFileChoice&, std::function<void (const juce::URL&)>)>;

/** The system's native chooser, modal, treating file packages as folders. */
ExportFileChooser getNativeExportFileChooser();

} // namespace Brevane
