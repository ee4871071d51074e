/*
 * Drives bank buttons, pad buttons and the bank pop-up with made-up mouse events, dropped paths
 * and triggered clicks, then checks the callbacks they fire and the pad state behind them.
 * Gestures go through one helper that plays press, hold or drag, and release on a BaseButton and
 * returns counts, so bank and pad cases share one table. The drop tests use a fixture whose
 * callbacks record the assigned files and answer the overwrite question at once, so results can be
 * read straight after the drop. Triggered clicks are posted instead, and the message loop must run
 * before their effect is checked.
 */
#include <gtest/gtest.h>

#include "SoundPad/PadButton.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    // The mouse-down point is fixed at (10, 10) whatever position is passed, so an event at (80,
    // 80) reads as a drag or release of a press that began inside the button. The click count is
    // 1, so no event here looks like a double click.
    juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &c, &c, now, { 10.0f, 10.0f }, now, 1, false);
    }

    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

    /** What a button did during one gesture. */
    struct Outcome
    {
        int clicks = 0, secondary = 0;
        bool on = false;
    };

    enum class Gesture { shortPress, longPress, rightClick, dragOutThenRelease, dragOutWaitRelease };

    // Plays one whole gesture synchronously: press, then hold or drag, then release. The message
    // loop never runs in between, so no real timer can fire and the outcome doesn't depend on how
    // fast the machine is.
    Outcome perform (BaseButton& b, Gesture gesture)
    {
        Outcome o;
        // The size gives the two points below their meaning: (10, 10) lies within 30 by 30 and
        // (80, 80) doesn't.
        b.setBounds (0, 0, 30, 30);
        b.setVisible (true);
        // Starts each gesture from "off", without a callback, so that a button used twice doesn't
        // carry its earlier state into the result.
        b.setToggleState (false, juce::dontSendNotification);
        b.onClick = [&] { ++o.clicks; };
        b.secondaryAction = [&] { ++o.secondary; };

        const juce::Point<float> inside (10.0f, 10.0f), outside (80.0f, 80.0f);
        const auto mods = gesture == Gesture::rightClick ? right : left;

        b.mouseDown (mouseEvent (b, inside, mods));

        // Looked up after the press and allowed to be null, since only the long-press case insists
        // on a watcher. The later steps therefore test the pointer first.
        auto* watcher = b.getLongPressWatcher();

        switch (gesture)
        {
            case Gesture::longPress:
                // The time is the test's: the 500 ms are up when it says so.
                EXPECT_TRUE (watcher != nullptr && watcher->isTimerRunning());
                EXPECT_EQ (watcher->getTimerInterval(), 500);
                watcher->timerCallback();
                break;

            case Gesture::dragOutThenRelease:
            case Gesture::dragOutWaitRelease:
                // Leaving the button must stop the hold at once; a timer still running would show
                // the bank for a press the user has already abandoned.
                b.mouseDrag (mouseEvent (b, outside, mods));

                if (watcher != nullptr)
                {
                    EXPECT_FALSE (watcher->isTimerRunning());

                    if (gesture == Gesture::dragOutWaitRelease && watcher->isTimerRunning())
                        watcher->timerCallback();
                }
                break;

            case Gesture::shortPress:
            case Gesture::rightClick:
                break;
        }

        // A release counts as a click only over the button, so the two drag gestures let go at the
        // outside point and the others at the point where they pressed.
        b.mouseUp (mouseEvent (b, gesture == Gesture::dragOutThenRelease || gesture == Gesture::dragOutWaitRelease ? outside : inside, mods));

        // However the gesture ended, no hold may still be pending, or the secondary action would
        // come after the release.
        if (watcher != nullptr)
        {
            EXPECT_FALSE (watcher->isTimerRunning());
        }

        o.on = b.getToggleState();
        // Both lambdas hold a reference to the local outcome, which ends with this call. A button
        // that outlives the call, as when a test performs two gestures on it, must not keep them.
        b.onClick = nullptr;
        b.secondaryAction = nullptr;
        return o;
    }
}

TEST (PadButtons, BankAndPadGestures)
{
    struct Case
    {
        const char* name;
        bool bank;
        Gesture gesture;
        int clicks, secondary;
        bool on;
    };

    // The two kinds differ on the right button: a bank gives 0 clicks and 1 secondary action,
    // while a pad gives 1 and 0, just as for the left button. In the long-press row the release
    // that follows must not count as a click as well, so clicks stay at 0 and the bank stays off.
    const Case cases[] = {
        { "bank short press selects",            true,  Gesture::shortPress,         1, 0, true },
        { "bank long press shows the bank once", true,  Gesture::longPress,          0, 1, false },
        { "bank right click shows the bank",     true,  Gesture::rightClick,         0, 1, false },
        { "bank press dragged out: nothing",     true,  Gesture::dragOutThenRelease, 0, 0, false },
        { "bank dragged out and held: nothing",  true,  Gesture::dragOutWaitRelease, 0, 0, false },
        { "pad short press selects",             false, Gesture::shortPress,         1, 0, true },
        { "pad right click selects",             false, Gesture::rightClick,         1, 0, true },
    };

    juce::ValueTree project ("PROJECT");
    PadAssign pads (project);

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // New buttons for each row, so no hold or toggle state passes from one case to the next.
        BankButton bank ("@rectangle");
        PadButton pad ("pad", pads.getPad (0, 0));
        bank.setRadioGroupId (2);
        pad.setRadioGroupId (1);

        // The cast gives both arms of the conditional a common type; BankButton and PadButton are
        // otherwise unrelated to each other here.
        auto o = perform (c.bank ? static_cast<BaseButton&> (bank) : pad, c.gesture);
        EXPECT_EQ (o.clicks, c.clicks);
        EXPECT_EQ (o.secondary, c.secondary);
        EXPECT_EQ (o.on, c.on);
    }
}

TEST (PadButtons, APressAfterALongPressIsAClickAgain)
{
    BankButton bank ("@rectangle");
    // The result is dropped on purpose. What matters is the state left behind: the long press
    // swallows the click of its own release, and that must not swallow the next press too.
    perform (bank, Gesture::longPress);
    auto o = perform (bank, Gesture::shortPress);
    EXPECT_EQ (o.clicks, 1);
    EXPECT_TRUE (o.on);
}

TEST (PadButtons, BankButtonColoursAndHoverProperties)
{
    BankButton bank ("@rectangle");
    EXPECT_EQ (bank.findColour (juce::TextButton::buttonColourId).getARGB(), 0xffcccbcbu);
    EXPECT_EQ (bank.findColour (juce::TextButton::buttonOnColourId).getARGB(), 0xff0071bcu);
    // The property holds the colour as a signed int, in which 0xff155681 is negative. Going
    // through int and then to uint32 restores the same 32 bits for the comparison.
    EXPECT_EQ ((juce::uint32) (int) bank.getProperties()["overColor"], 0xff155681u);
    EXPECT_EQ ((juce::uint32) (int) bank.getProperties()["downColor"], 0xff4f9dd1u);
}

//==============================================================================
struct PadDropFixture  : public ::testing::Test
{
    // The order of these members matters: the pads are built on the project tree, the pad comes
    // from the pads, and the button takes the pad.
    TestEngine engine;
    TemporaryFolder folder;
    juce::ValueTree project { "PROJECT" };
    PadAssign pads { project };
    std::shared_ptr<Pad> pad = pads.getPad (0, 2);
    PadButton button { "pad", pad };
    juce::Array<juce::File> assigned;
    int questions = 0;
    bool answer = false;

    PadDropFixture()
    {
        button.engine = &engine.get();
        button.soundPadFolder = folder.getChildFile ("Sound Pad");
        button.onAssignFile = [this] (const juce::File& f) { assigned.add (f); };
        // Calls back before returning and reads the answer at that moment, so a test sets the
        // answer before it drops the file.
        button.confirmOverwrite = [this] (std::function<void (bool)> done) { ++questions; done (answer); };
    }

    // Writes a real sound file into the test's folder and returns its path, because a path with
    // nothing behind it is refused.
    juce::File sound (const juce::String& name)
    {
        return writeSineWav (folder.getChildFile (name), { 48000.0, 1, 16, 0.1 });
    }
};

TEST_F (PadDropFixture, TakesExactlyOneFileWithAnAudioExtension)
{
    auto a = sound ("a.wav"), b = sound ("b.wav");
    auto text = folder.getChildFile ("notes.txt");
    text.replaceWithText ("x");

    struct Case { const char* name; juce::StringArray files; bool interested; };
    // Each refused row breaks one condition. The text file exists but has the wrong extension,
    // gone.wav has the right extension but isn't on disk, and the pair consists of two files that
    // would each do alone.
    const Case cases[] = {
        { "one audio file",  { a.getFullPathName() }, true },
        { "two audio files", { a.getFullPathName(), b.getFullPathName() }, false },
        { "not audio",       { text.getFullPathName() }, false },
        { "missing",         { folder.getChildFile ("gone.wav").getFullPathName() }, false },
        { "nothing",         {}, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (button.isInterestedInFileDrag (c.files), c.interested);
    }
}

TEST_F (PadDropFixture, DroppingOnAPadInUseAsksFirst)
{
    auto a = sound ("a.wav");

    struct Case { const char* name; const char* filename; const char* advanced; bool answer; int questions; int assigned; };
    // A pad is in use if it has either a file name or a special function. The empty pad takes the
    // file with 0 questions; the others ask once, and only OK leads to 1 assignment.
    const Case cases[] = {
        { "empty pad: at once",          "",         "",                0, 0, 1 },
        { "pad with a sound, OK",        "kick.wav", "",                1, 1, 1 },
        { "pad with a sound, Cancel",    "kick.wav", "",                0, 1, 0 },
        { "pad with a function, OK",     "",         padAdvancedBleep,  1, 1, 1 },
        { "pad with a function, Cancel", "",         padAdvancedReverb, 0, 1, 0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // One pad and one button serve every row, so both pad values, the answer and both counters
        // are set again before each drop.
        pad->filename = c.filename;
        pad->advanced = c.advanced;
        answer = c.answer;
        questions = 0;
        assigned.clear();

        button.filesDropped ({ a.getFullPathName() }, 5, 5);

        EXPECT_EQ (questions, c.questions);
        ASSERT_EQ (assigned.size(), c.assigned);

        if (c.assigned > 0)
        {
            EXPECT_EQ (assigned[0], a);
        }

        EXPECT_EQ (pad->getFilename(), c.filename);     // the copy, not the drop, changes the pad
    }
}

TEST_F (PadDropFixture, OnlyTheFileListsTreeIsADragSource)
{
    juce::Label other;
    juce::DragAndDropTarget::SourceDetails fromLabel ({}, &other, {});
    EXPECT_FALSE (button.isInterestedInDragSource (fromLabel));

    // Dropped anyway, although the button has just declined. The drop must check the source for
    // itself, since a label has no selected file to give.
    button.itemDropped (fromLabel);
    EXPECT_TRUE (assigned.isEmpty());
}

//==============================================================================
TEST (BankProperties, DeleteEmptiesEveryFileNameAndKeepsTheRest)
{
    juce::ValueTree project ("PROJECT");
    PadAssign pads (project);
    // The second bank, so that its pads are known to be reached through the bank handed to the
    // pop-up and not through the first one.
    auto bank = pads.getBanks()[1];

    for (int i = 0; i < 8; ++i)
        bank->getPads()[(size_t) i]->filename = "s" + juce::String (i) + ".wav";

    // This pad has a file name and a function at once, which shows that deleting clears the name
    // alone.
    bank->getPads()[3]->advanced = padAdvancedBleep;
    const auto colour = bank->getPads()[5]->color.get();

    BankPropertyComponent content (bank);
    EXPECT_EQ (content.getWidth(), 260);
    EXPECT_EQ (content.getHeight(), 230);
    // Labels count from one and show the whole file name with its extension, unlike the pad
    // buttons.
    EXPECT_EQ (content.padLabels[0]->getText(), "1 : s0.wav");
    EXPECT_EQ (content.padLabels[7]->getText(), "8 : s7.wav");
    // The button ends at 218 + 31 = 249 across and 188 + 31 = 219 down, which leaves 11 pixels to
    // the right and bottom edges of the 260 by 230 content.
    EXPECT_EQ (content.deleteButton.getBounds(), juce::Rectangle<int> (218, 188, 31, 31));

    content.deleteButton.triggerClick();
    // triggerClick only posts the click, so nothing has been deleted until the loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (bank->getPads()[(size_t) i]->getFilename(), "");
        EXPECT_EQ (content.padLabels[(size_t) i]->getText(), juce::String (i + 1) + " : ");
    }

    EXPECT_EQ (bank->getPads()[3]->advanced.get(), padAdvancedBleep);
    EXPECT_EQ (bank->getPads()[5]->color.get(), colour);
    EXPECT_EQ (pads.getBanks()[0]->getPads()[0]->getFilename(), "");
}

TEST (BankProperties, ABankWithFewerPadsShowsOnlyThoseItHas)
{
    juce::ValueTree project ("PROJECT");
    PadAssign pads (project);

    // Built by hand, because a bank taken from the pads wouldn't have just three of them.
    juce::ValueTree shortBank ("BANK");
    shortBank.setProperty ("name", "BANK9", nullptr);

    for (int i = 0; i < 3; ++i)
        shortBank.appendChild (juce::ValueTree ("PAD", { { "name", "p" }, { "filename", "f" + juce::String (i) + ".wav" } }), nullptr);

    auto bank = std::make_shared<Bank> (shortBank, pads);
    // The pads are read from the tree's children here; the checks below rely on this call having
    // been made first.
    bank->loadPads();
    ASSERT_EQ (bank->getPads().size(), 3u);

    BankPropertyComponent content (bank);
    EXPECT_EQ (content.padLabels[2]->getText(), "3 : f2.wav");
    // The labels stay at eight. Those past the last pad show their number and nothing after it.
    EXPECT_EQ (content.padLabels[3]->getText(), "4 : ");
    EXPECT_EQ (content.padLabels[7]->getText(), "8 : ");

    // Deleting must stop at the bank's own three pads and not reach for the five that the
    // remaining labels stand for.
    content.deleteButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (bank->getPads()[2]->getFilename(), "");
}

//==============================================================================
#include "Edit/Files/FileTreeFixture.h"

struct PadDropFromTheFileList  : public FileTreeFixture {};

TEST_F (PadDropFromTheFileList, TheSelectedAudioFileIsAssignedWithoutAQuestion)
{
    auto take = write ("Podcast/take.wav");
    // The right extension with text inside: in the file list the name alone doesn't make a file
    // assignable.
    auto fake = project.getChildFile ("Podcast/fake.wav");
    fake.replaceWithText ("not a sound");
    // Shown after both files are written, so that each has a row to select.
    showTree();

    juce::ValueTree projectState ("PROJECT");
    PadAssign pads (projectState);
    auto pad = pads.getPad (0, 0);
    // The pad is in use already. A file dropped from outside would raise the overwrite question
    // here, and one from the list must not.
    pad->filename = "old.wav";

    PadButton button ("pad", pad);
    button.engine = &engine.get();
    juce::Array<juce::File> assigned;
    int questions = 0;
    button.onAssignFile = [&] (const juce::File& f) { assigned.add (f); };
    // Counts but never answers, so if the question were asked, the assignment would be missing as
    // well.
    button.confirmOverwrite = [&] (std::function<void (bool)>) { ++questions; };

    // The drag carries no description. The button learns which file is meant from the selection of
    // the tree that is the source.
    juce::DragAndDropTarget::SourceDetails fromTree ({}, tree.get(), {});

    auto* fakeRow = rowFor ("Podcast/fake.wav");
    ASSERT_NE (fakeRow, nullptr);
    // The second argument deselects the other rows first, so exactly one file is selected for each
    // check.
    fakeRow->setSelected (true, true);
    EXPECT_FALSE (button.isInterestedInDragSource (fromTree));

    auto* takeRow = rowFor ("Podcast/take.wav");
    ASSERT_NE (takeRow, nullptr);
    takeRow->setSelected (true, true);
    EXPECT_EQ (tree->getSelectedFile (0), take);
    EXPECT_TRUE (button.isInterestedInDragSource (fromTree));

    button.itemDropped (fromTree);
    ASSERT_EQ (assigned.size(), 1);
    EXPECT_EQ (assigned[0], take);
    EXPECT_EQ (questions, 0);
}
