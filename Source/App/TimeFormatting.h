#pragma once

#include <juce_core/juce_core.h>

namespace Brevane
{

/** "hh:mm:ss.cc" (hundredths cut, not rounded) or "hh:mm:ss"; hours go past 24. */
juce::String formatTime (double seconds, bool withHundredths);

} // namespace Brevane
