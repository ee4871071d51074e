/*
 * Builds a tracktion Engine over a temporary settings folder, dropping the shared
 * ApplicationSettings instance before construction and again after the engine is gone.
 */
#include "TestEngine.h"

namespace voxlane_test
{

TestPropertyStorage::TestPropertyStorage (const juce::File& f)
    : tracktion_engine::PropertyStorage ("Voxlane Tests"), folder (f)
{
}

juce::File TestPropertyStorage::getAppPrefsFolder()
{
    folder.createDirectory();
    return folder;
}

TestEngine::TestEngine()
    : TestEngine (std::make_unique<QuietUIBehaviour>())
{
}

TestEngine::TestEngine (std::unique_ptr<tracktion_engine::UIBehaviour> ui)
{
    tracktion_engine::ApplicationSettings::deleteInstance();

    engine = std::make_unique<tracktion_engine::Engine> (std::make_unique<TestPropertyStorage> (settingsFolder.getFolder()),
                                                         std::move (ui),
                                                         std::make_unique<TestEngineBehaviour>());
}

TestEngine::~TestEngine()
{
    // The engine goes before the shared settings; settingsFolder outlives both, since members are
    // destroyed after this body.
    engine.reset();
    tracktion_engine::ApplicationSettings::deleteInstance();
}

} // namespace voxlane_test
