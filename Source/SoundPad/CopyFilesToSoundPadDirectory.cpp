#include "CopyFilesToSoundPadDirectory.h"
#include <juce_events/juce_events.h>

namespace Brevane
{

void copyFilesToSoundPadDirectory (const juce::StringArray& paths, std::function<void (const juce::Result&)> onFinished)
{
    juce::ignoreUnused (paths);

    if (onFinished == nullptr)
        return;

    auto result = juce::Result::fail (TRANS ("Sounds can't be copied to the sound pads in this version of the program."));
    juce::MessageManager::callAsync ([onFinished = std::move (onFinished), result] { onFinished (result); });
}

} // namespace Brevane
