/*
 * Splits a time in seconds into clock fields by whole-number division.
 */
#include "TimeFormatting.h"

namespace Brevane
{

juce::String formatTime (double seconds, bool withHundredths)
{
    auto whole = (juce::int64) seconds;
    auto hours = whole / 3600;
    auto minutes = (whole / 60) % 60;
    auto secs = whole % 60;

    if (! withHundredths)
        return juce::String::formatted ("%02d:%02d:%02d", (int) hours, (int) minutes, (int) secs);

    // For example, 3725.678 s leaves 678 ms, which gives 67 and the text "01:02:05.67".
    auto hundredths = (((juce::int64) (seconds * 1000.0)) % 1000) / 10;
    return juce::String::formatted ("%02d:%02d:%02d.%02d", (int) hours, (int) minutes, (int) secs, (int) hundredths);
}

} // namespace Brevane
