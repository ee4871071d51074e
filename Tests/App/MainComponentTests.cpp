/*
 * Plays the user's part against the main window's two screens: opening, closing, recording and
 * failed opens or creates, with the panels' callbacks called where a click would be. The fixture
 * gives the application a project manager working in a temporary folder, and each test builds its
 * own MainComponent on top of it. Some results arrive through the message loop, so tests pump
 * messages before checking them. Questions and warnings are caught by static hooks on
 * MainComponent; these outlast a test, so whichever test sets one must clear it again.
 */
#include <gtest/gtest.h>

#include "App/Application.h"
#include "App/MainComponent.h"
#include "Edit/EditPanel.h"
#include "Engine/model/tracks/AudioTrack.h"
#include "Engine/playback/EditPlaybackContext.h"
#include "Engine/devices/InputDeviceInstance.h"
#include "Engine/playback/TransportControl.h"
#include "Project/Project.h"
#include "Project/ProjectManager.h"
#include "Project/ProjectPanel.h"
#include "Support/MessagePump.h"
#include "Support/TestEngine.h"
#include "Support/UnwritableFolder.h"

using namespace Brevane;

namespace
{
    /** The application object without its start-up: only what the screens reach. */
    struct ApplicationFixture  : public ::testing::Test
    {
        // Members are destroyed in reverse order, so the engine outlives the application, whose
        // project manager was given a pointer to it.
        voxlane_test::TestEngine engine;
        voxlane_test::TemporaryFolder folder;
        Application app;

        ApplicationFixture()
        {
            app.projectManager = std::make_unique<ProjectManager> (&engine.get(), folder.getChildFile ("Recents.xml"));
        }

        ~ApplicationFixture() override
        {
            // A destructor's body runs before its members go, so the manager is released while the
            // engine and folder still exist.
            app.projectManager.reset();
        }

        // Hands back only the file, so the caller holds no reference to the project. Creation must
        // succeed, as the result is dereferenced at once.
        juce::File createProject (const char* name)
        {
            return app.projectManager->createProject (name, folder.getFolder().getFullPathName(), false)->getFile();
        }
    };
}

TEST_F (ApplicationFixture, OpeningFromTheStartScreenShowsTheEditScreenAndClosingReturns)
{
    auto file = createProject ("Interview");
    MainComponent main;

    ASSERT_TRUE (main.isStartScreenShowing());
    ASSERT_EQ (main.projectPanel->getNumRows(), 1);

    main.projectPanel->openRow (0);
    EXPECT_FALSE (main.isStartScreenShowing());
    ASSERT_NE (app.projectManager->getCurrentProject(), nullptr);
    EXPECT_EQ (app.projectManager->getCurrentProject()->getFile(), file);

    auto* editPanel = main.mainPanel->editPanel.get();
    // The manager's current project is checked straight after openRow, but the name on the edit
    // panel may need further messages, so it is polled up to a limit.
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return editPanel->getShownProjectName() == "Interview"; }, 2000));

    // The "Project" command: an unchanged project closes without a question.
    editPanel->onCloseProject();
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return main.isStartScreenShowing(); }, 2000));
    EXPECT_EQ (app.projectManager->getCurrentProject(), nullptr);
    EXPECT_TRUE (editPanel->getShownProjectName().isEmpty());
}

TEST_F (ApplicationFixture, CancellingTheQuestionKeepsTheChangedProjectOpen)
{
    auto file = createProject ("Changed");
    MainComponent main;
    main.projectPanel->openRow (0);

    // The edit screen takes the edit on the next turn of the message loop; the user edits after that.
    auto* editPanel = main.mainPanel->editPanel.get();
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return editPanel->getEditComponent() != nullptr; }, 2000));

    auto project = app.projectManager->getCurrentProject();
    // Renaming a track is the unsaved change that makes closing ask; the messages pumped next let
    // it register.
    tracktion_engine::getAudioTracks (*project->getEdit()).getFirst()->setName ("edited");
    voxlane_test::pumpMessagesFor (20);
    // Drops the test's own reference, so the test is not what keeps the project alive when the
    // manager is asked for it at the end.
    project.reset();

    int asked = 0;
    // Replies 0, which is Cancel, and counts the calls so that a repeated question would show.
    MainComponent::saveQuestionOverride = [&] (std::function<void (int)> reply) { ++asked; reply (0); };

    main.mainPanel->editPanel->onCloseProject();
    voxlane_test::pumpMessagesUntil ([&] { return asked > 0; }, 2000);
    // Gives a second question or a late switch of screens the chance to happen before the checks.
    voxlane_test::pumpMessagesFor (20);
    MainComponent::saveQuestionOverride = nullptr;

    EXPECT_EQ (asked, 1);
    EXPECT_FALSE (main.isStartScreenShowing());
    EXPECT_NE (app.projectManager->getCurrentProject(), nullptr);
}

TEST_F (ApplicationFixture, AFileThatIsNotAProjectKeepsTheStartScreen)
{
    // The extension is the one projects use, so it is the content that gets refused.
    auto bad = folder.getChildFile ("bad.vxe");
    bad.replaceWithText ("nothing useful");

    juce::StringArray warnings;
    MainComponent::warningOverride = [&] (const juce::String& text) { warnings.add (text); };

    MainComponent main;
    main.projectPanel->onOpenProject (bad);
    // No messages are pumped before this, so the warning has to arrive while onOpenProject is
    // still running.
    MainComponent::warningOverride = nullptr;

    EXPECT_TRUE (main.isStartScreenShowing());
    EXPECT_EQ (app.projectManager->getCurrentProject(), nullptr);
    EXPECT_EQ (warnings, juce::StringArray ("The project file is invalid"));
}

TEST_F (ApplicationFixture, ClosingWhileRecordingStopsFirstAndKeepsTheTake)
{
    createProject ("Live");
    MainComponent main;
    main.projectPanel->openRow (0);

    auto* editPanel = main.mainPanel->editPanel.get();
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil ([&] { return editPanel->getEditComponent() != nullptr; }, 2000));

    auto project = app.projectManager->getCurrentProject();
    auto edit = project->getEdit();
    auto& transport = edit->getTransport();
    // The inputs used below belong to the playback context, so it has to exist before one can be
    // picked.
    auto* context = transport.ensureContextAllocated();
    ASSERT_NE (context, nullptr);

    auto* track = tracktion_engine::getAudioTracks (*edit).getFirst();
    auto* input = context->waveInputs.getFirst();
    ASSERT_NE (input, nullptr);
    input->owner.setEndToEnd (false);
    // The input needs a target track, and must be armed on it, before record() has a place to put
    // the take.
    ASSERT_TRUE (input->setTargetTrack (*track, 0, false).wasOk());
    input->setRecordingEnabled (*track, true);

    transport.record (false);
    ASSERT_TRUE (transport.isRecording());
    // Lets the recording run for a while so that there is a take to keep.
    voxlane_test::pumpMessagesFor (300);

    bool asked = false;
    // Starts as true, so a question that never comes cannot pass for a stopped transport.
    bool wasRecordingWhenAsked = true;
    MainComponent::saveQuestionOverride = [&] (std::function<void (int)> reply)
    {
        asked = true;
        wasRecordingWhenAsked = transport.isRecording();
        reply (0);
    };

    // Static and given no project: it has to find the open one itself. The answer is ignored here,
    // as only the order of stopping and asking matters.
    MainComponent::saveChangesThen ([] (bool) {});
    EXPECT_FALSE (transport.isRecording());   // stopped before the question is even posted

    voxlane_test::pumpMessagesUntil ([&] { return asked; }, 2000);
    MainComponent::saveQuestionOverride = nullptr;

    EXPECT_TRUE (asked);
    EXPECT_FALSE (wasRecordingWhenAsked);
    EXPECT_EQ (track->getClips().size(), 1);   // the take stays in the edit
}

TEST_F (ApplicationFixture, AProjectThatCannotBeCreatedSaysWhereAndWhyAndKeepsTheStartScreen)
{
    auto location = folder.getChildFile ("locked");
    location.createDirectory();
    voxlane_test::ScopedUnwritableFolder locked (location);

    // Some accounts, such as root, can write whatever the permissions say; the failure could not
    // be provoked there.
    if (! locked.isUnwritable())
        GTEST_SKIP() << "the folder cannot be made unwritable here";

    juce::StringArray warnings;
    MainComponent::warningOverride = [&] (const juce::String& text) { warnings.add (text); };

    MainComponent main;
    main.projectPanel->onCreateProject ("Show", location.getFullPathName(), false);
    MainComponent::warningOverride = nullptr;

    EXPECT_TRUE (main.isStartScreenShowing());
    EXPECT_EQ (app.projectManager->getCurrentProject(), nullptr);
    ASSERT_EQ (warnings.size(), 1);

    auto lines = juce::StringArray::fromLines (warnings[0]);
    ASSERT_EQ (lines.size(), 3);
    EXPECT_EQ (lines[0], "The project could not be created.");
    // The path named is the project's own folder inside the chosen location, here "locked/Show",
    // not the location itself.
    EXPECT_EQ (lines[1], "Cannot create the folder: " + location.getChildFile ("Show").getFullPathName());
    EXPECT_TRUE (lines[2].isNotEmpty());   // the system's reason
}
