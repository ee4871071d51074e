// "Kettora - Save Config" and "Kettora - Load Config" from the edit screen,
// against the simulated mixer and its card folder, with the folder chooser
// answered by the test.

#include "MIDI/TransferJobs/TransferFixture.h"
#include "App/Application.h"
#include "App/Devices/DeviceReadiness.h"
#include "Edit/EditPanel.h"
#include "Edit/EditProcessingFlows.h"
#include "Project/Project.h"
#include "Project/ProjectManager.h"

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    // Runs the panel's commands with message boxes, device check and folder chooser replaced. What
    // the boxes and the check would show ends up in shown, while messages from the engine are read
    // through warnings().
    struct MixerConfigCommands  : public TransferFixture
    {
        MixerConfigCommands()
        {
            app.projectManager = std::make_unique<ProjectManager> (&engine.get(), projects.getChildFile ("Recents.xml"));
            // The application reaches the fixture's manager, which stays the owner.
            app.kettoraManager.reset (manager.get());

            EditPanel::messageBoxOverride = [this] (juce::MessageBoxIconType, const juce::String&, const juce::String& text)
            {
                shown.add (text);
            };
            // The real check runs against the simulated mixer; just its message is diverted into
            // shown.
            EditFlows::deviceCheckOverride = [this] (bool forWriting)
            {
                return checkDeviceReady (*app.kettoraManager, forWriting, [this] (const juce::String& text) { shown.add (text); });
            };
            // Answers at once, so the command continues without a dialog. chooserStart is set when
            // the chooser is asked for and so tells whether that happened; an empty folderToChoose
            // stands for a cancelled chooser.
            EditFlows::chooseFolderOverride = [this] (const juce::File& start, std::function<void (const juce::File&)> chosen)
            {
                chooserStart = start;
                chosen (folderToChoose);
            };

            panel = std::make_unique<EditPanel>();
            auto file = app.projectManager->createProject ("Config", projects.getFolder().getFullPathName(), false)->getFile();
            project = app.projectManager->openProject (file);
            pumpMessagesUntil ([this] { return panel->areCommandsActive(); }, 3000);
        }

        // The order matters: the project is closed while panel and manager exist, the panel goes
        // before the overrides it may call, and the project manager goes last.
        ~MixerConfigCommands() override
        {
            if (app.projectManager->getCurrentProject() != nullptr)
                app.projectManager->closeProject();

            panel.reset();
            EditPanel::messageBoxOverride = nullptr;
            EditFlows::deviceCheckOverride = nullptr;
            EditFlows::chooseFolderOverride = nullptr;
            // release() and not reset(): the fixture's manager owns the object and would otherwise
            // delete it a second time.
            app.kettoraManager.release();
            app.projectManager.reset();
        }

        /** Runs the command and waits until its job has gone and the dialog's half second has passed. */
        void perform (EditPanel::CommandIDs command)
        {
            juce::ApplicationCommandTarget::InvocationInfo info (command);
            panel->perform (info);
            // runningJob is also null when the command was refused and started no job, so such a
            // call gets through here at once.
            EXPECT_TRUE (pumpMessagesUntil ([this] { return panel->runningJob == nullptr; }, 60000));
            pumpMessagesFor (50);
        }

        // Returns a copy, so it shows the messages up to this call. The list is not emptied
        // between commands.
        juce::StringArray warnings()
        {
            auto* ui = dynamic_cast<QuietUIBehaviour*> (&engine->getUIBehaviour());
            return ui != nullptr ? ui->messages : juce::StringArray();
        }

        // The manager learns of the lock through its ticks and messages, not from the mixer's flag
        // directly, so both are driven before the assertion that it has noticed.
        void lockCard()
        {
            mixer.setWriteProtected (true);
            for (int i = 0; i < 4; ++i)
                tick();
            pump();
            ASSERT_TRUE (app.kettoraManager->writeProtected.load());
        }

        // Declared before the application, so it is destroyed after it and the folder outlasts
        // whatever works in it.
        TemporaryFolder projects;
        Application app;
        std::unique_ptr<EditPanel> panel;
        std::shared_ptr<Project> project;
        juce::StringArray shown;
        juce::File chooserStart, folderToChoose;
    };

    const juce::String cardText ("Cannot access SD card. Please check if the SD card is not locked and inserted properly.");
}

TEST_F (MixerConfigCommands, SaveReadsALockedCardIntoTheProjectsConfigurationFolder)
{
    ASSERT_TRUE (card ("kettora.sys").replaceWithText ("mixer settings"));
    writeBytes (card ("SOUNDPAD/bell.wav"), 300, 1);
    ASSERT_TRUE (card ("SOUNDPAD/kettora.ppl").replaceWithText (padListText ({ { 1, "bell.wav" } })));
    // Saving just reads the card, so the lock must not stop it; the load test below expects a
    // refusal in the same state.
    lockCard();

    perform (EditPanel::kettoraSaveConfig);

    EXPECT_TRUE (shown.isEmpty()) << shown.joinIntoString ("\n");
    EXPECT_TRUE (warnings().isEmpty()) << warnings().joinIntoString ("\n");

    // The name of the new configuration folder is not assumed: the test looks for the single
    // folder inside "Kettora" beside the project file.
    auto saved = project->getFile().getSiblingFile ("Kettora").findChildFiles (juce::File::findDirectories, false);
    ASSERT_EQ (1, saved.size());
    EXPECT_EQ (juce::String ("mixer settings"), saved[0].getChildFile ("kettora.sys").loadFileAsString());
    EXPECT_EQ (bytesOf (card ("SOUNDPAD/bell.wav")), bytesOf (saved[0].getChildFile ("SOUNDPAD/bell.wav")));
    expectCardHandedBack();
}

TEST_F (MixerConfigCommands, LoadRefusesALockedCardBeforeAskingForAFolder)
{
    lockCard();
    folderToChoose = projects.getChildFile ("never asked");

    perform (EditPanel::kettoraLoadConfig);

    EXPECT_EQ (juce::StringArray (cardText), shown);
    // The chooser override would have filled chooserStart, so an empty File shows that the lock
    // was reported before a folder was asked for.
    EXPECT_EQ (juce::File(), chooserStart);
    EXPECT_TRUE (mixer.getStatesRequested().empty());
}

TEST_F (MixerConfigCommands, LoadChecksTheChosenFolderAndWritesItToTheCard)
{
    struct Case
    {
        const char* name;
        bool settingsAsFolder, withSettings, withSoundPad, cancelled;
        const char* shown;
        bool writes;
    };

    // The cancelled case describes a complete folder, so the cancelling alone keeps it from being
    // written. No case sets both settingsAsFolder and withSettings, which would need a file and a
    // folder of the same name.
    const Case cases[] = {
        { "cancelled chooser",            false, true,  true,  true,  "",                     false },
        { "settings file is a folder",    true,  false, true,  false, "Invalid Config Files", false },
        { "no settings file",             false, false, true,  false, "Invalid Config Files", false },
        { "no SOUNDPAD",                  false, true,  false, false, "Invalid Config Files", false },
        { "settings and an empty SOUNDPAD", false, true, true, false, "",                     true },
    };

    int n = 0;

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A folder and a settings text of its own for each case, so the card's content shows which
        // one was written: "saved settings 5" for the last.
        auto folder = projects.getChildFile ("saved" + juce::String (++n));
        folder.createDirectory();

        if (c.settingsAsFolder)     folder.getChildFile ("kettora.sys").createDirectory();
        if (c.withSettings)         folder.getChildFile ("kettora.sys").replaceWithText ("saved settings " + juce::String (n));
        if (c.withSoundPad)         folder.getChildFile ("SOUNDPAD").createDirectory();

        // Put back every round, so a case that must not write is recognised by "old" still being
        // there.
        card ("kettora.sys").replaceWithText ("old");
        folderToChoose = c.cancelled ? juce::File() : folder;
        shown.clear();
        // The mixer's log and shown start afresh in each round. The engine's warnings are not
        // cleared, so their check covers the rounds before as well.
        mixer.clearLog();

        perform (EditPanel::kettoraLoadConfig);

        EXPECT_EQ (project->getFile().getSiblingFile ("Kettora"), chooserStart);
        EXPECT_EQ (juce::String (c.shown), shown.joinIntoString ("\n"));
        EXPECT_EQ (c.writes ? "saved settings " + juce::String (n) : juce::String ("old"), card ("kettora.sys").loadFileAsString());
        EXPECT_EQ (c.writes, ! mixer.getStatesRequested().empty());
        EXPECT_TRUE (warnings().isEmpty()) << warnings().joinIntoString ("\n");
    }

    expectCardHandedBack();
}

TEST_F (MixerConfigCommands, AJobsFailureIsShownAfterTheDialogHasGone)
{
    auto folder = projects.getChildFile ("broken");
    folder.getChildFile ("SOUNDPAD").createDirectory();
    folder.getChildFile ("kettora.sys").replaceWithText ("settings");
    // Both required entries exist, so the folder passes the check made before the job. The pad
    // list holds nothing but an empty head, and it is the job that fails on it.
    folder.getChildFile ("SOUNDPAD/kettora.ppl").replaceWithText ("<ppl><head/></ppl>");
    folderToChoose = folder;

    perform (EditPanel::kettoraLoadConfig);

    // The failure comes through the engine's UI behaviour, so it is found in warnings() and not in
    // shown.
    EXPECT_EQ (juce::StringArray ("Invalid file format 'Kettora.ppl'."), warnings());
    EXPECT_EQ (nullptr, panel->runningJob);
    // The card has to be handed back after a failed job too.
    expectCardHandedBack();
}
