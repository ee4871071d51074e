#pragma once

#include <juce_core/juce_core.h>

namespace tracktion_engine
{

/** A failure with a file as the user reads it: what failed (translated), the
    file, and the system's reason in brackets when there is one, the way a save
    that cannot write reports it ("Cannot write the file: /home/me/Show.vxe (No
    space left on device)"). A text that ends a sentence puts the file on a line
    of its own; one without a colon of its own gets ": " before the file. */
juce::String describeFileFailure (const juce::String& what, const juce::File& file, const juce::String& reason);

/** The system's reason why a write on the stream failed: the stream's own
    status, or, when the system took only part of a write without saying why (a
    disk that filled up in the middle of it), what it says to one more byte.
    The stream is good only for closing after that. Empty when the system gives
    no reason. */
juce::String getWriteFailureReason (juce::FileOutputStream&);

} // namespace tracktion_engine
