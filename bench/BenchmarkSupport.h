#pragma once

// What the benchmarks share: the clock they time with, the median of their
// runs and the temporary folder they work in.

#include <juce_core/juce_core.h>
#include <algorithm>
#include <vector>

namespace voxlane_bench
{

inline double now()    { return juce::Time::getMillisecondCounterHiRes() * 0.001; }

inline double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    auto n = values.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]));
}

/** A new folder name in the system's temporary folder, e.g. "voxlane-render-benchmark-1a2b3c". */
inline juce::File newTemporaryFolder (const juce::String& prefix)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
               .getChildFile (prefix + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()));
}

} // namespace voxlane_bench
