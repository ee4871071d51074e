/*
 * Flattens the menus of a juce::MenuBarModel into one array of entries and shows them as the rows
 * of a ListBox. refresh rebuilds the array from the model, and its callers then tell the list to
 * update, since the list asks for its rows by index. A press is noted in listBoxItemClicked and
 * confirmed in mouseUp, which posts the item's ID to this component; handleCommandMessage then
 * hands the choice to the model and rebuilds the rows. Custom item components sit in their rows
 * inside a CustomMenuBarItemHolder.
 */
#include "BurgerMenu.h"

namespace Brevane
{

namespace
{
    // An item with ID 0 counts as a sub-menu even when that menu is empty, so it adds no row at
    // all. An item with another ID, say 5, and an empty sub-menu stays an ordinary row.
    bool hasSubMenu (const juce::PopupMenu::Item& item)
    {
        return item.subMenu != nullptr && (item.itemID == 0 || item.subMenu->getNumItems() > 0);
    }
}

//==============================================================================
CustomMenuBarItemHolder::CustomMenuBarItemHolder (const juce::ReferenceCountedObjectPtr<juce::PopupMenu::CustomComponent>& c)
{
    setInterceptsMouseClicks (false, true);
    update (c);
}

void CustomMenuBarItemHolder::update (const juce::ReferenceCountedObjectPtr<juce::PopupMenu::CustomComponent>& newComponent)
{
    jassert (newComponent != nullptr);

    if (newComponent == custom)
        return;

    // Detached while custom still holds its reference, because the assignment below may release
    // the last one.
    if (custom != nullptr)
        removeChildComponent (custom.get());

    custom = newComponent;
    addAndMakeVisible (*custom);
    // A swap leaves the holder's own size unchanged, so no resize would reach the new child
    // without this call.
    resized();
}

void CustomMenuBarItemHolder::resized()
{
    if (custom != nullptr)
        custom->setBounds (getLocalBounds());
}

//==============================================================================
BurgerMenu::BurgerMenu()
{
    lookAndFeelChanged();
    // Rows are nested components that receive the mouse themselves, so their events reach the
    // handlers below through this listener.
    listBox.addMouseListener (this, true);
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colour (Colours::listBackground));
    listBox.setOpaque (false);
    addAndMakeVisible (listBox);
}

BurgerMenu::~BurgerMenu()
{
    // The model is still called here, so one that dies earlier must first be detached with
    // setModel (nullptr).
    if (model != nullptr)
        model->removeListener (this);

    listBox.removeMouseListener (this);
}

void BurgerMenu::setModel (juce::MenuBarModel* newModel)
{
    if (newModel == model)
        return;

    if (model != nullptr)
        model->removeListener (this);

    model = newModel;

    if (model != nullptr)
        model->addListener (this);

    refresh();
    listBox.updateContent();
}

BurgerMenu::Entry BurgerMenu::getEntry (int row) const
{
    if (juce::isPositiveAndBelow (row, entries.size()))
        return entries.getReference (row);

    return {};
}

void BurgerMenu::refresh()
{
    // Row numbers noted before a rebuild may now mean other items, so a press that is under way is
    // forgotten.
    pressedRow = pressedSourceIndex = -1;
    entries.clear();

    if (model == nullptr)
        return;

    auto names = model->getMenuBarNames();

    for (int i = 0; i < names.size(); ++i)
    {
        Entry header;
        header.isHeader = true;
        header.menuIndex = i;
        header.item.text = names[i];
        entries.add (header);

        addItemsOf (model->getMenuForIndex (i, names[i]), i);
    }
}

// Lists the leaves of a menu depth first, in place of each sub-menu's own row: Open, Recent (A,
// B), Quit becomes Open, A, B, Quit. They all carry the top-level menuIndex, which the model gets
// back with a choice. Items are copied into the entries, as refresh passes a temporary menu.
void BurgerMenu::addItemsOf (const juce::PopupMenu& menu, int menuIndex)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();

        if (item.isSeparator)
            continue;

        if (hasSubMenu (item))
            addItemsOf (*item.subMenu, menuIndex);
        else
            entries.add ({ false, menuIndex, item });
    }
}

//==============================================================================
void BurgerMenu::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));
}

void BurgerMenu::resized()
{
    listBox.setBounds (getLocalBounds());
}

void BurgerMenu::lookAndFeelChanged()
{
    // Twice the font height leaves room around the text: a font height of 17 gives rows of 34. The
    // lower bound keeps a row from having no height.
    listBox.setRowHeight (juce::jmax (1, juce::roundToInt (getLookAndFeel().getPopupMenuFont().getHeight() * 2.0f)));
    listBox.updateContent();
    listBox.repaint();
}

int BurgerMenu::getNumRows()
{
    return entries.size();
}

void BurgerMenu::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    g.fillAll (findColour (juce::PopupMenu::backgroundColourId));

    auto entry = getEntry (row);
    auto hovered = row != 0 && row == hoveredRow;
    juce::Rectangle<int> area (width, height);

    if (entry.isHeader)
    {
        drawBurgerMenuItem (g, area, true, true, rowIsSelected, hovered, false, entry.item.text, {}, nullptr,
                            juce::Colour (Colours::headerText));

        // The first menu needs no line above the items that follow the top of the list.
        if (row != 0)
        {
            g.setColour (juce::Colour (Colours::headerUnderline));
            g.fillRect (10, height - 1, juce::jmax (0, width - 20), 1);
        }

        return;
    }

    auto& item = entry.item;

    // A row with a custom component is painted by that component, hosted through
    // refreshComponentForRow, so nothing but the background is drawn here.
    if (item.customComponent == nullptr)
        drawBurgerMenuItem (g, area, false, item.isEnabled, rowIsSelected, hovered, hasSubMenu (item),
                            item.text, item.shortcutKeyDescription, item.image.get(),
                            juce::Colour (Colours::itemText));
}

void BurgerMenu::drawBurgerMenuItem (juce::Graphics& g, juce::Rectangle<int> area, bool isHeader, bool isEnabled,
                                     bool isSelected, bool isHovered, bool hasArrow, const juce::String& text,
                                     const juce::String& shortcutText, const juce::Drawable* icon,
                                     juce::Colour textColour)
{
    if ((isSelected || isHovered) && isEnabled && ! isHeader)
    {
        g.setColour (juce::Colour (isSelected ? Colours::selectedItem : Colours::hoveredItem));
        g.fillRect (area);
    }

    g.setColour (textColour);

    // From here strips are cut off both ends of r, and what remains holds the text. For a row 300
    // by 34 with no icon or arrow, r starts as 5 to 295, loses 13 at the left and 26 at the right,
    // then 20 and 3 more, so the text runs from 38 to 266.
    auto r = area.reduced (juce::jmin (5, area.getWidth() / 20), 0);

    auto& lf = getLookAndFeel();
    auto font = lf.getPopupMenuFont();
    auto maxFontHeight = (float) r.getHeight() / 1.3f;

    if (font.getHeight() > maxFontHeight)
        font.setHeight (juce::jlimit (0.1f, 10000.0f, maxFontHeight));

    g.setFont (font);

    auto m = juce::roundToInt (maxFontHeight);
    r.removeFromLeft (m / 2);
    auto iconArea = r.removeFromRight (juce::jmin (r.getWidth(), m));

    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea.toFloat(),
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft (juce::roundToInt (maxFontHeight * 0.5f));
    }

    if (hasArrow)
    {
        auto arrowH = 0.6f * lf.getPopupMenuFont().getAscent();
        auto x = (float) r.removeFromRight ((int) arrowH).getX();
        auto centreY = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, centreY - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.6f, centreY);
        arrow.lineTo (x, centreY + arrowH * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f));
    }

    r.removeFromRight (3);
    r.removeFromLeft (20);

    if (isHeader)
        r.translate (0, 4);

    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (shortcutFont.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutText, r, juce::Justification::centredRight, true);
    }
}

// The list hands over existing, which must be either returned for reuse or deleted here. When a
// row changes from a custom item to a plain one, its holder is deleted and null leaves the row to
// paintListBoxItem. A row past the end reads as an empty header and ends the same way.
juce::Component* BurgerMenu::refreshComponentForRow (int row, bool isRowSelected, juce::Component* existing)
{
    auto entry = getEntry (row);
    auto& custom = entry.item.customComponent;

    if (existing == nullptr)
        return custom != nullptr ? new CustomMenuBarItemHolder (custom) : nullptr;

    auto* holder = dynamic_cast<CustomMenuBarItemHolder*> (existing);

    if (custom != nullptr && holder != nullptr)
    {
        custom->setHighlighted (isRowSelected);
        holder->update (custom);
        return holder;
    }

    delete existing;
    return nullptr;
}

void BurgerMenu::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // Headers leave pressedRow alone, so mouseUp finds no match for them and nothing runs. The
    // source index tells one finger from another on a touch screen.
    if (! getEntry (row).isHeader)
    {
        pressedRow = row;
        pressedSourceIndex = e.source.getIndex();
    }
}

//==============================================================================
void BurgerMenu::updateHover (const juce::MouseEvent& e)
{
    // The event may come from a row, whose coordinates start at its own corner, so it is converted
    // to the list's first.
    auto position = e.getEventRelativeTo (&listBox).getPosition();
    auto row = listBox.getRowContainingPosition (position.x, position.y);

    auto newHover = juce::isPositiveAndBelow (position.x, listBox.getWidth())
                    && juce::isPositiveAndBelow (row, entries.size()) ? row : -1;

    if (newHover != hoveredRow)
    {
        hoveredRow = newHover;
        listBox.repaint();
    }
}

void BurgerMenu::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e);
}

void BurgerMenu::mouseExit (const juce::MouseEvent& e)
{
    // Moving from one row to the next leaves a row but not the menu.
    if (getLocalBounds().contains (e.getEventRelativeTo (this).getPosition()))
        return;

    hoveredRow = -1;
    listBox.repaint();
}

void BurgerMenu::mouseUp (const juce::MouseEvent& e)
{
    hoveredRow = -1;
    listBox.repaint();

    auto row = listBox.getSelectedRow();
    auto releasePosition = e.getEventRelativeTo (&listBox).getPosition();

    // The list keeps the pressed row selected when the pointer is released over
    // another one; only a release over the pressed row performs it.
    if (row != pressedRow || ! juce::isPositiveAndBelow (row, entries.size())
         || e.source.getIndex() != pressedSourceIndex
         || listBox.getRowContainingPosition (releasePosition.x, releasePosition.y) != row)
        return;

    // A copy, not a reference, so item stays valid if invoking the command makes the model
    // announce a change and refresh clears entries.
    auto entry = entries.getReference (row);

    // A greyed item is shown but cannot be performed.
    if (entry.isHeader || ! entry.item.isEnabled)
        return;

    listBox.deselectAllRows();
    pressedRow = pressedSourceIndex = -1;
    // The posted message carries the item ID alone, so the menu it came from waits here until
    // handleCommandMessage reads it.
    selectedMenuIndex = entry.menuIndex;

    auto& item = entry.item;

    if (auto* commandManager = item.commandManager)
    {
        juce::ApplicationCommandTarget::InvocationInfo info (item.itemID);
        info.invocationMethod = juce::ApplicationCommandTarget::InvocationInfo::fromMenu;
        commandManager->invoke (info, true);
    }

    postCommandMessage (item.itemID);
}

void BurgerMenu::handleCommandMessage (int commandId)
{
    // The model may have been removed while the message was waiting; the choice is then dropped.
    if (model == nullptr)
        return;

    model->menuItemSelected (commandId, selectedMenuIndex);
    selectedMenuIndex = -1;

    refresh();
    listBox.updateContent();
    listBox.repaint();
}

//==============================================================================
void BurgerMenu::menuBarItemsChanged (juce::MenuBarModel* changedModel)
{
    // The model's own announcement rebuilds the list too, so texts and ticks
    // follow the model's current answers.
    if (changedModel == model)
    {
        refresh();
        listBox.updateContent();
        listBox.repaint();
        return;
    }

    // A call from another model switches the menu over to it; setModel moves the listener and
    // fills the list.
    setModel (changedModel);
}

void BurgerMenu::menuCommandInvoked (juce::MenuBarModel*, const juce::ApplicationCommandTarget::InvocationInfo&)
{
}

} // namespace Brevane
