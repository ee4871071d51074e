// The start screen and its dialogs on a display: the new project and duplicate
// dialogs, the recording import with a stand-in job, and pictures of the screen
// in each language ($VOXLANE_TEST_ARTIFACTS/start-screen, or beside the program).

#include "App/Dialogs/BrevaneAlertWindow.h"
#include "App/Dialogs/BrevaneDialogWindow.h"
#include "App/Dialogs/ProgressDialog.h"
#include "App/UiTestSupport.h"
#include "Engine/tracktion_engine.h"
#include "Project/NewProjectPanel.h"
#include "Project/Project.h"
#include "Support/FakeCompositorState.h"
#include "Support/MessagePump.h"
#include "StartScreenFixture.h"
#include "Support/TestDisplay.h"

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    juce::File pictureFolder()  { return voxlane_test::getPicturesFolder ("start-screen"); }

    /** The top modal window, once it is of that type. */
    template <typename Type>
    Type* waitForModal (int timeoutMs = 2000)
    {
        // The assignment sits inside the predicate, so a modal window of another type counts as
        // none and the pumping goes on. After the timeout the result is null, which callers have
        // to check.
        Type* found = nullptr;
        pumpMessagesUntil ([&] { return (found = dynamic_cast<Type*> (juce::Component::getCurrentlyModalComponent())) != nullptr; }, timeoutMs);
        return found;
    }

    // Takes null so that the result of waitForModal can be passed straight in. A timeout, another
    // window type and another content type all come out as null, so one check on the form covers
    // the dialog pointer too.
    NewProjectPanel* panelIn (BrevaneDialogWindow* dialog)
    {
        return dialog != nullptr ? dynamic_cast<NewProjectPanel*> (dialog->getContent()) : nullptr;
    }

    /** A stand-in for the recording import: reports progress, waits until the
        test lets it go on, then ends with the result it was given. */
    struct FakeImportJob  : public tracktion_engine::ThreadPoolJobWithProgress
    {
        FakeImportJob (juce::Result r, std::function<void (float)> p, std::function<void (const juce::Result&)> f)
            : ThreadPoolJobWithProgress ("FakeImport"), result (std::move (r)), onProgress (std::move (p)), onFinished (std::move (f)) {}

        JobStatus runJob() override
        {
            // Runs on a pool thread. The value 0.1 is the one the test later looks for in the
            // progress window.
            onProgress (0.1f);
            // The limit of five seconds lets the job end even if a failed assertion leaves the
            // test before it signals.
            goOn.wait (5000);
            onProgress (1.0f);
            // The result is handed over while the job still counts as running in the pool, so
            // whoever receives it has to let the job end before the pool can be empty.
            onFinished (result);
            return jobHasFinished;
        }

        // The interface asks for this, but progress travels through onProgress here, so the value
        // stays fixed.
        float getCurrentTaskProgress() override     { return 0.0f; }

        juce::Result result;
        std::function<void (float)> onProgress;
        std::function<void (const juce::Result&)> onFinished;
        juce::WaitableEvent goOn;
    };
}

class StartScreenOnDisplay  : public StartScreenFixture
{
protected:
    void SetUp() override      { ui.set(); }
    // The panel is released in the callback, so that clear() decides at what point of its teardown
    // the component goes.
    void TearDown() override   { ui.clear ([this] { panel.reset(); }); }

    // Gives a panel whose openings and warnings are recorded in the fixture. The reference is good
    // until the next makePanel() or panel.reset(). Recent projects that a test wants listed are
    // written before this call.
    ProjectPanel& makePanel()
    {
        panel = std::make_unique<ProjectPanel>();
        panel->setSize (1280, 800);
        panel->onOpenProject = [this] (const juce::File& f) { opened.add (f); };
        panel->showWarning = [this] (const juce::String& text) { warnings.add (text); };
        return *panel;
    }

    ProgramLookAndStrings ui;
    std::unique_ptr<ProjectPanel> panel;
    juce::Array<juce::File> opened;
    juce::StringArray warnings;
};

//==============================================================================
TEST_F (StartScreenOnDisplay, NewProjectAsksInADialogAndHandsOnWhatWasAccepted)
{
    auto& screen = makePanel();
    juce::StringArray created;
    // Joining the three arguments into one string lets a single comparison check the number of
    // calls and what was passed.
    screen.onCreateProject = [&] (const juce::String& n, const juce::String& l, bool blank)
    {
        created.add (n + " | " + l + " | " + (blank ? "blank" : "named"));
    };

    // triggerClick() only posts a message, so the dialog appears once waitForModal pumps the
    // queue.
    screen.getNewProjectButton().triggerClick();
    auto* dialog = waitForModal<BrevaneDialogWindow>();
    auto* form = panelIn (dialog);
    ASSERT_NE (form, nullptr);
    EXPECT_EQ (dialog->getName(), "New Project");
    EXPECT_TRUE (form->getBlankTrackNameToggle().isVisible());

    // Cancel closes the dialog and hands on nothing.
    form->getCancelButton().triggerClick();
    EXPECT_TRUE (pumpMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 2000));
    EXPECT_TRUE (created.isEmpty());

    // The form is fetched again because the earlier pointer belongs to the dialog that has just
    // closed.
    screen.getNewProjectButton().triggerClick();
    form = panelIn (waitForModal<BrevaneDialogWindow>());
    ASSERT_NE (form, nullptr);

    auto location = folder.getFolder().getFullPathName();
    form->getNameEditor().setText ("Interview");
    form->getLocationEditor().setText (location);
    // Set without a notification, so the "blank" expected below has to come from reading the
    // toggle's state on acceptance, not from a click callback.
    form->getBlankTrackNameToggle().setToggleState (true, juce::dontSendNotification);
    form->getCreateButton().triggerClick();

    EXPECT_TRUE (pumpMessagesUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 2000));
    // Exactly one entry also proves that the cancelled dialog did not hand anything on late.
    EXPECT_EQ (created, juce::StringArray ("Interview | " + location + " | blank"));
}

TEST_F (StartScreenOnDisplay, DuplicateCopiesTheRowsProjectUnderTheNewNameAndListsIt)
{
    // Made before the panel, so that the row is there as soon as the panel exists.
    auto source = manager().createProject ("Original", folder.getFolder().getFullPathName(), false)->getFile();
    auto& screen = makePanel();
    ASSERT_EQ (screen.getNumRows(), 1);

    screen.getList().getItem (0)->duplicateButton.triggerClick();
    auto* dialog = waitForModal<BrevaneDialogWindow>();
    auto* form = panelIn (dialog);
    ASSERT_NE (form, nullptr);
    EXPECT_EQ (dialog->getName(), "Duplicate Project");
    EXPECT_FALSE (form->getBlankTrackNameToggle().isVisible());

    // A location apart from the source's, so that the files checked below can only have come from
    // the copy.
    auto copies = folder.getChildFile ("copies");
    copies.createDirectory();
    form->getNameEditor().setText ("Second Take");
    form->getLocationEditor().setText (copies.getFullPathName());
    form->getCreateButton().triggerClick();

    // The second row is the sign that the copy is finished and listed. This is an ASSERT because
    // the files and rows read next depend on it.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return screen.getNumRows() == 2; }, 2000));
    EXPECT_TRUE (copies.getChildFile ("Second Take/Second Take.vxe").existsAsFile());
    EXPECT_TRUE (copies.getChildFile ("Second Take/Podcast").isDirectory());
    EXPECT_TRUE (source.existsAsFile());
    EXPECT_TRUE (warnings.isEmpty());

    // The copy has not been opened, so it shows no length yet.
    for (int row = 0; row < 2; ++row)
    {
        auto* item = screen.getList().getItem (row);
        ASSERT_NE (item, nullptr);

        // The copy is found by its name, so the test does not depend on the order of the two rows.
        if (item->name.getText() == "Second Take")
        {
            EXPECT_EQ (item->length.getText(), "00:00:00");
        }
    }
}

//==============================================================================
TEST_F (StartScreenOnDisplay, ReadingARecordingRunsTheJobUnderAProgressWindowAndActsOnItsEnd)
{
    auto made = makeProjectFolder (folder.getChildFile ("imports"), "Imported");

    struct Case { const char* what; juce::Result result; juce::File file; bool connected; int opens; const char* warning; };
    // A cancelled choice is a success with an empty file: nothing opens and nothing is warned
    // about. The failed job returns an existing project file all the same, which shows that a
    // failure wins over the file.
    const Case cases[] = {
        { "the choice of recording cancelled", juce::Result::ok(), {}, false, 0, "" },
        { "the job failed", juce::Result::fail ("Reading the recording failed: the card was removed"), made, true, 0,
          "Reading the recording failed: the card was removed" },
        { "a project made", juce::Result::ok(), made, false, 1, "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        opened.clear();
        warnings.clear();

        auto& screen = makePanel();
        std::shared_ptr<FakeImportJob> job;
        juce::Array<bool> fromCardFlags;

        screen.setRecordingImportFactory ([&] (bool fromCard, std::function<void (float)> progress, std::function<void (const juce::Result&)> finished)
        {
            fromCardFlags.add (fromCard);
            job = std::make_shared<FakeImportJob> (c.result, progress, finished);
            // Copied so that the getter owns its File when the screen calls it after the factory
            // has returned.
            auto file = c.file;
            return RecordingImport { job, [file] { return file; } };
        });

        juce::Array<int> pauses;
        std::function<void()> afterPause;
        // Keeps the continuation instead of starting a timer, so the test can look at the screen
        // during the pause and end the pause itself.
        screen.callAfterPause = [&] (int ms, std::function<void()> f) { pauses.add (ms); afterPause = std::move (f); };

        // In these tests 1 stands for a connected mixer and -1 for none. Setting the field tells
        // nobody, so the listener method is called by hand.
        kettora().currentModelId = c.connected ? 1 : -1;
        screen.connectionStateChanged (kettora());
        screen.getReadButton().triggerClick();

        ASSERT_TRUE (pumpMessagesUntil ([&] { return job != nullptr; }, 2000));
        // Comparing with a one-element array checks the flag and that the factory ran just once.
        EXPECT_EQ (fromCardFlags, juce::Array<bool> (c.connected));

        auto* dialog = screen.getImportProgressDialog();
        ASSERT_NE (dialog, nullptr);
        EXPECT_TRUE (dialog->isCurrentlyModal());
        EXPECT_EQ (dialog->getName(), "Receiving from Kettora ...");
        // The value arrives from the job's thread, hence the pumping. The tolerance is needed
        // because 0.1f widened to double is about 0.1000000015, not 0.1.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return std::abs (dialog->getProgress() - 0.1) < 1.0e-6; }, 2000));

        // The end arrives through the message queue, then waits without holding it.
        job->goOn.signal();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return afterPause != nullptr; }, 2000));
        EXPECT_EQ (pauses, juce::Array<int> (500));
        // During the pause the window is still up and nothing has been opened: the result is acted
        // on only afterwards.
        EXPECT_NE (screen.getImportProgressDialog(), nullptr);
        EXPECT_TRUE (opened.isEmpty());

        // The holder is emptied before the call, so the running function is not overwritten if it
        // asks for another pause. From here on the dialog pointer must not be used.
        std::exchange (afterPause, nullptr)();

        EXPECT_EQ (screen.getImportProgressDialog(), nullptr);
        EXPECT_FALSE (screen.isImportRunning());
        EXPECT_EQ (engine->getBackgroundJobs().pool.getNumJobs(), 0);
        EXPECT_EQ (opened.size(), c.opens);

        if (c.opens > 0)
        {
            EXPECT_EQ (opened.getFirst(), made);
        }

        // No warnings join to an empty string, which is what the quiet cases expect. Two warnings
        // would be joined by "|" and fail the comparison.
        EXPECT_EQ (warnings.joinIntoString ("|"), c.warning);

        // The panel's hooks hold references to job, fromCardFlags, pauses and afterPause, which
        // are locals of this loop pass, so the panel has to go before the pass ends.
        job.reset();
        panel.reset();
    }
}

TEST_F (StartScreenOnDisplay, ReadingFromAMixerWhoseCardIsMissingStartsNothing)
{
    auto& screen = makePanel();
    int jobsMade = 0;
    screen.setRecordingImportFactory ([&] (bool, std::function<void (float)>, std::function<void (const juce::Result&)>)
    {
        ++jobsMade;
        return RecordingImport {};
    });

    // The mixer is connected but reports an empty card slot, so reading must stop at an alert
    // before the factory is asked for a job.
    kettora().currentModelId = 1;
    kettora().sdState = KettoraManager::Empty;
    screen.readRecording();

    auto* alert = waitForModal<juce::AlertWindow>();
    EXPECT_NE (alert, nullptr);
    EXPECT_EQ (jobsMade, 0);
    EXPECT_EQ (screen.getImportProgressDialog(), nullptr);
}

//==============================================================================
/** A window's own pixels over a backdrop, another window drawn where it stands on screen. */
static juce::Image windowsOnBackdrop (juce::Component& below, juce::Component* above)
{
    auto area = below.getScreenBounds();

    if (above != nullptr)
        area = area.getUnion (above->getScreenBounds());

    // Leaves 20 pixels of backdrop on every side, so a 600 by 400 area gives a 640 by 440 picture.
    // The image is not cleared first because fillAll covers it.
    area = area.expanded (20);
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff8796a5));

    // The order puts the upper window on top. Screen positions are made relative to the area: a
    // window at x 300 in an area starting at 280 is drawn at 20.
    for (auto* window : { &below, above })
        if (window != nullptr)
            g.drawImageAt (window->createComponentSnapshot (window->getLocalBounds()),
                           window->getScreenX() - area.getX(), window->getScreenY() - area.getY());

    return image;
}

TEST_F (StartScreenOnDisplay, PicturesOfTheScreenAndTheNewProjectPanelInEachLanguage)
{
    auto projects = folder.getChildFile ("projects");
    auto a = makeProjectFolder (projects, "Morning Show");
    // The literal is split around the "3" because a hex escape takes in every hex digit that
    // follows, so the digit would otherwise become part of the byte before it.
    auto b = makeProjectFolder (projects, juce::CharPointer_UTF8 ("\xe3\x82\xa4\xe3\x83\xb3\xe3\x82\xbf\xe3\x83\x93\xe3\x83\xa5\xe3\x83\xbc \xe7\xac\xac" "3" "\xe5\x9b\x9e"));
    auto c = makeProjectFolder (projects, "Episode 12 - A long conversation about microphones and rooms");
    // juce::Time counts months from 0, so month 2 is March and this time matches the first list
    // entry below.
    a.setLastModificationTime (juce::Time (2024, 2, 14, 9, 5));
    b.setLastModificationTime (juce::Time (2024, 2, 2, 18, 40));
    c.setLastModificationTime (juce::Time (2024, 1, 20, 7, 15));

    for (auto language : { "English", "Japanese" })
    {
        SCOPED_TRACE (language);
        ui.assets->setLanguageByName (language);
        auto pictures = pictureFolder().getChildFile (language);

        // Written again for each language because the empty picture further down clears the list.
        // The last entry has no length.
        writeRecents ({ { a, "2024-03-14T09:05:00.000Z", 3725.0 },
                        { b, "2024-03-02T18:40:00.000Z", 1834.5 },
                        { c, "2024-01-20T07:15:00.000Z" } });

        auto& screen = makePanel();
        screen.getList().selectRow (1);
        savePicture (screen.createComponentSnapshot (screen.getLocalBounds()), pictures.getChildFile ("start-screen.png"));

        // The old panel is released before the next is built, since assigning the new one alone
        // would have both alive for a moment. The screen reference ends here.
        writeRecents ({});
        panel.reset();
        auto& empty = makePanel();
        savePicture (empty.createComponentSnapshot (empty.getLocalBounds()), pictures.getChildFile ("start-screen-empty.png"));

        // The new project panel, refusing a location that is not a folder's full path.
        empty.getNewProjectButton().triggerClick();
        auto* dialog = waitForModal<BrevaneDialogWindow>();
        auto* form = panelIn (dialog);
        ASSERT_NE (form, nullptr);
        // Drawn as a desktop with a compositor shows them, with their shadows,
        // so that the alert stands out from the dialog beneath.
        auto compositor = std::make_shared<FakeCompositorState> (true);
        dialog->setCompositorState (compositor);
        form->getNameEditor().setText ("Morning Show");
        // A relative path, which the panel refuses when Create is clicked. The dialog stays open
        // beneath the alert, so both can go into the second picture.
        form->getLocationEditor().setText ("Podcasts/2024");
        pumpMessagesFor (50);
        savePicture (windowsOnBackdrop (*dialog, nullptr), pictures.getChildFile ("new-project.png"));

        form->getCreateButton().triggerClick();

        auto* alert = waitForModal<juce::AlertWindow>();
        ASSERT_NE (alert, nullptr);

        // The wait accepts any juce::AlertWindow, but only the styled type takes a compositor
        // state.
        if (auto* styled = dynamic_cast<BrevaneAlertWindow*> (alert))
            styled->setCompositorState (compositor);

        pumpMessagesFor (100);
        savePicture (windowsOnBackdrop (*dialog, alert), pictures.getChildFile ("new-project-refused.png"));

        // Cancelling is carried out through the message queue, so the pumping lets the alert and
        // the dialog go before the panel beneath them is destroyed.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessagesFor (100);
        panel.reset();

        // A file that was not written has size 0, so the limit catches missing pictures as well as
        // nearly empty ones.
        for (auto name : { "start-screen.png", "start-screen-empty.png", "new-project.png", "new-project-refused.png" })
            EXPECT_GT (pictures.getChildFile (name).getSize(), 5000) << name;
    }
}
