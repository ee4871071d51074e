#pragma once

#include "Engine/core/ValueTreeAllEventListener.h"
#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <vector>

namespace Brevane
{

/** The pad model's tree types and properties, used by everything that touches pads. */
namespace PadIDs
{
    #define VOXLANE_PAD_DECLARE_ID(name) inline const juce::Identifier name (#name);

    VOXLANE_PAD_DECLARE_ID (PADASSIGN)
    VOXLANE_PAD_DECLARE_ID (BANK)
    VOXLANE_PAD_DECLARE_ID (PAD)
    VOXLANE_PAD_DECLARE_ID (PadViewState)

    VOXLANE_PAD_DECLARE_ID (name)
    VOXLANE_PAD_DECLARE_ID (filename)
    VOXLANE_PAD_DECLARE_ID (playmethod)
    VOXLANE_PAD_DECLARE_ID (advanced)
    VOXLANE_PAD_DECLARE_ID (color)
    VOXLANE_PAD_DECLARE_ID (volume)
    VOXLANE_PAD_DECLARE_ID (currentBank)
    VOXLANE_PAD_DECLARE_ID (currentPad)

    #undef VOXLANE_PAD_DECLARE_ID
}

/** The special functions a pad can have instead of playing its sound ("advanced"). */
inline constexpr const char* padAdvancedBleep  = "advanced_bleep";
inline constexpr const char* padAdvancedReverb = "advanced_reverb";

struct PadColour
{
    juce::String name;
    juce::uint32 argb;
};

struct PadPlayMethod
{
    int id;
    juce::String key, label;
};

/** The ten pad colours in the order of the colour swatches; pads 1 to 8 of a new
    bank take rows 1 to 8. */
std::vector<PadColour> getPadColours();

/** The colour of a colour name; 0xFFF0FFFF for a name that is not in the table. */
juce::uint32 padColourToArgb (const juce::String& colourName);

/** The six play methods; the first is the default of new pads. */
std::vector<PadPlayMethod> getPadPlayMethods();

class PadAssign;
class Bank;

/** One sound pad (a PAD tree). Its values change without undo: pads are not part
    of the edit's history. */
class Pad
{
public:
    Pad (const juce::ValueTree&, PadAssign& owner, Bank& bank);

    /** Assigns a sound: keeps only the file name of the path (the file is already
        in the project's "Sound Pad" folder) and clears the special function. */
    void setFile (const juce::String& path);

    juce::String getFilename() const        { return filename.get(); }
    juce::uint32 getColour() const;

    /** 0-based positions; -1 when the pad is no longer part of a pad set. */
    int getIndexInBank() const;
    int getBankIndex() const;

    juce::ValueTree state;
    juce::CachedValue<juce::String> name, filename, playmethod, advanced, color;
    juce::CachedValue<float> volume;

    /** Not owned; both become null when the pad set goes while someone still
        holds this pad. */
    PadAssign* owner = nullptr;
    Bank* bank = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Pad)
};

/** One bank of eight pads (a BANK tree). */
class Bank
{
public:
    Bank (const juce::ValueTree&, PadAssign& owner);

    /** Makes a Pad for every PAD child, in tree order. */
    void loadPads();
    std::shared_ptr<Pad> loadPad (const juce::ValueTree&);

    /** Adds the eight pads of a new bank. */
    void createDefaultPads();
    std::shared_ptr<Pad> createPad();

    const std::vector<std::shared_ptr<Pad>>& getPads() const noexcept   { return pads; }

    juce::ValueTree state;
    juce::CachedValue<juce::String> name;
    std::vector<std::shared_ptr<Pad>> pads;
    PadAssign* owner = nullptr;

    JUCE_DECLARE_NON_COPYABLE (Bank)
};

/** The project's 8 banks of 8 sound pads, kept in the PADASSIGN child of the
    project tree (created with default pads when missing). Any change below
    PADASSIGN, the pad panel's selection included, sets the changed flag.
    Message thread only. */
class PadAssign  : public tracktion_engine::ValueTreeAllEventListener
{
public:
    static constexpr int numBanks = 8;
    static constexpr int numPadsPerBank = 8;

    /** Loads the project tree's PADASSIGN child, or adds a new pad set to it.
        A loaded set is brought to 8 banks of 8 pads, and pad colours outside the
        colour table become "color_white"; none of this counts as a change. */
    explicit PadAssign (juce::ValueTree projectState);
    ~PadAssign() override;

    const std::vector<std::shared_ptr<Bank>>& getBanks() const noexcept { return banks; }

    /** The pad of 0-based bank and pad indices; null outside 8 x 8. */
    std::shared_ptr<Pad> getPad (int bankIndex, int padIndex) const;

    bool hasChanged() const noexcept        { return changed; }
    void clearChanged() noexcept            { changed = false; }

    juce::ValueTree state, projectState;
    std::vector<std::shared_ptr<Bank>> banks;

private:
    bool changed = false;

    void loadBanks();
    void createDefaultBanks();
    std::shared_ptr<Bank> appendNewBank (int bankNumber);

    void valueTreeChanged() override        { changed = true; }

    JUCE_DECLARE_WEAK_REFERENCEABLE (PadAssign)
    JUCE_DECLARE_NON_COPYABLE (PadAssign)
};

} // namespace Brevane
