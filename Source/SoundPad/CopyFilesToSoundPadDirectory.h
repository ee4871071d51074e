#pragma once

#include <juce_core/juce_core.h>
#include <functional>

namespace Brevane
{

/** Copies sounds into the open project's "Sound Pad" folder as the sound pads
    need them (without level normalisation), under a progress dialog, and calls
    back on the message thread with the outcome.

    PLACEHOLDER: the sound pads' copy job does not exist yet. Until it does this
    copies nothing and calls back, on the message thread, with a failure that
    says so, which the caller shows to the user. Message thread only. */
void copyFilesToSoundPadDirectory (const juce::StringArray& paths,
                                   std::function<void (const juce::Result&)> onFinished);

} // namespace Brevane
