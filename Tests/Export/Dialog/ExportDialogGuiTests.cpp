// The export dialog on screen: every tab and sub-tab drawn in each language
// into PNG files for a person to look at ($VOXLANE_TEST_ARTIFACTS/export-dialog,
// or "export-dialog" beside the test program), the hand-over closing it, the
// picture chooser over it, and the upload shortcut editor opened from it, again
// and again, with the user's own clicks and keys.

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

    /** xdotool on the test's display, as the user's mouse and keyboard. */
    bool runXdotool (const juce::StringArray& args)
    {
        juce::ChildProcess xdotool;
        juce::StringArray command { "xdotool" };
        command.addArray (args);
        return xdotool.start (command) && xdotool.waitForProcessToFinish (10000) && xdotool.getExitCode() == 0;
    }

    /** A left click there on the screen. (The server takes the move and the click
        in order; waiting for the move would wait for ever when the pointer is
        already there.) */
    bool clickOnScreen (juce::Point<int> position)
    {
        return runXdotool ({ "mousemove", juce::String (position.x), juce::String (position.y), "click", "1" });
    }

    /** The editor, when it and everything it lies in are visible. Visibility is
        walked down rather than asked of the display (isShowing), as a round trip
        to the display while waiting would take the events it waits for into the
        display connection's queue, where nothing wakes the message loop for them. */
    UploadShortcutPopup* findShownPopupIn (juce::Component& c)
    {
        if (! c.isVisible())
            return nullptr;

        if (auto* popup = dynamic_cast<UploadShortcutPopup*> (&c))
            return popup;

        for (auto* child : c.getChildren())
            if (auto* found = findShownPopupIn (*child))
                return found;

        return nullptr;
    }

    /** The upload shortcut editor on the screen, wherever it was put. */
    UploadShortcutPopup* findShownPopup()
    {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* found = findShownPopupIn (*juce::Desktop::getInstance().getComponent (i)))
                return found;

        return nullptr;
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

    ASSERT_TRUE (pumpMessagesUntil ([&] { return findShownPopup() != nullptr; }, 3000));
    auto* popup = findShownPopup();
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

TEST_F (ExportDialogWindow, TheUploadShortcutEditorOpensAgainAfterEachWayOfClosingIt)
{
    // Both windows in the middle of the screen, where the clicks below reach
    // them, whatever the window manager's placement first made of them.
    const auto centre = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre();
    auto centreOnScreen = [centre] (juce::Component& w)
    {
        return pumpMessagesUntil ([&w, centre]
        {
            if (w.getScreenBounds().getCentre() != centre)
                w.setCentrePosition (centre);

            pumpMessagesFor (100);
            return w.isVisible() && w.getScreenBounds().getCentre() == centre;
        }, 5000);
    };

    // Beneath the dialog, a window framed by the window manager, as the program's main window is.
    juce::DocumentWindow main ("ORVANT Voxlane", juce::Colours::lightgrey, juce::DocumentWindow::allButtons);
    main.setUsingNativeTitleBar (true);
    main.setSize (1200, 800);
    main.setVisible (true);
    ASSERT_TRUE (centreOnScreen (main));

    juce::Component::SafePointer<BrevaneDialogWindow> window (showModalDialog (TRANS ("Export"),
        std::make_unique<TabbedExportDialogComponent> (*edit, nullptr, services (-1))));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window != nullptr && window->isCurrentlyModal(); }, 3000));
    ASSERT_TRUE (centreOnScreen (*window));

    auto& dialog = *dynamic_cast<TabbedExportDialogComponent*> (window->getContent());
    auto& opener = dialog.getStereoMixPage().wav.uploadShortcut;
    auto& combo = dialog.getCommonStrip().getAddressCombo();

    auto open = [&]() -> UploadShortcutPopup*
    {
        clickOnScreen (opener.getScreenBounds().getCentre());
        pumpMessagesUntil ([] { return findShownPopup() != nullptr; }, 3000);

        // Longer than the call-out box ignores clicks for once it has opened.
        pumpMessagesFor (300);
        return findShownPopup();
    };

    auto closes = [] { return pumpMessagesUntil ([] { return findShownPopup() == nullptr; }, 3000); };

    ASSERT_NE (open(), nullptr);

    // The window manager moves the main window: the editor stays.
    runXdotool ({ "windowmove", juce::String ((juce::pointer_sized_int) main.getWindowHandle()),
                  juce::String (main.getScreenX() + 20), juce::String (main.getScreenY()) });
    pumpMessagesFor (500);
    EXPECT_NE (findShownPopup(), nullptr) << "closed when the main window moved";

    // A click outside it, on the dialog's tab bar above it.
    if (auto* shown = findShownPopup())
    {
        auto tabs = dialog.getTabBar().getScreenBounds();
        ASSERT_LT (tabs.getY() + 20, shown->getParentComponent()->getScreenY());
        clickOnScreen ({ tabs.getCentreX(), tabs.getY() + 20 });
        EXPECT_TRUE (closes()) << "a click outside";
    }

    // Escape, whichever field has the keyboard.
    ASSERT_NE (open(), nullptr) << "after a click outside";
    runXdotool ({ "key", "Escape" });
    EXPECT_TRUE (closes()) << "Escape";
    EXPECT_TRUE (window != nullptr && window->isVisible()) << "Escape closed the dialog too";

    // The address combo's list, used after a click on the combo has closed the editor.
    ASSERT_NE (open(), nullptr) << "after Escape";
    auto arrow = [&combo] { auto b = combo.getScreenBounds(); return juce::Point<int> (b.getRight() - 8, b.getCentreY()); };
    clickOnScreen (arrow());
    EXPECT_TRUE (closes()) << "a click on the combo";
    pumpMessagesFor (300);
    clickOnScreen (arrow());

    // The list is modal over the dialog while it is open.
    pumpMessagesUntil ([] { return dynamic_cast<juce::DialogWindow*> (juce::Component::getCurrentlyModalComponent()) == nullptr; }, 3000);
    runXdotool ({ "key", "Down", "Return" });
    EXPECT_TRUE (pumpMessagesUntil ([&combo] { return combo.getText() == "https://hosting.example.org"; }, 3000)) << combo.getText();

    auto* popup = open();
    ASSERT_NE (popup, nullptr) << "after the combo's list";

    // "Access" stores the three rows.
    juce::StringArray opened;
    popup->openInBrowser = [&opened] (const juce::String& address) { opened.add (address); return true; };
    popup->getField (2).setText ("https://new.example.net/episodes");
    clickOnScreen (popup->getAccessButton (2).getScreenBounds().getCentre());
    pumpMessagesUntil ([&opened] { return ! opened.isEmpty(); }, 3000);

    EXPECT_EQ (opened, juce::StringArray ("https://new.example.net/episodes"));
    EXPECT_EQ (loadUploadShortcutUrls(),
               juce::StringArray ({ "https://podcasts.example.com/upload", "https://hosting.example.org", "https://new.example.net/episodes" }));
}


