/*
 * Checks the colours, font sizes and typefaces that the look-and-feel sets up, mostly through its
 * query methods rather than by drawing. The palette tests fix the 24 base colours, and the large
 * table then checks that the framework's colour identifiers resolve mainly to those entries or to
 * shades derived from them. The font tests ask the getters for height and weight, and confirm
 * which loaded typeface ends up behind a font. They depend on the font files being present among
 * the assets, and one test compares rendered text to tell the weights apart.
 */
#include "App/UiTestSupport.h"
#include "App/ApplicationHelpers.h"

#include <juce_gui_extra/juce_gui_extra.h>

using namespace Brevane;
using voxlane_test::WithLookAndFeel;

namespace
{
    // The position in this array is the palette index, eight to a row, so 0xff0071bc in the second
    // row is entry 13. The array is sized by numColours: too many values won't compile, while
    // missing ones are silently filled with zeros.
    constexpr juce::uint32 expectedPalette[ColourPalette::numColours] = {
        0xffe5e5e5, 0xffd3d3d3, 0xff696969, 0xff696969, 0xff42a2c8, 0xff696969, 0xffbfdff3, 0xfff2f2f2,
        0xff696969, 0xfff2f2f2, 0xfff2f2f2, 0xffa9cde5, 0xff696969, 0xff0071bc, 0x00000000, 0xffc9c9c9,
        0xffa9cde5, 0xfff2f2f2, 0xffa3a3a3, 0xffe6e6e6, 0xff0071bc, 0xff989593, 0xffbebebe, 0xffebebeb
    };
}

// The name is stored and can be read back but doesn't select the colours: an empty name and an
// arbitrary one give the same entries as "Main Colour".
TEST (ColourPalette, EveryNameGetsTheSameTwentyFourColours)
{
    for (auto name : { "Main Colour", "", "Anything else" })
    {
        SCOPED_TRACE (name);
        ColourPalette palette (name);

        EXPECT_EQ (palette.name, juce::String (name));

        // Expect rather than assert lets the loop go on, so one run lists all the differing
        // entries with their index.
        for (int i = 0; i < ColourPalette::numColours; ++i)
            EXPECT_EQ (palette[i].getARGB(), expectedPalette[i]) << "entry " << i;
    }
}

using LookAndFeelColours = WithLookAndFeel;

TEST_F (LookAndFeelColours, PaletteIndicesOutsideTheRangeGiveTransparentBlack)
{
    struct Case { int index; juce::uint32 expected; };
    // -1 and 24 are the nearest indices outside the valid range of 0 to 23, and 0 and 23 are its
    // ends. Entry 14 is within the range but is itself transparent black, so a result of
    // 0x00000000 alone doesn't show that an index was out of range.
    const Case cases[] = { { -1, 0x00000000 }, { 24, 0x00000000 }, { 1000, 0x00000000 },
                           { 13, 0xff0071bc }, { 14, 0x00000000 }, { 0, 0xffe5e5e5 }, { 23, 0xffebebeb } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        EXPECT_EQ (lnf().getPaletteColour (c.index).getARGB(), c.expected);
    }

    EXPECT_EQ (lnf().palettes.size(), 1);
    EXPECT_EQ (lnf().currentPalette.name, "Main Colour");
    // Outside the application there is no application look-and-feel to ask.
    EXPECT_EQ (getPaletteColour (13).getARGB(), 0x00000000u);
}

TEST_F (LookAndFeelColours, FrameworkColourIdentifiersTakeThePaletteRoles)
{
    using namespace juce;
    // These are palette entries 1, 4 and 3. Rows with a derived shade compute it from them with
    // the framework's own contrasting, darker, brighter and interpolatedWith, so the expected
    // value goes through the framework's rounding and isn't copied in as a number.
    const Colour e1 (0xffd3d3d3), e4 (0xff42a2c8), e3 (0xff696969);

    struct Case { const char* what; int id; uint32 expected; };
    // Many values are a palette entry with a different alpha: 0x6642a2c8 is entry 4 at 0.4 (0x66
    // is 102, and 255 x 0.4 = 102), and 0x80696969 is entry 3 at about half. Fully transparent
    // rows can still differ in their hidden colour, 0x00d3d3d3 against 0x00000000, because the
    // whole ARGB value is compared. Some rows use a bare number as the identifier, so they hold
    // only as long as it equals the framework's constant.
    const Case cases[] = {
        { "TextButton::buttonColourId",          TextButton::buttonColourId,           0xfff2f2f2 },
        { "TextButton::buttonOnColourId",        TextButton::buttonOnColourId,         0xffa9cde5 },
        { "TextButton::textColourOnId",          TextButton::textColourOnId,           0xff0071bc },
        { "TextButton::textColourOffId",         TextButton::textColourOffId,          0xff696969 },
        { "ToggleButton::textColourId",          ToggleButton::textColourId,           0xff696969 },
        { "ToggleButton::tickColourId",          ToggleButton::tickColourId,           0xff696969 },
        { "ToggleButton::tickDisabledColourId",  ToggleButton::tickDisabledColourId,   0x80696969 },
        { "TextEditor::backgroundColourId",      TextEditor::backgroundColourId,       0xffd3d3d3 },
        { "TextEditor::textColourId",            TextEditor::textColourId,             0xff696969 },
        { "TextEditor::highlightColourId",       TextEditor::highlightColourId,        0x6642a2c8 },
        { "TextEditor::highlightedTextColourId", TextEditor::highlightedTextColourId,  0xff696969 },
        { "TextEditor::outlineColourId",         TextEditor::outlineColourId,          0xff696969 },
        { "TextEditor::focusedOutlineColourId",  TextEditor::focusedOutlineColourId,   0xff696969 },
        { "TextEditor::shadowColourId",          TextEditor::shadowColourId,           0x00000000 },
        { "CaretComponent::caretColourId",       CaretComponent::caretColourId,        0xff42a2c8 },
        { "Label::backgroundColourId",           Label::backgroundColourId,            0x00000000 },
        { "Label::textColourId",                 Label::textColourId,                  0xff696969 },
        { "Label::outlineColourId",              Label::outlineColourId,               0x00000000 },
        { "Label::textWhenEditingColourId",      Label::textWhenEditingColourId,       0xff696969 },
        { "ScrollBar::backgroundColourId",       ScrollBar::backgroundColourId,        0x00000000 },
        { "ScrollBar::thumbColourId",            ScrollBar::thumbColourId,             0xff989593 },
        { "ScrollBar::trackColourId",            ScrollBar::trackColourId,             0xffbebebe },
        { "TreeView::linesColourId",             TreeView::linesColourId,              0x00000000 },
        { "TreeView::backgroundColourId",        TreeView::backgroundColourId,         0x00000000 },
        { "TreeView::dragAndDropIndicatorColourId", TreeView::dragAndDropIndicatorColourId, 0xff696969 },
        { "TreeView::selectedItemBackgroundColourId", TreeView::selectedItemBackgroundColourId, 0x00000000 },
        { "TreeView::oddItemsColourId",          TreeView::oddItemsColourId,           0x00000000 },
        { "TreeView::evenItemsColourId",         TreeView::evenItemsColourId,          0x00000000 },
        { "PopupMenu::backgroundColourId",       PopupMenu::backgroundColourId,        0xfff2f2f2 },
        { "PopupMenu::textColourId",             PopupMenu::textColourId,              0xff696969 },
        { "PopupMenu::headerTextColourId",       PopupMenu::headerTextColourId,        0xff696969 },
        { "PopupMenu::highlightedTextColourId",  PopupMenu::highlightedTextColourId,   0xff696969 },
        { "PopupMenu::highlightedBackgroundColourId", PopupMenu::highlightedBackgroundColourId, 0xffbfdff3 },
        { "ComboBox::buttonColourId",            ComboBox::buttonColourId,             0xff696969 },
        { "ComboBox::outlineColourId",           ComboBox::outlineColourId,            0x00000000 },
        { "ComboBox::textColourId",              ComboBox::textColourId,               0xff696969 },
        { "ComboBox::backgroundColourId",        ComboBox::backgroundColourId,         0xfff2f2f2 },
        { "ComboBox::arrowColourId",             ComboBox::arrowColourId,              0xff696969 },
        { "ComboBox::focusedOutlineColourId",    ComboBox::focusedOutlineColourId,     0xff696969 },
        { "PropertyComponent::backgroundColourId", PropertyComponent::backgroundColourId, 0xffd3d3d3 },
        { "PropertyComponent::labelTextColourId", PropertyComponent::labelTextColourId, 0xff696969 },
        { "TextPropertyComponent::backgroundColourId", TextPropertyComponent::backgroundColourId, 0xffd3d3d3 },
        { "TextPropertyComponent::textColourId", TextPropertyComponent::textColourId,  0xff696969 },
        { "TextPropertyComponent::outlineColourId", TextPropertyComponent::outlineColourId, 0xff696969 },
        { "BooleanPropertyComponent::backgroundColourId", BooleanPropertyComponent::backgroundColourId, 0xffd3d3d3 },
        { "BooleanPropertyComponent::outlineColourId", BooleanPropertyComponent::outlineColourId, 0xff696969 },
        { "ListBox::backgroundColourId",         ListBox::backgroundColourId,          0xffd3d3d3 },
        { "ListBox::outlineColourId",            ListBox::outlineColourId,             0xff696969 },
        { "ListBox::textColourId",               ListBox::textColourId,                0xff696969 },
        { "Slider::backgroundColourId",          Slider::backgroundColourId,           0xffa3a3a3 },
        { "Slider::thumbColourId",               Slider::thumbColourId,                0xffe6e6e6 },
        { "Slider::trackColourId",               Slider::trackColourId,                0xff0071bc },
        { "Slider::rotarySliderFillColourId",    Slider::rotarySliderFillColourId,     0xff0071bc },
        { "Slider::rotarySliderOutlineColourId", Slider::rotarySliderOutlineColourId,  0xff0071bc },
        { "Slider::textBoxTextColourId",         Slider::textBoxTextColourId,          0xff696969 },
        { "Slider::textBoxBackgroundColourId",   Slider::textBoxBackgroundColourId,    0x00d3d3d3 },
        { "Slider::textBoxHighlightColourId",    Slider::textBoxHighlightColourId,     0x6642a2c8 },
        { "Slider::textBoxOutlineColourId",      Slider::textBoxOutlineColourId,       0xff696969 },
        { "ResizableWindow::backgroundColourId", ResizableWindow::backgroundColourId,  0xffe5e5e5 },
        { "DocumentWindow::textColourId",        DocumentWindow::textColourId,         0xff696969 },
        { "AlertWindow::backgroundColourId",     AlertWindow::backgroundColourId,      0xffe5e5e5 },
        { "AlertWindow::textColourId",           AlertWindow::textColourId,            0xff696969 },
        { "AlertWindow::outlineColourId",        AlertWindow::outlineColourId,         0xff696969 },
        { "ProgressBar::backgroundColourId",     ProgressBar::backgroundColourId,      0xffd3d3d3 },
        { "ProgressBar::foregroundColourId",     ProgressBar::foregroundColourId,      0xff0071bc },
        { "TooltipWindow::backgroundColourId",   TooltipWindow::backgroundColourId,    0xffbfdff3 },
        { "TooltipWindow::textColourId",         TooltipWindow::textColourId,          0xff696969 },
        { "TooltipWindow::outlineColourId",      TooltipWindow::outlineColourId,       0x00000000 },
        { "TabbedComponent::backgroundColourId", TabbedComponent::backgroundColourId,  0x00000000 },
        { "TabbedComponent::outlineColourId",    TabbedComponent::outlineColourId,     0xff696969 },
        { "TabbedButtonBar::tabOutlineColourId", TabbedButtonBar::tabOutlineColourId,  0x80696969 },
        { "TabbedButtonBar::frontOutlineColourId", TabbedButtonBar::frontOutlineColourId, 0xff696969 },
        { "Toolbar::backgroundColourId",         Toolbar::backgroundColourId,          0x66d3d3d3 },
        { "Toolbar::separatorColourId",          Toolbar::separatorColourId,           0xff696969 },
        { "Toolbar::buttonMouseOverBackgroundColourId", Toolbar::buttonMouseOverBackgroundColourId, e1.contrasting (0.2f).getARGB() },
        { "Toolbar::buttonMouseDownBackgroundColourId", Toolbar::buttonMouseDownBackgroundColourId, e1.contrasting (0.5f).getARGB() },
        { "Toolbar::labelTextColourId",          Toolbar::labelTextColourId,           0xff696969 },
        { "Toolbar::editingModeOutlineColourId", Toolbar::editingModeOutlineColourId,  0xff696969 },
        { "DrawableButton::textColourId",        DrawableButton::textColourId,         0xff696969 },
        { "DrawableButton::textColourOnId",      DrawableButton::textColourOnId,       0xff696969 },
        { "DrawableButton::backgroundColourId",  DrawableButton::backgroundColourId,   0x00000000 },
        { "DrawableButton::backgroundOnColourId", DrawableButton::backgroundOnColourId, 0xffbfdff3 },
        { "HyperlinkButton::textColourId",       HyperlinkButton::textColourId,        e3.interpolatedWith (Colours::blue, 0.4f).getARGB() },
        { "GroupComponent::outlineColourId",     GroupComponent::outlineColourId,      0xff696969 },
        { "GroupComponent::textColourId",        GroupComponent::textColourId,         0xff696969 },
        { "BubbleComponent::backgroundColourId", BubbleComponent::backgroundColourId,  0xffe5e5e5 },
        { "BubbleComponent::outlineColourId",    BubbleComponent::outlineColourId,     0xff696969 },
        { "DirectoryContentsDisplayComponent::highlightColourId", DirectoryContentsDisplayComponent::highlightColourId, 0xffbfdff3 },
        { "DirectoryContentsDisplayComponent::textColourId", DirectoryContentsDisplayComponent::textColourId, 0xff696969 },
        { "DirectoryContentsDisplayComponent::highlightedTextColourId", DirectoryContentsDisplayComponent::highlightedTextColourId, 0xff696969 },
        { "LassoComponent fill",                 0x1000440,                            0xff42a2c8 },
        { "LassoComponent outline",              0x1000441,                            0xff696969 },
        { "keyboard up/down button background",  0x1004000,                            0xffd3d3d3 },
        { "keyboard up/down arrows",             0x1004001,                            0xff000000 },
        { "MidiKeyboardComponent white notes",   0x1005000,                            0xffffffff },
        { "MidiKeyboardComponent black notes",   0x1005001,                            0xff000000 },
        { "MidiKeyboardComponent separators",    0x1005002,                            0x66000000 },
        { "MidiKeyboardComponent mouse over",    0x1005003,                            0x80ffff00 },
        { "MidiKeyboardComponent key down",      0x1005004,                            0xffb6b600 },
        { "MidiKeyboardComponent labels",        0x1005005,                            0xff000000 },
        { "MidiKeyboardComponent shadow",        0x1005006,                            0x4c000000 },
        { "CodeEditorComponent background",      CodeEditorComponent::backgroundColourId,    0xffd3d3d3 },
        { "CodeEditorComponent highlight",       CodeEditorComponent::highlightColourId,     0x6642a2c8 },
        { "CodeEditorComponent default text",    CodeEditorComponent::defaultTextColourId,   0xff696969 },
        { "CodeEditorComponent line numbers bg", CodeEditorComponent::lineNumberBackgroundId, 0x80bfdff3 },
        { "CodeEditorComponent line numbers",    CodeEditorComponent::lineNumberTextId,      0xff42a2c8 },
        { "ColourSelector background",           ColourSelector::backgroundColourId,         0xffd3d3d3 },
        { "ColourSelector label text",           ColourSelector::labelTextColourId,          0xff696969 },
        { "KeyMappingEditorComponent background", KeyMappingEditorComponent::backgroundColourId, 0xffd3d3d3 },
        { "KeyMappingEditorComponent text",      KeyMappingEditorComponent::textColourId,    0xff696969 },
        { "FileSearchPathListComponent::backgroundColourId", FileSearchPathListComponent::backgroundColourId, 0xfff2f2f2 },
        { "FileChooserDialogBox::titleTextColourId", FileChooserDialogBox::titleTextColourId, 0xff696969 },
        { "SidePanel::backgroundColour",         SidePanel::backgroundColour,          0xffd3d3d3 },
        { "SidePanel::titleTextColour",          SidePanel::titleTextColour,           0xff696969 },
        { "SidePanel::shadowBaseColour",         SidePanel::shadowBaseColour,          e1.darker (0.4f).getARGB() },
        { "SidePanel::dismissButtonNormalColour", SidePanel::dismissButtonNormalColour, 0xff42a2c8 },
        { "SidePanel::dismissButtonOverColour",  SidePanel::dismissButtonOverColour,   e4.darker (0.4f).getARGB() },
        { "SidePanel::dismissButtonDownColour",  SidePanel::dismissButtonDownColour,   e4.brighter (0.4f).getARGB() },
        { "FileBrowserComponent path box background", FileBrowserComponent::currentPathBoxBackgroundColourId, 0xfff2f2f2 },
        { "FileBrowserComponent path box text",  FileBrowserComponent::currentPathBoxTextColourId,  0xff696969 },
        { "FileBrowserComponent path box arrow", FileBrowserComponent::currentPathBoxArrowColourId, 0xff696969 },
        { "FileBrowserComponent file name box background", FileBrowserComponent::filenameBoxBackgroundColourId, 0xfff2f2f2 },
        { "FileBrowserComponent file name box text", FileBrowserComponent::filenameBoxTextColourId, 0xff696969 },
        // Not assigned by this look: the framework's own value stays.
        { "MPEKeyboardComponent white notes",    0x1006000,                            0xff1a1c27 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // findColour gives black for an identifier that was never set, so without this check a row
        // expecting 0xff000000, such as the keyboard arrows, would pass with no colour assigned.
        // The assert leaves the test at the first identifier that is missing, so later rows aren't
        // reached.
        ASSERT_TRUE (lnf().isColourSpecified (c.id));
        EXPECT_EQ (lnf().findColour (c.id).getARGB(), c.expected);
    }
}

//==============================================================================
using LookAndFeelFonts = WithLookAndFeel;

TEST_F (LookAndFeelFonts, EachGetterGivesItsRoleHeight)
{
    // The components are never shown. They only carry what the getters may look at: a size, the
    // fontSize property, a font or the orientation of a bar.
    juce::TextButton button30, button20, sized;
    // The button's height is set to the same value as is passed to the getter, so the result
    // doesn't depend on which of the two is read.
    button30.setSize (100, 30);
    button20.setSize (100, 20);
    sized.setSize (100, 30);
    // A fontSize property overrides the size taken from the height: this button is 30 high like
    // button30, but gets 13 instead of 20.
    sized.getProperties().set ("fontSize", 13);

    juce::ComboBox tallBox, shortBox;
    // Two heights are needed because the font isn't a fixed share of the box: 20 high gives 17, or
    // 0.85 of it, while 42 high gives 20, less than half.
    tallBox.setSize (200, 42);
    shortBox.setSize (200, 20);

    juce::MenuBarComponent menuBar;
    menuBar.setSize (300, 30);

    juce::Label label;
    // The getter passes on the label's own font, so the 15 set here is what the table expects.
    label.setFont (juce::Font (15.0f));

    // Both tabs are asked about at a height of 40, so the orientation of the bar alone makes the
    // difference between 18 and 16.
    juce::TabbedButtonBar topBar (juce::TabbedButtonBar::TabsAtTop), leftBar (juce::TabbedButtonBar::TabsAtLeft);
    // The bars are declared before the tab buttons because each button refers to its bar, and
    // locals are destroyed in reverse order.
    juce::TabBarButton topTab ("t", topBar), leftTab ("l", leftBar);

    struct Case { const char* getter; juce::Font font; float height; bool bold; };
    // The getters run while this array is being built, so the sizes, properties and fonts above
    // must be set before it. Only the alert title is expected to be bold.
    const Case cases[] = {
        { "text button 30 high",   lnf().getTextButtonFont (button30, 30), 20.0f,   false },
        { "text button 20 high",   lnf().getTextButtonFont (button20, 20), 16.0f,   false },
        { "text button fontSize",  lnf().getTextButtonFont (sized, 30),    13.0f,   false },
        { "combo box 42 high",     lnf().getComboBoxFont (tallBox),        20.0f,   false },
        { "combo box 20 high",     lnf().getComboBoxFont (shortBox),       17.0f,   false },
        { "popup menu",            lnf().getPopupMenuFont(),               20.0f,   false },
        { "menu bar 30 high",      lnf().getMenuBarFont (menuBar, 0, {}),  21.0f,   false },
        { "label",                 lnf().getLabelFont (label),             15.0f,   false },
        { "tab at the top",        lnf().getTabButtonFont (topTab, 40.0f), 18.0f,   false },
        { "tab at the left",       lnf().getTabButtonFont (leftTab, 40.0f), 16.0f,  false },
        { "alert title",           lnf().getAlertWindowTitleFont(),        22.0f,   true },
        { "alert message",         lnf().getAlertWindowMessageFont(),      20.0f,   false },
        { "alert",                 lnf().getAlertWindowFont(),             20.0f,   false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.getter);
        EXPECT_NEAR (c.font.getHeight(), c.height, 0.01f);
        EXPECT_EQ (c.font.isBold(), c.bold);
    }
}

TEST_F (LookAndFeelFonts, TextButtonsAndTabsDrawInTheMediumFaceAsItsFileNamesIt)
{
    // Family and style as the loaded font files give them, whatever the code assigned.
    struct Face { const char* what; juce::Typeface::Ptr typeface; const char* family; const char* style; };
    // The two families come in the same three weights, so a file loaded into the wrong member
    // shows up as a wrong family or style, even though text would still be drawn.
    const Face faces[] = {
        { "CJK regular", lnf().notoSansCjkRegular, "Noto Sans CJK JP", "Regular" },
        { "CJK medium",  lnf().notoSansCjkMedium,  "Noto Sans CJK JP", "Medium" },
        { "CJK bold",    lnf().notoSansCjkBold,    "Noto Sans CJK JP", "Bold" },
        { "regular",     lnf().notoSansRegular,    "Noto Sans",        "Regular" },
        { "medium",      lnf().notoSansMedium,     "Noto Sans",        "Medium" },
        { "bold",        lnf().notoSansBold,       "Noto Sans",        "Bold" },
    };

    for (auto& f : faces)
    {
        SCOPED_TRACE (f.what);
        // A null pointer here must end the test, as the next lines dereference it.
        ASSERT_NE (f.typeface, nullptr) << "scripts/setup keeps the medium faces, the build copies all six into Assets/Fonts";
        EXPECT_EQ (f.typeface->getName(), f.family);
        EXPECT_EQ (f.typeface->getStyle(), f.style);
    }

    // What text buttons and tabs are drawn with.
    juce::TextButton button;
    button.setSize (100, 30);
    juce::TabbedButtonBar bar (juce::TabbedButtonBar::TabsAtTop);
    juce::TabBarButton tab ("t", bar);

    for (auto font : { lnf().getTextButtonFont (button, 30), lnf().getTabButtonFont (tab, 40.0f) })
    {
        // getTypefacePtr resolves the font to the typeface that is really used for drawing, so a
        // fallback face would show here even if the font's own name and style looked right.
        auto typeface = font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), "Noto Sans CJK JP");
        EXPECT_EQ (typeface->getStyle(), "Medium");
    }

    // The weight shows in the ink: medium strokes lie between regular and bold ones.
    auto ink = [] (const juce::Typeface::Ptr& typeface)
    {
        // A single-channel image stores nothing but alpha and starts out cleared, so each pixel
        // holds how much of it the text covers. The size leaves room for text at a height of 40
        // with its baseline at y 45.
        juce::Image image (juce::Image::SingleChannel, 500, 60, true);
        {
            // The inner block destroys the Graphics object, and with it the drawing context,
            // before the pixels are read.
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            // Building the font from the typeface itself bypasses a lookup by name, which could
            // give another weight.
            g.setFont (juce::Font (typeface).withHeight (40.0f));
            // The text mixes Latin letters with characters given as UTF-8 bytes, so fromUTF8 is
            // needed; the plain const char* constructor of String expects ASCII.
            g.drawSingleLineText (juce::String::fromUTF8 ("Save \xe4\xbf\x9d\xe5\xad\x98"), 10, 45);
        }

        // The sum measures covered area, two half-covered pixels adding as much as one full one,
        // so thicker strokes give a larger sum for the same text and size.
        double sum = 0.0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                sum += image.getPixelAt (x, y).getFloatAlpha();

        return sum;
    };

    auto regular = ink (lnf().notoSansCjkRegular), medium = ink (lnf().notoSansCjkMedium), bold = ink (lnf().notoSansCjkBold);
    // Margins of 5 percent keep a tiny rendering difference from counting as a weight. For
    // example, if regular gave 1000 and bold 1300, medium would have to lie between 1050 and 1235.
    EXPECT_GT (medium, regular * 1.05) << regular << " " << medium << " " << bold;
    EXPECT_LT (medium, bold * 0.95) << regular << " " << medium << " " << bold;
}

TEST_F (LookAndFeelFonts, TheDefaultTypefaceIsTheJapaneseFaceOfTheCjkCollection)
{
    ASSERT_NE (lnf().notoSansCjkRegular, nullptr) << "the build copies Debian's Noto CJK fonts into Assets/Fonts";
    EXPECT_EQ (lnf().notoSansCjkRegular->getName(), "Noto Sans CJK JP");
    // Comparing pointers demands the same typeface object, not just one of the same name: the
    // default must be the loaded regular face itself.
    EXPECT_EQ (lnf().defaultSansTypeface, lnf().notoSansCjkRegular);
    // A font made from a height alone names no family and so asks for the framework's default
    // sans-serif, which must lead to the same CJK face.
    EXPECT_EQ (lnf().getTypefaceForFont (juce::Font (12.0f)), lnf().notoSansCjkRegular);

    ASSERT_NE (lnf().notoSansRegular, nullptr);
    // The plain Noto Sans face is loaded alongside but is a separate family, so it must not be
    // mistaken for the CJK one.
    EXPECT_EQ (lnf().notoSansRegular->getName(), "Noto Sans");

    // Text buttons and tabs use the medium face when the assets have it.
    EXPECT_EQ (lnf().roleTypefaces[BrevaneLookAndFeel::textButtonFontRole], lnf().notoSansCjkMedium);

    // A scale of 1 is neutral and exact as a float, so plain equality is enough. The heights
    // expected in the getter test go with these unscaled roles.
    for (auto scale : lnf().roleScales)
        EXPECT_EQ (scale, 1.0f);
}
