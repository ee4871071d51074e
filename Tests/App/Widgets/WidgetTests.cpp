/*
 * Checks an icon button, a level meter and custom tab bars by setting their state directly and
 * then reading back bounds, getters or painted pixels. The meter tests replace its clock with the
 * fixture's now, so feed moves time and level together, and holding and falling can be checked to
 * a tenth of a second without waiting. Painting tests mostly compare single pixels, at points
 * picked to hit one part of the widget.
 */
#include "App/UiTestSupport.h"
#include "App/Widgets/BrevaneTabbedButtonBar.h"
#include "App/Widgets/IconTextButton.h"
#include "App/Widgets/LevelBarGraph.h"

using namespace Brevane;
using namespace voxlane_test;

//==============================================================================
namespace
{
    juce::Image solidImage (int size, juce::Colour colour)
    {
        juce::Image image (juce::Image::ARGB, size, size, true);
        image.clear (image.getBounds(), colour);
        return image;
    }
}

using IconTextButtonTests = WithLookAndFeel;

TEST_F (IconTextButtonTests, ThePictureIsCentredOrPushedToAMarginBesideTheText)
{
    IconTextButton button ("b");
    button.setLookAndFeel (&lnf());
    button.setSize (100, 40);
    button.setImages (solidImage (20, juce::Colours::red));
    button.setIconScale (1.0f);

    button.setShowText (false);
    // Centred in 100 x 40: (100 - 20) / 2 = 40 and (40 - 20) / 2 = 10. At scale 0.5, further down,
    // the 20-pixel picture becomes 10 wide, which gives 45 and 15.
    EXPECT_EQ (button.getIconBounds(), juce::Rectangle<int> (40, 10, 20, 20));

    // A text too wide to centre beside the picture: the picture starts at x 8.
    button.setShowText (true);
    button.setButtonText ("Wide text here");
    EXPECT_EQ (button.getIconBounds().getX(), 8);

    // Pictures are drawn at half their pixel size unless told otherwise.
    button.setShowText (false);
    button.setIconScale (0.5f);
    EXPECT_EQ (button.getIconBounds(), juce::Rectangle<int> (45, 15, 10, 10));

    button.setLookAndFeel (nullptr);
}

TEST_F (IconTextButtonTests, TheToggledPictureNeedsAWidthAndDisabledPicturesAreFaint)
{
    auto red = solidImage (20, juce::Colours::red), blue = solidImage (20, juce::Colours::blue);

    IconTextButton button ("@transparent");
    button.setLookAndFeel (&lnf());
    button.setSize (40, 40);
    button.setShowText (false);
    button.setIconScale (1.0f);
    button.setImages (red);
    button.setToggleState (true, juce::dontSendNotification);

    // The button is toggled on but has no toggled picture, so it falls back to the normal one.
    // Addresses are compared to show that it is the same object, not an equal copy.
    EXPECT_EQ (&button.getCurrentIcon(), &button.getIcon());
    EXPECT_TRUE (coloursMatch (snapshot (button).getPixelAt (20, 20), juce::Colours::red));

    button.setImages (red, blue);
    EXPECT_TRUE (coloursMatch (snapshot (button).getPixelAt (20, 20), juce::Colours::blue));

    button.setEnabled (false);
    EXPECT_NEAR (snapshot (button).getPixelAt (20, 20).getAlpha(), 77, 3);   // 30 %

    button.setShowIcon (false);
    EXPECT_EQ (snapshot (button).getPixelAt (20, 20).getAlpha(), 0);

    button.setLookAndFeel (nullptr);
}

//==============================================================================
class LevelBarGraphTests  : public ::testing::Test
{
protected:
    void SetUp() override
    {
        meter.setClock ([this] { return now; });
        meter.setRange (-60.0, 6.0);
        meter.setOverThreshold (0.0);
        meter.setSize (134, 8);     // a 128-pixel bar beside the 6-pixel over indicator
    }

    void feed (double level, double atTime)
    {
        // Time is set first, because the meter works out from its clock how far to fall and which
        // holds have run out.
        now = atTime;
        meter.setLevel (level);
    }

    double now = 100.0;
    LevelBarGraph meter;
};

TEST_F (LevelBarGraphTests, RisesAtOnceAndFallsOverTheWholeRangeInOneSecond)
{
    feed (-10.0, 100.0);
    EXPECT_DOUBLE_EQ (meter.getLevel(), -10.0);

    auto expected = -10.0;

    for (int i = 1; i <= 10; ++i)
    {
        feed (-60.0, 100.0 + 0.1 * i);
        // The range is 66 wide and empties in one second, so each 0.1 s step takes off 6.6: -16.6,
        // -23.2 and so on to -56.2 at feed 7. Feed 8 would give -62.8 and is held at -60.
        expected = juce::jmax (-60.0, expected - 6.6);
        EXPECT_NEAR (meter.getLevel(), expected, 1e-9) << "feed " << i;
    }

    EXPECT_DOUBLE_EQ (meter.getLevel(), -60.0);

    // Below the minimum the display stops at the minimum.
    feed (-90.0, 102.0);
    EXPECT_DOUBLE_EQ (meter.getLevel(), -60.0);
}

TEST_F (LevelBarGraphTests, APeakIsHeldForOneSecond)
{
    feed (-3.0, 100.0);

    // Levels below the display never reach the marker, so only time moves it.
    for (int i = 1; i <= 10; ++i)
    {
        feed (-80.0, 100.0 + 0.1 * i);
        EXPECT_DOUBLE_EQ (meter.getPeakLevel(), -3.0) << "feed " << i;
    }

    // At 101.0, exactly one second on, the peak was still held; 0.1 s more lets it go. It drops to
    // the fed level itself, -80, and is not clamped to the minimum as the bar is.
    feed (-80.0, 101.1);
    EXPECT_DOUBLE_EQ (meter.getPeakLevel(), -80.0);

    // The new marker is held again, unless a level reaches the display first.
    feed (-90.0, 101.2);
    EXPECT_DOUBLE_EQ (meter.getPeakLevel(), -80.0);
    feed (-60.0, 101.3);
    EXPECT_DOUBLE_EQ (meter.getPeakLevel(), -60.0);
}

TEST_F (LevelBarGraphTests, TheOverIndicatorGoesDarkOneSecondAfterTheLastOver)
{
    feed (0.0, 100.0);
    EXPECT_TRUE (meter.isOver());

    feed (-10.0, 100.5);
    EXPECT_TRUE (meter.isOver());
    // Exactly one second after the over is still inside the hold; 101.1 is the first feed past it.
    feed (-10.0, 101.0);
    EXPECT_TRUE (meter.isOver());
    feed (-10.0, 101.1);
    EXPECT_FALSE (meter.isOver());

    auto image = snapshot (meter);
    EXPECT_TRUE (coloursMatch (image.getPixelAt (131, 4), juce::Colour (0xffd2d2d2)));

    feed (3.0, 101.2);
    image = snapshot (meter);
    EXPECT_TRUE (coloursMatch (image.getPixelAt (131, 4), juce::Colour (0xfff03030)));
}

TEST_F (LevelBarGraphTests, TheBarIsEmptyBelowTheRangeAndFullAboveIt)
{
    feed (-80.0, 100.0);
    auto empty = snapshot (meter);
    EXPECT_EQ (countPixelsDifferentFrom (empty, { 0, 0, 128, 8 }, juce::Colour (0xffd2d2d2)), 0);

    // 20 lies above the maximum of 6, so the bar fills all 128 columns and 128 * 8 = 1024 pixels
    // differ from the unlit colour. Its two ends have different colours, each checked with a
    // tolerance of 12.
    feed (20.0, 100.1);
    auto full = snapshot (meter);
    EXPECT_EQ (countPixelsDifferentFrom (full, { 0, 0, 128, 8 }, juce::Colour (0xffd2d2d2)), 128 * 8);
    EXPECT_TRUE (coloursMatch (full.getPixelAt (0, 4), juce::Colour (0xff8122ff), 12));
    EXPECT_TRUE (coloursMatch (full.getPixelAt (126, 4), juce::Colour (0xff27caff), 12));
}

TEST_F (LevelBarGraphTests, ThePeakMarkerIsATwoPixelColumn)
{
    feed (-27.0, 100.0);                // half way: the marker ends at x 64
    // Half a second takes off 66 * 0.5 = 33, from -27 exactly to -60, so the bar is empty while
    // the marker is still held. What stays lit is columns 62 and 63, just left of x 64.
    feed (-60.0, 100.5);                // the bar has fallen below it

    auto image = snapshot (meter);
    auto unlit = juce::Colour (0xffd2d2d2);

    EXPECT_TRUE (coloursMatch (image.getPixelAt (61, 4), unlit));
    EXPECT_FALSE (coloursMatch (image.getPixelAt (62, 4), unlit, 3));
    EXPECT_FALSE (coloursMatch (image.getPixelAt (63, 4), unlit, 3));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (64, 4), unlit));
}

TEST_F (LevelBarGraphTests, ComesToRestOnlyOnceTheBarThePeakAndTheOverIndicatorHaveFallen)
{
    EXPECT_TRUE (meter.isAtRest());

    struct Step
    {
        const char* what;
        double level, time;
        bool atRest;
    };

    // Fed silence every 0.3 s after a level: the bar falls in under a second,
    // the peak marker and the over indicator each go a second after their level.
    const Step steps[] =
    {
        { "over full scale",            3.0,    100.0, false },
        { "bar falling",                -100.0, 100.3, false },
        { "bar down, marker held",      -100.0, 101.0, false },
        { "marker and over gone",       -100.0, 101.2, true },
        { "still resting",              -100.0, 101.5, true },
        { "a level just below the bar", -61.0,  101.8, true },
        { "a level on the bar",         -59.0,  102.1, false },
    };

    for (auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        // The steps share one meter, so their order matters. At 100.3 the bar is at 3 - 19.8 =
        // -16.8; by 101.0 it has reached -60, yet the marker and the indicator are exactly one
        // second old and still held. At 101.2 both have gone. Later -61 stays below the display
        // and wakes nothing, while -59 does.
        feed (s.level, s.time);
        EXPECT_EQ (meter.isAtRest(), s.atRest);
    }
}

//==============================================================================
using TabbedButtonBarTests = WithLookAndFeel;

TEST_F (TabbedButtonBarTests, TheCallbackHearsEveryChangeOnce)
{
    BrevaneTabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop, juce::Colours::white, 0);
    auto& tabs = bar.getTabbedButtonBar();
    tabs.addTab ("One", juce::Colours::white, -1);
    tabs.addTab ("Two", juce::Colours::white, -1);

    tabs.setCurrentTabIndex (1);        // nobody listening yet: nothing to call

    juce::Array<int> heard;
    bar.onCurrentTabChanged = [&] (int index) { heard.add (index); };

    tabs.setCurrentTabIndex (0);
    tabs.setCurrentTabIndex (0);
    tabs.setCurrentTabIndex (1);

    // No messages are pumped before this check, so the callback has to run inside
    // setCurrentTabIndex. Selecting 0 a second time changes nothing and adds no entry.
    EXPECT_EQ (heard, juce::Array<int> ({ 0, 1 }));
}

TEST_F (TabbedButtonBarTests, TheIndentLeavesBackgroundBeforeTheFirstTab)
{
    struct Case { juce::TabbedButtonBar::Orientation orientation; int width, height, indent; juce::Rectangle<int> inner; int tabLength; };
    const Case cases[] = {
        { juce::TabbedButtonBar::TabsAtLeft, 200, 400, 35, { 0, 35, 200, 365 },  47 },
        { juce::TabbedButtonBar::TabsAtTop,  500, 60,  29, { 29, 0, 471, 60 },   100 },
        { juce::TabbedButtonBar::TabsAtTop,  20,  60,  29, { 29, 0, 0, 60 },     100 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.indent);
        BrevaneTabbedButtonBar bar (c.orientation, juce::Colours::white, c.indent);
        bar.getTabbedButtonBar().addTab ("Tab", juce::Colours::white, -1);
        bar.setSize (c.width, c.height);

        // The indent is taken off where the tabs begin: 400 - 35 = 365 high on the left, 500 - 29
        // = 471 wide at the top. When it exceeds the length, 29 against 20, the size stops at 0
        // instead of going negative.
        EXPECT_EQ (bar.getTabbedButtonBar().getBounds(), c.inner);
        EXPECT_EQ (bar.getTabbedButtonBar().getTabButton (0)->getBestTabLength (40), c.tabLength);
    }
}

TEST_F (TabbedButtonBarTests, TabColoursFollowTheirState)
{
    // On a left tab the stripe is white once the tab is current, while the block still changes
    // when it is also hovered and pressed. On a top tab, being current or pressed gives the same
    // underline, and current wins over hover.
    struct Case { bool atLeft, current, highlighted, down; int probeX, probeY; juce::uint32 expected; };

    // Left tabs: probe the block and the stripe; top tabs: probe the underline.
    const Case cases[] = {
        { true,  false, false, false, 20, 2, 0xff0071bc }, { true,  false, false, false, 1, 2, 0xff0071bc },
        { true,  false, true,  false, 20, 2, 0xff1a7fc3 }, { true,  false, true,  false, 1, 2, 0xff4095cd },
        { true,  true,  false, false, 20, 2, 0xff1a7fc3 }, { true,  true,  false, false, 1, 2, 0xffffffff },
        { true,  true,  true,  true,  20, 2, 0xff4095cd }, { true,  true,  true,  true,  1, 2, 0xffffffff },
        { false, false, false, false, 5, 45, 0xffababab },
        { false, false, true,  false, 5, 45, 0xff696969 },
        { false, true,  true,  false, 5, 45, 0xff0071bc },
        { false, false, false, true,  5, 45, 0xff0071bc },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.atLeft ? "left" : "top") + (c.current ? " current" : "")
                      + (c.highlighted ? " over" : "") + (c.down ? " down" : "") + " at x " + juce::String (c.probeX));

        juce::TabbedButtonBar owner (c.atLeft ? juce::TabbedButtonBar::TabsAtLeft : juce::TabbedButtonBar::TabsAtTop);
        LeftCustomTabBarButton left ("", owner);
        TopCustomTabBarButton top ("", owner);

        auto paint = [&] (auto& tab)
        {
            tab.setLookAndFeel (&lnf());
            tab.setSize (100, 47);
            tab.setToggleState (c.current, juce::dontSendNotification);
            // paintButton is called directly with the hover and press flags, so no pointer is
            // needed; being current comes from the toggle state instead.
            auto image = render (100, 47, [&] (juce::Graphics& g) { tab.paintButton (g, c.highlighted, c.down); });
            tab.setLookAndFeel (nullptr);
            return image;
        };

        auto image = c.atLeft ? paint (left) : paint (top);
        EXPECT_TRUE (coloursMatch (image.getPixelAt (c.probeX, c.probeY), juce::Colour (c.expected)));
    }
}
