#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

/** The program's tab strip: tabs at the top are plain text standing on a
    coloured underline, tabs at the left are blue blocks stacked vertically with
    a stripe on their left edge. The owner adds and selects tabs through the
    inner framework bar. */
class BrevaneTabbedButtonBar  : public juce::Component
{
public:
    BrevaneTabbedButtonBar (juce::TabbedButtonBar::Orientation, juce::Colour backgroundColour, int indent);
    ~BrevaneTabbedButtonBar() override;

    juce::TabbedButtonBar& getTabbedButtonBar() const noexcept;
    bool hasTabsAtLeft() const noexcept;

    /** Called with the new index whenever the current tab changes; may be empty. */
    std::function<void (int)> onCurrentTabChanged;

    void paint (juce::Graphics&) override;
    void resized() override;

    struct Colours
    {
        static constexpr juce::uint32 dimmedText     = 0x6ee5e5e5;
        static constexpr juce::uint32 brightText     = 0xffe5e5e5;
        static constexpr juce::uint32 blue           = 0xff0071bc;
        static constexpr juce::uint32 blueLighter    = 0xff1a7fc3;   // lighter by one tenth
        static constexpr juce::uint32 blueLightest   = 0xff4095cd;   // lighter by one quarter
        static constexpr juce::uint32 white          = 0xffffffff;
        static constexpr juce::uint32 topBarShadow   = 0x33959595;
        static constexpr juce::uint32 topSelected    = 0xff0071bc;
        static constexpr juce::uint32 topHovered     = 0xff696969;
        static constexpr juce::uint32 topNormal      = 0xffababab;
    };

    class Impl;

private:
    std::unique_ptr<Impl> impl;
    juce::Colour backgroundColour;
    int indent;

    JUCE_DECLARE_NON_COPYABLE (BrevaneTabbedButtonBar)
};

class BrevaneTabbedButtonBar::Impl  : public juce::TabbedButtonBar
{
public:
    Impl (BrevaneTabbedButtonBar& owner, Orientation);

    void currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName) override;

protected:
    juce::TabBarButton* createTabButton (const juce::String& tabName, int tabIndex) override;

private:
    BrevaneTabbedButtonBar& owner;
};

/** A tab of a top bar: its name over a 4-pixel underline. */
class TopCustomTabBarButton  : public juce::TabBarButton
{
public:
    using juce::TabBarButton::TabBarButton;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    int getBestTabLength (int depth) override;
};

/** A tab of a left bar: a blue block with a stripe on its left edge. */
class LeftCustomTabBarButton  : public juce::TabBarButton
{
public:
    using juce::TabBarButton::TabBarButton;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    int getBestTabLength (int depth) override;
};

} // namespace Brevane
