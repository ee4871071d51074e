#pragma once

#include "DeviceTransferJob.h"
#include "SoundPad/PadAssign.h"

namespace Brevane
{

/** Sends one pad's sound to the mixer's card and puts the pad's item into the
    card's pad list, when the card has one. The project is not changed. */
class ExportSingleSoundPadThread  : public DeviceTransferJob
{
public:
    ExportSingleSoundPadThread (KettoraManager&, std::shared_ptr<Pad>, const juce::File& soundPadFolder);

private:
    void work() override;

    std::shared_ptr<Pad> pad;
    const juce::File soundPadFolder;
};

} // namespace Brevane
