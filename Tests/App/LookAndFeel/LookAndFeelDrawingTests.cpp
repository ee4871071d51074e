/*
 * Calls single methods of the look-and-feel directly and checks the result, either as pixels of a
 * small off-screen image or as widths, bounds and radii. The fixture supplies the look-and-feel
 * through lnf(), and the mouse states are passed as plain arguments, so no mouse input is
 * involved. Components that are given the look-and-feel only borrow it and are detached from it
 * before they are destroyed.
 */
#include "App/UiTestSupport.h"
#include "App/Widgets/IconTextButton.h"

using namespace Brevane;
using namespace voxlane_test;

using LookAndFeelDrawing = WithLookAndFeel;

namespace
{
    /** A button of that name and size, drawn by the test's look-and-feel. */
    struct NamedButton
    {
        // The name carries the style tags. Callers pass the size of their image, so pixel
        // positions are also button positions.
        NamedButton (const juce::String& name, int width, int height, juce::LookAndFeel& lf)
        {
            button.setName (name);
            button.setButtonText ("Go");
            button.setSize (width, height);
            button.setLookAndFeel (&lf);
        }

        ~NamedButton()   { button.setLookAndFeel (nullptr); }

        juce::TextButton button;
    };
}

TEST_F (LookAndFeelDrawing, ButtonFillsFollowStyleTagsStatesAndProperties)
{
    struct Case
    {
        const char* name;
        bool highlighted, down, enabled;
        // A 64-bit type is needed for 0xff445566, which is 4282668390 and too large for a signed
        // 32-bit int.
        juce::int64 overColour, downColour;     // 0: property not set
        juce::uint32 expected;
    };

    // Disabled rows keep the colour but halve its alpha, 0xff0071bc becoming 0x800071bc. The last
    // row is the exception: a colour given by the downColor property is used unchanged on a
    // disabled button.
    const Case cases[] = {
        { "btnExecute@default",          false, false, true,  0, 0, 0xff0071bc },
        { "btnExecute@default",          true,  false, true,  0, 0, 0xff155681 },
        { "btnExecute@default",          true,  true,  true,  0, 0, 0xff4f9dd1 },
        { "btnExecute@default",          false, false, false, 0, 0, 0x800071bc },
        { "@default@light",              true,  false, true,  0, 0, 0xff155681 },   // @light ignored with @default
        { "plain",                       false, false, true,  0, 0, 0xfff2f2f2 },
        { "plain",                       true,  false, true,  0, 0, 0xffc9c9c9 },
        { "plain",                       true,  true,  true,  0, 0, 0xffa9cde5 },   // down wins over highlighted
        { "plain",                       false, false, false, 0, 0, 0x80f2f2f2 },
        { "x@light",                     true,  false, true,  0, 0, 0xffd1d1d1 },
        { "x@Default",                   false, false, true,  0, 0, 0xfff2f2f2 },   // tags are case-sensitive
        { "custom",                      true,  false, true,  0xff445566, 0, 0xff445566 },
        { "custom",                      false, true,  true,  0, 0xff112233, 0xff112233 },
        { "custom",                      false, true,  false, 0, 0xff112233, 0xff112233 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + (c.highlighted ? " highlighted" : "") + (c.down ? " down" : "")
                      + (c.enabled ? "" : " disabled"));
        NamedButton b (c.name, 120, 30, lnf());
        b.button.setEnabled (c.enabled);

        if (c.overColour != 0)  b.button.getProperties().set ("overColor", c.overColour);
        if (c.downColour != 0)  b.button.getProperties().set ("downColor", c.downColour);

        auto image = render (120, 30, [&] (juce::Graphics& g)
        {
            lnf().drawButtonBackground (g, b.button, b.button.findColour (juce::TextButton::buttonColourId),
                                        c.highlighted, c.down);
        });

        // Pixel (60, 15) is the centre of the 120 by 30 button, clear of the rounded corners, and
        // no text covers it because drawButtonText isn't called.
        EXPECT_TRUE (coloursMatch (image.getPixelAt (60, 15), juce::Colour (c.expected)));
    }
}

TEST_F (LookAndFeelDrawing, TransparentButtonsDrawNoBackgroundButKeepTheirTextStyle)
{
    NamedButton b ("ok@transparent@default", 120, 30, lnf());

    auto image = render (120, 30, [&] (juce::Graphics& g)
    {
        lnf().drawButtonBackground (g, b.button, juce::Colours::red, false, false);
        lnf().drawButtonText (g, b.button, false, false);
    });

    EXPECT_EQ (argb (image, 10, 15), 0u);
    // At least one fully opaque pixel proves that text was drawn; without it the loop below could
    // find nothing to compare and still pass.
    EXPECT_EQ (maxAlphaIn (image, image.getBounds()), 255);

    // Every text pixel is the emphasised style's light text colour.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            if (image.getPixelAt (x, y).getAlpha() == 255)
            {
                // Only opaque pixels are compared, since antialiased edges lose colour precision
                // when stored with their alpha.
                ASSERT_TRUE (coloursMatch (image.getPixelAt (x, y), juce::Colour (0xffe5e5e5)));
            }
}

TEST_F (LookAndFeelDrawing, DefaultButtonTextDimsUnderTheMouseAndWhenDisabled)
{
    struct Case { bool highlighted, enabled; int alpha; };
    // Each condition multiplies the alpha by 0.6: 255 x 0.6 is 153, and both together give 255 x
    // 0.36, about 92.
    const Case cases[] = { { false, true, 255 }, { true, true, 153 }, { false, false, 153 }, { true, false, 92 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.highlighted ? "highlighted" : "rest") + (c.enabled ? "" : " disabled"));
        NamedButton b ("btnExecute@default", 120, 30, lnf());
        b.button.setEnabled (c.enabled);

        auto image = render (120, 30, [&] (juce::Graphics& g) { lnf().drawButtonText (g, b.button, c.highlighted, false); });
        // Where a stroke covers a whole pixel, the alpha is that of the text colour, so the
        // maximum gives the text's opacity despite softer edges.
        EXPECT_NEAR (maxAlphaIn (image, image.getBounds()), c.alpha, 1);
    }
}

TEST_F (LookAndFeelDrawing, PlainButtonsArePillsAndRectangleButtonsHaveSmallCorners)
{
    // A point 2 pixels in from the corner lies outside a 15-pixel rounding but
    // inside a 4.5-pixel one.
    struct Case { const char* name; bool cornerFilled; };
    const Case cases[] = { { "pill", false }, { "box@rectangle", true } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        NamedButton b (c.name, 120, 30, lnf());
        auto image = render (120, 30, [&] (juce::Graphics& g) { lnf().drawButtonBackground (g, b.button, juce::Colours::black, false, false); });

        // With the outline on the image's edge, the centre of pixel (2, 2) is 17.7 from the centre
        // of a 15-pixel arc, so outside it, but only 2.8 from that of a 4.5-pixel arc, so inside.
        EXPECT_EQ (image.getPixelAt (2, 2).getAlpha() == 255, c.cornerFilled);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (60, 1).getAlpha(), 255);
    }
}

TEST_F (LookAndFeelDrawing, ButtonWidthsMakeRoomForTextAndIcon)
{
    juce::TextButton plain ("plain");
    plain.setButtonText ("Export");

    IconTextButton withIcon ("icon"), iconOnly ("iconOnly"), textOnly ("textOnly");
    juce::Image icon (juce::Image::ARGB, 24, 24, true);

    for (auto* b : { &withIcon, &iconOnly, &textOnly })
    {
        b->setButtonText ("Export");
        b->setImages (icon);
        b->setIconScale (1.0f);
    }

    iconOnly.setShowText (false);
    textOnly.setShowIcon (false);

    auto textWidth = (int) std::ceil (lnf().getTextButtonFont (plain, 36).getStringWidthFloat ("Export"));
    ASSERT_GT (textWidth, 0);

    // A plain button adds its height, 36, to the text. An IconTextButton adds 24 instead, plus 8
    // and the icon's 24 when the icon shows, and without text it is as wide as it is high.
    EXPECT_EQ (lnf().getTextButtonWidthToFitText (plain, 36), 36 + textWidth);
    EXPECT_EQ (lnf().getTextButtonWidthToFitText (withIcon, 36), textWidth + 24 + 8 + 24);
    EXPECT_EQ (lnf().getTextButtonWidthToFitText (textOnly, 36), textWidth + 24);
    EXPECT_EQ (lnf().getTextButtonWidthToFitText (iconOnly, 36), 36);
}

TEST_F (LookAndFeelDrawing, TallNamedComboBoxesShowTheirNameAsATitle)
{
    struct Case { int height; bool titled; };
    const Case cases[] = { { 42, true }, { 41, false } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        juce::ComboBox box ("Format");
        box.setLookAndFeel (&lnf());
        box.setBounds (0, 0, 200, c.height);

        juce::Label label;
        lnf().positionComboBoxText (box, label);
        EXPECT_EQ (label.getBounds(), c.titled ? juce::Rectangle<int> (14, 9, 170, c.height - 2)
                                               : juce::Rectangle<int> (1, 1, 170, c.height - 2));

        auto image = render (200, c.height, [&] (juce::Graphics& g)
        {
            lnf().drawComboBox (g, 200, c.height, false, 0, 0, 0, 0, box);
        });

        // The rectangle spans x 13 to 72 and y 5 to 18, over a background of 0xfff2f2f2, so a
        // pixel of another colour there belongs to the title.
        auto titlePixels = countPixelsDifferentFrom (image, { 13, 5, 60, 14 }, juce::Colour (0xfff2f2f2));
        EXPECT_EQ (titlePixels > 0, c.titled);
        box.setLookAndFeel (nullptr);
    }
}

TEST_F (LookAndFeelDrawing, ScrollBarsInsetByThickness)
{
    // Thin bars leave 1 pixel of margin, thick ones 6.
    struct Case { int thickness; int inset; };
    const Case cases[] = { { 8, 1 }, { 20, 6 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.thickness);
        juce::ScrollBar bar (true);
        bar.setLookAndFeel (&lnf());

        auto image = render (c.thickness, 200, [&] (juce::Graphics& g)
        {
            // The thumb starts at 100 and is 50 long, covering y 100 to 149, so of the pixels read
            // below, y 50 shows the track and y 125 the thumb.
            lnf().drawScrollbar (g, bar, 0, 0, c.thickness, 200, true, 100, 50, false, false);
        });

        auto middle = c.thickness / 2;
        EXPECT_EQ (image.getPixelAt (c.inset - 1, 50).getAlpha(), 0);
        EXPECT_TRUE (coloursMatch (image.getPixelAt (middle, 50), juce::Colour (0xffbebebe)));
        EXPECT_TRUE (coloursMatch (image.getPixelAt (middle, 125), juce::Colour (0xff989593)));
        EXPECT_EQ (image.getPixelAt (middle, c.inset - 1).getAlpha(), 0);
        bar.setLookAndFeel (nullptr);
    }
}

TEST_F (LookAndFeelDrawing, TitleBarButtonsSitInsideTheTitleBand)
{
    std::unique_ptr<juce::Button> close (lnf().createDocumentWindowButton (juce::DocumentWindow::closeButton));
    std::unique_ptr<juce::Button> maximise (lnf().createDocumentWindowButton (juce::DocumentWindow::maximiseButton));
    std::unique_ptr<juce::Button> minimise (lnf().createDocumentWindowButton (juce::DocumentWindow::minimiseButton));
    // The value 8 is none of the framework's button flags, which are 1, 2 and 4, so no button is
    // made.
    std::unique_ptr<juce::Button> other (lnf().createDocumentWindowButton (8));

    ASSERT_NE (close, nullptr);
    EXPECT_EQ (close->getName(), "close");
    EXPECT_EQ (other, nullptr);

    juce::DocumentWindow window ("w", juce::Colours::grey, 0, false);
    lnf().positionDocumentWindowButtons (window, 8, 8, 300, 50, minimise.get(), maximise.get(), close.get(), false);

    // The band starts at (8, 8) and is 300 by 50. A 4-pixel margin gives y 12 and height 42, and
    // puts close at 8 + 300 - 4 - 50 = 254, with the others following leftwards in steps of 50.
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (254, 12, 50, 42));
    EXPECT_EQ (maximise->getBounds(), juce::Rectangle<int> (204, 12, 50, 42));
    EXPECT_EQ (minimise->getBounds(), juce::Rectangle<int> (154, 12, 50, 42));

    // On the left the row starts at 8 + 4 = 12 with close, and the null maximise button takes no
    // space, so minimise follows directly at 62.
    lnf().positionDocumentWindowButtons (window, 8, 8, 300, 50, minimise.get(), nullptr, close.get(), true);
    EXPECT_EQ (close->getBounds(), juce::Rectangle<int> (12, 12, 50, 42));
    EXPECT_EQ (minimise->getBounds(), juce::Rectangle<int> (62, 12, 50, 42));
}

TEST_F (LookAndFeelDrawing, SliderThumbsAndTabsFollowTheirSizes)
{
    juce::Slider horizontal (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    juce::Slider vertical (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    horizontal.setSize (200, 10);
    vertical.setSize (30, 200);

    EXPECT_EQ (lnf().getSliderThumbRadius (horizontal), 7);
    EXPECT_EQ (lnf().getSliderThumbRadius (vertical), 12);

    EXPECT_EQ (lnf().getTabButtonOverlap (49), -15);
    EXPECT_EQ (lnf().getTabButtonOverlap (50), 0);
    EXPECT_EQ (lnf().getDefaultScrollbarWidth(), 8);

    // The name is set before the text box is created, because the box builds its own name from it.
    horizontal.setName ("Zoom");
    std::unique_ptr<juce::Label> textBox (lnf().createSliderTextBox (horizontal));
    EXPECT_EQ (textBox->getName(), "SliderLabel - Zoom");
    EXPECT_EQ (textBox->findColour (juce::Label::backgroundColourId).getARGB(), 0xffd4d4d4u);
}
