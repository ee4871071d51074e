#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

/** Tells the window manager that a window on the desktop belongs to the owner's
    window and blocks it until closed, so that the manager keeps it above the
    owner (raising the owner from its title bar no longer hides it) and gives it
    the focus when the owner is activated. JUCE's own modal state still does the
    blocking inside the program. Does nothing where either has no window. */
void makeModalChildOf (juce::Component& window, juce::Component& owner);

} // namespace Brevane
