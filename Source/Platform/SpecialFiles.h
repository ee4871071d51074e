#pragma once

#include <juce_core/juce_core.h>

/** True when the name (its links followed) is taken by something that is
    neither a file nor a folder: a pipe, a device, a socket. Opening a pipe for
    reading waits for a writer that may never come, and a device may never end,
    so a reader of files that come from outside (a card) checks first and never
    opens such a name. */
bool isSpecialFile (const juce::File&);

/** The translated failure text for a reader that refused such a name. */
juce::String getSpecialFileText (const juce::File&);
