/*
 * Checks how a new project's name and location are validated, and what the panel passes on when
 * the user confirms. The first test calls the static check directly with a table of inputs. The
 * others drive a real panel through its editors, keys and Create button, with its two callbacks
 * replaced by recorders, so that a refusal or a created project can be read back afterwards. Keys
 * sent to an editor take effect through the message queue, so messages must be pumped before
 * looking at the result.
 */
#include <gtest/gtest.h>

#include "Project/NewProjectPanel.h"
#include "Support/MessagePump.h"
#include "Support/TemporaryFolder.h"
#include "StartScreenFixture.h"

namespace
{
    // These must match the panel's refusal texts exactly, as the tests compare whole strings.
    const char* const emptyName = "Enter Project name";
    const char* const badLocation = "The project location must be the full path of an existing folder.";
    const char* const exists = "Project Already exist";
    const char* const leadingDot = "You cannot create a project that starts with \".\".";
}

TEST (NewProjectPanel, ChecksNameAndLocationInTheirOrder)
{
    voxlane_test::TemporaryFolder tmp;
    auto location = tmp.getFolder().getFullPathName();
    tmp.getChildFile ("Existing").createDirectory();
    // This folder makes ".x" break two rules at once, which shows that the check for an existing
    // project comes before the one for a leading dot.
    tmp.getChildFile (".x").createDirectory();
    tmp.getChildFile ("a file").replaceWithText ("not a folder");

    // An empty refusal means accepted. The cleaned name is returned in either case, also along
    // with a refusal.
    struct Case { const char* name; juce::String location; const char* refusal; const char* cleaned; };
    // The order is empty name, location, existing project, leading dot. Emptiness is judged on the
    // raw name, the later checks on the cleaned one: "///" passes the first, is cleaned to nothing
    // and then names the location itself, which exists. "#.word" loses its # and is refused for
    // the dot it then starts with. ".." inside Existing names the parent folder, so it counts as
    // existing.
    const Case cases[] = {
        { "",       "",                                       emptyName,   "" },
        { "",       location,                                 emptyName,   "" },
        { "Show",   "",                                       badLocation, "Show" },
        { "Show",   "relative/folder",                        badLocation, "Show" },
        { "Show",   location + "/missing",                    badLocation, "Show" },
        { "Show",   tmp.getChildFile ("a file").getFullPathName(), badLocation, "Show" },
        { "///",    location,                                 exists,      "" },
        { "Existing", location,                               exists,      "Existing" },
        { ".x",     location,                                 exists,      ".x" },
        { ".y",     location,                                 leadingDot,  ".y" },
        { "#.word", location,                                 leadingDot,  ".word" },
        { "..",     tmp.getChildFile ("Existing").getFullPathName(), exists, ".." },
        { "a:b?c",  location,                                 "",          "abc" },
        { "   ",    location,                                 "",          "   " },
        { "Show",   location,                                 "",          "Show" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("name '") + c.name + "' at '" + c.location + "'");
        auto result = NewProjectPanel::check (c.name, c.location);
        EXPECT_EQ (result.refusal, c.refusal);
        EXPECT_EQ (result.name, c.cleaned);
    }
}

/** The panel outside a dialog: what Create hands on, and what it refuses. */
class NewProjectPanelActions  : public voxlane_test::StartScreenFixture
{
protected:
    // The fields follow the order of the onCreate arguments: name, location, blank track names.
    struct Created { juce::String name, location; bool blank; };
    std::vector<Created> created;
    juce::StringArray refusals;

    // Must be called before a test triggers Create, and the panel must not outlive the fixture,
    // because both callbacks write into its members.
    void watch (NewProjectPanel& panel)
    {
        panel.onCreate = [this] (const juce::String& n, const juce::String& l, bool b) { created.push_back ({ n, l, b }); };
        panel.showRefusal = [this] (const juce::String& text) { refusals.add (text); };
    }
};

TEST_F (NewProjectPanelActions, ReturnInEitherFieldRunsTheChecksAndCreateHandsOnTheCleanedName)
{
    NewProjectPanel panel (false);
    watch (panel);

    // The location starts as the projects folder, which the panel makes.
    auto projects = folder.getChildFile ("home/Documents/ORVANT Voxlane/Projects");
    EXPECT_EQ (panel.getLocationEditor().getText(), projects.getFullPathName());
    EXPECT_TRUE (projects.isDirectory());
    EXPECT_TRUE (panel.getBlankTrackNameToggle().isVisible());

    // The editors hand Return on through the message queue.
    panel.getNameEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    voxlane_test::pumpMessagesFor (20);
    EXPECT_EQ (refusals, juce::StringArray (emptyName));

    panel.getNameEditor().setText ("Ep: 1?");
    // A relative path, so the location is refused although the name has become acceptable.
    panel.getLocationEditor().setText ("Projects");
    panel.getLocationEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    voxlane_test::pumpMessagesFor (20);
    EXPECT_EQ (refusals, juce::StringArray (emptyName, badLocation));
    EXPECT_TRUE (created.empty());

    auto location = folder.getFolder().getFullPathName();
    panel.getLocationEditor().setText (location);
    // Set without a notification, so the true passed on below shows that the toggle is read at the
    // moment of creating.
    panel.getBlankTrackNameToggle().setToggleState (true, juce::dontSendNotification);
    // A key given to the panel itself acts at once, so no messages are pumped here; true means
    // that the key was used.
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));

    ASSERT_EQ (created.size(), 1u);
    // The colon and question mark of "Ep: 1?" are removed and the space stays.
    EXPECT_EQ (created[0].name, "Ep 1");
    EXPECT_EQ (created[0].location, location);
    EXPECT_TRUE (created[0].blank);
    // Still the two earlier refusals: a successful Create adds none.
    EXPECT_EQ (refusals.size(), 2);

    // Other keys are reported as unused, so they can go on to whatever else handles them.
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress ('a')));
}

TEST_F (NewProjectPanelActions, DuplicateModeHidesTheBlankTrackNameChoiceAndPassesFalse)
{
    NewProjectPanel panel (true);
    watch (panel);

    EXPECT_FALSE (panel.getBlankTrackNameToggle().isVisible());

    panel.getNameEditor().setText ("Copy");
    panel.getLocationEditor().setText (folder.getFolder().getFullPathName());
    // Calls the button's handler directly, so the result is there without pumping messages.
    panel.getCreateButton().onClick();

    ASSERT_EQ (created.size(), 1u);
    EXPECT_FALSE (created[0].blank);
    EXPECT_TRUE (refusals.isEmpty());
}
