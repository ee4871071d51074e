#include "PadAssign.h"

#include <algorithm>
#include <cmath>

namespace Brevane
{

std::vector<PadColour> getPadColours()
{
    return { { "color_yellow",  0xFFF7D436 },
             { "color_orange",  0xFFF29100 },
             { "color_red",     0xFFF03030 },
             { "color_blue",    0xFF3090F0 },
             { "color_lime",    0xFF60C060 },
             { "color_green",   0xFF009060 },
             { "color_pink",    0xFFF090CC },
             { "color_skyblue", 0xFF90C0F0 },
             { "color_white",   0xFFF0F0F0 },
             { "color_purple",  0xFFC060C0 } };
}

juce::uint32 padColourToArgb (const juce::String& colourName)
{
    for (auto& c : getPadColours())
        if (c.name == colourName)
            return c.argb;

    return 0xFFF0FFFF;
}

std::vector<PadPlayMethod> getPadPlayMethods()
{
    static const std::vector<PadPlayMethod> methods {
        { 1, "method_latch",  "Latch" },
        { 2, "method_pause",  "Pause" },
        { 3, "method_replay", "RePlay" },
        { 4, "method_play",   "One Shot" },
        { 5, "method_repeat", "Repeat" },
        { 6, "method_touch",  "Touch" },
    };

    return methods;
}

static bool isPadColourName (const juce::String& name)
{
    for (auto& c : getPadColours())
        if (c.name == name)
            return true;

    return false;
}

//==============================================================================
Pad::Pad (const juce::ValueTree& v, PadAssign& o, Bank& b)
    : state (v), owner (&o), bank (&b)
{
    name.referTo (state, PadIDs::name, nullptr);
    filename.referTo (state, PadIDs::filename, nullptr);
    playmethod.referTo (state, PadIDs::playmethod, nullptr);
    advanced.referTo (state, PadIDs::advanced, nullptr);
    color.referTo (state, PadIDs::color, nullptr);
    volume.referTo (state, PadIDs::volume, nullptr, 0.0f);
}

void Pad::setFile (const juce::String& path)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Paths may come from this system or, written on Windows, from the mixer's side.
    auto lastSeparator = juce::jmax (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    filename = path.substring (lastSeparator + 1);
    advanced = juce::String();
}

juce::uint32 Pad::getColour() const
{
    return padColourToArgb (color.get());
}

int Pad::getBankIndex() const
{
    if (owner == nullptr)
        return -1;

    auto& banks = owner->banks;

    for (size_t i = 0; i < banks.size(); ++i)
        if (banks[i].get() == bank)
            return (int) i;

    return -1;
}

int Pad::getIndexInBank() const
{
    if (getBankIndex() < 0)
        return -1;

    auto& pads = bank->pads;

    for (size_t i = 0; i < pads.size(); ++i)
        if (pads[i].get() == this)
            return (int) i;

    return -1;
}

//==============================================================================
Bank::Bank (const juce::ValueTree& v, PadAssign& o)
    : state (v), owner (&o)
{
    name.referTo (state, PadIDs::name, nullptr);
}

// Other children than pads are left alone; pads past the eighth are dropped
// (nothing can address them), from the last, so a huge bank costs linear time.
void Bank::loadPads()
{
    for (int i = 0; i < state.getNumChildren(); ++i)
        if (auto child = state.getChild (i); child.hasType (PadIDs::PAD) && pads.size() < (size_t) PadAssign::numPadsPerBank)
            pads.push_back (loadPad (child));

    for (int i = state.getNumChildren(); --i >= 0;)
        if (auto child = state.getChild (i); child.hasType (PadIDs::PAD)
                                               && std::none_of (pads.begin(), pads.end(), [&child] (auto& p) { return p->state == child; }))
            state.removeChild (i, nullptr);
}

std::shared_ptr<Pad> Bank::loadPad (const juce::ValueTree& v)
{
    auto pad = std::make_shared<Pad> (v, *owner, *this);

    // The panel and the mixer know only the table's colours.
    if (! isPadColourName (pad->color.get()))
        pad->color = "color_white";

    // A level that is not a number would travel on to the fader and the card.
    if (! std::isfinite (pad->volume.get()))
        pad->volume = 0.0f;

    return pad;
}

std::shared_ptr<Pad> Bank::createPad()
{
    juce::ValueTree v (PadIDs::PAD);
    auto n = (int) pads.size() + 1;
    auto colours = getPadColours();

    // Written in this order so that the project file lists them so.
    v.setProperty (PadIDs::name, name.get() + "_" + juce::String (n), nullptr);
    v.setProperty (PadIDs::color, colours[(size_t) (n - 1) % colours.size()].name, nullptr);
    v.setProperty (PadIDs::playmethod, getPadPlayMethods().front().key, nullptr);
    v.setProperty (PadIDs::volume, 0.0f, nullptr);

    state.appendChild (v, nullptr);
    return std::make_shared<Pad> (v, *owner, *this);
}

void Bank::createDefaultPads()
{
    while (pads.size() < (size_t) PadAssign::numPadsPerBank)
        pads.push_back (createPad());
}

//==============================================================================
PadAssign::PadAssign (juce::ValueTree project)
    : projectState (project)
{
    state = projectState.getChildWithName (PadIDs::PADASSIGN);

    if (state.isValid())
    {
        loadBanks();
    }
    else
    {
        state = juce::ValueTree (PadIDs::PADASSIGN);
        createDefaultBanks();
        projectState.appendChild (state, nullptr);
    }

    state.addListener (this);

    // What happens while the project opens does not count as a change.
    juce::WeakReference<PadAssign> weakThis (this);

    juce::MessageManager::callAsync ([weakThis]
    {
        if (auto* p = weakThis.get())
            p->changed = false;
    });
}

PadAssign::~PadAssign()
{
    state.removeListener (this);

    // Pads held by editors or jobs outlive the set; they must not reach back into it.
    for (auto& b : banks)
    {
        for (auto& p : b->pads)
        {
            p->owner = nullptr;
            p->bank = nullptr;
        }

        b->owner = nullptr;
    }
}

std::shared_ptr<Bank> PadAssign::appendNewBank (int bankNumber)
{
    juce::ValueTree v (PadIDs::BANK);
    v.setProperty (PadIDs::name, "BANK" + juce::String (bankNumber), nullptr);
    state.appendChild (v, nullptr);

    auto bank = std::make_shared<Bank> (v, *this);
    bank->createDefaultPads();
    banks.push_back (bank);
    return bank;
}

void PadAssign::createDefaultBanks()
{
    for (int i = 1; i <= numBanks; ++i)
        appendNewBank (i);
}

// The panel, the pad list and the mixer address exactly 8 banks of 8 pads: a
// set with more keeps the first ones, a set with fewer gets new default ones.
void PadAssign::loadBanks()
{
    int lastKept = -1;

    for (int i = 0; i < state.getNumChildren() && banks.size() < (size_t) numBanks; ++i)
    {
        auto child = state.getChild (i);

        if (child.hasType (PadIDs::BANK))
        {
            auto bank = std::make_shared<Bank> (child, *this);
            bank->loadPads();
            bank->createDefaultPads();
            banks.push_back (bank);
            lastKept = i;
        }
    }

    for (int i = state.getNumChildren(); --i > lastKept;)
        if (state.getChild (i).hasType (PadIDs::BANK))
            state.removeChild (i, nullptr);

    while (banks.size() < (size_t) numBanks)
        appendNewBank ((int) banks.size() + 1);
}

std::shared_ptr<Pad> PadAssign::getPad (int bankIndex, int padIndex) const
{
    if (! juce::isPositiveAndBelow (bankIndex, (int) banks.size()))
        return {};

    auto& pads = banks[(size_t) bankIndex]->pads;

    if (! juce::isPositiveAndBelow (padIndex, (int) pads.size()))
        return {};

    return pads[(size_t) padIndex];
}

} // namespace Brevane
