#pragma once

#include "Engine/tracktion_engine.h"
#include "TemporaryFolder.h"

namespace voxlane_test
{

/** Property storage whose settings folder is a temporary folder. */
class TestPropertyStorage  : public tracktion_engine::PropertyStorage
{
public:
    explicit TestPropertyStorage (const juce::File& folder);
    juce::File getAppPrefsFolder() override;

private:
    juce::File folder;
};

/** Behaviour for tests: only the null audio device exists. */
class TestEngineBehaviour  : public tracktion_engine::EngineBehaviour
{
public:
    bool addSystemAudioIODeviceTypes() override     { return false; }
};

/** The user-interface hooks of a test engine: every message and alert is kept
    for the test to read, and nothing opens a window. */
class QuietUIBehaviour  : public tracktion_engine::UIBehaviour
{
public:
    void showInfoMessage (const juce::String& message) override                         { messages.add (message); }
    void showWarningAlert (const juce::String&, const juce::String& message) override   { messages.add (message); }

    juce::StringArray messages;
};

/** An engine on a temporary settings folder with only the null audio device.
    The shared settings store is deleted with it, so the next test engine gets
    a store in its own folder. */
class TestEngine
{
public:
    TestEngine();
    explicit TestEngine (std::unique_ptr<tracktion_engine::UIBehaviour>);
    ~TestEngine();

    tracktion_engine::Engine& operator*() const     { return *engine; }
    tracktion_engine::Engine* operator->() const    { return engine.get(); }
    tracktion_engine::Engine& get() const           { return *engine; }

    /** The folder holding "Settings.xml" and the engine's temporary folder. */
    juce::File getSettingsFolder() const            { return settingsFolder.getFolder(); }

private:
    TemporaryFolder settingsFolder;
    std::unique_ptr<tracktion_engine::Engine> engine;
};

} // namespace voxlane_test
