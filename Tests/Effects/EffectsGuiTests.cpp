// The effect rack dialog, the built-in editor of every effect and the plugin
// window on a display: the window opens, remembers where it was moved, marks
// its plugin changed, rebuilds its content later without a window left behind,
// and hiding the rack closes its windows. A real plugin goes the user's whole
// way: scanned in the plugin list, added from the tree, its own editor shown
// and used in the plugin window, rebuilt when its parameters change. Pictures
// of the dialog and of each editor in each language go to
// $VOXLANE_TEST_ARTIFACTS/effects.

#include "App/AssetManager.h"
#include "App/ExtendedUIBehaviour.h"
#include "App/LookAndFeel/BrevaneLookAndFeel.h"
#include "Effects/BuiltinPluginEditor.h"
#include "Effects/EffectDialogWindow.h"
#include "Effects/NoiseGatePlugin.h"
#include "Effects/PluginWindow.h"
#include "Engine/PluginFixture.h"
#include "Support/MessagePump.h"
#include "Support/TestDisplay.h"
#include "Support/TestPlugin.h"

using namespace Brevane;
using namespace tracktion_engine;
using namespace voxlane_test;

namespace
{
    struct WindowFixture  : public ::testing::Test
    {
        void SetUp() override
        {
            lookAndFeel = std::make_unique<BrevaneLookAndFeel>();
            juce::Desktop::getInstance().setDefaultLookAndFeel (lookAndFeel.get());
            assets = std::make_unique<AssetManager>();
            assets->setLanguageByName ("English");

            fixture = std::make_unique<PluginFixture> (std::make_unique<ExtendedUIBehaviour>());
            fixture->engine->getPluginManager().createBuiltInType<NoiseGatePlugin>();
        }

        void TearDown() override
        {
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            pumpMessagesFor (50);
            fixture.reset();
            pumpMessagesFor (20);
            juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
            assets.reset();
            lookAndFeel.reset();
        }

        Plugin::Ptr insert (const char* type)
        {
            auto p = fixture->create (type);
            fixture->plugins().insertPlugin (p, 0, nullptr);
            return p;
        }

        static PluginWindow* windowOf (Plugin& p)
        {
            return dynamic_cast<PluginWindow*> (p.windowState->pluginWindow.get());
        }

        /** Waits until the window manager has put its frame around the window. */
        static bool waitForFrame (juce::Component& window)
        {
            return pumpMessagesUntil ([&window] { auto* peer = window.getPeer();
                                                  return peer != nullptr && peer->getFrameSizeIfPresent(); }, 10000);
        }

        std::unique_ptr<BrevaneLookAndFeel> lookAndFeel;
        std::unique_ptr<AssetManager> assets;
        std::unique_ptr<PluginFixture> fixture;
    };

    template <typename ComponentType>
    ComponentType* topModal()
    {
        return dynamic_cast<ComponentType*> (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    }

    juce::AudioPluginFormat* findFormat (Engine& engine, const juce::String& name)
    {
        for (auto* format : engine.getPluginManager().pluginFormatManager.getFormats())
            if (format->getName() == name)
                return format;

        return nullptr;
    }

    PluginTreeItem* findTreeItem (juce::TreeViewItem& parent, const juce::String& name)
    {
        for (int i = 0; i < parent.getNumSubItems(); ++i)
        {
            if (auto* item = dynamic_cast<PluginTreeItem*> (parent.getSubItem (i)); item != nullptr && item->desc.name == name)
                return item;

            if (auto* found = findTreeItem (*parent.getSubItem (i), name))
                return found;
        }

        return nullptr;
    }

    /** A click of the left button at that place on the screen, as the user makes it.
        (The server takes the move and the click in order; waiting for the move
        would wait for ever when the pointer is already there.) */
    bool clickOnScreen (juce::Point<int> position)
    {
        juce::ChildProcess xdotool;
        return xdotool.start (juce::StringArray { "xdotool", "mousemove", juce::String (position.x), juce::String (position.y),
                                                  "click", "1" })
                && xdotool.waitForProcessToFinish (10000) && xdotool.getExitCode() == 0;
    }

    /** Whether the screen shows the colour there: what another program drew. */
    bool screenShows (juce::Point<int> position, juce::Colour colour)
    {
        auto shot = captureScreen ({ position.x, position.y, 1, 1 });
        return shot.isValid() && shot.getPixelAt (0, 0) == colour;
    }

    juce::Image onBackground (juce::Component& c)
    {
        juce::Image image (juce::Image::RGB, c.getWidth(), c.getHeight(), false);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::white);
        c.paintEntireComponent (g, true);
        return image;
    }
}

TEST_F (WindowFixture, PluginWindowOpensWithTheBuiltInEditorAndRemembersWhereItWas)
{
    auto p = insert ("compressor");
    p->windowState->showWindowExplicitly();
    pumpMessagesFor (50);

    auto* window = windowOf (*p);
    ASSERT_NE (window, nullptr);
    EXPECT_TRUE (window->isVisible());
    EXPECT_EQ (window->getName(), juce::String ("Compressor/Limiter"));
    ASSERT_NE (dynamic_cast<BuiltinPluginEditor*> (window->getEditor()), nullptr);
    EXPECT_EQ (window->getEditor()->getWidth(), 600);
    EXPECT_EQ (window->getEditor()->getHeight(), 198);
    EXPECT_FALSE (window->isResizable());
    EXPECT_EQ (window->getDesktopScaleFactor(), 1.0f);

    // Moving stores the place and marks the plugin changed.
    ASSERT_TRUE (waitForFrame (*window));
    pumpMessagesFor (50);
    p->clearDirtyFlag();
    window->setTopLeftPosition (321, 234);
    pumpMessagesFor (100);
    EXPECT_EQ (p->windowState->lastWindowBounds.getPosition(), window->getBounds().getPosition());
    EXPECT_TRUE (p->isDirty());
    auto remembered = window->getBounds().getPosition();

    // The close button deletes it; showing again opens it at the same place.
    window->closeButtonPressed();
    pumpMessagesFor (50);
    EXPECT_EQ (p->windowState->pluginWindow, nullptr);
    EXPECT_TRUE (p->windowState->wasExplicitlyClosed);

    p->windowState->showWindowExplicitly();
    pumpMessagesFor (50);
    window = windowOf (*p);
    ASSERT_NE (window, nullptr);
    ASSERT_TRUE (waitForFrame (*window));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return window->getBounds().getPosition() == remembered; }, 10000))
        << window->getBounds().toString() << " instead of " << remembered.toString();

    // A later rebuild: no content for a moment, then a new editor.
    window->getEditor()->getProperties().set ("old", true);
    auto started = juce::Time::getMillisecondCounter();
    fixture->engine->getUIBehaviour().recreatePluginWindowContentAsync (*p);
    EXPECT_EQ (window->getEditor(), nullptr);
    EXPECT_TRUE (pumpMessagesUntil ([window] { return window->getEditor() != nullptr; }, 2000));
    EXPECT_GE (juce::Time::getMillisecondCounter() - started, 45u);
    EXPECT_FALSE (window->getEditor()->getProperties().contains ("old"));

    // A rebuild for a window deleted in the meantime does nothing.
    window->recreateEditorAsync();
    p->windowState->deleteWindow();
    pumpMessagesFor (150);
    EXPECT_EQ (p->windowState->pluginWindow, nullptr);
}

/** Runs xprop on the test's display and returns what it printed. */
static juce::String xprop (const juce::StringArray& args)
{
    juce::ChildProcess process;
    juce::StringArray command { "xprop" };
    command.addArray (args);

    if (! process.start (command))
        return {};

    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (10000);
    return output;
}

TEST_F (WindowFixture, PluginWindowWhoseFrameIsKnownOnlyAfterTheMoveGoesBackToItsPlace)
{
    // A busy window manager: the size of the frame it put around the window
    // becomes known only after the window has heard of the move the framing
    // caused, and may be said to be empty at first. The window must still go
    // back to where it was.
    struct Case { const char* name; juce::StringArray hideFrame; };
    const Case cases[] = {
        { "no frame size yet",     { "-remove", "_NET_FRAME_EXTENTS" } },
        { "an empty frame first",  { "-f", "_NET_FRAME_EXTENTS", "32c", "-set", "_NET_FRAME_EXTENTS", "0, 0, 0, 0" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const juce::Point<int> remembered (321, 234);
        auto p = insert ("compressor");
        p->windowState->lastWindowBounds.setPosition (remembered);
        p->windowState->showWindowExplicitly();

        auto* window = windowOf (*p);
        ASSERT_NE (window, nullptr);
        ASSERT_FALSE (window->getPeer()->getFrameSizeIfPresent()) << "nothing handled yet";
        const auto id = "0x" + juce::String::toHexString ((juce::pointer_sized_int) window->getPeer()->getNativeHandle());

        // No message is handled meanwhile, so the window hears of nothing yet: the
        // frame's size is hidden as soon as the window manager has set it.
        juce::String extents;

        for (auto deadline = juce::Time::getMillisecondCounter() + 10000; juce::Time::getMillisecondCounter() < deadline;)
        {
            extents = xprop ({ "-id", id, "_NET_FRAME_EXTENTS" }).fromFirstOccurrenceOf ("= ", false, false).trim();

            if (extents.isNotEmpty())
                break;

            juce::Thread::sleep (10);
        }

        ASSERT_TRUE (extents.isNotEmpty()) << "the window manager framed the window";
        juce::StringArray hide { "-id", id };
        hide.addArray (c.hideFrame);
        xprop (hide);

        ASSERT_TRUE (pumpMessagesUntil ([&] { return window->getPosition() != remembered; }, 10000))
            << "the framing moved the window";
        auto frame = window->getPeer()->getFrameSizeIfPresent();
        ASSERT_TRUE (! frame || frame->getTopAndBottom() + frame->getLeftAndRight() == 0) << "the frame's size is not known yet";

        xprop ({ "-id", id, "-f", "_NET_FRAME_EXTENTS", "32c", "-set", "_NET_FRAME_EXTENTS", extents });
        EXPECT_TRUE (pumpMessagesUntil ([&] { return window->getPosition() == remembered; }, 10000))
            << window->getBounds().toString() << " instead of " << remembered.toString();
        EXPECT_EQ (remembered, p->windowState->lastWindowBounds.getPosition());

        p->windowState->deleteWindow();
    }
}

TEST_F (WindowFixture, AWindowOfAnotherKindIsDeletedAndMadeAnewAsAPluginWindow)
{
    auto p = insert ("reverb");
    auto& state = *p->windowState;
    state.pluginWindow = std::make_unique<juce::Component>();
    state.pluginWindow->setBounds (320, 240, 200, 100);
    juce::Component::SafePointer<juce::Component> other (state.pluginWindow.get());

    // Deleted at once; the window state's timer shows the new one later.
    fixture->engine->getUIBehaviour().recreatePluginWindowContentAsync (*p);
    EXPECT_EQ (other, nullptr);
    EXPECT_EQ (state.pluginWindow, nullptr);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return windowOf (*p) != nullptr; }, 2000));
    EXPECT_TRUE (windowOf (*p)->isVisible());
    EXPECT_NE (dynamic_cast<BuiltinPluginEditor*> (windowOf (*p)->getEditor()), nullptr);
    EXPECT_EQ (windowOf (*p)->getPosition(), juce::Point<int> (320, 240));
}

TEST_F (WindowFixture, ARealPluginIsScannedAddedFromTheTreeAndShowsAndUsesItsOwnEditor)
{
    auto& engine = *fixture->engine;
    auto* vst3 = findFormat (engine, "VST3");
    ASSERT_NE (vst3, nullptr);

    // The scanner offers the folders scanned last time: here the test plugin's.
    juce::PluginListComponent::setLastSearchPath (*ApplicationSettings::getInstance(), *vst3,
                                                  juce::FileSearchPath (TestPlugin::getFolder().getFullPathName()));

    EffectDialogWindow dialog (fixture->track());
    auto& content = dialog.getEffectContent();
    dialog.setVisible (true);
    ASSERT_EQ (content.rootItem->getNumSubItems(), 1);

    // "Plugin" opens the list; its options menu starts a scan of the VST3 folders.
    content.pluginButton.triggerClick();
    juce::DialogWindow* listDialog = nullptr;
    ASSERT_TRUE (pumpMessagesUntil ([&] { return (listDialog = topModal<juce::DialogWindow>()) != nullptr; }, 5000));
    auto* list = dynamic_cast<juce::PluginListComponent*> (listDialog->getContentComponent());
    ASSERT_NE (list, nullptr);

    list->scanFor (*vst3);
    auto* folders = topModal<juce::AlertWindow>();
    ASSERT_NE (folders, nullptr);
    folders->triggerButtonClick (TRANS("Scan"));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! list->isScanning() && topModal<juce::DialogWindow>() == listDialog; }, 60000));

    auto known = engine.getPluginManager().knownPluginList.getTypes();
    ASSERT_EQ (known.size(), 1);
    EXPECT_EQ (known[0].name, TestPlugin::name);
    EXPECT_EQ (known[0].pluginFormatName, "VST3");
    EXPECT_EQ (known[0].manufacturerName, "Voxlane Tests");
    EXPECT_FALSE (known[0].isInstrument);
    EXPECT_EQ (list->getTableListBox().getModel()->getNumRows(), 1);
    savePicture (listDialog->createComponentSnapshot (listDialog->getLocalBounds()),
                 getPicturesFolder ("effects").getChildFile ("plugin-list.png"));

    // Closing the list rebuilds the tree: the plugin under its category.
    listDialog->closeButtonPressed();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return content.rootItem->getNumSubItems() == 2; }, 5000));
    auto* item = findTreeItem (*content.rootItem->getSubItem (1), TestPlugin::name);
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (content.rootItem->getSubItem (1)->getUniqueName(), known[0].category);
    EXPECT_EQ (item->xmlType, "vst");

    item->setSelected (true, true);
    auto& slot = *content.rack.slots[1];
    slot.addButton.triggerClick();
    pumpMessagesFor (20);
    auto* external = dynamic_cast<ExternalPlugin*> (slot.getPlugin());
    ASSERT_NE (external, nullptr);
    ASSERT_NE (external->getAudioPluginInstance(), nullptr) << external->getLoadError();
    EXPECT_EQ (slot.nameLabel.getText(), TestPlugin::name);
    EXPECT_EQ ((int) external->state["effectRackIndex"], 1);

    // Its own editor in the plugin window, drawn by the plugin in a window of its own.
    slot.nameLabel.onClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return windowOf (*external) != nullptr; }, 5000));
    auto* window = windowOf (*external);
    auto* hosted = dynamic_cast<AudioProcessorEditorContentComp*> (window->getEditor());
    ASSERT_NE (hosted, nullptr);
    ASSERT_NE (hosted->editor, nullptr);
    EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (hosted->editor.get()), nullptr);
    EXPECT_EQ (hosted->getWidth(), 360);
    EXPECT_EQ (hosted->getHeight(), 120);
    EXPECT_FALSE (window->isResizable());
    EXPECT_EQ (window->getName(), TestPlugin::name);

    ASSERT_TRUE (waitForFrame (*window));
    auto editorOnScreen = hosted->getScreenPosition();
    const juce::Colour pluginColour (TestPlugin::editorColour);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return screenShows (editorOnScreen + juce::Point<int> (6, 6), pluginColour); }, 10000));

    // The user clicks a quarter of the way along the plugin's own slider.
    auto& instance = *external->getAudioPluginInstance();
    auto* gain = TestPlugin::findParameter (instance, "Gain");
    auto* showFactor = TestPlugin::findParameter (instance, "Show Factor");
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (showFactor, nullptr);
    EXPECT_NEAR (gain->getValue(), TestPlugin::normalisedGain (0.0f), 1.0e-6f);
    fixture->edit->resetChangedStatus();

    ASSERT_TRUE (clickOnScreen (editorOnScreen + juce::Point<int> (20 + 320 / 4, 60)));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return std::abs (gain->getValue() - 0.25f) < 0.05f; }, 10000)) << gain->getValue();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return fixture->edit->hasChangedSinceSaved(); }, 5000));
    EXPECT_TRUE (external->isDirty());

    // A new unit for the gain: the window keeps its place and rebuilds the editor.
    juce::Component::SafePointer<juce::Component> shown (hosted);
    showFactor->setValueNotifyingHost (1.0f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return shown == nullptr; }, 5000));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return window->getEditor() != nullptr; }, 5000));
    EXPECT_EQ (windowOf (*external), window);
    EXPECT_EQ (gain->getLabel(), "x");
    auto* rebuilt = dynamic_cast<AudioProcessorEditorContentComp*> (window->getEditor());
    ASSERT_NE (rebuilt, nullptr);
    ASSERT_NE (rebuilt->editor, nullptr);
    EXPECT_EQ (rebuilt->getWidth(), 360);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return screenShows (rebuilt->getScreenPosition() + juce::Point<int> (6, 6), pluginColour); }, 10000));
    savePicture (captureScreen (window->getScreenBounds()), getPicturesFolder ("effects").getChildFile ("plugin-window-test-gain.png"));

    // The rack with the plugin, in each language.
    window->closeButtonPressed();
    pumpMessagesFor (50);

    for (auto language : { "English", "Japanese" })
    {
        assets->setLanguageByName (language);
        EffectDialogWindow rack (fixture->track());
        rack.setVisible (true);
        auto& rackContent = rack.getEffectContent();
        rackContent.rootItem->getSubItem (0)->setOpen (false);
        rackContent.rootItem->getSubItem (1)->setOpen (true);
        findTreeItem (*rackContent.rootItem, TestPlugin::name)->setSelected (true, true);
        pumpMessagesFor (50);
        savePicture (rack.createComponentSnapshot (rack.getLocalBounds()),
                     getPicturesFolder ("effects").getChildFile (language).getChildFile ("effect-dialog-test-gain.png"));
        rack.setVisible (false);
    }

    dialog.setVisible (false);
}

TEST_F (WindowFixture, CloseButtonOfAHiddenWindowDoesNothing)
{
    auto p = insert ("delay");
    p->windowState->showWindowExplicitly();
    pumpMessagesFor (50);
    auto* window = windowOf (*p);
    ASSERT_NE (window, nullptr);

    window->setVisible (false);
    window->closeButtonPressed();
    EXPECT_EQ (windowOf (*p), window);
    EXPECT_FALSE (p->windowState->wasExplicitlyClosed);
}

TEST_F (WindowFixture, HidingTheRackClosesItsPluginWindows)
{
    EffectDialogWindow dialog (fixture->track());
    auto& content = dialog.getEffectContent();
    EXPECT_EQ (content.getWidth(), 588);
    EXPECT_EQ (content.getHeight(), 364);
    dialog.setVisible (true);

    content.treeView.getRootItem()->getSubItem (0)->getSubItem (3)->setSelected (true, true);   // Delay
    content.rack.slots[2]->addButton.triggerClick();
    pumpMessagesFor (50);

    auto* plugin = content.rack.slots[2]->getPlugin();
    ASSERT_NE (plugin, nullptr);
    content.rack.slots[2]->nameLabel.onClick();
    pumpMessagesFor (50);
    ASSERT_NE (windowOf (*plugin), nullptr);
    windowOf (*plugin)->setTopLeftPosition (400, 300);
    pumpMessagesFor (50);

    dialog.setVisible (false);
    EXPECT_EQ (plugin->windowState->pluginWindow, nullptr);
    EXPECT_TRUE (plugin->windowState->lastWindowBounds.isEmpty());
    EXPECT_EQ (plugin->windowState->lastWindowBounds.getPosition(), juce::Point<int>());
}

TEST_F (WindowFixture, PicturesOfTheRackAndEveryEditorInEachLanguage)
{
    const char* types[] = { "noisegate", "compressor", "4bandEq", "reverb", "delay", "chorus", "phaser",
                            "pitchShifter", "lowpass" };

    for (auto language : { "English", "Japanese" })
    {
        SCOPED_TRACE (language);
        assets->setLanguageByName (language);
        auto pictures = getPicturesFolder ("effects").getChildFile (language);

        for (auto* type : types)
        {
            auto p = fixture->create (type);
            BuiltinPluginEditor editor (*p);
            savePicture (onBackground (editor), pictures.getChildFile (juce::String ("editor-") + type + ".png"));
        }

        auto p = fixture->create ("volume");
        BuiltinPluginEditor unknown (*p);
        savePicture (onBackground (unknown), pictures.getChildFile ("editor-none.png"));

        {
            fixture->track().setName ("Mic1");
            EffectDialogWindow dialog (fixture->track());
            auto& content = dialog.getEffectContent();
            dialog.setVisible (true);

            auto& builtIns = *content.treeView.getRootItem()->getSubItem (0);

            for (auto [slot, entry] : { std::pair<int, int> { 0, 0 }, { 1, 6 }, { 3, 1 } })
            {
                builtIns.getSubItem (entry)->setSelected (true, true);
                content.rack.slots[slot]->addButton.triggerClick();
                pumpMessagesFor (20);
            }

            builtIns.getSubItem (8)->setSelected (true, true);
            pumpMessagesFor (50);
            savePicture (dialog.createComponentSnapshot (dialog.getLocalBounds()), pictures.getChildFile ("effect-dialog.png"));

            for (auto* slot : content.rack.slots)
                if (auto* plugin = slot->getPlugin())
                    plugin->deleteFromParent();

            dialog.setVisible (false);
        }
    }
}
