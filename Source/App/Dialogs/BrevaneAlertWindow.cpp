/*
 * Lays out and paints message boxes as a rounded panel inside a see-through margin.
 * BrevaneLookAndFeel::createAlertWindow builds the window, adds its buttons, then enlarges the box
 * and shifts the buttons; drawAlertBox paints shadow, panel, icon and text whenever the framework
 * repaints it. Both read the window's shadow margin, which keeps layout and painting in agreement.
 * When that margin changes, the window grows or shrinks around its panel and the children are
 * moved by the same amount.
 */
#include "BrevaneAlertWindow.h"
#include "App/LookAndFeel/BrevaneLookAndFeel.h"

namespace Brevane
{

//==============================================================================
BrevaneAlertWindow::BrevaneAlertWindow (const juce::String& title, const juce::String& message,
                                        juce::MessageBoxIconType iconType, juce::Component* componentToCentreAround)
    : juce::AlertWindow (title, message, iconType, componentToCentreAround)
{
    // Pixels outside the panel must let the screen behind show through, so the window neither
    // fills its background nor claims to cover what lies beneath it.
    setColour (backgroundColourId, juce::Colours::transparentBlack);
    setOpaque (false);

    setUsingNativeTitleBar (false);
    // The framework's own shadow would follow the window's rectangle, while drawAlertBox paints
    // one around the panel inside it.
    setDropShadowEnabled (false);

    clipper = std::make_unique<ClippingComponent> (false);

    // The framework's alert is dragged by its background; the clipper covers it
    // and must not take those clicks.
    clipper->setInterceptsMouseClicks (false, false);

    addAndMakeVisible (*clipper);
    contentComponent = clipper.get();
    // Must be set before childBoundsChanged, which ignores the clipper while the flag is false.
    // The clipper starts at 100 by 100, so with a margin of 8 the window is 116 by 116 until the
    // framework lays it out for its text and buttons.
    resizeToFitContent = true;
    childBoundsChanged (clipper.get());
    resized();
}

BrevaneAlertWindow::~BrevaneAlertWindow()
{
    // Deleted here, while the window is still complete, because a dying child detaches itself from
    // its parent.
    clipper.reset();
    contentComponent = nullptr;
}

void BrevaneAlertWindow::resized()
{
    // The clipper is null until the constructor has made it and again after the destructor's
    // reset, so a resize at either stage is ignored.
    if (clipper != nullptr)
        clipper->setBounds (getLocalBounds().reduced (getShadowMargin()));
}

// The reverse of resized(): there the window sizes the clipper, here the clipper sizes the window.
// The two settle at once, because a window 400 wide with a margin of 8 gives a clipper of 384,
// which asks for 400 again, and setting an unchanged size does nothing.
void BrevaneAlertWindow::childBoundsChanged (juce::Component* child)
{
    if (child != nullptr && child == contentComponent.getComponent() && resizeToFitContent)
        setSize (child->getWidth() + 2 * getShadowMargin(), child->getHeight() + 2 * getShadowMargin());
}

void BrevaneAlertWindow::shadowMarginChanged (int oldMargin)
{
    // The panel and everything on it stay where they are on the screen.
    auto change = getShadowMargin() - oldMargin;
    // The margin already has its new value here. Going from 0 to 8 moves the window's corner 8 up
    // and left and adds 16 to its width and height; going from 8 to 0 undoes exactly that.
    setBounds (getBounds().expanded (change));

    // Child positions count from the window's corner, which has just moved by -change, so adding
    // change cancels the move. The clipper is left out because resized() has already placed it.
    for (auto* child : getChildren())
        if (child != clipper.get())
            child->setTopLeftPosition (child->getPosition().translated (change, change));

    repaint();
}

int BrevaneAlertWindow::getDesktopWindowStyleFlags() const
{
    // Only the taskbar flag after construction; being non-opaque, the framework
    // adds its semi-transparent flag.
    return juce::TopLevelWindow::getDesktopWindowStyleFlags();
}

//==============================================================================
// The alert box of BrevaneLookAndFeel.

namespace
{
    constexpr float alertCornerSize = 5.0f;
    // Serves as the height reported to the framework, the height used for measuring button widths
    // and the room drawAlertBox keeps free below the text, so the three change together.
    constexpr int buttonHeight = 36;
    constexpr int minimumButtonWidth = 100;

    const char* const questionIconSvg =
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40" viewBox="0 0 40 40">)svg"
        R"svg(<circle cx="20" cy="20" r="20" fill="#000000" fill-opacity="0.3"/>)svg"
        R"svg(<path transform="translate(-103.962 -968.273)" fill="#e5e5e5" d="M122.008,992.528a6.215,6.215,0,0,1,2.282-5.384,13.934,13.934,0,0,0,1.723-1.878,3.29,3.29,0,0,0,.559-1.839,2.812,2.812,0,0,0-.65-2,2.492,2.492,0,0,0-1.9-.689,2.74,2.74,0,0,0-1.932.674,2.364,2.364,0,0,0-.733,1.829h-3.391a5,5,0,0,1,1.681-3.911,6.43,6.43,0,0,1,4.375-1.438,6.27,6.27,0,0,1,4.374,1.424,5.1,5.1,0,0,1,1.57,3.981,6.516,6.516,0,0,1-2.121,4.483l-1.716,1.69a4.6,4.6,0,0,0-.949,3.058Zm-.237,4.333a1.778,1.778,0,0,1,.517-1.327,2.169,2.169,0,0,1,2.805.013,1.792,1.792,0,0,1,.515,1.314,1.757,1.757,0,0,1-.5,1.279,1.9,1.9,0,0,1-1.423.514,1.877,1.877,0,0,1-1.417-.514A1.776,1.776,0,0,1,121.771,996.861Z"/>)svg"
        R"svg(</svg>)svg";

    const char* const warningIconSvg =
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="45.443" height="39.873" viewBox="0 0 45.443 39.873">)svg"
        R"svg(<path transform="translate(-103.962 -697.87)" fill="#dc9a00" fill-opacity="0.7" d="M124.992,698.846l-20.765,35.967a1.953,1.953,0,0,0,1.691,2.93h41.531a1.953,1.953,0,0,0,1.692-2.93l-20.765-35.967A1.954,1.954,0,0,0,124.992,698.846Z"/>)svg"
        R"svg(<path transform="translate(-103.962 -697.87)" fill="#e5e5e5" d="M124.749,730.22a1.8,1.8,0,0,1,.519-1.32,2.177,2.177,0,0,1,2.831,0,1.8,1.8,0,0,1,.519,1.32,1.767,1.767,0,0,1-.5,1.285,2.24,2.24,0,0,1-2.86,0A1.768,1.768,0,0,1,124.749,730.22Zm3.35-4.394H125.17l-.323-14.41h3.589Z"/>)svg"
        R"svg(</svg>)svg";

    const char* const informationIconSvg =
        R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40" viewBox="0 0 40 40">)svg"
        R"svg(<circle cx="20" cy="20" r="20" fill="#0071bc" fill-opacity="0.7"/>)svg"
        R"svg(<path transform="translate(-103.962 -449.687)" fill="#e5e5e5" d="M122.035,461.045a1.8,1.8,0,0,1,.5-1.3,1.877,1.877,0,0,1,1.422-.519,1.9,1.9,0,0,1,1.43.519,1.793,1.793,0,0,1,.5,1.3,1.754,1.754,0,0,1-.5,1.283,1.918,1.918,0,0,1-1.43.511,1.892,1.892,0,0,1-1.422-.511A1.766,1.766,0,0,1,122.035,461.045Zm3.616,19.106h-3.406V464.984h3.406Z"/>)svg"
        R"svg(</svg>)svg";

    // Gives an empty pointer when the text is not valid XML; drawAlertBox then lays out the box as
    // one without an icon.
    std::unique_ptr<juce::Drawable> parseIcon (const char* svg)
    {
        if (auto xml = juce::parseXML (juce::String (svg)))
            return juce::Drawable::createFromSVG (*xml);

        return {};
    }

    /** The icon picture and the rectangle it is drawn within. */
    struct AlertIcon
    {
        std::unique_ptr<juce::Drawable> picture;
        // In the coordinates of a box that has its full margin, so it fits only after drawAlertBox
        // has moved the origin.
        juce::Rectangle<int> area;
    };

    AlertIcon iconFor (juce::MessageBoxIconType type)
    {
        switch (type)
        {
            case juce::MessageBoxIconType::QuestionIcon: return { parseIcon (questionIconSvg),    { 30, 40, 40, 40 } };
            // The triangle is 45 wide and starts at 28, which puts its middle at 50.5, in line
            // with the round icons, whose middle is 30 + 20 = 50.
            case juce::MessageBoxIconType::WarningIcon:  return { parseIcon (warningIconSvg),     { 28, 40, 45, 40 } };
            case juce::MessageBoxIconType::InfoIcon:     return { parseIcon (informationIconSvg), { 30, 40, 40, 40 } };
            case juce::MessageBoxIconType::NoIcon:
            default:                                     return {};
        }
    }
}

// Returns a window the caller has to manage. The button values are 1 and 0 for two buttons and 1,
// 2 and 0 for three; a single button gives 0. In these three layouts Escape belongs to the button
// that gives 0.
juce::AlertWindow* BrevaneLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                          const juce::String& button1, const juce::String& button2,
                                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                                          int numButtons, juce::Component* associatedComponent)
{
    auto* alert = new BrevaneAlertWindow (title, message, iconType, associatedComponent);

    if (numButtons == 1)
    {
        alert->addButton (button1, 0, juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress (juce::KeyPress::returnKey));
    }
    else
    {
        // The lower-case first letter of a label is its shortcut, so "Yes" and "No" answer to y
        // and n.
        const juce::KeyPress shortcut1 ((int) juce::CharacterFunctions::toLowerCase (button1[0]), 0, 0);
        juce::KeyPress shortcut2 ((int) juce::CharacterFunctions::toLowerCase (button2[0]), 0, 0);

        // Labels come from the caller and may share a first letter, as "Save" and "Skip" do; the
        // first button then keeps the letter and the second has none.
        if (shortcut1 == shortcut2)
            shortcut2 = {};

        if (numButtons == 2)
        {
            alert->addButton (button1, 1, juce::KeyPress (juce::KeyPress::returnKey), shortcut1);
            alert->addButton (button2, 0, juce::KeyPress (juce::KeyPress::escapeKey), shortcut2);
        }
        else if (numButtons == 3)
        {
            // With three buttons Return is not a shortcut of any of them, unlike the other
            // layouts.
            alert->addButton (button1, 1, shortcut1);
            alert->addButton (button2, 2, shortcut2);
            alert->addButton (button3, 0, juce::KeyPress (juce::KeyPress::escapeKey));
        }
    }

    // Marks one button by its component name, which is separate from the text it shows. Child
    // order is the stacking order and need not be the order in which the buttons were added.
    for (auto* child : alert->getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            button->setName ("@default");
            break;
        }
    }

    // The panel is 17 pixels larger than the framework's box on each side, its
    // buttons 17 to the right and 24 down; the shadow margin goes around it.
    auto margin = alert->getShadowMargin();
    // Has to follow the last addButton, since the framework lays the box out afresh on each one.
    // With a margin of 8 a box of 350 by 150 grows by 25 on each side to 400 by 200, and its
    // buttons move 25 right and 32 down.
    alert->setBounds (alert->getBounds().expanded (17 + margin));

    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            button->setBounds (button->getBounds() + juce::Point<int> (17 + margin, 24 + margin));

    return alert;
}

void BrevaneLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                       const juce::Rectangle<int>&, juce::TextLayout& textLayout)
{
    // The framework goes on painting with the same context afterwards, so the moved origin and the
    // narrowed clip must end with this call.
    juce::Graphics::ScopedSaveState saved (g);

    auto* brevaneAlert = dynamic_cast<BrevaneAlertWindow*> (&alert);
    auto margin = brevaneAlert != nullptr ? brevaneAlert->getShadowMargin() : ShadowMargin::width;

    // Everything below is placed for a box with the margin; without it the
    // window is the panel alone and the drawing moves with the panel's corner.
    auto missing = ShadowMargin::width - margin;
    g.setOrigin (-missing, -missing);

    // Both cases yield the same panel. A window 416 wide with its margin has missing = 0 and w =
    // 416; the same box without it is 400 wide, with missing = 8 and again w = 416. The panel runs
    // from 8 to 408 in both, and the origin shift puts the second at 0 to 400.
    auto w = alert.getWidth() + 2 * missing, h = alert.getHeight() + 2 * missing;
    juce::Rectangle<int> panel (juce::Point<int> (8, 8), juce::Point<int> (w - 8, h - 8));

    if (margin > 0)
    {
        juce::Path shadowShape;
        // Growing the shape by 4 and blurring it by 4 uses up the 8 pixels of margin, so the
        // shadow fades out at the window's edge.
        shadowShape.addRoundedRectangle (panel.expanded (4).toFloat(), alertCornerSize);
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 76), 4, {}).drawForPath (g, shadowShape);

        juce::Path body;
        body.addRoundedRectangle (panel.toFloat(), alertCornerSize);
        g.setColour (getPaletteColour (0));
        g.fillPath (body);
        // From here on the icon and text cannot spill into the margin.
        g.reduceClipRegion (body);
    }
    else
    {
        // Whole pixels: a filled path leaves the far edges a shade see-through.
        g.setColour (getPaletteColour (0));
        g.fillRect (panel);

        // Without its shadow nothing marks where the box ends, and over a window
        // of the same colour (the export dialog under its questions) the part of
        // a control beside the box looked drawn through it.
        g.setColour (getPaletteColour (2));
        g.drawRect (panel, 1);
        g.reduceClipRegion (panel);
    }

    auto icon = iconFor (alert.getAlertType());

    if (icon.picture != nullptr)
        icon.picture->drawWithin (g, icon.area.toFloat(), juce::RectanglePlacement::centred, 1.0f);

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));

    // A title needs room below the panel's top edge, with or without an icon.
    auto top = alert.getName().isEmpty() ? 0 : 30;

    // The icons end at 70 or 73, so text beside one starts at 81. Its area is wider than the panel
    // and is cut by the clip set above; its height stops short of the button row. Without an icon
    // the area is 140 narrower than the panel, for example 260 in a panel of 400.
    if (icon.picture != nullptr)
        textLayout.draw (g, juce::Rectangle<int> (81, top, juce::jmax (w - 2, 0),
                                                  juce::jmax (h - 2, 0) - buttonHeight - 20).toFloat());
    else
        textLayout.draw (g, juce::Rectangle<int> (70, top, panel.getWidth() - 140,
                                                  (int) (0.9 * panel.getHeight())).toFloat());
}

juce::Array<int> BrevaneLookAndFeel::getWidthsForTextButtons (juce::AlertWindow&, const juce::Array<juce::TextButton*>& buttons)
{
    juce::Array<int> widths;

    // A label that fits in 64 pixels still gets 100, while one that needs 140 gets 140. The widths
    // stay in the order of the buttons, since the framework matches them by index.
    for (auto* button : buttons)
        widths.add (juce::jmax (minimumButtonWidth, getTextButtonWidthToFitText (*button, buttonHeight)));

    return widths;
}

int BrevaneLookAndFeel::getAlertWindowButtonHeight()
{
    return buttonHeight;
}

} // namespace Brevane
