#include "PadAssign.h"

namespace Brevane
{

namespace IDs
{
    static const juce::Identifier PADASSIGN ("PADASSIGN"), BANK ("BANK"), PAD ("PAD");
    static const juce::Identifier name ("name"), filename ("filename"), color ("color"),
                                  playmethod ("playmethod"), volume ("volume");
}

// The colours pads 1 to 8 of a new bank receive, in order.
static const char* const newPadColours[] = { "color_yellow", "color_orange", "color_red", "color_blue",
                                             "color_lime", "color_green", "color_pink", "color_skyblue" };

Pad::Pad (const juce::ValueTree& v) : state (v) {}

juce::String Pad::getFilename() const
{
    return state[IDs::filename].toString();
}

Bank::Bank (const juce::ValueTree& v) : state (v)
{
    for (auto child : state)
        if (child.hasType (IDs::PAD))
            pads.push_back (std::make_shared<Pad> (child));
}

juce::ValueTree PadAssign::createDefaultState()
{
    juce::ValueTree padAssign (IDs::PADASSIGN);

    for (int b = 1; b <= numBanks; ++b)
    {
        juce::ValueTree bank (IDs::BANK);
        auto bankName = "BANK" + juce::String (b);
        bank.setProperty (IDs::name, bankName, nullptr);

        for (int p = 1; p <= numPadsPerBank; ++p)
        {
            juce::ValueTree pad (IDs::PAD);
            pad.setProperty (IDs::name, bankName + "_" + juce::String (p), nullptr);
            pad.setProperty (IDs::color, newPadColours[p - 1], nullptr);
            pad.setProperty (IDs::playmethod, "method_latch", nullptr);
            pad.setProperty (IDs::volume, 0.0, nullptr);
            bank.appendChild (pad, nullptr);
        }

        padAssign.appendChild (bank, nullptr);
    }

    return padAssign;
}

PadAssign::PadAssign (Project& p, juce::ValueTree projectState)
    : project (p)
{
    state = projectState.getChildWithName (IDs::PADASSIGN);

    if (! state.isValid())
    {
        state = createDefaultState();
        projectState.appendChild (state, nullptr);
    }

    for (auto child : state)
        if (child.hasType (IDs::BANK))
            banks.push_back (std::make_shared<Bank> (child));

    state.addListener (this);
}

PadAssign::~PadAssign()
{
    state.removeListener (this);
}

} // namespace Brevane
