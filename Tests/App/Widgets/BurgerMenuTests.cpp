/*
 * Drives a BurgerMenu without a real mouse and checks the rows it lists, paints and performs.
 * Menus supplies two menus and records the choices that reach menuItemSelected, while Target
 * records the command performed through the command manager. A choice raises the model's answers
 * count, and the next getMenuForIndex call puts that count into the first item's text, so a
 * rebuilt list can be told from a stale one. Tests address rows by their number in the flattened
 * list, headers included.
 */
#include "App/UiTestSupport.h"
#include "App/Widgets/BurgerMenu.h"
#include "Support/MessagePump.h"

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    constexpr int commandId = 100;

    /** Performs one command and remembers it. */
    struct Target  : public juce::ApplicationCommandTarget
    {
        juce::ApplicationCommandTarget* getNextCommandTarget() override     { return nullptr; }
        void getAllCommands (juce::Array<juce::CommandID>& ids) override    { ids.add (commandId); }

        void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& info) override
        {
            info.setInfo ("Save", "Saves", "File", 0);
        }

        bool perform (const InvocationInfo& info) override
        {
            performed.add (info.commandID);
            return true;
        }

        juce::Array<int> performed;
    };

    /** Two menus of three items: an item, a greyed item and a command item in
        the first; in the second an item inside a sub-menu. */
    struct Menus  : public juce::MenuBarModel
    {
        explicit Menus (juce::ApplicationCommandManager& m) : commands (m) {}

        juce::StringArray getMenuBarNames() override    { return { "", "Help" }; }

        juce::PopupMenu getMenuForIndex (int index, const juce::String&) override
        {
            juce::PopupMenu menu;

            if (index == 0)
            {
                menu.addItem (1, "Open " + juce::String (answers));
                menu.addSeparator();
                menu.addItem (2, "Greyed", false);
                menu.addCommandItem (&commands, commandId);
            }
            else
            {
                menu.addItem (11, "Manual");
                juce::PopupMenu sub;
                sub.addItem (12, "Inside");
                // Only the contents of the sub-menu become rows. "More" itself gets none, so
                // "Inside" lands at row 6, between "Manual" and "About", and still reports menu
                // index 1.
                menu.addSubMenu ("More", sub);
                menu.addItem (13, "About");
            }

            return menu;
        }

        void menuItemSelected (int itemId, int menuIndex) override
        {
            selections.add ({ itemId, menuIndex });
            ++answers;
        }

        juce::ApplicationCommandManager& commands;
        juce::Array<std::pair<int, int>> selections;
        int answers = 0;
    };
}

class BurgerMenuTests  : public WithLookAndFeel
{
protected:
    void SetUp() override
    {
        // addCommandItem adds nothing for a command the manager does not know, so this has to come
        // before the model is set. The first target is fixed as well, so that finding one does not
        // depend on keyboard focus.
        commands.registerAllCommandsForTarget (&target);
        commands.setFirstCommandTarget (&target);

        menu.setLookAndFeel (&lnf());
        menu.setModel (&menus);
        menu.setSize (300, 500);
    }

    void TearDown() override
    {
        menu.setModel (nullptr);
        menu.setLookAndFeel (nullptr);
    }

    int rowHeight() { return menu.getListBox().getRowHeight(); }

    // Aims at the middle of a row in the list's coordinates: with 40-pixel rows, row 2 gives y = 2
    // * 40 + 20 = 100. The row need not exist, which lets a test point below the last one.
    juce::MouseEvent eventAtRow (int row, int x = 100)
    {
        auto& list = menu.getListBox();
        juce::Point<float> p ((float) x, (float) (row * rowHeight() + rowHeight() / 2));
        auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), p, {}, juce::MouseInputSource::defaultPressure,
                 0.0f, 0.0f, 0.0f, 0.0f, &list, &list, now, p, now, 1, false };
    }

    /** Presses one row and releases over another, as the list would report it. */
    void click (int pressedRow, int releasedRow)
    {
        menu.getListBox().selectRow (pressedRow);
        menu.listBoxItemClicked (pressedRow, eventAtRow (pressedRow));
        // The release carries its own position, so it can differ from the pressed row. Messages
        // are pumped afterwards so that a choice delivered later is recorded before the caller
        // looks.
        menu.mouseUp (eventAtRow (releasedRow));
        pumpMessagesFor (50);
    }

    juce::ApplicationCommandManager commands;
    Target target;
    Menus menus { commands };
    BurgerMenu menu;
};

TEST_F (BurgerMenuTests, ListsEachMenuAsAHeaderFollowedByItsFlattenedItems)
{
    struct Row { bool header; int menuIndex; const char* text; };
    const Row expected[] = {
        { true, 0, "" }, { false, 0, "Open 0" }, { false, 0, "Greyed" }, { false, 0, "Save" },
        { true, 1, "Help" }, { false, 1, "Manual" }, { false, 1, "Inside" }, { false, 1, "About" },
    };

    ASSERT_EQ (menu.getNumRows(), 8);

    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE (i);
        auto entry = menu.getEntry (i);
        EXPECT_EQ (entry.isHeader, expected[i].header);
        EXPECT_EQ (entry.menuIndex, expected[i].menuIndex);
        EXPECT_EQ (entry.item.text, expected[i].text);
    }

    // Row 8 is one past the end. The entry returned there counts as a header, the kind of row that
    // performs nothing when clicked.
    EXPECT_TRUE (menu.getEntry (8).isHeader);
    EXPECT_EQ (rowHeight(), 40);     // twice the 20-pixel popup-menu font
}

TEST_F (BurgerMenuTests, OnlyHeadersAfterTheFirstAreUnderlined)
{
    auto paintRow = [this] (int row, bool selected)
    {
        return render (300, rowHeight(), [&] (juce::Graphics& g) { menu.paintListBoxItem (row, g, 300, rowHeight(), selected); });
    };

    auto underline = juce::Colour (BurgerMenu::Colours::headerUnderline);
    auto background = menu.findColour (juce::PopupMenu::backgroundColourId);

    // Row 4 is the "Help" header. Its line shows at mid-width on the bottom pixel row but not at x
    // 5, so it stops short of the edge.
    EXPECT_TRUE (coloursMatch (paintRow (4, false).getPixelAt (150, rowHeight() - 1), underline));
    EXPECT_TRUE (coloursMatch (paintRow (4, false).getPixelAt (5, rowHeight() - 1), background));
    EXPECT_TRUE (coloursMatch (paintRow (0, false).getPixelAt (150, rowHeight() - 1), background));

    // A selected item is filled; a greyed one is not.
    EXPECT_TRUE (coloursMatch (paintRow (1, true).getPixelAt (290, 2), juce::Colour (BurgerMenu::Colours::selectedItem)));
    EXPECT_TRUE (coloursMatch (paintRow (2, true).getPixelAt (290, 2), background));
}

TEST_F (BurgerMenuTests, ReleasingOverThePressedItemPerformsItAndRebuildsTheList)
{
    click (3, 3);

    EXPECT_EQ (target.performed, juce::Array<int> ({ commandId }));
    ASSERT_EQ (menus.selections.size(), 1);
    EXPECT_EQ (menus.selections[0], std::make_pair (commandId, 0));

    // The rebuilt list shows the model's answers after the choice.
    EXPECT_EQ (menu.getEntry (1).item.text, "Open 1");
    EXPECT_EQ (menu.getListBox().getSelectedRow(), -1);

    click (6, 6);
    ASSERT_EQ (menus.selections.size(), 2);
    EXPECT_EQ (menus.selections[1], std::make_pair (12, 1));
}

TEST_F (BurgerMenuTests, MissedGreyedAndHeaderClicksPerformNothing)
{
    struct Case { const char* what; int pressed, released; };
    const Case cases[] = {
        { "released over another row", 1, 5 },
        { "header", 4, 4 },
        { "greyed item", 2, 2 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Rows 1 and 5 are both enabled items, so in the first case only the mismatch can stop the
        // choice. The records are not cleared between cases.
        click (c.pressed, c.released);
        EXPECT_TRUE (menus.selections.isEmpty());
        EXPECT_TRUE (target.performed.isEmpty());
    }
}

TEST_F (BurgerMenuTests, HoverFollowsThePointerAndEndsBelowTheLastRow)
{
    menu.mouseMove (eventAtRow (2));
    EXPECT_EQ (menu.getHoveredRow(), 2);

    // Row 10 gives y = 420: inside the 500-pixel menu, but below the eight rows, which end at 320.
    menu.mouseMove (eventAtRow (10));
    EXPECT_EQ (menu.getHoveredRow(), -1);

    menu.mouseMove (eventAtRow (5));
    EXPECT_EQ (menu.getHoveredRow(), 5);

    menu.mouseMove (eventAtRow (5, 400));
    EXPECT_EQ (menu.getHoveredRow(), -1);
}

TEST_F (BurgerMenuTests, ANewOrChangedModelRebuildsTheList)
{
    menus.answers = 7;
    // JUCE delivers this change asynchronously, so the list is stale until messages run. If the
    // wait gives up, the check below reports the text found.
    menus.menuItemsChanged();
    pumpMessagesUntil ([this] { return menu.getEntry (1).item.text == "Open 7"; }, 1000);
    EXPECT_EQ (menu.getEntry (1).item.text, "Open 7");

    menu.setModel (nullptr);
    EXPECT_EQ (menu.getNumRows(), 0);
}
