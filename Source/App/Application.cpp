#include "Application.h"
#include "AssetManager.h"
#include "App/Devices/AudioDeviceTypeFilter.h"
#include "App/LookAndFeel/BrevaneLookAndFeel.h"
#include "ExtendedUIBehaviour.h"
#include "MainComponent.h"
#include "MainWindow.h"
#include "App/Settings/MyPropertyStorage.h"
#include "App/Settings/SettingKeys.h"
#include "SplashWindow.h"
#include "Effects/NoiseGatePlugin.h"
#include "Export/Jobs/FileSetReplacement.h"
#include "Platform/InstanceLock.h"
#include "MIDI/KettoraManager/KettoraManager.h"
#include "Project/ProjectManager.h"

namespace Brevane
{

static constexpr int heartbeatIntervalMs = 500;

/** The MP3 encoder program shipped in "Bin" beside the executable. */
static juce::File getEncoderProgram()
{
    auto bin = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                   .getParentDirectory()
                   .getChildFile ("Bin");
   #if JUCE_WINDOWS
    return bin.getChildFile ("lame.exe");
   #else
    return bin.getChildFile ("lame");
   #endif
}

Application::Application() = default;

Application::~Application()
{
    // Components must stop using the look-and-feel before it goes.
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
}

const juce::String Application::getApplicationName()
{
    return TRANS (untranslatedName);
}

Application& Application::getApp()
{
    auto* app = dynamic_cast<Application*> (juce::JUCEApplication::getInstance());
    jassert (app != nullptr);
    return *app;
}

std::unique_ptr<InstanceLock> Application::lockForThisUser()
{
    auto settingsFolder = MyPropertyStorage::getSettingsFolderFor (untranslatedName);
    settingsFolder.createDirectory();

    return InstanceLock::acquireFirstAvailable (
        InstanceLock::getUserLockFiles (juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {}),
                                        settingsFolder, untranslatedName));
}

void Application::initialise (const juce::String&)
{
    // A second copy for the same user ends at once, before it makes a window or
    // touches a file. Where no lock can be had at all, the program still starts.
    instanceLock = lockForThisUser();

    if (instanceLock != nullptr && instanceLock->getState() == InstanceLock::State::heldElsewhere)
    {
        quit();
        return;
    }

    // Exported files whose replacement a kill interrupted are put right before
    // anything else runs, by the one copy of the program that may touch them.
    FileSetReplacement::setJournalFolder (MyPropertyStorage::getSettingsFolderFor (untranslatedName).getChildFile ("Replacements"));

    if (instanceLock != nullptr && instanceLock->getState() == InstanceLock::State::held)
        FileSetReplacement::recoverJournalled();

    assetManager = std::make_unique<AssetManager>();

    if (auto typeface = assetManager->getDefaultTypeface())
        juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (typeface);

    lookAndFeel = std::make_unique<BrevaneLookAndFeel>();
    juce::Desktop::getInstance().setDefaultLookAndFeel (lookAndFeel.get());

    projectManager = std::make_unique<ProjectManager>();

    requestPermissions();

    engine = createEngine();
    projectManager->setEngine (engine.get());

    auto language = tracktion_engine::ApplicationSettings::getInstance()
                        ->getValue (SettingKeys::language, assetManager->getCurrentLanguageName());
    assetManager->setLanguageByName (language);

    registerEngineExtensions (*engine);
    removeUnwantedAudioDeviceTypes (engine->getDeviceManager().deviceManager);

    kettoraManager = std::make_unique<KettoraManager>();
    kettoraManager->startTimer (heartbeatIntervalMs);

    showSplashThenMainWindow();
}

void Application::requestPermissions()
{
    auto onResult = [] (bool granted)
    {
        if (granted)
            return;

        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, {},
                                                TRANS ("Permission was not granted."));
        juce::Process::terminate();
    };

    juce::RuntimePermissions::request (juce::RuntimePermissions::recordAudio, onResult);
    juce::RuntimePermissions::request (juce::RuntimePermissions::writeExternalStorage, onResult);
}

std::unique_ptr<tracktion_engine::Engine> Application::createEngine()
{
    // The settings folder follows the untranslated name, so it is the same in every language.
    return std::make_unique<tracktion_engine::Engine> (std::make_unique<MyPropertyStorage> (untranslatedName),
                                                       std::make_unique<ExtendedUIBehaviour>(),
                                                       std::make_unique<tracktion_engine::EngineBehaviour>());
}

void Application::registerEngineExtensions (tracktion_engine::Engine& e)
{
    e.getPluginManager().createBuiltInType<NoiseGatePlugin>();

    // Start-up does not check that the encoder exists; writing an MP3 reports it.
    auto encoder = getEncoderProgram();
    e.getAudioFileFormatManager().addLameFormat (std::make_unique<juce::LAMEEncoderAudioFormat> (encoder),
                                                       std::make_unique<juce::LAMEEncoderAudioFormat> (encoder));
}

void Application::showSplashThenMainWindow()
{
    // The look-and-feel and the language are final by now, so the main window is
    // built with them and needs no change sent afterwards: on a window already on
    // the desktop, a look-and-feel change puts it on the desktop again, and any
    // style that differs from its native window's replaces that window.
    auto* splash = new SplashWindow ({}, [this]
    {
        mainWindow = std::make_unique<MainWindow> (getApplicationName());

        // Problems found while starting (an unreadable settings file) show now, over the window.
        if (auto* ui = dynamic_cast<ExtendedUIBehaviour*> (&engine->getUIBehaviour()))
            ui->mainWindowIsUp();

        // Runs on its own thread; its notices come later, over the window, and
        // offline nothing shows. Started here rather than by the main component
        // itself, so that a main component built elsewhere (tests) stays offline.
        if (auto* content = dynamic_cast<MainComponent*> (mainWindow->getContentComponent()))
            content->startUpdateCheck();
    });

    splash->enterModalState (false, nullptr, true);
}

void Application::shutdown()
{
    mainWindow.reset();
}

void Application::systemRequestedQuit()
{
    // Before the main window exists (during the splash) a quit request does nothing.
    if (mainWindow != nullptr)
        mainWindow->closeButtonPressed();
}

} // namespace Brevane
