#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

class ProjectManager;
class KettoraManager;
class MainWindow;

/** The running application's project manager and mixer link. */
ProjectManager& getProjectManager();
KettoraManager& getKettoraManager();

/** The main window, or nullptr before it exists (during the splash screen) and
    outside the application (tests and tools). */
MainWindow* getMainWindow();

/** Entry index (0..23) of the application look-and-feel's palette; transparent
    black for any other index, and while there is no application look-and-feel. */
juce::Colour getPaletteColour (int index);

/** Runs the chooser's dialog with the framework's file-browser flags and calls
    back exactly once with the chooser, whether or not anything was chosen (an
    empty result means cancelled). The chooser lives until the callback returns. */
void runFileChooser (std::shared_ptr<juce::FileChooser> chooser, int flags,
                     std::function<void (const juce::FileChooser&)> callback);

/** Shows a text in a bubble beside the target for three seconds; a click anywhere closes it. */
void showBubbleMessage (juce::Component& target, const juce::String& text);

} // namespace Brevane
