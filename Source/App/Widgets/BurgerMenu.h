#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

/** The program's full-height menu: every menu of a menu-bar model listed one
    below the other in a scrolling list, each menu's name as a header row
    followed by its items (sub-menus flattened, separators left out). Clicking
    an item performs it. Its colours follow the popup-menu background colour
    set on the component. */
class BurgerMenu  : public juce::Component,
                    public juce::ListBoxModel,
                    public juce::MenuBarModel::Listener
{
public:
    BurgerMenu();
    ~BurgerMenu() override;

    /** Listens to the model and lists its menus; the model is not owned. */
    void setModel (juce::MenuBarModel* newModel);
    juce::MenuBarModel* getModel() const noexcept       { return model; }

    struct Entry
    {
        bool isHeader = true;
        int menuIndex = 0;
        juce::PopupMenu::Item item;
    };

    /** The entry of a list row; rows outside the list read as an empty header. */
    Entry getEntry (int row) const;
    int getNumEntries() const noexcept                  { return entries.size(); }
    int getHoveredRow() const noexcept                  { return hoveredRow; }

    juce::ListBox& getListBox() noexcept                { return listBox; }

    /** Paints one row: the hover or selection fill (enabled items only), an
        optional icon and sub-menu arrow, the text and the shortcut. */
    void drawBurgerMenuItem (juce::Graphics&, juce::Rectangle<int> area, bool isHeader, bool isEnabled,
                             bool isSelected, bool isHovered, bool hasSubMenu, const juce::String& text,
                             const juce::String& shortcutText, const juce::Drawable* icon,
                             juce::Colour textColour);

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    struct Colours
    {
        static constexpr juce::uint32 headerText      = 0xff73b1db;
        static constexpr juce::uint32 headerUnderline = 0xff73b1db;
        static constexpr juce::uint32 itemText        = 0xfff2f2f2;
        static constexpr juce::uint32 selectedItem    = 0xff4095cd;
        static constexpr juce::uint32 hoveredItem     = 0xff1a7fc3;
        static constexpr juce::uint32 listBackground  = 0x00ffffff;
    };

    // ListBoxModel
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
    juce::Component* refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;

    // MenuBarModel::Listener
    void menuBarItemsChanged (juce::MenuBarModel*) override;
    void menuCommandInvoked (juce::MenuBarModel*, const juce::ApplicationCommandTarget::InvocationInfo&) override;

private:
    void handleCommandMessage (int commandId) override;

    void refresh();
    void addItemsOf (const juce::PopupMenu&, int menuIndex);
    void updateHover (const juce::MouseEvent&);

    juce::MenuBarModel* model = nullptr;
    juce::ListBox listBox { "BurgerMenuListBox", this };
    juce::Array<Entry> entries;
    int pressedRow = -1;
    int pressedSourceIndex = -1;
    int selectedMenuIndex = -1;
    int hoveredRow = -1;

    JUCE_DECLARE_NON_COPYABLE (BurgerMenu)
};

/** Hosts the custom component of a menu item in a burger menu row; clicks go
    to the custom component, not to the holder. */
class CustomMenuBarItemHolder  : public juce::Component
{
public:
    explicit CustomMenuBarItemHolder (const juce::ReferenceCountedObjectPtr<juce::PopupMenu::CustomComponent>&);

    void update (const juce::ReferenceCountedObjectPtr<juce::PopupMenu::CustomComponent>&);
    void resized() override;

private:
    juce::ReferenceCountedObjectPtr<juce::PopupMenu::CustomComponent> custom;

    JUCE_DECLARE_NON_COPYABLE (CustomMenuBarItemHolder)
};

} // namespace Brevane
