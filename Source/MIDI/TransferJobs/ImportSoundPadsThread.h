#pragma once

#include "DeviceTransferJob.h"
#include "SoundPad/PadAssign.h"

namespace Brevane
{

/** Takes the mixer's pad set from its card into the project: every pad gets the
    card's colour, level, play method, special function and sound. A pad the
    card lists no item for is reset. A pad whose sound could not be copied keeps
    what it had, and the job reports the failure. */
class ImportSoundPadsThread  : public DeviceTransferJob
{
public:
    ImportSoundPadsThread (KettoraManager&, PadAssign&, const juce::File& soundPadFolder);

private:
    void work() override;

    PadAssign& padAssign;
    const juce::File soundPadFolder;
};

} // namespace Brevane
