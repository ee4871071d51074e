#pragma once

#include <juce_core/juce_core.h>

namespace Brevane
{

/** One entry of the recent-project list as the start screen shows it. */
struct RecentProject
{
    juce::File file;
    juce::int64 modifiedTime = 0;   // milliseconds since 1970 (UTC)
    double duration = 0.0;          // seconds
};

} // namespace Brevane
