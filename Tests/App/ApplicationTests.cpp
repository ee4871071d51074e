/*
 * Checks the parts of the application that depend on the user's surroundings: audio device types,
 * settings files, the lock for one copy per user, and the first window size. Tests that touch the
 * real settings location first redirect HOME or XDG_RUNTIME_DIR through scoped helpers, which put
 * the old values back when they go out of scope. The settings object is a singleton that outlives
 * an engine, so it has to be deleted wherever a test needs it to read its file afresh. The window
 * tests are plain arithmetic on rectangles and open no window.
 */
#include <gtest/gtest.h>

#include "App/Application.h"
#include "App/Devices/AudioDeviceTypeFilter.h"
#include "App/ExtendedUIBehaviour.h"
#include "App/MainWindow.h"
#include "App/Settings/MyPropertyStorage.h"
#include "App/Settings/SettingKeys.h"
#include "MIDI/KettoraManager/KettoraManager.h"
#include "Platform/InstanceLock.h"
#include "Support/MessagePump.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestEngine.h"

#include <cstdlib>
#include <optional>
#include <string>

using namespace Brevane;

namespace
{
    /** A device type that offers nothing; only its name matters here. */
    struct FakeDeviceType  : public juce::AudioIODeviceType
    {
        explicit FakeDeviceType (const juce::String& name) : juce::AudioIODeviceType (name) {}

        void scanForDevices() override {}
        juce::StringArray getDeviceNames (bool) const override      { return {}; }
        int getDefaultDeviceIndex (bool) const override             { return -1; }
        int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return -1; }
        bool hasSeparateInputsAndOutputs() const override           { return true; }
        juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return nullptr; }
    };

    juce::StringArray typeNamesAfterFiltering (const juce::StringArray& names, int& removed)
    {
        // JUCE creates the platform's own device types when the list is empty, so adding the fakes
        // before asking for the list keeps this machine's real types out of the result.
        juce::AudioDeviceManager manager;

        for (auto& n : names)
            manager.addAudioDeviceType (std::make_unique<FakeDeviceType> (n));

        removed = removeUnwantedAudioDeviceTypes (manager);

        juce::StringArray remaining;

        for (auto* t : manager.getAvailableDeviceTypes())
            remaining.add (t->getTypeName());

        return remaining;
    }

    /** Points the user's home (and so ~/.config) at a temporary folder for one test. */
    struct ScopedHome
    {
        ScopedHome()
        {
            // The folder member already exists when this body runs, so HOME can point at it at
            // once. The old value is copied first, because setting the variable may invalidate the
            // pointer that getenv returned.
            if (auto* old = std::getenv ("HOME"))
                previous = old;

            ::setenv ("HOME", folder.getFolder().getFullPathName().toRawUTF8(), 1);
        }

        ~ScopedHome()
        {
            // The settings singleton goes first, while its folder still exists: the folder member
            // is destroyed after this body. The next user of the settings then creates a new
            // instance under the HOME of that time.
            tracktion_engine::ApplicationSettings::deleteInstance();

            if (previous.isNotEmpty())
                ::setenv ("HOME", previous.toRawUTF8(), 1);
            else
                ::unsetenv ("HOME");
        }

        voxlane_test::TemporaryFolder folder;
        juce::String previous;
    };

    /** Sets (or with nullptr removes) one environment variable for one scope. */
    struct ScopedEnvironmentVariable
    {
        // The name is kept as a pointer and used again in the destructor, so it must outlive this
        // object; a string literal does.
        ScopedEnvironmentVariable (const char* n, const char* value) : name (n)
        {
            if (auto* old = std::getenv (name))
                previous = std::string (old);

            if (value != nullptr)
                ::setenv (name, value, 1);
            else
                ::unsetenv (name);
        }

        ~ScopedEnvironmentVariable()
        {
            if (previous.has_value())
                ::setenv (name, previous->c_str(), 1);
            else
                ::unsetenv (name);
        }

        const char* name;
        // Without a value the variable was unset before, which differs from set but empty. The
        // destructor restores each of the two as it was.
        std::optional<std::string> previous;
    };
}

TEST (AudioDeviceTypeFilter, RemovesTheLowLatencyAndDirectSoundTypesOnly)
{
    struct Case { juce::StringArray types; juce::StringArray expected; int removed; };
    // Names must match exactly: another case or a trailing space keeps a type. In the last row
    // four unwanted types give three removals, because one type has to remain.
    const Case cases[] = {
        { { "Windows Audio", "Windows Audio (Exclusive Mode)", "Windows Audio (Low Latency Mode)", "DirectSound", "ASIO" },
          { "Windows Audio", "Windows Audio (Exclusive Mode)", "ASIO" }, 2 },
        { { "ALSA", "JACK" }, { "ALSA", "JACK" }, 0 },
        { { "directsound", "DirectSound " }, { "directsound", "DirectSound " }, 0 },
        { { "DirectSound", "DirectSound", "DirectSound", "DirectSound" }, { "DirectSound" }, 3 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.types.joinIntoString (", "));
        int removed = -1;
        EXPECT_EQ (typeNamesAfterFiltering (c.types, removed), c.expected);
        EXPECT_EQ (removed, c.removed);
    }
}

TEST (MyPropertyStorage, SettingsFolderIsDulmThenTheUntranslatedName)
{
    ScopedHome home;

    // A translation of the application name must not move the settings.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings ("language: Test\ncountries: xx\n\"ORVANT Voxlane\" = \"Translated Name\"\n", true));

    auto engine = Application::createEngine();
    // The folder keeps the untranslated name although TRANS gives "Translated Name" at this point.
    // Otherwise a change of language would make users lose their settings.
    auto expected = home.folder.getChildFile (".config/DULM").getChildFile ("ORVANT Voxlane");

    EXPECT_EQ (TRANS ("ORVANT Voxlane"), "Translated Name");
    EXPECT_EQ (engine->getPropertyStorage().getAppPrefsFolder(), expected);
    EXPECT_TRUE (expected.isDirectory());
    EXPECT_EQ (tracktion_engine::ApplicationSettings::getInstance()->getFile(), expected.getChildFile ("Settings.xml"));

    juce::LocalisedStrings::setCurrentMappings (nullptr);
    engine.reset();
}

TEST (Application, OneCopyPerUserIsLockedInTheRuntimeFolderOrElseTheSettingsFolder)
{
    ScopedHome home;
    voxlane_test::TemporaryFolder runtime;

    {
        // Declared before the lock, so the lock is released first and the variable restored
        // afterwards.
        ScopedEnvironmentVariable xdg ("XDG_RUNTIME_DIR", runtime.getFolder().getFullPathName().toRawUTF8());
        auto lock = Application::lockForThisUser();
        ASSERT_NE (lock, nullptr);
        EXPECT_EQ (lock->getFile().getFullPathName(), runtime.getFolder().getFullPathName() + "/ORVANT Voxlane.lock");
        EXPECT_EQ (lock->getState(), InstanceLock::State::held);
        // The first lock is still alive here, so a second request, even from the same process,
        // must find it held elsewhere. The second object is a temporary and is gone at the end of
        // the statement.
        EXPECT_EQ (Application::lockForThisUser()->getState(), InstanceLock::State::heldElsewhere);
    }

    {
        // With the variable removed there is no runtime folder, and the lock file falls back to
        // the settings folder under the temporary home.
        ScopedEnvironmentVariable xdg ("XDG_RUNTIME_DIR", nullptr);
        auto lock = Application::lockForThisUser();
        ASSERT_NE (lock, nullptr);
        EXPECT_EQ (lock->getFile().getFullPathName(), home.folder.getFolder().getFullPathName() + "/.config/DULM/ORVANT Voxlane/Instance.lock");
        EXPECT_EQ (lock->getState(), InstanceLock::State::held);
        EXPECT_EQ (Application::lockForThisUser()->getState(), InstanceLock::State::heldElsewhere);
    }
}

TEST (Application, AnUnreadableSettingsFileIsKeptAndToldOnceTheMainWindowIsUp)
{
    ScopedHome home;
    // The folder comes from the same function the application uses, so the damaged file lies where
    // the engine will look for it.
    auto settingsFile = MyPropertyStorage::getSettingsFolderFor (Application::untranslatedName).getChildFile ("Settings.xml");
    ASSERT_TRUE (settingsFile.getParentDirectory().createDirectory());

    // Nested deep enough to overflow the stack of a parser that recurses per level.
    const auto content = "<PROPERTIES><VALUE name=\"x\">" + juce::String::repeatedString ("<a>", 100000) + "</VALUE></PROPERTIES>";
    ASSERT_TRUE (settingsFile.replaceWithText (content));

    // An instance left by an earlier test would have its values loaded already and would not read
    // the damaged file.
    tracktion_engine::ApplicationSettings::deleteInstance();
    auto engine = Application::createEngine();
    auto* settings = tracktion_engine::ApplicationSettings::getInstance();
    auto& ui = dynamic_cast<ExtendedUIBehaviour&> (engine->getUIBehaviour());
    juce::StringArray shown;
    // Collects the messages in place of showing alert windows, which would need someone to close
    // them.
    ui.showAlert = [&] (const juce::String&, const juce::String& message) { shown.add (message); };

    // The settings start empty, and the damaged text is kept word for word beside the old file, so
    // the user can still recover it.
    EXPECT_EQ (settings->getAllProperties().size(), 0);
    EXPECT_EQ (settingsFile.getSiblingFile ("Settings.xml.bad").loadFileAsString(), content);

    // Held while the splash shows, then shown once over the main window.
    voxlane_test::pumpMessagesFor (20);
    EXPECT_TRUE (shown.isEmpty());

    ui.mainWindowIsUp();
    ASSERT_EQ (shown.size(), 1) << shown.joinIntoString ("\n");
    EXPECT_TRUE (shown[0].contains (settingsFile.getFullPathName() + ".bad")) << shown[0];

    // Later warnings show at once.
    ui.showWarningAlert ({}, "later");
    ASSERT_EQ (shown.size(), 2);
    EXPECT_EQ (shown[1], "later");

    // The alert callback refers to the list of shown messages, which is declared after the engine
    // and would be destroyed before it. Ending the engine here keeps the callback from outliving
    // the list.
    engine.reset();
}

TEST (Settings, KeysThatMustSurviveACrashAreOnDiskAtOnce)
{
    voxlane_test::TestEngine engine;
    auto file = engine.getSettingsFolder().getChildFile ("Settings.xml");

    // The names are those in users' Settings.xml files: a changed one loses the setting.
    struct Case { const char* key; const char* storedName; juce::var value; bool atOnce; };
    // The last field says whether the value must be in the file as soon as writeSetting returns.
    // The others may wait for a later save.
    const Case cases[] = {
        { SettingKeys::updateMessageHash,       "UpdateInformation_MessageHash", "0123456789abcdef0123456789abcdef", true },
        { SettingKeys::updateVersionHash,       "UpdateInformation_VersionHash", 65792, true },
        { SettingKeys::automaticallySyncTime,   "automatically_sync_time",       true, true },
        { SettingKeys::padNormalizeAtAssigning, "PAD_NormalizeAtAssigning",      true, false },
        { SettingKeys::language,                "Language",                      "English", false },
        { SettingKeys::uploadShortcutUrls,      "upload_shortcut_urls",          "https://example.org/upload", false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.storedName);
        EXPECT_STREQ (c.key, c.storedName);
        writeSetting (c.key, c.value);

        // The file is read straight after each write, before a later save could carry a waiting
        // value to disk along with its own.
        auto xml = juce::parseXML (file);
        auto* onDisk = xml != nullptr ? xml->getChildByAttribute ("name", c.storedName) : nullptr;
        EXPECT_EQ (onDisk != nullptr, c.atOnce);
        EXPECT_EQ (isSavedAtOnce (c.storedName), c.atOnce);

        if (onDisk != nullptr)
        {
            // The file holds the value as text, and juce::var turns true into "1", so that is what
            // automatically_sync_time has on disk.
            EXPECT_EQ (onDisk->getStringAttribute ("val"), c.value.toString());
        }
    }
}

TEST (KettoraManager, ReadsTheClockSyncSettingAndStartsWithNoMixer)
{
    voxlane_test::TestEngine engine;
    auto* settings = tracktion_engine::ApplicationSettings::getInstance();

    struct Case { const char* stored; bool expected; };
    // A missing value means off. The text "true" also counts as off, while "1", the form in which
    // a juce::var true is stored, counts as on.
    const Case cases[] = { { nullptr, false }, { "1", true }, { "0", false }, { "true", false } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.stored == nullptr ? "absent" : c.stored);

        if (c.stored == nullptr)
            settings->removeValue (SettingKeys::automaticallySyncTime);
        else
            settings->setValue (SettingKeys::automaticallySyncTime, c.stored);

        // Created inside the loop, after the setting has been changed, since the value is expected
        // right after construction.
        KettoraManager manager;
        EXPECT_EQ (manager.automaticClockSync.load(), c.expected);
        EXPECT_EQ (manager.currentModelId.load(), -1);
        EXPECT_EQ (manager.sdState.load(), KettoraManager::None);
    }
}

TEST (Application, EngineExtensionsRegisterTheNoiseGateAndTheMp3Writer)
{
    voxlane_test::TestEngine engine;
    // Both lookups below depend on this call having been made for the engine.
    Application::registerEngineExtensions (*engine);

    auto* type = engine->getPluginManager().findBuiltInType ("noisegate");
    ASSERT_NE (type, nullptr);
    EXPECT_EQ (type->type, "noisegate");
    EXPECT_NE (engine->getAudioFileFormatManager().getLameFormat(), nullptr);
}

TEST (MainWindow, FirstSizeFitsTheScreenWithItsFrame)
{
    struct Case { juce::Rectangle<int> userArea; int width, height; };
    // With a frame of 4 and a title bar of 23, the height loses 3 * 4 + 23 = 35: 720 leaves 685
    // and 600 leaves 565. On 1040 there would be 1005, so the limit of 800 applies. The width is
    // capped at 1280 and loses nothing for the frame.
    const Case cases[] = {
        { { 0, 0, 1920, 1040 }, 1280, 800 },
        { { 0, 0, 1280, 720 },  1280, 720 - 3 * 4 - 23 },
        { { 0, 0, 1024, 600 },  1024, 600 - 3 * 4 - 23 },
    };

    for (auto& c : cases)
    {
        auto size = MainWindow::getInitialSize (c.userArea, 4, 23);
        EXPECT_EQ (size.getWidth(), c.width);
        EXPECT_EQ (size.getHeight(), c.height);
    }
}

TEST (MainWindow, FirstBoundsCentreTheWindowWithTheRealFrameInTheUserArea)
{
    // BorderSize takes top, left, bottom, right; openbox's usual frame is 22, 1, 5, 1.
    struct Case { juce::Rectangle<int> userArea; juce::BorderSize<int> frame; juce::Rectangle<int> expected; };
    // Row one: the thickest edge besides the top is 5, so the title bar is 22 - 5 = 17 and the
    // height 720 - 3 * 5 - 17 = 688. Framed, the window is 1282 by 715. The spare 84 across puts
    // its frame at 42 and the content at 42 + 1 = 43; the spare 5 down is split 3 above and 2
    // below, giving 3 + 22 = 25. The expected bounds are those of the content, without the frame.
    const Case cases[] = {
        { { 0, 0, 1366, 720 },  { 22, 1, 5, 1 }, { 43, 25, 1280, 688 } },
        { { 0, 0, 1920, 1040 }, { 22, 1, 5, 1 }, { 320, 129, 1280, 800 } },
        // Sides wider than the bottom edge set the thickness.
        { { 0, 0, 1280, 720 },  { 30, 6, 2, 6 }, { 6, 35, 1280, 678 } },
        // A panel above the user area; the framed window is wider than the area, so its left edge stays inside.
        { { 0, 30, 1024, 570 }, { 22, 1, 5, 1 }, { 1, 55, 1024, 538 } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.userArea.toString() + " frame " + juce::String (c.frame.getTop()) + " " + juce::String (c.frame.getLeft())
                      + " " + juce::String (c.frame.getBottom()) + " " + juce::String (c.frame.getRight()));
        EXPECT_EQ (MainWindow::getInitialBounds (c.userArea, c.frame), c.expected);
    }
}
