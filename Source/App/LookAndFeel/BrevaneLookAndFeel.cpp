/*
 * Paints and measures the application's widgets for JUCE from one indexed colour palette and a set
 * of fonts chosen by role. Construction copies palette entries into JUCE's colour ids and loads
 * the typefaces; the drawing methods then mostly ask the component for its colours, so a single
 * widget can still override them. Methods that measure a widget use the same font rules as those
 * that draw it, and the two must be changed together or text will no longer fit. Tags inside a
 * component's name, and a few component properties, switch individual widgets to another style.
 */
#include "BrevaneLookAndFeel.h"
#include "App/AssetManager.h"
#include "App/Widgets/IconTextButton.h"

#include <optional>

namespace Brevane
{

//==============================================================================
ColourPalette::ColourPalette (const juce::String& paletteName)
    : name ("Blank name")
{
    // The position of each entry is its meaning: the rest of the code asks for entries by bare
    // number, such as 16 for a pressed button, so inserting or reordering one shifts the colours
    // of unrelated widgets. Values are alpha, red, green, blue. The table doesn't depend on the
    // name passed in, so two palettes with different names start with equal colours.
    colours = { 0xffe5e5e5,     //  0 window, dialog, alert and bubble body
                0xffd3d3d3,     //  1 widget background
                0xff696969,     //  2 outlines
                0xff696969,     //  3 default text, title-bar glyphs
                0xff42a2c8,     //  4 default fill: caret, selection, lasso
                0xff696969,     //  5 highlighted text
                0xffbfdff3,     //  6 highlighted fill
                0xfff2f2f2,     //  7 menu background
                0xff696969,     //  8 menu text
                0xfff2f2f2,     //  9 title-bar band and its buttons
                0xfff2f2f2,     // 10 text button
                0xffa9cde5,     // 11 text button when on
                0xff696969,     // 12 text button text when off
                0xff0071bc,     // 13 text button text when on
                0x00000000,     // 14 outline of connected-edge buttons (invisible)
                0xffc9c9c9,     // 15 button under the mouse
                0xffa9cde5,     // 16 button while pressed
                0xfff2f2f2,     // 17 combo box
                0xffa3a3a3,     // 18 slider track
                0xffe6e6e6,     // 19 slider thumb
                0xff0071bc,     // 20 slider value track, progress bar
                0xff989593,     // 21 scroll bar thumb
                0xffbebebe,     // 22 scroll bar track
                0xffebebeb };   // 23 for screens that paint themselves
    name = paletteName;
}

juce::Colour ColourPalette::operator[] (int index) const noexcept
{
    // A negative or too large index gives transparent black instead of reading outside the table,
    // so a wrong number shows up as something that isn't painted.
    if (! juce::isPositiveAndBelow (index, numColours))
        return juce::Colours::transparentBlack;

    return juce::Colour (colours[(size_t) index]);
}

//==============================================================================
namespace
{
    // The first four colour the "@default" buttons and are fixed: those buttons don't follow the
    // palette, even though defaultFill has the same value as entries 13 and 20.
    constexpr juce::uint32 defaultFill       = 0xff0071bc;
    constexpr juce::uint32 defaultHighlight  = 0xff155681;
    constexpr juce::uint32 defaultDown       = 0xff4f9dd1;
    constexpr juce::uint32 defaultText       = 0xffe5e5e5;
    constexpr juce::uint32 comboTitleColour  = 0xffababab;

    /** A colour stored in a component property as a 32-bit ARGB number. */
    std::optional<juce::Colour> colourProperty (const juce::Component& c, const juce::Identifier& name)
    {
        // An opaque colour doesn't fit a signed 32-bit number: 0xff0071bc is 4278219196, or
        // -16748100 when stored as an int. Going through 64 bits and keeping the low 32 turns both
        // forms into the same colour.
        auto* value = c.getProperties().getVarPointer (name);

        // A missing property and a void one both count as not set, which lets callers supply their
        // own fallback through value_or.
        if (value == nullptr || value->isVoid())
            return {};

        return juce::Colour ((juce::uint32) (juce::int64) *value);
    }

    // Components must set their properties under exactly these names. Building the identifiers
    // once spares a string lookup each time a widget is painted.
    const juce::Identifier overColourProperty ("overColor");
    const juce::Identifier downColourProperty ("downColor");
    const juce::Identifier fontSizeProperty ("fontSize");
    const juce::Identifier focusedBackgroundProperty ("focusedBackgroundColor");

    bool isConnected (const juce::Button& b)
    {
        return b.isConnectedOnLeft() || b.isConnectedOnRight() || b.isConnectedOnTop() || b.isConnectedOnBottom();
    }

    /** A check mark with rounded stroke ends, about 10.87 x 7.66. */
    const juce::Path& tickOutline()
    {
        // Built on first use and shared from then on, so a caller that wants another size has to
        // copy it first, as getTickShape does.
        static const juce::Path outline = []
        {
            juce::Path line;
            // The centre line spans x 1 to 9.87 and y 1 to 6.66. A stroke 2 wide adds 1 on each
            // side, which puts the finished outline's top left corner at 0, 0.
            line.startNewSubPath (1.0f, 3.6f);
            line.lineTo (3.85f, 6.66f);
            line.lineTo (9.87f, 1.0f);

            juce::Path stroked;
            juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                .createStrokedPath (stroked, line);
            // Where the stroke overlaps itself at the bend, this rule keeps the area filled; the
            // even-odd rule could leave a hole there.
            stroked.setUsingNonZeroWinding (true);
            return stroked;
        }();

        return outline;
    }
}

// Tags are found anywhere in the name and are case-sensitive, so they can be combined: a button
// named "ok@default@rectangle" matches both. Renaming a component can therefore change its look.
bool BrevaneLookAndFeel::hasStyleTag (const juce::Component& c, const char* tag)
{
    return c.getName().contains (tag);
}

//==============================================================================
BrevaneLookAndFeel::BrevaneLookAndFeel()
    : currentPalette ("Main Colour")
{
    // A scale of 1 leaves font heights as computed. The font methods multiply by these, so they
    // need a value before anything asks for a font.
    roleScales.fill (1.0f);
    palettes.add (ColourPalette ("Main Colour"));

    // Reads currentPalette, which the initialiser list has already filled, and not the copy just
    // added to palettes.
    assignFrameworkColours();

    // The faces have to be loaded before the lines below copy their pointers; a role or default
    // set earlier would stay empty.
    notoSansCjkRegular = loadTypefaceAsset (cjkRegularAsset);
    notoSansCjkMedium  = loadTypefaceAsset (cjkMediumAsset);
    notoSansCjkBold    = loadTypefaceAsset (cjkBoldAsset);
    notoSansRegular    = loadTypefaceAsset (sansRegularAsset);
    notoSansMedium     = loadTypefaceAsset (sansMediumAsset);
    notoSansBold       = loadTypefaceAsset (sansBoldAsset);

    // One typeface for every language: the CJK face covers Latin text as well.
    defaultSansTypeface = notoSansCjkRegular;
    // A font made from a height alone takes its face from the default look and feel, so with this
    // look as the default, roles without a typeface of their own are drawn in this one.
    setDefaultSansSerifTypeface (defaultSansTypeface);

    // Buttons, and the tabs that borrow their role, get the medium weight. A role left empty goes
    // through the fallback branch in the font methods.
    roleTypefaces[textButtonFontRole] = notoSansCjkMedium;
}

BrevaneLookAndFeel::~BrevaneLookAndFeel() = default;

// Colours are copied, not linked: if currentPalette changes later, the ids keep their old colours
// until this runs again.
void BrevaneLookAndFeel::assignFrameworkColours()
{
    using namespace juce;

    const auto& p = currentPalette;
    // Ids given this colour are still assigned, because an id left out would keep the colour the
    // base class chose for it.
    const auto transparent = Colours::transparentBlack;

    // The identifiers LookAndFeel_V4 assigns from its scheme, in its order. The
    // numbers are those of classes in modules this look does not depend on.
    const std::pair<int, Colour> assignments[] =
    {
        { TextButton::buttonColourId,                   p[10] },
        { TextButton::buttonOnColourId,                 p[11] },
        { TextButton::textColourOnId,                   p[13] },
        { TextButton::textColourOffId,                  p[12] },

        { ToggleButton::textColourId,                   p[3] },
        { ToggleButton::tickColourId,                   p[3] },
        { ToggleButton::tickDisabledColourId,           p[3].withAlpha (0.5f) },

        { TextEditor::backgroundColourId,               p[1] },
        { TextEditor::textColourId,                     p[3] },
        { TextEditor::highlightColourId,                p[4].withAlpha (0.4f) },
        { TextEditor::highlightedTextColourId,          p[5] },
        { TextEditor::outlineColourId,                  p[2] },
        { TextEditor::focusedOutlineColourId,           p[2] },
        { TextEditor::shadowColourId,                   transparent },

        { CaretComponent::caretColourId,                p[4] },

        { Label::backgroundColourId,                    transparent },
        { Label::textColourId,                          p[3] },
        { Label::outlineColourId,                       transparent },
        { Label::textWhenEditingColourId,               p[3] },

        { ScrollBar::backgroundColourId,                transparent },
        { ScrollBar::thumbColourId,                     p[21] },
        { ScrollBar::trackColourId,                     p[22] },

        { TreeView::linesColourId,                      transparent },
        { TreeView::backgroundColourId,                 transparent },
        { TreeView::dragAndDropIndicatorColourId,       p[2] },
        { TreeView::selectedItemBackgroundColourId,     transparent },
        { TreeView::oddItemsColourId,                   transparent },
        { TreeView::evenItemsColourId,                  transparent },

        { PopupMenu::backgroundColourId,                p[7] },
        { PopupMenu::textColourId,                      p[8] },
        { PopupMenu::headerTextColourId,                p[8] },
        { PopupMenu::highlightedTextColourId,           p[5] },
        { PopupMenu::highlightedBackgroundColourId,     p[6] },

        { ComboBox::buttonColourId,                     p[2] },
        { ComboBox::outlineColourId,                    transparent },
        { ComboBox::textColourId,                       p[3] },
        { ComboBox::backgroundColourId,                 p[17] },
        { ComboBox::arrowColourId,                      p[3] },
        { ComboBox::focusedOutlineColourId,             p[2] },

        { PropertyComponent::backgroundColourId,        p[1] },
        { PropertyComponent::labelTextColourId,         p[3] },

        { TextPropertyComponent::backgroundColourId,    p[1] },
        { TextPropertyComponent::textColourId,          p[3] },
        { TextPropertyComponent::outlineColourId,       p[2] },

        { BooleanPropertyComponent::backgroundColourId, p[1] },
        { BooleanPropertyComponent::outlineColourId,    p[2] },

        { ListBox::backgroundColourId,                  p[1] },
        { ListBox::outlineColourId,                     p[2] },
        { ListBox::textColourId,                        p[3] },

        { Slider::backgroundColourId,                   p[18] },
        { Slider::thumbColourId,                        p[19] },
        { Slider::trackColourId,                        p[20] },
        { Slider::rotarySliderFillColourId,             p[20] },
        { Slider::rotarySliderOutlineColourId,          p[20] },
        { Slider::textBoxTextColourId,                  p[3] },
        { Slider::textBoxBackgroundColourId,            p[1].withAlpha (0.0f) },
        { Slider::textBoxHighlightColourId,             p[4].withAlpha (0.4f) },
        { Slider::textBoxOutlineColourId,               p[2] },

        { ResizableWindow::backgroundColourId,          p[0] },
        { DocumentWindow::textColourId,                 p[3] },

        { AlertWindow::backgroundColourId,              p[0] },
        { AlertWindow::textColourId,                    p[3] },
        { AlertWindow::outlineColourId,                 p[2] },

        { ProgressBar::backgroundColourId,              p[1] },
        { ProgressBar::foregroundColourId,              p[20] },

        { TooltipWindow::backgroundColourId,            p[6] },
        { TooltipWindow::textColourId,                  p[5] },
        { TooltipWindow::outlineColourId,               transparent },

        { TabbedComponent::backgroundColourId,          transparent },
        { TabbedComponent::outlineColourId,             p[2] },
        { TabbedButtonBar::tabOutlineColourId,          p[2].withAlpha (0.5f) },
        { TabbedButtonBar::frontOutlineColourId,        p[2] },

        { Toolbar::backgroundColourId,                  p[1].withAlpha (0.4f) },
        { Toolbar::separatorColourId,                   p[2] },
        { Toolbar::buttonMouseOverBackgroundColourId,   p[1].contrasting (0.2f) },
        { Toolbar::buttonMouseDownBackgroundColourId,   p[1].contrasting (0.5f) },
        { Toolbar::labelTextColourId,                   p[3] },
        { Toolbar::editingModeOutlineColourId,          p[2] },

        { DrawableButton::textColourId,                 p[3] },
        { DrawableButton::textColourOnId,               p[5] },
        { DrawableButton::backgroundColourId,           transparent },
        { DrawableButton::backgroundOnColourId,         p[6] },

        { HyperlinkButton::textColourId,                p[3].interpolatedWith (Colours::blue, 0.4f) },

        { GroupComponent::outlineColourId,              p[2] },
        { GroupComponent::textColourId,                 p[3] },

        { BubbleComponent::backgroundColourId,          p[0] },
        { BubbleComponent::outlineColourId,             p[2] },

        { DirectoryContentsDisplayComponent::highlightColourId,       p[6] },
        { DirectoryContentsDisplayComponent::textColourId,            p[8] },
        { DirectoryContentsDisplayComponent::highlightedTextColourId, p[5] },

        { 0x1000440, p[4] },                        // LassoComponent::lassoFillColourId
        { 0x1000441, p[2] },                        // LassoComponent::lassoOutlineColourId

        { 0x1004000, Colour (0xffd3d3d3) },         // keyboard up/down button background
        { 0x1004001, Colour (0xff000000) },         // keyboard up/down arrows
        { 0x1005000, Colour (0xffffffff) },         // MidiKeyboardComponent::whiteNoteColourId
        { 0x1005001, Colour (0xff000000) },         // blackNoteColourId
        { 0x1005002, Colour (0x66000000) },         // keySeparatorLineColourId
        { 0x1005003, Colour (0x80ffff00) },         // mouseOverKeyOverlayColourId
        { 0x1005004, Colour (0xffb6b600) },         // keyDownOverlayColourId
        { 0x1005005, Colour (0xff000000) },         // textLabelColourId
        { 0x1005006, Colour (0x4c000000) },         // shadowColourId

        { 0x1004500, p[1] },                        // CodeEditorComponent::backgroundColourId
        { 0x1004502, p[4].withAlpha (0.4f) },       // highlightColourId
        { 0x1004503, p[3] },                        // defaultTextColourId
        { 0x1004504, p[6].withAlpha (0.5f) },       // lineNumberBackgroundId
        { 0x1004505, p[4] },                        // lineNumberTextId

        { 0x1007000, p[1] },                        // ColourSelector::backgroundColourId
        { 0x1007001, p[3] },                        // ColourSelector::labelTextColourId

        { 0x100ad00, p[1] },                        // KeyMappingEditorComponent::backgroundColourId
        { 0x100ad01, p[3] },                        // KeyMappingEditorComponent::textColourId

        { FileSearchPathListComponent::backgroundColourId, p[7] },
        { FileChooserDialogBox::titleTextColourId,         p[3] },

        { SidePanel::backgroundColour,                  p[1] },
        { SidePanel::titleTextColour,                   p[3] },
        { SidePanel::shadowBaseColour,                  p[1].darker (0.4f) },
        { SidePanel::dismissButtonNormalColour,         p[4] },
        { SidePanel::dismissButtonOverColour,           p[4].darker (0.4f) },
        { SidePanel::dismissButtonDownColour,           p[4].brighter (0.4f) },

        { FileBrowserComponent::currentPathBoxBackgroundColourId, p[7] },
        { FileBrowserComponent::currentPathBoxTextColourId,       p[8] },
        { FileBrowserComponent::currentPathBoxArrowColourId,      p[8] },
        { FileBrowserComponent::filenameBoxBackgroundColourId,    p[7] },
        { FileBrowserComponent::filenameBoxTextColourId,          p[8] },
    };

    // Replaces what the base class had set for the same id. If an id were listed twice, the later
    // row would win.
    for (auto& [id, colour] : assignments)
        setColour (id, colour);
}

//==============================================================================
juce::Font BrevaneLookAndFeel::fontForRole (FontRole role, float height) const
{
    // The role's scale is not applied here. Callers multiply it into the height first, so applying
    // it here as well would scale the text twice.
    if (auto& typeface = roleTypefaces[(size_t) role])
        return juce::Font (typeface).withHeight (height);

    return juce::Font (height);
}

juce::Font BrevaneLookAndFeel::getMenuBarFont (juce::MenuBarComponent& menuBar, int, const juce::String&)
{
    // The text follows the bar's height: a bar 24 high gives 16.8 at a scale of 1.
    return fontForRole (menuBarFontRole, (float) menuBar.getHeight() * 0.7f * roleScales[menuBarFontRole]);
}

juce::Font BrevaneLookAndFeel::getPopupMenuFont()
{
    return fontForRole (popupMenuFontRole, 20.0f * roleScales[popupMenuFontRole]);
}

juce::Font BrevaneLookAndFeel::getLabelFont (juce::Label& label)
{
    // The size comes from the label's own font, so labels keep their relative sizes. When the role
    // has a typeface, the label's face and style give way to it and just the height survives;
    // otherwise the label's font is kept and resized.
    auto height = label.getFont().getHeight() * roleScales[labelFontRole];

    if (auto& typeface = roleTypefaces[labelFontRole])
        return juce::Font (typeface).withHeight (height);

    return label.getFont().withHeight (height);
}

// Both drawButtonText and getTextButtonWidthToFitText take their font from here, which is what
// makes a measured width match the text drawn later.
juce::Font BrevaneLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    auto scale = roleScales[textButtonFontRole];
    float height;

    // A "fontSize" property on the button beats the size derived from its height and isn't capped.
    // It is read as a whole number, so 17.5 counts as 17. Without it a button 22 high gets 17.6,
    // and from 25 high the size stays at 20. The scale is applied after the cap, so a scale above
    // 1 can exceed 20.
    if (auto* size = button.getProperties().getVarPointer (fontSizeProperty))
        height = (float) (int) *size * scale;
    else
        height = juce::jmin ((float) buttonHeight * 0.8f, 20.0f) * scale;

    if (auto& typeface = roleTypefaces[textButtonFontRole])
        return juce::Font (typeface).withHeight (height);

    // The kerning factor is a share of the font height and itself grows with the height, so larger
    // text is spaced more loosely: at 20 high the factor is 0.06.
    return juce::Font (height).withExtraKerningFactor (0.003f * height);
}

juce::Font BrevaneLookAndFeel::getTabButtonFont (juce::TabBarButton& button, float height)
{
    // Tabs on the left edge get slightly smaller text than those in the other three positions: a
    // tab 40 deep gives 16 there and 18 elsewhere.
    auto atLeft = button.getTabbedButtonBar().getOrientation() == juce::TabbedButtonBar::TabsAtLeft;
    return fontForRole (textButtonFontRole, roleScales[textButtonFontRole] * height * (atLeft ? 0.4f : 0.45f));
}

juce::Font BrevaneLookAndFeel::getAlertWindowTitleFont()
{
    return fontForRole (alertFontRole, 22.0f * roleScales[alertFontRole]).boldened();
}

juce::Font BrevaneLookAndFeel::getAlertWindowMessageFont()
{
    return fontForRole (alertFontRole, 20.0f * roleScales[alertFontRole]);
}

juce::Font BrevaneLookAndFeel::getAlertWindowFont()
{
    return fontForRole (alertFontRole, 20.0f * roleScales[alertFontRole]);
}

juce::Font BrevaneLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    // The 20 limit takes over at about 24 high; a box 20 high gets 17. positionComboBoxText passes
    // this font on to the label.
    return fontForRole (comboBoxFontRole, juce::jmin ((float) box.getHeight() * 0.85f, 20.0f));
}

//==============================================================================
void BrevaneLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                               const juce::Colour& backgroundColour,
                                               bool isHighlighted, bool isDown)
{
    // Leaves before anything is painted, so such a button shows no hover or pressed state either.
    // Its text still appears, since drawButtonText doesn't look at this tag.
    if (hasStyleTag (button, "@transparent"))
        return;

    auto height = button.getHeight();
    // By default the ends are half circles. With "@rectangle" the radius is 15% of the height up
    // to 5: a button 30 high gets 4.5, and one 34 or higher gets 5.
    auto cornerSize = hasStyleTag (button, "@rectangle") ? juce::jmin (0.15f * (float) height, 5.0f)
                                                         : (float) (height / 2);
    juce::Colour colour;

    if (hasStyleTag (button, "@default"))
    {
        // Pressed is tested before highlighted because a pressed button is normally under the
        // mouse too. This branch ignores the colour passed in, the colour properties and the
        // keyboard focus.
        colour = juce::Colour (isDown ? defaultDown : isHighlighted ? defaultHighlight : defaultFill);

        if (! button.isEnabled())
            colour = colour.withMultipliedAlpha (0.5f);
    }
    else
    {
        // A colour property on the button wins over the palette entry. The colour passed in, which
        // for a text button already reflects its toggle state, is used just when the button is
        // neither pressed nor hovered; keyboard focus then shows as stronger saturation, and a
        // disabled button is drawn at half alpha.
        if (isDown)
            colour = colourProperty (button, downColourProperty).value_or (getPaletteColour (16));
        else if (isHighlighted)
            colour = colourProperty (button, overColourProperty).value_or (getPaletteColour (15));
        else
            colour = backgroundColour.withMultipliedSaturation (button.hasKeyboardFocus (true) ? 1.3f : 0.9f)
                                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f);

        // Applied after the state has been chosen, so hover and pressed colours are lightened as
        // well. Palette entry 10 goes from a brightness of about 0.95 to 0.99. "@default" buttons
        // don't get here.
        if (hasStyleTag (button, "@light"))
            colour = colour.withMultipliedBrightness (1.04f);
    }

    g.setColour (colour);

    // The half-pixel offset puts a one-pixel stroke exactly on the pixel grid: a button 100 wide
    // covers 0.5 to 99.5. The limits keep the size from going negative when the button has no
    // width or height.
    juce::Rectangle<float> bounds (0.5f, 0.5f,
                                   (float) juce::jmax (button.getWidth() - 1, 0),
                                   (float) juce::jmax (height - 1, 0));

    if (isConnected (button))
    {
        // A corner is rounded just when neither of the two edges meeting there is joined to a
        // neighbour. In a row of three, the left button keeps its round left corners, the middle
        // one is square all over, and the right one keeps its round right corners.
        auto left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
        auto top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();

        juce::Path path;
        path.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                                  cornerSize, cornerSize,
                                  ! (left || top), ! (right || top), ! (left || bottom), ! (right || bottom));
        g.fillPath (path);

        // With entry 14 at zero alpha this stroke leaves no mark. Giving that entry some alpha
        // would outline joined buttons but not single ones.
        g.setColour (getPaletteColour (14));
        g.strokePath (path, juce::PathStrokeType (1.0f));
    }
    else
    {
        g.fillRoundedRectangle (bounds, cornerSize);
    }
}

void BrevaneLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool)
{
    // Fetched before the layout below, because the side indents are limited by the font's height.
    auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    if (hasStyleTag (button, "@default"))
    {
        auto colour = juce::Colour (defaultText);

        if (isHighlighted)
            colour = colour.withMultipliedAlpha (0.6f);

        // The two reductions multiply, so a button that is both highlighted and disabled ends up
        // at 0.36 alpha.
        if (! button.isEnabled())
            colour = colour.withMultipliedAlpha (0.6f);

        g.setColour (colour);
    }
    else
    {
        g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                                : juce::TextButton::textColourOffId)
                           .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    }

    auto width = button.getWidth(), height = button.getHeight();
    // The vertical margin is 30% of the height up to 4, so a button 10 high keeps 3 above and
    // below the text.
    auto yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    auto cornerSize = juce::jmin (width, height) / 2;
    auto fontHeight = juce::roundToInt (font.getHeight() * 0.6f);

    // A visible icon takes a fixed 20 pixels from the left. The text is then centred in what
    // remains, not in the whole button.
    auto* iconButton = dynamic_cast<IconTextButton*> (&button);
    auto iconGap = iconButton != nullptr && iconButton->getShowIcon() ? 20 : 0;

    // Rounded ends need more room than joined ones. For a button 100 x 30 with a 20 high font,
    // cornerSize is 15 and the limit is 12: a free side gets 2 + 7 = 9 and a joined side 2 + 3 =
    // 5. With both sides free and no icon, 82 pixels are left for the text.
    auto leftIndent  = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft()  ? 4 : 2));
    auto rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    auto textWidth = width - leftIndent - rightIndent - iconGap;

    // A button too narrow for its indents shows no text. Otherwise the text may wrap to two lines
    // and be squeezed to fit.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent + iconGap, yIndent, textWidth, height - yIndent * 2,
                          juce::Justification::centred, 2);
}

int BrevaneLookAndFeel::getTextButtonWidthToFitText (juce::TextButton& button, int buttonHeight)
{
    // A lambda, so the text is measured just where the width is needed; a button that shows its
    // icon alone returns before that. Rounding up keeps a fraction of a pixel from being cut off.
    auto textWidth = [&] { return (int) std::ceil (getTextButtonFont (button, buttonHeight).getStringWidthFloat (button.getButtonText())); };

    if (auto* iconButton = dynamic_cast<IconTextButton*> (&button))
    {
        // Without text the button becomes a square.
        if (! iconButton->getShowText())
            return buttonHeight;

        auto iconExtent = 0;

        // The 8 is the space beside the scaled icon. An icon 24 wide at a scale of 0.5 takes 20;
        // with text 60 wide and the fixed 24 of padding the button becomes 104 wide.
        if (iconButton->getShowIcon())
            iconExtent = juce::roundToInt ((float) iconButton->getIcon().getWidth() * iconButton->getIconScale() + 8.0f);

        return textWidth() + iconExtent + 24;
    }

    // One button height of padding leaves half a height at each end, which is the room the rounded
    // ends take.
    return buttonHeight + textWidth();
}

void BrevaneLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                           bool isHighlighted, bool isDown)
{
    // The box is a little larger than the text and both follow the height: 20 high gives text of
    // 18 and a box of 19.8. From 23 high they stay at 20 and 22. changeToggleButtonWidthToFitText
    // repeats these two formulas, so change them in both places.
    auto fontSize = juce::jmin (20.0f, (float) button.getHeight() * 0.9f);
    auto tickWidth = fontSize * 1.1f;

    drawTickBox (g, button, 4.0f, ((float) button.getHeight() - tickWidth) * 0.5f, tickWidth, tickWidth,
                 button.getToggleState(), button.isEnabled(), isHighlighted, isDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (fontSize);

    // Acts on the colour set above, so it must come after setColour. The box has already been
    // painted and isn't dimmed by it.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // The box starts at 4 and the text at its width plus 10, which leaves a gap of about 6. The
    // text ends 2 pixels before the right edge.
    auto tw = juce::roundToInt (tickWidth);
    g.drawFittedText (button.getButtonText(), tw + 10, 0, button.getWidth() - tw - 12, button.getHeight(),
                      juce::Justification::centredLeft, 10);
}

void BrevaneLookAndFeel::changeToggleButtonWidthToFitText (juce::ToggleButton& button)
{
    auto fontSize = juce::jmin (20.0f, (float) button.getHeight() * 0.9f);
    auto tickWidth = fontSize * 1.1f;
    auto textWidth = (int) std::ceil (juce::Font (fontSize).getStringWidthFloat (button.getButtonText()));

    // drawToggleButton gives the text the width minus the box minus 12, so 14 leaves 2 pixels
    // spare. With a box of 22 and text of 50 the button becomes 86 wide, and 52 of that is for the
    // text.
    button.setSize (juce::roundToInt (tickWidth) + textWidth + 14, button.getHeight());
}

void BrevaneLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component,
                                      float x, float y, float w, float h, bool ticked, bool, bool, bool)
{
    juce::Rectangle<float> box (x, y, w, h);

    // The frame uses the disabled tick colour whatever the button's state, because of its half
    // alpha against the full tick colour. The enabled, hover and pressed flags have no influence
    // here.
    g.setColour (component.findColour (juce::ToggleButton::tickDisabledColourId));
    g.drawRoundedRectangle (box, 4.0f, 1.0f);

    if (ticked)
    {
        g.setColour (component.findColour (juce::ToggleButton::tickColourId));
        // The height asked for hardly matters, because the transform stretches the tick to the
        // reduced box without keeping its proportions: a box of 22 x 22 gives a tick of 14 x 12.
        auto tick = getTickShape (0.75f);
        g.fillPath (tick, tick.getTransformToScaleToFit (box.reduced (4.0f, 5.0f), false));
    }
}

juce::Path BrevaneLookAndFeel::getTickShape (float height)
{
    // Works on a copy, since scaleToFit changes the path in place and scaling the shared outline
    // would resize later ticks too. Proportions are kept, so the height is the limit: asking for 1
    // gives a tick about 1.42 wide inside the 2 x 1 area.
    auto path = tickOutline();
    path.scaleToFit (0.0f, 0.0f, height * 2.0f, height, true);
    return path;
}

void BrevaneLookAndFeel::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& button, bool, bool)
{
    // Paints just the caption under the image. The other styles have no caption here and get no
    // background either.
    if (button.getStyle() != juce::DrawableButton::ImageAboveTextLabel)
        return;

    // The caption takes a quarter of the height up to 16: a button 40 high gives 10. On a very low
    // button this rounds to zero, and the check below then leaves the caption out.
    auto textHeight = juce::jmin (16, button.proportionOfHeight (0.25f));

    if (textHeight <= 0)
        return;

    g.setFont ((float) textHeight);
    g.setColour (button.findColour (button.getToggleState() ? juce::DrawableButton::textColourOnId
                                                            : juce::DrawableButton::textColourId)
                       .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.4f));
    g.drawFittedText (button.getButtonText(), 2, button.getHeight() - textHeight - 1,
                      button.getWidth() - 4, textHeight, juce::Justification::centred, 1);
}

//==============================================================================
void BrevaneLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // An editor placed directly in an alert gets a flat fill with a single line along its bottom
    // edge. drawTextEditorOutline makes the same test and stays out, otherwise a rounded frame
    // would be drawn over this.
    if (dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr)
    {
        g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
        g.fillRect (0, 0, width, height);

        g.setColour (editor.findColour (juce::TextEditor::outlineColourId));
        g.drawHorizontalLine (height - 1, 0.0f, (float) width);
        return;
    }

    auto colour = editor.findColour (juce::TextEditor::backgroundColourId);

    // The focused colour appears just while the user can type, so a read-only or disabled editor
    // keeps its normal background. An editor without the property looks the same with or without
    // focus.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly() && editor.isEnabled())
        if (auto focused = colourProperty (editor, focusedBackgroundProperty))
            colour = *focused;

    g.setColour (colour);
    // The radius is an eighth of the height, 3 for an editor 24 high. The outline uses the same
    // factor; if they differed, the fill would show outside the frame's corners.
    g.fillRoundedRectangle (editor.getLocalBounds().toFloat(), (float) height * 0.125f);
}

void BrevaneLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (dynamic_cast<juce::AlertWindow*> (editor.getParentComponent()) != nullptr || ! editor.isEnabled())
        return;

    // A read-only editor keeps the normal outline even with focus. assignFrameworkColours gives
    // both ids the same colour, so focus is visible here just when an editor sets its own.
    auto focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    g.setColour (editor.findColour (focused ? juce::TextEditor::focusedOutlineColourId
                                            : juce::TextEditor::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0),
                            (float) height * 0.125f, 2.0f);
}

//==============================================================================
void BrevaneLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                       int, int, int, int, juce::ComboBox& box)
{
    // Inside a property panel the box has square corners so that it fills its row; elsewhere the
    // corners are slightly rounded.
    auto cornerSize = box.findParentComponentOfClass<juce::ChoicePropertyComponent>() != nullptr ? 0.0f : 3.0f;

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (juce::Rectangle<int> (width, height).toFloat(), cornerSize);

    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0),
                            cornerSize, 1.0f);

    // Swapping a and b flips the arrow. At 30 high the middle is 15: closed, the base lies at 10
    // and the tip at 17, pointing down; with the list open, the base is at 17 and the tip at 10,
    // pointing up.
    auto middle = (float) (height / 2);
    auto popupShowing = box.isPopupActive();
    auto a = popupShowing ? middle + 2.0f : middle - 5.0f;
    auto b = popupShowing ? middle - 5.0f : middle + 2.0f;

    juce::Path arrow;
    // The arrow covers 27 to 13 pixels from the right edge. The label of a box without a title
    // ends 29 pixels from that edge, which keeps its text clear of the arrow.
    arrow.addTriangle ((float) width - 27.0f, a, (float) width - 20.0f, b, (float) width - 13.0f, a);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId).withAlpha (box.isEnabled() ? 0.9f : 0.2f));
    g.fillPath (arrow);

    // This must stay the same test as in positionComboBoxText. If the two differed, the title
    // would be painted over the text, or the text would move down under a title that isn't there.
    if (height > 41 && box.getName().isNotEmpty())
    {
        g.setColour (juce::Colour (comboTitleColour));
        g.drawText (box.getName(), juce::Rectangle<int> (13, 5, width, height), juce::Justification::topLeft, true);
    }
}

void BrevaneLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // A tall named box shows its name as a small title, so the text moves down under it.
    auto titled = box.getHeight() > 41 && box.getName().isNotEmpty();

    if (titled)
        label.setBounds (14, 9, box.getWidth() - 30, box.getHeight() - 2);
    else
        label.setBounds (1, 1, box.getWidth() - 30, box.getHeight() - 2);

    // The font depends on the box's height, so it is set together with the bounds.
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
int BrevaneLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    using Style = juce::Slider::SliderStyle;
    // drawLinearSlider uses the result as the thumb's full width, not its radius. It is 75% of the
    // slider's thickness up to 12: a horizontal slider 12 high gives 9, and from 16 high it stays
    // at 12. Styles that aren't in the list are measured by their width.
    auto style = slider.getSliderStyle();
    auto horizontal = style == Style::LinearHorizontal || style == Style::LinearBar
                   || style == Style::TwoValueHorizontal || style == Style::ThreeValueHorizontal;

    return juce::jmin (12, horizontal ? (int) ((float) slider.getHeight() * 0.75f)
                                      : (int) ((float) slider.getWidth() * 0.75f));
}

void BrevaneLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float minSliderPos, float maxSliderPos,
                                           juce::Slider::SliderStyle style, juce::Slider& slider)
{
    using namespace juce;

    // A bar has no track or thumb, just a fill. Horizontally it grows from the left edge to the
    // slider position; vertically from the position down to the bottom, because y increases
    // downwards.
    if (slider.isBar())
    {
        g.setColour (slider.findColour (Slider::trackColourId));
        g.fillRect (slider.isHorizontal() ? Rectangle<float> ((float) x, (float) y + 0.5f, sliderPos - (float) x, (float) height - 1.0f)
                                          : Rectangle<float> ((float) x + 0.5f, sliderPos, (float) width - 1.0f, (float) y + ((float) height - sliderPos)));
        return;
    }

    auto alpha = slider.isEnabled() ? 1.0f : 0.5f;
    // The colours looked up below go through this, so a disabled slider fades as a whole.
    auto colour = [&] (int id) { return slider.findColour (id).withMultipliedAlpha (alpha); };

    auto isTwoVal   = style == Slider::TwoValueVertical   || style == Slider::TwoValueHorizontal;
    auto isThreeVal = style == Slider::ThreeValueVertical || style == Slider::ThreeValueHorizontal;
    auto horizontal = slider.isHorizontal();

    // A quarter of the slider's thickness up to 4, so a slider 12 high gets a track of 3.
    auto trackWidth = jmin (4.0f, horizontal ? (float) height * 0.25f : (float) width * 0.25f);

    // The track starts at the low end of the range: the left for a horizontal slider, the bottom
    // for a vertical one. The value track of a single-value slider relies on this start point.
    Point<float> startPoint (horizontal ? (float) x : (float) x + (float) width * 0.5f,
                             horizontal ? (float) y + (float) height * 0.5f : (float) (height + y));
    Point<float> endPoint (horizontal ? (float) (width + x) : startPoint.x,
                           horizontal ? startPoint.y : (float) y);

    const PathStrokeType stroke (trackWidth, PathStrokeType::curved, PathStrokeType::rounded);

    Path backgroundTrack;
    backgroundTrack.startNewSubPath (startPoint);
    backgroundTrack.lineTo (endPoint);
    g.setColour (colour (Slider::backgroundColourId));
    g.strokePath (backgroundTrack, stroke);

    auto thumbSize = (float) getSliderThumbRadius (slider);
    Point<float> minPoint, maxPoint, thumbPoint;

    // With two or three values the track joins the handles instead of starting at the slider's
    // end. The middle point is set just for three values; with two it stays at its default and
    // isn't used.
    if (isTwoVal || isThreeVal)
    {
        minPoint = { horizontal ? minSliderPos : (float) width * 0.5f, horizontal ? (float) height * 0.5f : minSliderPos };

        if (isThreeVal)
            thumbPoint = { horizontal ? sliderPos : (float) width * 0.5f, horizontal ? (float) height * 0.5f : sliderPos };

        maxPoint = { horizontal ? maxSliderPos : (float) width * 0.5f, horizontal ? (float) height * 0.5f : maxSliderPos };
    }
    else
    {
        // The fill runs from the start of the track. With a thumb of 12 at position 100 it ends at
        // 94. Close to the start, the limits below hold its end at the track's own start, so it
        // can't run backwards: at position 4 with x at 0, the end is 0 and not -2.
        minPoint = startPoint;
        thumbPoint = horizontal ? Point<float> (sliderPos, (float) y + (float) height * 0.5f)
                                : Point<float> ((float) x + (float) width * 0.5f, sliderPos);

        // The value track stops half a thumb before the thumb's centre, so the
        // outlined thumb does not show the track through it.
        maxPoint = horizontal ? Point<float> (jmax ((float) x, sliderPos - thumbSize * 0.5f), thumbPoint.y)
                              : Point<float> (thumbPoint.x, jmin ((float) (y + height), sliderPos + thumbSize * 0.5f));
    }

    Path valueTrack;
    valueTrack.startNewSubPath (minPoint);
    // The filled part ends at the current value for one or three values, and at the upper handle
    // for two.
    valueTrack.lineTo (isThreeVal ? thumbPoint : maxPoint);
    g.setColour (colour (Slider::trackColourId));
    g.strokePath (valueTrack, stroke);

    // A two-value slider has no current value to show, so it gets no round thumb, just the
    // pointers below.
    if (! isTwoVal)
    {
        auto thumb = Rectangle<float> (thumbSize, thumbSize).withCentre (isThreeVal || ! (isTwoVal || isThreeVal) ? thumbPoint : maxPoint);
        g.setColour (colour (Slider::thumbColourId));
        g.fillEllipse (thumb);
        // The outline comes straight from the palette, so the fading has to be applied here by
        // hand.
        g.setColour (getPaletteColour (2).withMultipliedAlpha (alpha));
        g.drawEllipse (thumb, 1.0f);
    }

    // Painted last so that the pointers lie on top of the track and the thumb.
    if (isTwoVal || isThreeVal)
    {
        auto sr = jmin (trackWidth, (horizontal ? (float) height : (float) width) * 0.4f);
        auto pointerColour = colour (Slider::thumbColourId);

        if (horizontal)
        {
            // Each pointer is twice the track's width, so starting one track width before the
            // position centres it: with a track of 4 it covers 4 pixels on either side. The lower
            // value's pointer sits above the track and the upper one's below, so the two remain
            // distinguishable when the values are close. The limits keep them inside the slider.
            drawPointer (g, minSliderPos - sr, jmax (0.0f, (float) y + (float) height * 0.5f - trackWidth * 2.0f),
                         trackWidth * 2.0f, pointerColour, 2);
            drawPointer (g, maxSliderPos - trackWidth, jmin ((float) (y + height) - trackWidth * 2.0f, (float) y + (float) height * 0.5f),
                         trackWidth * 2.0f, pointerColour, 4);
        }
        else
        {
            // The same arrangement turned: the lower value's pointer sits left of the track and
            // the upper one's right of it.
            drawPointer (g, jmax (0.0f, (float) x + (float) width * 0.5f - trackWidth * 2.0f), minSliderPos - trackWidth,
                         trackWidth * 2.0f, pointerColour, 1);
            drawPointer (g, jmin ((float) (x + width) - trackWidth * 2.0f, (float) x + (float) width * 0.5f), maxSliderPos - sr,
                         trackWidth * 2.0f, pointerColour, 3);
        }
    }
}

juce::Label* BrevaneLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The slider takes ownership of the returned label. Colours set on the label itself win over
    // those of the look and feel, so this text box keeps its greys whatever the slider's text box
    // ids say.
    auto* label = new juce::Label ("SliderLabel - " + slider.getName());
    label->setColour (juce::Label::backgroundColourId, juce::Colour (0xffd4d4d4));
    label->setColour (juce::Label::textColourId, juce::Colour (0xff6a6a6a));
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label->setJustificationType (juce::Justification::centred);
    return label;
}

//==============================================================================
int BrevaneLookAndFeel::getDefaultScrollbarWidth()
{
    // At this width drawScrollbar uses an inset of 1, which leaves a bar 6 thick with a corner
    // radius of 3.
    return 8;
}

void BrevaneLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                        bool isMouseOver, bool isMouseDown)
{
    // The radius is half of what the inset leaves, so the ends are half circles at any thickness:
    // 8 gives 3, and 20, with its wider inset of 6, gives 4.
    auto thickness = isScrollbarVertical ? width : height;
    auto inset = thickness < 20 ? 1 : 6;
    auto cornerSize = (float) (thickness - 2 * inset) / 2.0f;

    g.setColour (scrollbar.findColour (juce::ScrollBar::trackColourId));
    g.fillRoundedRectangle (juce::Rectangle<int> (x, y, width, height).reduced (inset).toFloat(), cornerSize);

    // Takes the full thickness first and is then reduced by the same inset as the track, so the
    // thumb covers the track's width exactly.
    auto thumb = isScrollbarVertical ? juce::Rectangle<int> (x, thumbStartPosition, width, thumbSize)
                                     : juce::Rectangle<int> (thumbStartPosition, y, thumbSize, height);
    auto thumbColour = scrollbar.findColour (juce::ScrollBar::thumbColourId);

    // The thumb moves away from its own brightness, so hovering stays visible with a light or a
    // dark colour. Hovering and dragging look the same.
    g.setColour (isMouseOver || isMouseDown ? thumbColour.contrasting (0.25f) : thumbColour);
    g.fillRoundedRectangle (thumb.reduced (inset).toFloat(), cornerSize);
}

//==============================================================================
void BrevaneLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                            bool hasSubMenu, const juce::String& text,
                                            const juce::String& shortcutKeyText,
                                            const juce::Drawable* icon, const juce::Colour* textColourToUse)
{
    using namespace juce;

    if (isSeparator)
    {
        auto r = area.reduced (5, 0);
        // Leaves the one-pixel line in the middle: for a separator 9 high, 4 pixels are removed
        // above it.
        r.removeFromTop (roundToInt (((float) r.getHeight() * 0.5f) - 0.5f));

        g.setColour (findColour (PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto textColour = textColourToUse == nullptr ? findColour (PopupMenu::textColourId) : *textColourToUse;
    auto itemArea = area.reduced (1);
    auto r = itemArea;

    // A highlighted item uses the highlight text colour even if it was given a colour of its own.
    // A disabled item isn't highlighted, and its text is drawn at half alpha.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        g.setColour (findColour (PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (textColour.withMultipliedAlpha (isActive ? 1.0f : 0.5f));
    }

    r.reduce (jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // Keeps the text clear of the item's edges. An item 22 high leaves 20 after the border, which
    // limits the font to about 15.4; from 28 high the full 20 fits.
    auto maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);

    g.setFont (font);

    // Ticks and icons sit in a column at the right end, not the left.
    auto column = roundToInt (maxFontHeight);
    // The column is cut off before the arrow, text and shortcut are placed, so none of them can
    // run under a tick or icon. Half a column on the left serves as a margin.
    r.removeFromLeft (column / 2);
    auto iconArea = r.removeFromRight (column).toFloat();

    // An icon takes precedence: an item with both an icon and a tick shows no tick.
    if (icon != nullptr)
    {
        // A large icon is shrunk to the column, but a small one isn't enlarged.
        icon->drawWithin (g, iconArea, RectanglePlacement::centred | RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (roundToInt (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        auto itemHeight = (float) itemArea.getHeight();
        // Leaves the tick a strip 10 high whatever the item's height: at 20 high, 5 is taken off
        // above and below. Items lower than 11 would give a negative inset, so they use their full
        // height.
        auto vertical = itemHeight >= 11.0f ? itemHeight / 2.0f - 5.0f : 0.0f;
        auto tickArea = iconArea.reduced (iconArea.getWidth() / 5.0f, vertical);
        auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (tickArea, true));
    }

    if (hasSubMenu)
    {
        // Sized from the unreduced menu font, so the arrow stays the same in low items. It is
        // taken from what remains after the tick column and therefore sits to the left of it.
        auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        auto x = (float) r.removeFromRight ((int) arrowH).getX();
        auto halfH = (float) r.getCentreY();

        Path path;
        path.startNewSubPath (x, halfH - arrowH * 0.5f);
        path.lineTo (x + arrowH * 0.6f, halfH);
        path.lineTo (x, halfH + arrowH * 0.5f);
        g.strokePath (path, PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // A copy, so the item's own font stays as it was. The shortcut shares the rectangle with
        // the item's text, which is at the left while the shortcut is at the right, and keeps the
        // colour chosen above.
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, Justification::centredRight, true);
    }
}

//==============================================================================
void BrevaneLookAndFeel::drawTreeviewPlusMinusBox (juce::Graphics& g, const juce::Rectangle<float>& area,
                                                   juce::Colour backgroundColour, bool isOpen, bool isMouseOver)
{
    auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    juce::Path triangle;

    // The first coordinates just set the triangle's shape; scaleToFit then decides its size and
    // place, keeping the proportions. In a box of 16 x 16 the open triangle has to fit 12 x 8 and
    // the closed one 8 x 7. The limits keep a very small box from giving a negative size.
    if (isOpen)
    {
        auto cy = y + h / 2.0f;
        triangle.addTriangle (x + 3.0f, cy - 2.0f, x + w / 2.0f, cy + 6.0f, x + w - 3.0f, cy - 2.0f);
        triangle.scaleToFit (x + 2.0f, y + h / 4.0f, juce::jmax (w - 4.0f, 0.0f), juce::jmax (h / 2.0f, 0.0f), true);
    }
    else
    {
        auto cx = x + w / 2.0f;
        triangle.addTriangle (cx - 2.0f, y + 5.0f, cx + 6.0f, y + h / 2.0f, cx - 2.0f, y + h - 5.0f);
        triangle.scaleToFit (x + w / 4.0f, y + 4.5f, juce::jmax (w / 2.0f, 0.0f), juce::jmax (h - 9.0f, 0.0f), true);
    }

    // The colour is derived from the background so that it shows on light and dark trees; hovering
    // makes it more opaque.
    g.setColour (backgroundColour.contrasting().withAlpha (isMouseOver ? 0.5f : 0.3f));
    g.fillPath (triangle);
}

void BrevaneLookAndFeel::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble,
                                     const juce::Point<float>& tip, const juce::Rectangle<float>& body)
{
    juce::Path path;
    // The permitted area is the body joined with the tip, otherwise the arrow couldn't reach a
    // target outside the body. Its base is a fifth of the shorter side up to 15: a body of 100 x
    // 40 gives 8.
    path.addBubble (body.reduced (0.5f), body.getUnion ({ tip.x, tip.y, 1.0f, 1.0f }), tip, 5.0f,
                    juce::jmin (15.0f, body.getWidth() * 0.2f, body.getHeight() * 0.2f));

    g.setColour (bubble.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (path);
}

void BrevaneLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g,
                                                   const juce::Path& path, juce::Image& cachedImage)
{
    // Blurring a shadow is slow, so it is rendered once into the caller's image and reused for as
    // long as the caller keeps that image. The image starts out fully transparent.
    if (cachedImage.isNull())
    {
        cachedImage = { juce::Image::ARGB, box.getWidth(), box.getHeight(), true };
        juce::Graphics shadowGraphics (cachedImage);
        juce::DropShadow (juce::Colours::black.withAlpha (0.5f), 8, {}).drawForPath (shadowGraphics, path);
    }

    // Images are drawn with the current colour's opacity, so an opaque colour is set first.
    g.setColour (juce::Colours::black);
    g.drawImageAt (cachedImage, 0, 0);

    // Filled after the shadow, so the body covers the part of it that lies underneath.
    g.setColour (getPaletteColour (0));
    g.fillPath (path);
}

//==============================================================================
int BrevaneLookAndFeel::getTabButtonOverlap (int tabDepth)
{
    // Shallow tabs stand apart with a gap between them.
    return tabDepth < 50 ? -15 : 0;
}

// Names the older JUCE version directly, as the other forwarding tab methods do with theirs, so
// tabs keep that drawing whatever the base class would do.
void BrevaneLookAndFeel::drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    juce::LookAndFeel_V3::drawTabButton (button, g, isMouseOver, isMouseDown);
}

void BrevaneLookAndFeel::drawTabButtonText (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    juce::LookAndFeel_V2::drawTabButtonText (button, g, isMouseOver, isMouseDown);
}

// Paints nothing, so whatever lies behind the bar stays visible, including in the gaps that
// getTabButtonOverlap leaves between shallow tabs.
void BrevaneLookAndFeel::drawTabbedButtonBarBackground (juce::TabbedButtonBar&, juce::Graphics&)
{
}

// Left empty so that JUCE's own shadow and line behind the front tab don't appear.
void BrevaneLookAndFeel::drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int, int)
{
}

void BrevaneLookAndFeel::fillTabButtonShape (juce::TabBarButton& button, juce::Graphics& g, const juce::Path& path,
                                             bool isMouseOver, bool isMouseDown)
{
    juce::LookAndFeel_V2::fillTabButtonShape (button, g, path, isMouseOver, isMouseDown);
}

// The tab bar takes ownership of the new button.
juce::Button* BrevaneLookAndFeel::createTabBarExtrasButton()
{
    return juce::LookAndFeel_V2::createTabBarExtrasButton();
}

} // namespace Brevane
