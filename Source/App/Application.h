#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "Engine/tracktion_engine.h"

namespace Brevane
{

class MainWindow;
class ProjectManager;
class KettoraManager;
class BrevaneLookAndFeel;
class AssetManager;
class InstanceLock;

/** The program's application object: it builds the long-lived objects at start,
    in a fixed order, and deletes them in reverse order of declaration. */
class Application  : public juce::JUCEApplication
{
    // Declared first, so it is held until everything else has gone.
    std::unique_ptr<InstanceLock> instanceLock;

public:
    Application();
    ~Application() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override     { return "1.1.0"; }
    /** JUCE's own check takes one lock for the whole machine; the program keeps
        one copy per user with its own lock instead (see initialise). */
    bool moreThanOneInstanceAllowed() override              { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;

    static Application& getApp();

    /** The engine with the program's settings storage and hooks. */
    static std::unique_ptr<tracktion_engine::Engine> createEngine();

    /** Registers the built-in "noisegate" plugin type and the MP3 writer on the
        encoder program beside the executable. */
    static void registerEngineExtensions (tracktion_engine::Engine&);

    /** The untranslated name; the settings folder is named after it. */
    static constexpr const char* untranslatedName = "ORVANT Voxlane";

    /** Takes the lock that keeps one copy of the program per user: in the user's
        runtime folder, or failing that the settings folder. */
    static std::unique_ptr<InstanceLock> lockForThisUser();

    // Declared in this order; deleted in reverse (assets first, main window last).
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<ProjectManager> projectManager;
    std::unique_ptr<KettoraManager> kettoraManager;
    std::unique_ptr<tracktion_engine::Engine> engine;
    std::unique_ptr<BrevaneLookAndFeel> lookAndFeel;
    std::unique_ptr<AssetManager> assetManager;

private:
    void requestPermissions();
    void showSplashThenMainWindow();

    JUCE_DECLARE_NON_COPYABLE (Application)
};

} // namespace Brevane
