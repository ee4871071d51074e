#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace Brevane
{

class Project;

/** One sound pad (a PAD tree). */
class Pad
{
public:
    explicit Pad (const juce::ValueTree&);

    /** The pad's sound: a file name inside the project's "Sound Pad" folder; empty for none. */
    juce::String getFilename() const;

    juce::ValueTree state;
};

/** One bank of eight pads (a BANK tree). */
class Bank
{
public:
    explicit Bank (const juce::ValueTree&);

    const std::vector<std::shared_ptr<Pad>>& getPads() const noexcept   { return pads; }

    juce::ValueTree state;

private:
    std::vector<std::shared_ptr<Pad>> pads;
};

/** The project's 8 banks of 8 sound pads, kept in the PADASSIGN child of the
    project tree (created with default pads when missing). Any change below
    PADASSIGN sets the changed flag. */
class PadAssign  : private juce::ValueTree::Listener
{
public:
    static constexpr int numBanks = 8;
    static constexpr int numPadsPerBank = 8;

    PadAssign (Project&, juce::ValueTree projectState);
    ~PadAssign() override;

    const std::vector<std::shared_ptr<Bank>>& getBanks() const noexcept { return banks; }

    bool hasChanged() const noexcept        { return changed; }
    void clearChanged() noexcept            { changed = false; }

    Project& project;
    juce::ValueTree state;

private:
    std::vector<std::shared_ptr<Bank>> banks;
    bool changed = false;

    static juce::ValueTree createDefaultState();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override     { changed = true; }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override                  { changed = true; }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override           { changed = true; }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override                   { changed = true; }

    JUCE_DECLARE_NON_COPYABLE (PadAssign)
};

} // namespace Brevane
