// The export dialog on screen: every tab and sub-tab drawn in each language
// into PNG files for a person to look at ($VOXLANE_TEST_ARTIFACTS/export-dialog,
// or "export-dialog" beside the test program), the hand-over closing it, the
// picture chooser over it, and the upload shortcut editor opened from it.

#include "App/UiTestSupport.h"
#include "App/AssetManager.h"
#include "App/Dialogs/BrevaneDialogWindow.h"
#include "Export/Dialog/TabbedExportDialogComponent.h"
#include "Export/Upload/UploadShortcutPopup.h"
#include "Support/FakeCompositorState.h"
#include "Support/MessagePump.h"
#include "Support/TestDisplay.h"
#include "Support/TestEngine.h"

using namespace Brevane;
using namespace voxlane_test;
namespace te = tracktion_engine;

namespace
{
    const char* editXml = R"(<EDIT projectID="0_1">
  <TRACK id="7" name="Host"><AUDIOCLIP id="30" name="a" source="/nowhere/a.wav" start="0" length="600" offset="0"/></TRACK>
</EDIT>)";

    juce::Image onBackdrop (juce::Component& window)
    {
        auto snapshot = window.createComponentSnapshot (window.getLocalBounds());
        juce::Image image (juce::Image::RGB, window.getWidth() + 40, window.getHeight() + 40, false);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff8796a5));
        g.drawImageAt (snapshot, 20, 20);
        return image;
    }
}

class ExportDialogWindow  : public WithLookAndFeel
{
protected:
    void SetUp() override
    {
        juce::Desktop::getInstance().setDefaultLookAndFeel (&lnf());
        assets = std::make_unique<AssetManager>();
        edit = std::make_unique<te::Edit> (te::Edit::Options { *engine, juce::ValueTree::fromXml (editXml), te::ProjectItemID (0, 1) });
        saveUploadShortcutUrls ({ "https://podcasts.example.com/upload", "https://hosting.example.org" });
    }

    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpMessagesFor (20);
        edit.reset();
        juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
        assets.reset();
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    TabbedExportDialogComponent::Services services (int model)
    {
        TabbedExportDialogComponent::Services s;
        s.connectedModel = [model] { return model; };
        s.showWarning = [] (const juce::String&) {};
        s.estimateSize = [] (const te::Edit&, const ExportOption& o) -> juce::int64
        {
            return o.exportType == ExportOption::polyFile ? 1293942784 : 105906176;
        };
        s.baseName = "Show";
        return s;
    }

    TestEngine engine;
    std::unique_ptr<AssetManager> assets;
    std::unique_ptr<te::Edit> edit;
};

TEST_F (ExportDialogWindow, DrawsEveryTabInEachLanguage)
{
    for (auto language : { "English", "Japanese" })
    {
        SCOPED_TRACE (language);
        assets->setLanguageByName (language);
        ASSERT_EQ (assets->getCurrentLanguageName(), language);

        auto folder = getPicturesFolder ("export-dialog").getChildFile (language);
        folder.deleteRecursively();
        folder.createDirectory();

        BrevaneDialogWindow window (TRANS ("Export"), false);
        window.setCompositorState (std::make_shared<FakeCompositorState> (true));
        window.setContent (std::make_unique<TabbedExportDialogComponent> (*edit, nullptr, services (1)));
        auto& dialog = *dynamic_cast<TabbedExportDialogComponent*> (window.getContent());
        window.setVisible (true);
        pumpMessagesFor (50);

        struct Shot { int tab, subTab; const char* file; };
        const Shot shots[] =
        {
            { 0, 0, "stereo-wav.png" }, { 0, 1, "stereo-mp3.png" }, { 0, 2, "stereo-mp4.png" },
            { 1, 0, "poly-file.png" }, { 2, 0, "wav-files.png" },
        };

        for (auto& shot : shots)
        {
            dialog.getTabBar().getTabbedButtonBar().setCurrentTabIndex (shot.tab);

            if (shot.tab == 0)
                dialog.getStereoMixPage().getTabBar().getTabbedButtonBar().setCurrentTabIndex (shot.subTab);

            pumpMessagesFor (30);
            savePicture (onBackdrop (window), folder.getChildFile (shot.file));
        }

        // With the switch off and no mixer's card chosen.
        dialog.getTabBar().getTabbedButtonBar().setCurrentTabIndex (0);
        dialog.getStereoMixPage().getTabBar().getTabbedButtonBar().setCurrentTabIndex (0);
        dialog.getStereoMixPage().wav.loudness.getToggle().triggerClick();
        pumpMessagesFor (300);
        savePicture (onBackdrop (window), folder.getChildFile ("stereo-wav-loudness-off.png"));

        UploadShortcutPopup popup;
        popup.setLookAndFeel (&lnf());
        savePicture (snapshot (popup), folder.getChildFile ("upload-shortcut-popup.png"));
        popup.setLookAndFeel (nullptr);

        auto pictures = folder.findChildFiles (juce::File::findFiles, false, "*.png");
        EXPECT_EQ (pictures.size(), 7);
    }
}

TEST_F (ExportDialogWindow, ThePictureChooserOpensModallyOverTheDialog)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "the system's own chooser would open in a program of its own";

    for (auto language : { "English", "Japanese" })
    {
        SCOPED_TRACE (language);
        assets->setLanguageByName (language);

        BrevaneDialogWindow window (TRANS ("Export"), false);
        window.setCompositorState (std::make_shared<FakeCompositorState> (true));
        window.setContent (std::make_unique<TabbedExportDialogComponent> (*edit, nullptr, services (1)));
        auto& dialog = *dynamic_cast<TabbedExportDialogComponent*> (window.getContent());
        window.setVisible (true);
        dialog.getStereoMixPage().getTabBar().getTabbedButtonBar().setCurrentTabIndex (2);
        pumpMessagesFor (50);

        auto& picker = dialog.getStereoMixPage().mp4.picker;
        ASSERT_TRUE (picker.isShowing());
        juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, juce::ModifierKeys::leftButtonModifier,
                                1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &picker, &picker, juce::Time(), {}, juce::Time(), 1, false);
        picker.mouseDown (click);

        juce::Component::SafePointer<juce::FileChooserDialogBox> chooser;
        pumpMessagesUntil ([&chooser]
        {
            chooser = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
            return chooser != nullptr;
        }, 3000);

        ASSERT_NE (chooser, nullptr);
        EXPECT_EQ (chooser->getParentComponent(), &dialog);
        EXPECT_TRUE (dialog.getLocalBounds().contains (chooser->getBounds()));
        EXPECT_GE (chooser->getWidth(), 300);
        EXPECT_GE (chooser->getHeight(), 300);
        EXPECT_EQ (chooser->getName(), TRANS ("Select Image File"));

        auto folder = getPicturesFolder ("export-picture-chooser");
        folder.createDirectory();
        savePicture (onBackdrop (window), folder.getChildFile (juce::String (language) + ".png"));

        chooser->exitModalState (0);
        pumpMessagesUntil ([&chooser] { return chooser == nullptr; }, 3000);
        EXPECT_EQ (chooser, nullptr);
    }
}

TEST_F (ExportDialogWindow, TheWavPagesUploadShortcutButtonOpensTheEditorWhoseAccessStoresTheRows)
{
    BrevaneDialogWindow window (TRANS ("Export"), false);
    window.setCompositorState (std::make_shared<FakeCompositorState> (true));
    window.setContent (std::make_unique<TabbedExportDialogComponent> (*edit, nullptr, services (-1)));
    auto& dialog = *dynamic_cast<TabbedExportDialogComponent*> (window.getContent());
    window.setVisible (true);
    pumpMessagesFor (50);

    // On the Wav page, where a click reaches it: no other part of the dialog lies over it.
    auto& opener = dialog.getStereoMixPage().wav.uploadShortcut;
    ASSERT_TRUE (opener.isShowing());
    EXPECT_EQ (opener.getButtonText(), "Upload Shortcut");
    const auto centre = dialog.getLocalPoint (&opener, opener.getLocalBounds().getCentre());
    EXPECT_EQ (dialog.getComponentAt (centre), &opener);

    // The other formats' pages lie over it.
    dialog.getStereoMixPage().getTabBar().getTabbedButtonBar().setCurrentTabIndex (1);
    pumpMessagesFor (30);
    EXPECT_NE (dialog.getComponentAt (centre), &opener);
    dialog.getStereoMixPage().getTabBar().getTabbedButtonBar().setCurrentTabIndex (0);
    pumpMessagesFor (30);

    opener.triggerClick();

    auto findPopup = []() -> UploadShortcutPopup*
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (juce::Desktop::getInstance().getComponent (i)))
                for (auto* child : box->getChildren())
                    if (auto* popup = dynamic_cast<UploadShortcutPopup*> (child))
                        return popup;

        return nullptr;
    };

    ASSERT_TRUE (pumpMessagesUntil ([&] { return findPopup() != nullptr; }, 3000));
    auto* popup = findPopup();
    ASSERT_TRUE (popup->isShowing());
    EXPECT_EQ (popup->getField (0).getText(), "https://podcasts.example.com/upload");
    EXPECT_EQ (popup->getField (1).getText(), "https://hosting.example.org");

    juce::StringArray opened;
    popup->openInBrowser = [&opened] (const juce::String& address) { opened.add (address); return true; };
    popup->getField (2).setText ("https://new.example.net/episodes");
    popup->getAccessButton (2).triggerClick();
    pumpMessagesUntil ([&opened] { return ! opened.isEmpty(); }, 3000);

    EXPECT_EQ (opened, juce::StringArray ("https://new.example.net/episodes"));
    EXPECT_EQ (loadUploadShortcutUrls(),
               juce::StringArray ({ "https://podcasts.example.com/upload", "https://hosting.example.org", "https://new.example.net/episodes" }));
}

TEST_F (ExportDialogWindow, AHandOverExportsOnceAndClosesTheWindow)
{
    int exports = 0;
    auto* window = showModalDialog (TRANS ("Export"),
                                    std::make_unique<TabbedExportDialogComponent> (*edit, [&exports] (const ExportOption&, const juce::URL&) { ++exports; },
                                                                                   services (-1)));
    ASSERT_NE (window, nullptr);
    juce::Component::SafePointer<juce::Component> safeWindow (window);
    pumpMessagesUntil ([&] { return safeWindow != nullptr && safeWindow->isCurrentlyModal(); }, 2000);

    auto* dialog = dynamic_cast<TabbedExportDialogComponent*> (window->getContent());
    ASSERT_NE (dialog, nullptr);
    dialog->handOverExport (dialog->getService().option, juce::URL (juce::File ("/tmp/Show.wav")));

    EXPECT_EQ (exports, 1);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return safeWindow == nullptr; }, 3000));
}
