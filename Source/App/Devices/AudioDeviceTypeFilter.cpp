/*
 * Removes device types from a manager by exact name, searching the list afresh after each removal.
 */
#include "AudioDeviceTypeFilter.h"

namespace Brevane
{

static bool isUnwantedType (const juce::String& typeName)
{
    return typeName == "Windows Audio (Low Latency Mode)" || typeName == "DirectSound";
}

int removeUnwantedAudioDeviceTypes (juce::AudioDeviceManager& manager)
{
    manager.getAvailableDeviceTypes();   // scans the types when that has not happened yet
    int removed = 0;

    for (int pass = 0; pass < 3; ++pass)
    {
        for (auto* type : manager.getAvailableDeviceTypes())
        {
            if (isUnwantedType (type->getTypeName()))
            {
                manager.removeAudioDeviceType (type);
                ++removed;
                // The removal alters the list this loop is walking, so the pass must end here
                // before the iterator is used again.
                break;
            }
        }
    }

    return removed;
}

} // namespace Brevane
