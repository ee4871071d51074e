/*
 * Checks the decision made before a project is closed: whether to ask, whether to save and whether
 * to go on. It calls MainComponent::askToSaveChanges directly, with no window built. The fixture's
 * hooks answer the question at once and collect warnings, while the file's text before and after
 * shows whether a save took place.
 */
#include <gtest/gtest.h>

#include "App/MainComponent.h"
#include "Engine/model/tracks/AudioTrack.h"
#include "Project/Project.h"
#include "Project/ProjectManager.h"
#include "Support/MessagePump.h"
#include "Support/TestEngine.h"
#include "Support/UnwritableFolder.h"

using namespace Brevane;

namespace
{
    struct SaveQuestion  : public ::testing::Test
    {
        voxlane_test::TestEngine engine;
        voxlane_test::TemporaryFolder folder;
        ProjectManager manager { &engine.get(), folder.getChildFile ("Recents.xml") };

        int questionsAsked = 0;
        juce::StringArray failures;

        // The codes are 1 for Save, 2 for Discard and 0 for Cancel. Both hooks capture the
        // fixture, so they must not outlive it.
        void answerWith (int answer)
        {
            MainComponent::saveQuestionOverride = [this, answer] (std::function<void (int)> reply) { ++questionsAsked; reply (answer); };
            MainComponent::warningOverride = [this] (const juce::String& text) { failures.add (text); };
        }

        // Runs even when an ASSERT or a skip ends the test early, so no hook is left pointing at a
        // destroyed fixture.
        void TearDown() override
        {
            MainComponent::saveQuestionOverride = nullptr;
            MainComponent::warningOverride = nullptr;
        }

        std::shared_ptr<Project> changedProject (const char* name)
        {
            auto created = manager.createProject (name, folder.getFolder().getFullPathName(), false);
            auto project = manager.openProject (created->getFile());
            tracktion_engine::getAudioTracks (*project->getEdit()).getFirst()->setName ("renamed");
            voxlane_test::pumpMessagesFor (20);
            return project;
        }

        // An empty result means the callback was not called before askToSaveChanges returned,
        // which differs from being told false. The callback writes to a local, so it must not run
        // later.
        std::optional<bool> ask (std::shared_ptr<Project> project)
        {
            std::optional<bool> result;
            MainComponent::askToSaveChanges (project, [&] (bool goOn) { result = goOn; });
            return result;
        }
    };
}

TEST_F (SaveQuestion, AnswersDecideWhetherToSaveAndGoOn)
{
    struct Case { const char* name; bool changed; int answer; bool asked; bool goOn; bool saved; };
    // Take Discard: answer 2 is asked for once and lets the close go on, yet the file keeps its
    // old text and the project still counts as changed.
    const Case cases[] = {
        { "unchanged",           false, 1, false, true,  false },
        { "changed, Save",       true,  1, true,  true,  true },
        { "changed, Discard",    true,  2, true,  true,  false },
        { "changed, Cancel",     true,  0, true,  false, false },
    };

    // With no project there is nothing to save, so the close simply goes on.
    EXPECT_EQ (ask (nullptr), std::optional<bool> (true));

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        questionsAsked = 0;
        answerWith (c.answer);

        auto project = c.changed ? changedProject (c.name)
                                 : manager.openProject (manager.createProject (c.name, folder.getFolder().getFullPathName(), false)->getFile());
        auto before = project->getFile().loadFileAsString();

        EXPECT_EQ (ask (project), std::optional<bool> (c.goOn));
        EXPECT_EQ (questionsAsked, c.asked ? 1 : 0);
        EXPECT_EQ (project->getFile().loadFileAsString() != before, c.saved);
        EXPECT_EQ (project->hasChanged(), c.changed && ! c.saved);
    }
}

TEST_F (SaveQuestion, AFailedSaveStopsTheCloseAndKeepsTheOldFile)
{
    answerWith (1);
    auto project = changedProject ("Locked");
    auto before = project->getFile().loadFileAsString();

    // Locked only now, since creating the project and reading its text had to work first.
    voxlane_test::ScopedUnwritableFolder unwritable (project->getFile().getParentDirectory());

    if (! unwritable.isUnwritable())
        GTEST_SKIP() << "no way to make a folder unwritable here";

    // The answer was Save, yet the callback gets false: going on would lose the changes that could
    // not be written.
    EXPECT_EQ (ask (project), std::optional<bool> (false));
    EXPECT_EQ (failures.size(), 1);
    EXPECT_EQ (project->getFile().loadFileAsString(), before);
    EXPECT_TRUE (project->hasChanged());
}
