#pragma once

#include <juce_core/juce_core.h>

namespace Brevane
{

/** Opens a web address in the user's default browser (through xdg-open). The
    address is handed over as one argument, never through a shell, so nothing in
    it can run as a command. False when the opener could not be started. */
bool openInDefaultBrowser (const juce::String& address);

} // namespace Brevane
