#pragma once

#include "DeviceTransferJob.h"
#include "SoundPad/PadAssign.h"

namespace Brevane
{

/** Takes one pad's item and sound from the mixer's card. A pad whose sound
    could not be copied keeps what it had, and the job reports the failure. */
class ImportSingleSoundPadThread  : public DeviceTransferJob
{
public:
    ImportSingleSoundPadThread (KettoraManager&, std::shared_ptr<Pad>, const juce::File& soundPadFolder);

    /** Tells the user the card has nothing for the pad; called on the message
        thread. By default an information box that the job does not wait for. */
    std::function<void (const juce::String&)> showInformation;

private:
    void work() override;
    bool assignFrom (const juce::XmlElement& item);

    std::shared_ptr<Pad> pad;
    const juce::File soundPadFolder;
};

} // namespace Brevane
