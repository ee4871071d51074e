#pragma once

#include <juce_core/juce_core.h>

namespace Brevane
{

/** The family name under which this platform installs the typeface a
    translation file names by its Windows name ("Segoe UI", "Meiryo UI", ...).
    On Linux the Windows faces are absent and fontconfig offers the Noto
    families in their place; names without a counterpart are returned as they are. */
juce::String systemTypefaceFamilyFor (const juce::String& windowsTypefaceName);

} // namespace Brevane
