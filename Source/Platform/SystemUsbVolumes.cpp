#include "UsbVolumeList.h"

namespace
{
    // Stands in until the mount table is read: no removable volumes.
    struct NoVolumes  : UsbVolumeList::Provider
    {
        juce::Array<UsbVolumeList::Volume> scan() override          { return {}; }
        juce::Result eject (const UsbVolumeList::Volume&) override  { return juce::Result::fail ("no such volume"); }
    };
}

std::unique_ptr<UsbVolumeList::Provider> UsbVolumeList::createSystemProvider()
{
    return std::make_unique<NoVolumes>();
}
