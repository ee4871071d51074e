/*
 * Runs the whole panel on a project folder and a simulated mixer whose card is a folder too. Tests
 * change pad values, trigger clicks or call the card actions, then let messages run, because
 * buttons, editors and card reports follow a change later and not within the call. The fixture
 * opens the project before the panel and lets them go in reverse. Replaceable hooks for the device
 * check and the restore job let failures be played without a real transfer, while the last test
 * does real ones in both directions and compares bytes.
 */
#include "MIDI/TransferJobs/TransferFixture.h"
#include "MIDI/DeviceXmlDocument.h"
#include "SoundPad/PadPanel.h"
#include "SoundPad/WaveEditPane.h"
#include "Project/Project.h"
#include "Support/WavFixtures.h"

#include <thread>

using namespace Brevane;
using namespace voxlane_test;

TEST (PadPanelTexts, CardLabel)
{
    struct Case { juce::uint8 state; juce::uint64 capacity, used; const char* text; };
    // The first figure is the free space and the second the capacity, in units of 1048576 bytes.
    // In the second row the capacity is 30436.5 and 1.5 are used, so 30435.0 are free and the
    // capacity is shown as 30436. More used than capacity gives 0.0, where a plain unsigned
    // subtraction would wrap to a huge number. While the application itself reads or writes the
    // card there is no text at all.
    const Case cases[] = {
        { KettoraManager::Idle,     1073741824ull, 536870912ull,  "SD[512.0MB/1024MB]" },
        { KettoraManager::Idle,     31914983424ull, 1048576ull * 3 / 2, "SD[30435.0MB/30436MB]" },
        { KettoraManager::Busy,     0, 0,                          "SD[0.0MB/0MB]" },        // no answer
        { KettoraManager::Idle,     1073741824ull, 2147483648ull, "SD[0.0MB/1024MB]" },      // more used than there is
        { KettoraManager::AppWrite, 1073741824ull, 0,              "" },
        { KettoraManager::AppRead,  1073741824ull, 0,              "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (PadPanel::getCardLabelText (c.state, c.capacity, c.used), c.text);
    }
}

//==============================================================================
namespace
{
    // Fails on its first run. The result is handed over through complete before the job reports
    // itself finished, so whoever waits for the job learns of the failure.
    struct FailingJob  : public ProgressableJob
    {
        FailingJob() : ProgressableJob ("failing") {}
        JobStatus runJob() override                 { complete (juce::Result::fail ("The card went away.")); return jobHasFinished; }
        float getCurrentTaskProgress() override     { return 0.0f; }
    };

    struct PanelFixture  : public TransferFixture
    {
        QuietUIBehaviour* ui = nullptr;
        TemporaryFolder projectFolder;
        ProjectManager projects { &engine.get(), projectFolder.getChildFile ("Recents.xml") };
        std::unique_ptr<Project> project;
        std::unique_ptr<PadPanel> panel;

        PanelFixture()
        {
            // Made before any test writes a sound or opens the project, as both expect the folder
            // beside the project file.
            projectFolder.getChildFile ("show/Sound Pad").createDirectory();
        }

        ~PanelFixture() override
        {
            // The panel shows the project, so it goes first; both go before the engine and the
            // mixer manager they were given.
            panel.reset();
            project.reset();
        }

        // Without XML no project file is written and the project opens with its defaults. With XML
        // the file must be on disk before the Project is built, since it is read from there.
        void openProject (const juce::String& projectXml = {})
        {
            auto file = projectFolder.getChildFile ("show/show.vxe");

            if (projectXml.isNotEmpty())
                file.replaceWithText (projectXml);

            project = std::make_unique<Project> (file, engine.get(), &projects);
            panel = std::make_unique<PadPanel> (engine.get(), projects, manager.get());
            panel->setBounds (0, 0, 917, 800);
            panel->setProject (*project);
            // Gives the panel time to build its buttons and editors, so tests can use them
            // straight after opening.
            pumpMessagesFor (30);
        }

        std::shared_ptr<Pad> pad (int bank, int index)  { return project->getPadAssign()->getPad (bank, index); }
        juce::File soundPads() const                    { return projectFolder.getChildFile ("show/Sound Pad"); }

        juce::StringArray padTexts() const
        {
            juce::StringArray texts;

            for (auto* b : panel->getPadButtons())
                texts.add (b->getButtonText());

            return texts;
        }
    };
}

TEST_F (PanelFixture, ShowsTheFirstBankOfAProjectWithoutASelectionAndDoesNotCountAChange)
{
    openProject();

    EXPECT_EQ (panel->getBankButtons().size(), 8);
    EXPECT_EQ (panel->getPadButtons().size(), 8);
    EXPECT_TRUE (panel->getBankButtons()[0]->getToggleState());
    EXPECT_TRUE (panel->getPadButtons()[0]->getToggleState());
    ASSERT_NE (panel->getPadEditor(), nullptr);
    EXPECT_EQ (panel->getPadEditor()->getPad(), pad (0, 0));
    // Falling back to the first bank and pad is the panel's doing, not the user's. It must not
    // mark a freshly opened project as changed.
    EXPECT_FALSE (project->getPadAssign()->hasChanged());
    EXPECT_TRUE (panel->sendButton.isEnabled());
}

TEST_F (PanelFixture, ASelectionOutsideThePadsShowsTheFirstBank)
{
    // Only the second pad of the first bank gets a file name, so finding "my.kick" at index 1
    // tells which bank is shown.
    juce::String xml ("<PROJECT><EDIT/><PADASSIGN>");

    for (int b = 0; b < 8; ++b)
    {
        xml << "<BANK name=\"BANK" << (b + 1) << "\">";

        for (int p = 0; p < 8; ++p)
            xml << "<PAD name=\"P\" filename=\"" << (b == 0 && p == 1 ? "my.kick.wav" : "") << "\" color=\"color_red\"/>";

        xml << "</BANK>";
    }

    // Banks and pads run from 0 to 7, so 12 is past the end and -7 before the start. Neither may
    // be used as an index.
    xml << "<PadViewState currentBank=\"12\" currentPad=\"-7\"/></PADASSIGN></PROJECT>";
    openProject (xml);

    EXPECT_EQ (panel->getPadButtons().size(), 8);
    EXPECT_TRUE (panel->getBankButtons()[0]->getToggleState());
    EXPECT_EQ (panel->getPadButtons()[1]->getButtonText(), "my.kick");
}

TEST_F (PanelFixture, PadButtonTexts)
{
    openProject();

    struct Case { const char* filename; const char* advanced; const char* text; };
    // Only the last extension is cut, so "my.kick.wav" becomes "my.kick". A special function wins
    // over a file name, and its text is the name shown to the user, not the stored value.
    const Case cases[] = {
        { "kick.wav",     "",                "kick" },
        { "my.kick.wav",  "",                "my.kick" },
        { "noext",        "",                "noext" },
        { "kick.wav",     padAdvancedBleep,  "Bleep" },
        { "kick.wav",     padAdvancedReverb, "Effect" },
        { "",             "",                "" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The same pad is used for every row, so both values are set each time, even where one is
        // empty.
        pad (0, 4)->filename = c.filename;
        pad (0, 4)->advanced = c.advanced;
        pumpMessagesFor (20);
        EXPECT_EQ (panel->getPadButtons()[4]->getButtonText(), c.text);
    }
}

TEST_F (PanelFixture, BankAndPadClicksMoveTheSelection)
{
    openProject();
    auto* state = panel->getViewState();

    panel->getPadButtons()[3]->triggerClick();
    pumpMessagesFor (30);
    EXPECT_EQ ((int) state->currentPad.get(), 3);
    EXPECT_EQ (panel->getPadEditor()->getPad(), pad (0, 3));

    panel->getBankButtons()[0]->triggerClick();     // the bank shown: nothing
    pumpMessagesFor (30);
    // Still pad 3: a click on the bank already shown must not send the selection back to the first
    // pad.
    EXPECT_EQ ((int) state->currentPad.get(), 3);

    panel->getBankButtons()[2]->triggerClick();
    pumpMessagesFor (30);
    EXPECT_EQ ((int) state->currentBank.get(), 2);
    // Going to another bank does start at its first pad, and the editor follows to pad (2, 0).
    EXPECT_EQ ((int) state->currentPad.get(), 0);
    EXPECT_EQ (panel->getPadEditor()->getPad(), pad (2, 0));
    EXPECT_TRUE (project->getPadAssign()->hasChanged());
}

TEST_F (PanelFixture, ALevelChangeRebuildsTheButtonsButKeepsTheEditors)
{
    // The sound is on disk before the pad names it, so the wave editor has something to open.
    writeSineWav (soundPads().getChildFile ("kick.wav"), { 48000.0, 1, 16, 0.5 });
    openProject();

    // The editors come a turn or two after a change: the first pad's own, then,
    // once the pad has a sound, its wave editor beside a new pad editor.
    ASSERT_TRUE (pumpMessagesUntil ([this] { return panel->getPadEditor() != nullptr; }, 10000));
    ASSERT_TRUE (pumpMessagesPostedSoFar());
    pad (0, 0)->filename = "kick.wav";
    ASSERT_TRUE (pumpMessagesUntil ([this] { return panel->getWaveEditor() != nullptr; }, 10000));
    ASSERT_TRUE (pumpMessagesPostedSoFar());

    // Safe pointers, not addresses: a new button may be built where the old one was.
    juce::Component::SafePointer<juce::Component> editor (panel->getPadEditor());
    juce::Component::SafePointer<juce::Component> wave (panel->getWaveEditor());
    juce::Component::SafePointer<juce::Component> firstButton (panel->getPadButtons()[0]);
    ASSERT_NE (editor, nullptr);
    ASSERT_NE (firstButton, nullptr);

    // Only a level changes: the buttons are rebuilt, but an editor the user may be working in must
    // not be.
    pad (0, 0)->volume = -12.0f;

    // The old button's deletion is the sign that the rebuild has happened. Checking the editors
    // sooner would pass without proving anything.
    EXPECT_TRUE (pumpMessagesUntil ([&firstButton] { return firstButton == nullptr; }, 10000));
    ASSERT_TRUE (pumpMessagesPostedSoFar());
    EXPECT_EQ (panel->getPadButtons().size(), 8);
    // The null test is needed with the comparison: a deleted editor and a panel without one are
    // both null and would count as equal.
    EXPECT_TRUE (editor != nullptr && editor == panel->getPadEditor());
    EXPECT_TRUE (wave != nullptr && wave == panel->getWaveEditor());
}

TEST_F (PanelFixture, CardActionsNeedAnOpenProject)
{
    // Built without a project, unlike the panel that openProject makes.
    panel = std::make_unique<PadPanel> (engine.get(), projects, manager.get());
    int asked = 0;
    // Would let every action through, so a count of 0 means they stopped before even asking about
    // the mixer.
    panel->checkDevice = [&] (bool) { ++asked; return true; };

    EXPECT_FALSE (panel->sendButton.isEnabled());
    EXPECT_FALSE (panel->receiveButton.isEnabled());
    EXPECT_FALSE (panel->defaultSoundsButton.isEnabled());

    // Called directly, past the disabled buttons: the actions must refuse by themselves when no
    // project is open.
    panel->syncToSd();
    panel->syncFromSd();
    panel->loadDefaultSounds();
    pumpMessagesFor (20);
    EXPECT_EQ (asked, 0);

    openProject();
    // Closing puts the panel back to where it was before a project was set.
    panel->projectClosed();
    EXPECT_FALSE (panel->sendButton.isEnabled());
}

TEST_F (PanelFixture, DefaultSoundsSelectsTheFirstPadAgainAfterAFailure)
{
    openProject();
    panel->getViewState()->currentPad = 5;
    pumpMessagesFor (30);

    panel->checkDevice = [] (bool) { return true; };
    auto job = std::make_shared<FailingJob>();
    // Puts the failing job in place of the real restore, so no sounds are fetched and the failure
    // comes every time.
    panel->makeRestoreJob = [&] { return job; };

    panel->loadDefaultSounds();
    // The selection is cleared within the call, before the job has ended, so no pad is selected
    // while its sound may be replaced.
    EXPECT_EQ ((int) panel->getViewState()->currentPad.get(), -1);

    // It comes back to 0, not to the 5 from before, and does so even though the job failed.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return (int) panel->getViewState()->currentPad.get() == 0; }, 10000));
}

TEST_F (PanelFixture, CardReportsFromAnotherThreadOnlyPost)
{
    openProject();
    // A marker text that no card report could produce, so a label changed too early would be
    // noticed.
    panel->cardLabel.setText ("before", juce::dontSendNotification);
    manager->sdState = KettoraManager::Idle;

    std::thread other ([&]
    {
        static_cast<KettoraManager::Listener&> (*panel).sdCardStatusChanged (*manager, 1073741824ull, 0, false, KettoraManager::Idle);
    });
    // After the join the report has returned completely, yet this thread has handled no messages.
    // An unchanged label therefore shows that the other thread didn't touch the component.
    other.join();

    EXPECT_EQ (panel->cardLabel.getText(), "before");
    pumpMessagesFor (20);
    // Nothing is used of 1073741824 bytes, so free space and capacity are both 1024.
    EXPECT_EQ (panel->cardLabel.getText(), "SD[1024.0MB/1024MB]");
}

TEST_F (PanelFixture, SyncToTheCardAndBack)
{
    openProject();
    writeBytes (soundPads().getChildFile ("bell.wav"), 3000, 1);
    pad (0, 0)->filename = "bell.wav";
    pumpMessagesFor (20);

    panel->syncToSd();
    // Waits for both signs: the pad list alone may appear while the mixer's card is still in use.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return card ("SOUNDPAD/kettora.ppl").existsAsFile()
                                                   && mixer.getCardState() == SimulatedMixer::Idle; }, 60000));

    // The next card job may start only once this one has settled (half a second).
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! PadPanel::isCardJobRunning(); }, 10000));

    EXPECT_EQ (bytesOf (card ("SOUNDPAD/bell.wav")), bytesOf (soundPads().getChildFile ("bell.wav")));
    expectCardHandedBack();

    // Back from the card: the pad list names a sound the project has not got yet.
    writeBytes (card ("SOUNDPAD/horn.wav"), 2000, 7);
    // Changes the list that the panel wrote itself, so its form stays as the mixer expects. Both
    // names have eight characters, so the text keeps its length too.
    auto list = card ("SOUNDPAD/kettora.ppl").loadFileAsString().replace ("bell.wav", "horn.wav");
    ASSERT_TRUE (card ("SOUNDPAD/kettora.ppl").replaceWithText (list));

    panel->syncFromSd();
    // The flag is set before the call returns, which makes it possible to wait for its end on the
    // next line.
    EXPECT_TRUE (panel->isReceiving());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! panel->isReceiving(); }, 60000));

    // Receiving has to do three things: take over the pad's new name, copy in the sound it names,
    // and bring the button text up to date.
    EXPECT_EQ (pad (0, 0)->getFilename(), "horn.wav");
    EXPECT_EQ (bytesOf (soundPads().getChildFile ("horn.wav")), bytesOf (card ("SOUNDPAD/horn.wav")));
    EXPECT_EQ (panel->getPadButtons()[0]->getButtonText(), "horn");
    expectCardHandedBack();
}
