/*
 * Checks how settings are kept in Settings.xml: the form they are written in, when they reach the
 * disk, and what happens when reading or saving goes wrong. Nearly all tests build a TestEngine,
 * whose folder holds the file; values go in through the ApplicationSettings singleton or the
 * engine's property storage, which share that file. Deleting the singleton and asking for it again
 * forces a fresh read from disk. Some failing saves run in a forked copy of the process under a
 * file size limit, so this process keeps its own state.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "Support/FileSizeLimit.h"
#include "Support/MessagePump.h"
#include "Support/SyncLog.h"
#include "Support/TestEngine.h"
#include "Support/UnwritableFolder.h"

using namespace tracktion_engine;

namespace
{
    // Collects both kinds of warning in one list, so its size is the number of times the user was
    // told something. The list belongs to the test and is held by reference, so it has to be
    // declared before the engine that is given this object.
    struct RecordingUIBehaviour  : public UIBehaviour
    {
        explicit RecordingUIBehaviour (juce::StringArray& w) : warnings (w) {}
        void showWarningMessage (const juce::String& message) override    { warnings.add (message); }
        void showWarningAlert (const juce::String&, const juce::String& message) override    { warnings.add (message); }
        juce::StringArray& warnings;
    };

    juce::File settingsFileOf (const voxlane_test::TestEngine& engine)
    {
        return engine.getSettingsFolder().getChildFile ("Settings.xml");
    }

    // Parses the file afresh on each call, so it shows what is on disk and not what the singleton
    // holds in memory. Gives null when the file is missing or is not XML.
    std::unique_ptr<juce::XmlElement> readSettingsXml (const voxlane_test::TestEngine& engine)
    {
        return juce::parseXML (settingsFileOf (engine));
    }
}

TEST (ApplicationSettings, LivesInTheFirstEnginesFolderAsPropertiesXml)
{
    voxlane_test::TestEngine engine;
    auto* settings = ApplicationSettings::getInstance();

    EXPECT_EQ (settings->getFile(), settingsFileOf (engine));

    settings->setValue ("someText", "hello");
    settings->setValue ("someNumber", 42);
    juce::XmlElement urls ("URLS");
    urls.createNewChildElement ("Url")->setAttribute ("url", "https://example.org/upload");
    // An XML value is stored as a child element of its VALUE, not as text in the val attribute,
    // and the checks further down look for it there.
    settings->setValue ("someXml", &urls);
    ASSERT_TRUE (settings->save());

    auto xml = readSettingsXml (engine);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PROPERTIES");

    auto* text = xml->getChildByAttribute ("name", "someText");
    ASSERT_NE (text, nullptr);
    EXPECT_EQ (text->getTagName(), "VALUE");
    EXPECT_EQ (text->getStringAttribute ("val"), "hello");
    EXPECT_EQ (xml->getChildByAttribute ("name", "someNumber")->getStringAttribute ("val"), "42");

    auto* xmlValue = xml->getChildByAttribute ("name", "someXml");
    ASSERT_NE (xmlValue, nullptr);
    ASSERT_NE (xmlValue->getChildByName ("URLS"), nullptr);
    EXPECT_EQ (xmlValue->getChildByName ("URLS")->getChildByName ("Url")->getStringAttribute ("url"), "https://example.org/upload");
}

TEST (ApplicationSettings, KeysAreCaseSensitiveAndBooleansReadTheIntegerValue)
{
    voxlane_test::TestEngine engine;
    auto* settings = ApplicationSettings::getInstance();

    struct Case { const char* stored; bool expected; };
    // The text is read as a whole number and anything but zero is true, so "2" counts as true
    // while "true" and "yes" read as 0.
    const Case cases[] = { { "1", true }, { "0", false }, { "true", false }, { "2", true }, { "yes", false }, { "", false } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        settings->setValue ("flag", c.stored);
        EXPECT_EQ (settings->getBoolValue ("flag", false), c.expected);
    }

    settings->setValue ("Language", "Japanese");
    EXPECT_FALSE (settings->containsKey ("language"));
    EXPECT_EQ (settings->getValue ("Language"), "Japanese");
}

TEST (ApplicationSettings, ChangesReachTheDiskAfterTheSaveDelay)
{
    voxlane_test::TestEngine engine;
    auto* settings = ApplicationSettings::getInstance();
    // Clears pending changes first, so that no earlier save timer can write the file and the wait
    // is measured from the setValue below.
    ASSERT_TRUE (settings->save());

    auto hasKey = [&] { auto xml = readSettingsXml (engine); return xml != nullptr && xml->getChildByAttribute ("name", "delayed") != nullptr; };

    auto before = juce::Time::getMillisecondCounter();
    settings->setValue ("delayed", 1);
    EXPECT_FALSE (hasKey());

    // The delayed save runs from the message loop, so the loop has to be pumped. 6000 ms leaves
    // three times the delay for a slow machine.
    ASSERT_TRUE (voxlane_test::pumpMessagesUntil (hasKey, 6000));
    auto elapsed = (int) (juce::Time::getMillisecondCounter() - before);
    // A little under the 2000 ms delay, to allow for the coarseness of timers and of the
    // millisecond counter.
    EXPECT_GE (elapsed, 1900);

    // Two seconds: long enough to gather a burst of changes into one write,
    // short enough that little is lost in a crash.
    EXPECT_EQ (ApplicationSettings::saveDelayMs, 2000);
    EXPECT_EQ (ApplicationSettings::getStorageOptions().millisecondsBeforeSaving, 2000);
}

TEST (ApplicationSettings, ASaveReachesTheDiskBeforeItReplacesTheFile)
{
    voxlane_test::TestEngine engine;
    auto* settings = ApplicationSettings::getInstance();
    settings->setValue ("take", 1);
    ASSERT_TRUE (settings->save());

    settings->setValue ("take", 2);
    voxlane_test::SyncLog log { settingsFileOf (engine) };
    ASSERT_TRUE (settings->save());
    EXPECT_TRUE (log.replacedDurably (0));
}

TEST (ApplicationSettings, ASaveThatFailsPartWayKeepsTheOldFileAndSaysSo)
{
    voxlane_test::TestEngine engine;
    auto* settings = ApplicationSettings::getInstance();
    settings->setValue ("kept", "before");
    ASSERT_TRUE (settings->save());

    juce::MemoryBlock before;
    ASSERT_TRUE (settingsFileOf (engine).loadFileAsData (before));

    // Far more than the limit, so writing goes on after the disk is full.
    for (int i = 0; i < 200; ++i)
        settings->setValue ("key" + juce::String (i), juce::String::repeatedString ("v", 100));

    // The 200 values make over 20000 bytes against a limit of 4096. The save runs in a forked
    // copy, so its result comes back as a number: 0 means that save returned false.
    auto outcome = voxlane_test::runWithFileSizeLimit (4096, [settings] { return settings->save() ? 1 : 0; });
    EXPECT_EQ (outcome, 0);

    juce::MemoryBlock after;
    ASSERT_TRUE (settingsFileOf (engine).loadFileAsData (after));
    EXPECT_EQ (after, before);
    // Settings.xml alone: the half-written temporary file must be gone as well.
    EXPECT_EQ (engine.getSettingsFolder().findChildFiles (juce::File::findFiles, false).size(), 1);
}

TEST (ApplicationSettings, AnUnreadableFileIsKeptAsBadToldOnceAndNotSavedOver)
{
    const juce::String olderBad ("an older unreadable file");
    // 100000 nested elements would overflow the stack of a parser that recurses once per level, so
    // the depth must be noticed before such a parser sees them.
    const auto tooDeep = "<PROPERTIES><VALUE name=\"x\">" + juce::String::repeatedString ("<a>", 100000) + "</VALUE></PROPERTIES>";

    // An empty file holds nothing worth keeping, so an older kept file stays.
    struct Case { const char* name; juce::String content; bool keptAside; };
    const Case cases[] = {
        { "not xml",         "this is <not xml",                                       true },
        { "wrong root",      "<SETTINGS><VALUE name=\"Language\" val=\"Japanese\"/></SETTINGS>", true },
        { "nested too deep", tooDeep,                                                  true },
        // The framework's reader would crash turning this value back into text.
        { "element after text", "<PROPERTIES><VALUE name=\"x\"><A>text<B first=\"0123456789\" second=\"0123456789\""
                                " third=\"0123456789\" fourth=\"0123456789\" fifth=\"0123456789\"/></A></VALUE></PROPERTIES>", true },
        { "empty",           {},                                                       false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray warnings;
        voxlane_test::TestEngine engine (std::make_unique<RecordingUIBehaviour> (warnings));
        // Has to come before the files are planted: a live instance would not read them, and on
        // deletion might still write pending values over them.
        ApplicationSettings::deleteInstance();

        auto file = settingsFileOf (engine);
        auto bad = file.getSiblingFile ("Settings.xml.bad");
        ASSERT_TRUE (bad.replaceWithText (olderBad));
        ASSERT_TRUE (file.replaceWithText (c.content));
        warnings.clear();

        auto* settings = ApplicationSettings::getInstance();
        EXPECT_EQ (settings->getAllProperties().size(), 0);
        EXPECT_FALSE (settings->getBoolValue ("automatically_sync_time", false));
        // A file put aside replaces the older bad one; an empty file must not, as that would swap
        // something for nothing.
        EXPECT_EQ (bad.loadFileAsString(), c.keptAside ? c.content : olderBad);
        // The empty file is told about too, but its warning names no kept file.
        ASSERT_EQ (warnings.size(), 1) << warnings.joinIntoString ("\n");
        EXPECT_EQ (warnings[0].contains (bad.getFullPathName()), c.keptAside) << warnings[0];

        // The next save writes a fresh file and leaves the kept one alone.
        settings->setValue ("Language", "English");
        ASSERT_TRUE (settings->save());
        auto xml = readSettingsXml (engine);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getChildByAttribute ("name", "Language")->getStringAttribute ("val"), "English");
        EXPECT_EQ (bad.loadFileAsString(), c.keptAside ? c.content : olderBad);
        // Still one: the save does not repeat the warning.
        EXPECT_EQ (warnings.size(), 1);
    }
}

TEST (ApplicationSettings, AFileIsReadAsItWasWrittenAndNotMarkedChanged)
{
    voxlane_test::TestEngine engine;
    ApplicationSettings::deleteInstance();

    // A hand-edited file saved in a Western code page rather than UTF-8 ("Caf\xe9").
    const char content[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PROPERTIES>\r\n"
                           "  <VALUE name=\"Language\" val=\"Japanese\"/>\r\n"
                           "  <VALUE name=\"urls\">\r\n    <URLS>\r\n      <Url url=\"https://example.org/a\"/>\r\n    </URLS>\r\n  </VALUE>\r\n"
                           "  <VALUE val=\"no name\"/>\r\n"
                           "  <VALUE name=\"place\" val=\"Caf\xe9 &amp; bar\"/>\r\n"
                           "  <VALUE name=\"after\" val=\"still read\"/>\r\n</PROPERTIES>\r\n";
    auto file = settingsFileOf (engine);
    // Written as raw bytes, without the terminating zero, so that the lone 0xe9, which is not
    // valid UTF-8, reaches the disk as it is.
    ASSERT_TRUE (file.replaceWithData (content, sizeof (content) - 1));

    auto* settings = ApplicationSettings::getInstance();
    EXPECT_EQ (settings->getFile(), file);
    EXPECT_EQ (settings->getLoadProblem(), juce::String());
    // There are five VALUE elements, but the one without a name is passed over.
    EXPECT_EQ (settings->getAllProperties().size(), 4) << settings->getAllProperties().getDescription();
    EXPECT_EQ (settings->getValue ("Language"), "Japanese");
    EXPECT_EQ (settings->getValue ("urls"), "<URLS><Url url=\"https://example.org/a\"/></URLS>");
    EXPECT_EQ (settings->getValue ("place"), juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 & bar")));
    EXPECT_EQ (settings->getValue ("after"), "still read");
    // A load that marked the settings as changed would lead to a save, rewriting a hand-edited
    // file although no setting was touched.
    EXPECT_FALSE (settings->needsToBeSaved());

    auto urls = settings->getXmlValue ("urls");
    ASSERT_NE (urls, nullptr);
    EXPECT_EQ (urls->getChildByName ("Url")->getStringAttribute ("url"), "https://example.org/a");
}

TEST (ApplicationSettings, XmlValuesNestedTooDeepReadAsMissingAndSaveAsText)
{
    voxlane_test::TestEngine engine;
    auto& storage = engine->getPropertyStorage();
    ApplicationSettings::deleteInstance();

    // Escaped in an attribute, a deep value passes the check of the file itself.
    // (40000 levels overflow the stack of a parser that recurses per level; more
    // would only slow JUCE's decoding of the escapes, which takes quadratic time.
    // Under AddressSanitizer each level's frame is several times larger, so half
    // as many overflow it, and the decoding takes a quarter of the time.)
   #if defined (__SANITIZE_ADDRESS__)
    const int levels = 20000;
   #else
    const int levels = 40000;
   #endif
    const auto deepValue = juce::String::repeatedString ("&lt;a&gt;", levels) + juce::String::repeatedString ("&lt;/a&gt;", levels);
    ASSERT_TRUE (settingsFileOf (engine).replaceWithText ("<PROPERTIES><VALUE name=\"audiosettings\" val=\"" + deepValue + "\"/></PROPERTIES>"));

    // audioDeviceState is kept under the key audiosettings. The value is there as text, but
    // turning it into XML is refused for its depth, so the caller sees no property.
    EXPECT_EQ (storage.getXmlProperty (SettingID::audioDeviceState), nullptr);

    auto* settings = ApplicationSettings::getInstance();
    // Marks the settings as changed, so the save below has to write the deep value out again.
    settings->setValue ("other", 1);
    ASSERT_TRUE (settings->save());

    ApplicationSettings::deleteInstance();
    EXPECT_EQ (ApplicationSettings::getInstance()->getValue ("audiosettings").length(), levels * 7);   // "<a>" and "</a>" a level
    // The depth is in the value, not in the file's own structure, so the file must not have been
    // put aside.
    EXPECT_FALSE (settingsFileOf (engine).getSiblingFile ("Settings.xml.bad").exists());
}

TEST (ApplicationSettings, AFailedSaveIsReportedAndToldOnceARun)
{
    juce::StringArray warnings;
    voxlane_test::TestEngine engine (std::make_unique<RecordingUIBehaviour> (warnings));
    auto* settings = ApplicationSettings::getInstance();
    settings->setValue ("kept", "before");
    ASSERT_TRUE (settings->save());
    juce::MemoryBlock before;
    ASSERT_TRUE (settingsFileOf (engine).loadFileAsData (before));
    warnings.clear();

    {
        SCOPED_TRACE ("the last write comes up short");

        // Small enough to go to the disk in one write, which the full disk takes
        // only part of without an error.
        settings->setValue ("long", juce::String::repeatedString ("v", 3000));

        // 1: reported success, 2: told the user not exactly once. Saved on the
        // message thread, the user is told there and then; the forked copy handles
        // no messages, as it shares the message queue's socket with this process
        // (a byte it took would leave this process waiting for it for ever) and
        // may start no thread.
        auto outcome = voxlane_test::runWithFileSizeLimit (2048, [&]
        {
            // The first save must fail and so must the second; after both, the copy's list must
            // hold a single warning. The list in this process stays empty, so the next block
            // counts from zero.
            if (settings->save() || settings->save())
                return 1;

            return warnings.size() == 1 ? 0 : 2;
        });

        EXPECT_EQ (outcome, 0);
        juce::MemoryBlock after;
        ASSERT_TRUE (settingsFileOf (engine).loadFileAsData (after));
        EXPECT_EQ (after, before);
    }

    {
        SCOPED_TRACE ("read-only folder");
        voxlane_test::ScopedUnwritableFolder unwritable (engine.getSettingsFolder());

        if (! unwritable.isUnwritable())
            GTEST_SKIP() << "no way to make a folder unwritable here";

        settings->setValue ("changed", 1);
        EXPECT_FALSE (settings->save());
        EXPECT_FALSE (settings->saveIfNeeded());
        // The unsaved change stays marked, so a later save can still write it.
        EXPECT_TRUE (settings->needsToBeSaved());
        // Gives a warning sent as a message the chance to arrive, so that a second one would be
        // counted.
        voxlane_test::pumpMessagesFor (20);
        ASSERT_EQ (warnings.size(), 1) << warnings.joinIntoString ("\n");
        EXPECT_TRUE (warnings[0].contains (settingsFileOf (engine).getFullPathName()));

        juce::MemoryBlock after;
        ASSERT_TRUE (settingsFileOf (engine).loadFileAsData (after));
        EXPECT_EQ (after, before);
    }
}

TEST (ApplicationSettings, ASaveKilledPartWayKeepsTheOldFileAndItsLeftoverGoesAtTheNextStart)
{
    voxlane_test::TestEngine engine;
    auto* settings = ApplicationSettings::getInstance();
    settings->setValue ("kept", "before");
    ASSERT_TRUE (settings->save());
    juce::MemoryBlock before;
    ASSERT_TRUE (settingsFileOf (engine).loadFileAsData (before));

    for (int i = 0; i < 200; ++i)
        settings->setValue ("key" + juce::String (i), juce::String::repeatedString ("v", 100));

    // The system kills the saving process when the file passes the limit.
    auto outcome = voxlane_test::runWithFileSizeLimit (4096, [settings]
    {
        // Restores the default action, which ends the process when a write passes the limit. If
        // the signal did not kill, the write would merely fail and the save could tidy up after
        // itself.
        std::signal (SIGXFSZ, SIG_DFL);
        settings->save();
        return 0;
    });

    // -1 stands for a copy that was killed; 0 would mean that the save came back.
    ASSERT_EQ (outcome, -1) << "the save was not killed";
    juce::MemoryBlock after;
    ASSERT_TRUE (settingsFileOf (engine).loadFileAsData (after));
    EXPECT_EQ (after, before);

    auto folder = engine.getSettingsFolder();
    auto leftovers = folder.findChildFiles (juce::File::findFiles, false, ".Settings.xml.saving-*");
    // A killed process cannot clean up, so its temporary file is expected to remain. The end of
    // the name varies, hence the pattern.
    ASSERT_EQ (leftovers.size(), 1);

    // The 200 values are still pending in this process. Without this, deleting the instance would
    // save them, and it would no longer be the start alone that deals with the leftover.
    settings->setNeedsToBeSaved (false);
    ApplicationSettings::deleteInstance();
    ApplicationSettings::getInstance();
    EXPECT_FALSE (leftovers[0].exists());
    EXPECT_TRUE (settingsFileOf (engine).existsAsFile());
}

TEST (PropertyStorage, EngineSettingsShareTheFileUnderTheirOwnNames)
{
    voxlane_test::TestEngine engine;
    auto& storage = engine->getPropertyStorage();

    storage.setProperty (SettingID::renderSettings, "wav");
    // The item name becomes part of the key, so values for different inputs do not overwrite each
    // other.
    storage.setPropertyItem (SettingID::waveInStereoPairs, "Input 1", 1);

    EXPECT_EQ (storage.getProperty (SettingID::renderSettings).toString(), "wav");
    EXPECT_EQ ((int) storage.getPropertyItem (SettingID::waveInStereoPairs, "Input 1"), 1);
    EXPECT_EQ (storage.getAppCacheFolder(), engine.getSettingsFolder());
    EXPECT_EQ (engine->getTemporaryFileManager().getTempDirectory(), engine.getSettingsFolder().getChildFile ("Temporary"));
}

TEST (PropertyStorage, KeysAndLayoutInSettingsXmlStayAsUsersFilesHaveThem)
{
    // Saved settings are found again only under these exact names.
    struct Case { SettingID id; const char* name; };
    // The key is not always the identifier: knownPluginList is stored as knownPluginList64 and
    // audioDeviceState as audiosettings.
    const Case cases[] = {
        { SettingID::renderSettings,     "renderSettings" },
        { SettingID::knownPluginList,    "knownPluginList64" },
        { SettingID::audioDeviceState,   "audiosettings" },
        { SettingID::waveInStereoPairs,  "waveInStereoPairs" },
        { SettingID::waveInEnabled,      "waveInEnabled" },
        { SettingID::lastPluginScanPath, "lastPluginScanPath" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (getSettingName (c.id), c.name);
    }

    voxlane_test::TestEngine engine;
    auto& storage = engine->getPropertyStorage();
    auto* settings = ApplicationSettings::getInstance();
    // Removes anything the engine may have stored at start, as the whole text of the file is
    // compared below.
    settings->clear();

    storage.setProperty (SettingID::renderSettings, "wav");
    storage.setPropertyItem (SettingID::waveInStereoPairs, "Input 1", 1);
    juce::XmlElement enabled ("STATE");
    enabled.setAttribute ("on", 1);
    storage.setXmlPropertyItem (SettingID::waveInEnabled, "In 2", enabled);
    ASSERT_TRUE (settings->save());

    // Compared character for character: values in the order they were set, CRLF line ends,
    // two-space indents, and an item's key made of setting name, underscore and item name.
    EXPECT_EQ (settingsFileOf (engine).loadFileAsString(),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
               "\r\n"
               "<PROPERTIES>\r\n"
               "  <VALUE name=\"renderSettings\" val=\"wav\"/>\r\n"
               "  <VALUE name=\"waveInStereoPairs_Input 1\" val=\"1\"/>\r\n"
               "  <VALUE name=\"waveInEnabled_In 2\">\r\n"
               "    <STATE on=\"1\"/>\r\n"
               "  </VALUE>\r\n"
               "</PROPERTIES>\r\n");

    // A file written earlier reads back through the same keys.
    ApplicationSettings::deleteInstance();
    // Written after the old instance is gone, so that the next use loads it. Its layout differs
    // from what save writes, with LF line ends and an element on its parent's line, and still has
    // to be understood.
    settingsFileOf (engine).replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                             "<PROPERTIES>\n"
                                             "  <VALUE name=\"renderSettings\" val=\"flac\"/>\n"
                                             "  <VALUE name=\"waveInStereoPairs_Input 3\" val=\"1\"/>\n"
                                             "  <VALUE name=\"audiosettings\"><DEVICESETUP deviceType=\"ALSA\"/></VALUE>\n"
                                             "</PROPERTIES>\n");

    // storage was fetched before the instance was deleted and must reach the new one, or it would
    // still give "wav".
    EXPECT_EQ (storage.getProperty (SettingID::renderSettings).toString(), "flac");
    EXPECT_EQ ((int) storage.getPropertyItem (SettingID::waveInStereoPairs, "Input 3"), 1);
    auto device = storage.getXmlProperty (SettingID::audioDeviceState);
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getStringAttribute ("deviceType"), "ALSA");
}
