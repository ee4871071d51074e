#pragma once

#include "DeviceTransferJob.h"
#include "SoundPad/PadAssign.h"
#include <set>

namespace Brevane
{

/** Sends every pad's sound and the pad list of all 64 pads to the mixer's card.
    The project is not changed. */
class ExportSoundPadsThread  : public DeviceTransferJob
{
public:
    /** The pad set and the project's "Sound Pad" folder must outlive the run
        (the modal progress dialog keeps the project open). */
    ExportSoundPadsThread (KettoraManager&, PadAssign&, const juce::File& soundPadFolder);

    /** Copies the sounds of the pads of these banks to the card's "SOUNDPAD"
        folder, bank by bank and pad by pad, each pad on its own (a file two pads
        share goes twice); stops at the first that fails. May throw the
        capacity failure of copyFileToDevice. */
    static bool copyPadFilesToDevice (DeviceTransferJob&, PadAssign&, const juce::File& soundPadFolder,
                                      const std::set<int>& bankIndices, const std::function<void (float)>& progress);

private:
    void work() override;

    PadAssign& padAssign;
    const juce::File soundPadFolder;
};

} // namespace Brevane
