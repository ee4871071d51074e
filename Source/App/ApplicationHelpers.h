#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

class ProjectManager;
class KettoraManager;

/** The running application's project manager and mixer link. */
ProjectManager& getProjectManager();
KettoraManager& getKettoraManager();

/** Shows a text in a bubble beside the target for three seconds; a click anywhere closes it. */
void showBubbleMessage (juce::Component& target, const juce::String& text);

} // namespace Brevane
