// The sound-pad panel, the pad editor, the wave editor and the pad settings on
// a display, with pictures in each language ($VOXLANE_TEST_ARTIFACTS/sound-pads,
// or beside the program).
#include <gtest/gtest.h>

#include "App/AssetManager.h"
#include "App/LookAndFeel/BrevaneLookAndFeel.h"
#include "Project/Project.h"
#include "Project/ProjectManager.h"
#include "SoundPad/PadPanel.h"
#include "SoundPad/PadSettingDialog.h"
#include "SoundPad/WaveEditPane.h"
#include "Support/MessagePump.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestDisplay.h"
#include "Support/TestEngine.h"
#include "Support/WavFixtures.h"

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    juce::File pictureFolder()  { return getPicturesFolder ("sound-pads"); }

    juce::Image snapshot (juce::Component& c)
    {
        return c.createComponentSnapshot (c.getLocalBounds());
    }

    // Each test gets a project in its own folder whose first four pads cover the cases worth
    // seeing: two pads with sounds, one with bleep and one with reverb. The managers refer to the
    // engine and the folder, so those two are declared first.
    struct PadScreens  : public ::testing::Test
    {
        TestEngine engine;
        TemporaryFolder folder;
        std::unique_ptr<BrevaneLookAndFeel> lookAndFeel;
        std::unique_ptr<AssetManager> assets;
        ProjectManager projects { &engine.get(), folder.getChildFile ("Recents.xml") };
        std::unique_ptr<Project> project;

        void SetUp() override
        {
            lookAndFeel = std::make_unique<BrevaneLookAndFeel>();
            // The desktop keeps a plain pointer. The look and feel must be set before components
            // are built and has to outlive its use as the default.
            juce::Desktop::getInstance().setDefaultLookAndFeel (lookAndFeel.get());
            assets = std::make_unique<AssetManager>();

            // The sound folder sits beside the project file, and both sounds are in it before the
            // project is opened and its pads name them.
            auto soundPads = folder.getChildFile ("show/Sound Pad");
            soundPads.createDirectory();
            writeSineWav (soundPads.getChildFile ("Opening Jingle.wav"), { 48000.0, 2, 16, 3.0 }, 220.0, 0.6f);
            writeSineWav (soundPads.getChildFile ("applause.wav"), { 48000.0, 1, 16, 1.0 }, 880.0, 0.3f);

            project = std::make_unique<Project> (folder.getChildFile ("show/show.vxe"), engine.get(), &projects);
            auto pads = project->getPadAssign();
            pads->getPad (0, 0)->filename = "Opening Jingle.wav";
            pads->getPad (0, 0)->volume = -6.0f;
            pads->getPad (0, 1)->filename = "applause.wav";
            pads->getPad (0, 2)->advanced = padAdvancedBleep;
            pads->getPad (0, 3)->advanced = padAdvancedReverb;
        }

        void TearDown() override
        {
            // Cancelling only asks the dialogs to close; the messages that follow do the closing.
            // Without them a dialog left by a failed assertion could outlast the project.
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            pumpMessagesFor (50);
            project.reset();
            // Taken back before the fixture's members go, or the desktop would be left pointing at
            // a deleted look and feel.
            juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
            assets.reset();
            // Translations hold for the whole program, so a test after the Japanese pictures would
            // otherwise find Japanese texts.
            juce::LocalisedStrings::setCurrentMappings (nullptr);
        }
    };
}

TEST_F (PadScreens, PicturesOfThePanelEditorsAndSettingsInEachLanguage)
{
    for (auto language : { "English", "Japanese" })
    {
        SCOPED_TRACE (language);
        assets->setLanguageByName (language);
        auto pictures = pictureFolder().getChildFile (language);
        // The project stays the same for both languages, and the click on the third pad further
        // down moves the selection. Going back to pad 0 makes the second round start like the
        // first.
        project->getPadAssign()->state.getOrCreateChildWithName (PadIDs::PadViewState, nullptr)
            .setProperty (PadIDs::currentPad, 0, nullptr);

        juce::DocumentWindow window ("pads", juce::Colours::white, 0);
        // There is no mixer manager here, so the panel is drawn as it looks without one.
        auto panel = std::make_unique<PadPanel> (engine.get(), projects, nullptr);
        panel->setSize (1280, 760);
        // The window doesn't take ownership. The panel stays with its unique_ptr, and the window
        // must let go of it before it is deleted below.
        window.setContentNonOwned (panel.get(), true);
        window.setVisible (true);

        panel->setProject (*project);
        // The editors are built by messages posted after the project is set, so the pointers below
        // are checked only after a wait.
        pumpMessagesFor (300);

        ASSERT_NE (panel->getPadEditor(), nullptr);
        ASSERT_NE (panel->getWaveEditor(), nullptr);
        EXPECT_TRUE (panel->getWaveEditor()->isVisible());

        savePicture (snapshot (*panel), pictures.getChildFile ("pad-panel.png"));
        savePicture (snapshot (*panel->getPadEditor()), pictures.getChildFile ("pad-editor.png"));
        savePicture (snapshot (*panel->getWaveEditor()), pictures.getChildFile ("pad-wave-editor.png"));

        // The editor of a pad with a special function, and the call-outs' contents.
        panel->getPadButtons()[2]->triggerClick();
        pumpMessagesFor (200);
        savePicture (snapshot (*panel), pictures.getChildFile ("pad-panel-bleep.png"));

        // Never placed in a window: the snapshot uses the size that the component gives itself
        // when built.
        SpecialAssignComponent special (project->getPadAssign()->getPad (0, 2));
        savePicture (snapshot (special), pictures.getChildFile ("pad-special-function.png"));

        BankPropertyComponent bank (project->getPadAssign()->getBanks()[0]);
        savePicture (snapshot (bank), pictures.getChildFile ("pad-bank.png"));

        auto* dialog = PadSettingDialog::show();
        pumpMessagesFor (100);
        ASSERT_NE (dialog, nullptr);
        // Shows that the chosen language reached the dialog. The Japanese title needs fromUTF8,
        // since a plain char pointer is taken as ASCII by juce::String.
        EXPECT_EQ (dialog->getName(), juce::String (language) == "English" ? juce::String ("Sound Pad Settings") : juce::String::fromUTF8 ("サウンドパッド設定"));
        savePicture (snapshot (*dialog), pictures.getChildFile ("pad-settings.png"));
        // The dialog isn't owned here. Ending its modal state and letting messages run closes it
        // before the next language opens another.
        dialog->exitModalState (0);
        pumpMessagesFor (50);

        // Must come before the reset, while the panel still exists, so that the window isn't left
        // with a deleted content component.
        window.clearContentComponent();
        panel.reset();
        pumpMessagesFor (50);
    }
}

TEST_F (PadScreens, TheSettingsToggleStoresTheSetting)
{
    auto& settings = *tracktion_engine::ApplicationSettings::getInstance();
    // The setting belongs to the application, not to this fixture, and an earlier value would
    // decide the first check. With none stored the toggle starts off.
    settings.removeValue ("PAD_NormalizeAtAssigning");

    PadSettingComponent content;
    EXPECT_EQ (content.getWidth(), 420);
    EXPECT_EQ (content.getHeight(), 160);
    EXPECT_FALSE (content.normaliseToggle.getToggleState());

    content.normaliseToggle.triggerClick();
    pumpMessagesFor (20);
    // Each click writes at once, and off is stored as "0" instead of the value being removed.
    EXPECT_EQ (settings.getValue ("PAD_NormalizeAtAssigning"), "1");

    content.normaliseToggle.triggerClick();
    pumpMessagesFor (20);
    EXPECT_EQ (settings.getValue ("PAD_NormalizeAtAssigning"), "0");

    // The stored value is read when the component is built, so a second component is needed to see
    // it.
    settings.setValue ("PAD_NormalizeAtAssigning", 1);
    PadSettingComponent again;
    EXPECT_TRUE (again.normaliseToggle.getToggleState());
    settings.removeValue ("PAD_NormalizeAtAssigning");
}
