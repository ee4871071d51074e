#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <array>

namespace Brevane
{

/** A named set of the 24 colours every screen of the program paints with.
    Whatever the name, the entries are the program's fixed colours. */
struct ColourPalette
{
    static constexpr int numColours = 24;

    explicit ColourPalette (const juce::String& paletteName);

    /** Entry index; transparent black outside 0..23. */
    juce::Colour operator[] (int index) const noexcept;

    std::array<juce::uint32, numColours> colours {};
    juce::String name;
};

/** The program's look: a light grey scheme with blue accents taken from one
    palette, Noto Sans CJK JP as the default typeface in every language,
    borderless rounded controls, and dialogs drawn as a rounded panel with a soft
    shadow inside a transparent window.

    Buttons choose a style through tags in their component name ("@transparent",
    "@rectangle", "@default", "@light") and through the component properties
    "overColor", "downColor" and "fontSize"; text editors read
    "focusedBackgroundColor". */
class BrevaneLookAndFeel  : public juce::LookAndFeel_V4
{
public:
    BrevaneLookAndFeel();
    ~BrevaneLookAndFeel() override;

    /** Entry index of the current palette; transparent black for any index outside 0..23. */
    juce::Colour getPaletteColour (int index) const noexcept     { return currentPalette[index]; }

    /** Which font each getter uses (index into roleTypefaces and roleScales). */
    enum FontRole
    {
        menuBarFontRole = 0,
        popupMenuFontRole,
        labelFontRole,
        textButtonFontRole,      // text buttons and tab buttons
        spareFontRole,
        alertFontRole,           // the three alert box fonts
        comboBoxFontRole,        // its size ignores the scale
        numFontRoles
    };

    // The asset files of the six typefaces. Debian ships the Japanese faces
    // inside the CJK collections, whose first face is the JP one.
    static constexpr const char* cjkRegularAsset = "Fonts/NotoSansCJK-Regular.ttc";
    static constexpr const char* cjkMediumAsset  = "Fonts/NotoSansCJK-Medium.ttc";
    static constexpr const char* cjkBoldAsset    = "Fonts/NotoSansCJK-Bold.ttc";
    static constexpr const char* sansRegularAsset = "Fonts/NotoSans-Regular.ttf";
    static constexpr const char* sansMediumAsset  = "Fonts/NotoSans-Medium.ttf";
    static constexpr const char* sansBoldAsset    = "Fonts/NotoSans-Bold.ttf";

    juce::Typeface::Ptr defaultSansTypeface;
    juce::Typeface::Ptr notoSansCjkRegular, notoSansCjkMedium, notoSansCjkBold;
    juce::Typeface::Ptr notoSansRegular, notoSansMedium, notoSansBold;

    std::array<juce::Typeface::Ptr, numFontRoles> roleTypefaces;
    std::array<float, numFontRoles> roleScales;

    ColourPalette currentPalette;
    juce::Array<ColourPalette> palettes;

    /** True when the name carries the style tag (case-sensitive, anywhere in it). */
    static bool hasStyleTag (const juce::Component&, const char* tag);

    //==============================================================================
    // Scroll bars and general look
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height,
                        bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                        bool isMouseOver, bool isMouseDown) override;
    int getDefaultScrollbarWidth() override;
    juce::Path getTickShape (float height) override;

    // Buttons
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    int getTextButtonWidthToFitText (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled,
                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawDrawableButton (juce::Graphics&, juce::DrawableButton&,
                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Text editors
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    // Tree views and bubbles
    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area,
                                   juce::Colour backgroundColour, bool isOpen, bool isMouseOver) override;
    void drawBubble (juce::Graphics&, juce::BubbleComponent&,
                     const juce::Point<float>& tip, const juce::Rectangle<float>& body) override;

    // Alert windows (BrevaneAlertWindow.cpp)
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;
    juce::Array<int> getWidthsForTextButtons (juce::AlertWindow&, const juce::Array<juce::TextButton*>&) override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowTitleFont() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    // Popup menus and menu bars
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                            bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    juce::Font getMenuBarFont (juce::MenuBarComponent&, int itemIndex, const juce::String& itemText) override;

    // Combo boxes and labels
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    // Sliders
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    // Window frames (BrevaneDialogWindow.cpp)
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;
    void fillResizableWindowBackground (juce::Graphics&, int w, int h, const juce::BorderSize<int>&,
                                        juce::ResizableWindow&) override;
    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int w, int h,
                                     int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                     bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY,
                                        int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                        juce::Button* maximiseButton, juce::Button* closeButton,
                                        bool positionTitleBarButtonsOnLeft) override;

    // Tabs
    int getTabButtonOverlap (int tabDepth) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    juce::Font getTabButtonFont (juce::TabBarButton&, float height) override;
    void drawTabButtonText (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;
    void drawTabbedButtonBarBackground (juce::TabbedButtonBar&, juce::Graphics&) override;
    void drawTabAreaBehindFrontButton (juce::TabbedButtonBar&, juce::Graphics&, int w, int h) override;
    void fillTabButtonShape (juce::TabBarButton&, juce::Graphics&, const juce::Path&,
                             bool isMouseOver, bool isMouseDown) override;
    juce::Button* createTabBarExtrasButton() override;

    // Call-out boxes
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;

private:
    void assignFrameworkColours();

    /** A font of the role's typeface, or a plain default font, at that height. */
    juce::Font fontForRole (FontRole, float height) const;

    JUCE_DECLARE_NON_COPYABLE (BrevaneLookAndFeel)
};

/** The title-bar button the look-and-feel makes: a glyph on the title band,
    inverted under the mouse. */
class BrevaneLookAndFeel_DocumentWindowButton  : public juce::Button
{
public:
    BrevaneLookAndFeel_DocumentWindowButton (const juce::String& name, juce::Colour glyphColour,
                                             const juce::Path& normal, const juce::Path& toggled);
    ~BrevaneLookAndFeel_DocumentWindowButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Colour colour;
    juce::Path normalShape, toggledShape;

    JUCE_DECLARE_NON_COPYABLE (BrevaneLookAndFeel_DocumentWindowButton)
};

} // namespace Brevane
