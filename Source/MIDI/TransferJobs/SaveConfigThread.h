#pragma once

#include "DeviceTransferJob.h"

namespace Brevane
{

/** Saves the mixer's configuration ("kettora.sys", and the pad list with the
    sounds it names) from the card into a new folder, named after the local
    time, inside a project's device folder. */
class SaveConfigThread  : public DeviceTransferJob
{
public:
    SaveConfigThread (KettoraManager&, const juce::File& deviceFolder);

    /** The folder this run saved into; empty unless the save completed. The
        save is written into a hidden folder beside it and put in place only
        when complete, so a failed save leaves no folder that looks saved. */
    juce::File getSavedFolder() const;

private:
    void beforeCardAccess() override;
    void work() override;

    const juce::File deviceFolder;
    juce::File savedFolder;
};

} // namespace Brevane
