#pragma once

#include "DeviceTransferJob.h"

namespace Brevane
{

/** Writes a saved configuration back to the mixer's card: the sounds its pad
    list names, the pad list and "kettora.sys". On success the mixer is told to
    take the new configuration once it holds the card again. */
class LoadConfigThread  : public DeviceTransferJob
{
public:
    LoadConfigThread (KettoraManager&, const juce::File& savedFolder);

private:
    void beforeCardAccess() override;
    void work() override;
    void afterRelease() override;

    const juce::File source;
};

} // namespace Brevane
