#pragma once

#include "DeviceTransferJob.h"
#include "SoundPad/PadAssign.h"

namespace Brevane
{

/** Puts the default sounds shipped with the program on the first bank: in the
    project first (its pads and its "Sound Pad" folder), then on the mixer's card
    (the sounds, and the first eight items of the card's pad list, the rest of
    the list kept). */
class RestoreSoundPadsThread  : public DeviceTransferJob
{
public:
    using AssetOpener = std::function<std::unique_ptr<juce::InputStream> (const juce::String& relativePath)>;

    /** The assets are read through the opener; by default the program's own. */
    RestoreSoundPadsThread (KettoraManager&, PadAssign&, const juce::File& soundPadFolder, AssetOpener = {});

private:
    void beforeCardAccess() override;
    void work() override;
    juce::String copyAssetIntoProject (const juce::String& name);

    PadAssign& padAssign;
    const juce::File soundPadFolder;
    AssetOpener openAsset;
    juce::OwnedArray<juce::XmlElement> defaultItems;
};

} // namespace Brevane
