#include <gtest/gtest.h>

#include "Support/FileSizeLimit.h"
#include "Support/MessagePump.h"
#include "Support/TestEngine.h"

using namespace tracktion_engine;

namespace
{
    juce::File settingsFileOf (const voxlane_test::TestEngine& engine)
    {
        return engine.getSettingsFolder().getChildFile ("Settings.xml");
    }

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
    ASSERT_TRUE (settings->save());

    auto hasKey = [&] { auto xml = readSettingsXml (engine); return xml != nullptr && xml->getChildByAttribute ("name", "delayed") != nullptr; };

    auto before = juce::Time::getMillisecondCounter();
    settings->setValue ("delayed", 1);
    EXPECT_FALSE (hasKey());

    ASSERT_TRUE (voxlane_test::pumpMessagesUntil (hasKey, 6000));
    auto elapsed = (int) (juce::Time::getMillisecondCounter() - before);
    EXPECT_GE (elapsed, ApplicationSettings::saveDelayMs - 100);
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

    auto outcome = voxlane_test::runWithFileSizeLimit (4096, [settings] { return settings->save() ? 1 : 0; });
    EXPECT_EQ (outcome, 0);

    juce::MemoryBlock after;
    ASSERT_TRUE (settingsFileOf (engine).loadFileAsData (after));
    EXPECT_EQ (after, before);
    EXPECT_EQ (engine.getSettingsFolder().findChildFiles (juce::File::findFiles, false).size(), 1);
}

TEST (ApplicationSettings, AMissingOrUnreadableFileGivesAnEmptyStore)
{
    voxlane_test::TestEngine engine;
    ApplicationSettings::deleteInstance();
    settingsFileOf (engine).replaceWithText ("this is <not xml");

    auto* settings = ApplicationSettings::getInstance();
    EXPECT_TRUE (settings->getAllProperties().size() == 0);
    EXPECT_FALSE (settings->getBoolValue ("automatically_sync_time", false));
}

TEST (PropertyStorage, EngineSettingsShareTheFileUnderTheirOwnNames)
{
    voxlane_test::TestEngine engine;
    auto& storage = engine->getPropertyStorage();

    storage.setProperty (SettingID::renderSettings, "wav");
    storage.setPropertyItem (SettingID::waveInStereoPairs, "Input 1", 1);

    EXPECT_EQ (storage.getProperty (SettingID::renderSettings).toString(), "wav");
    EXPECT_EQ ((int) storage.getPropertyItem (SettingID::waveInStereoPairs, "Input 1"), 1);
    EXPECT_TRUE (ApplicationSettings::getInstance()->containsKey (getSettingName (SettingID::renderSettings)));
    EXPECT_EQ (storage.getAppCacheFolder(), engine.getSettingsFolder());
    EXPECT_EQ (engine->getTemporaryFileManager().getTempDirectory(), engine.getSettingsFolder().getChildFile ("Temporary"));
}
