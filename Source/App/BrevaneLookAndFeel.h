#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

/** The program's look: Noto Sans CJK JP as the default typeface for every
    language. */
class BrevaneLookAndFeel  : public juce::LookAndFeel_V4
{
public:
    BrevaneLookAndFeel();
    ~BrevaneLookAndFeel() override;

    /** The asset the default typeface is loaded from. */
    static constexpr const char* defaultTypefaceAsset = "Fonts/NotoSansCJK-Regular.ttc";

    JUCE_DECLARE_NON_COPYABLE (BrevaneLookAndFeel)
};

} // namespace Brevane
