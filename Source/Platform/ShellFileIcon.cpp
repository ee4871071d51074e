#include "ShellFileIcon.h"

namespace juce
{
    // The framework's per-platform lookup behind its own file lists.
    Image juce_createIconForFile (const File&);
}

namespace Brevane
{

juce::Image createShellFileIcon (const juce::File& file)
{
   #if JUCE_LINUX || JUCE_BSD
    juce::ignoreUnused (file);
    return {};
   #else
    return juce::juce_createIconForFile (file);
   #endif
}

} // namespace Brevane
