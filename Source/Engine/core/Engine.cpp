/*
 * Builds the engine's services in order of dependency and takes them down in reverse, keeping a
 * process-wide list of live engines. The constructor fills in default policy objects first,
 * because the services and the thread count depend on them. The destructor silences playback,
 * closes the device, ends the renders and drains the job pool before it deletes the managers those
 * jobs may use. Both run on the message thread, and the list has no lock of its own.
 */
#include "Engine.h"
#include "PropertyStorage.h"
#include "UIBehaviour.h"
#include "EngineBehaviour.h"
#include "TemporaryFileManager.h"
#include "Engine/audio_files/AudioFileFormatManager.h"
#include "Engine/audio_files/AudioFileManager.h"
#include "Engine/audio_files/RecordingThumbnailManager.h"
#include "BackgroundJobManager.h"
#include "Engine/plugins/PluginManager.h"
#include "Engine/render/RenderManager.h"
#include "Engine/devices/DeviceManager.h"
#include "Engine/playback/TransportControl.h"

namespace tracktion_engine
{

static juce::Array<Engine*>& engineList()
{
    static juce::Array<Engine*> engines;
    return engines;
}

// Returns a copy, so a caller can loop over it while the list changes.
juce::Array<Engine*> Engine::getEngines()
{
    return engineList();
}

Engine::Engine (std::unique_ptr<PropertyStorage> storage,
                std::unique_ptr<UIBehaviour> ui,
                std::unique_ptr<EngineBehaviour> behaviour)
    : propertyStorage (std::move (storage)),
      uiBehaviour (std::move (ui)),
      engineBehaviour (std::move (behaviour))
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (propertyStorage == nullptr)  propertyStorage = std::make_unique<PropertyStorage> ("Voxlane Engine");
    if (uiBehaviour == nullptr)      uiBehaviour = std::make_unique<UIBehaviour>();
    if (engineBehaviour == nullptr)  engineBehaviour = std::make_unique<EngineBehaviour>();

    // The engine is listed from here on, although its services are still null.
    engineList().add (this);

    temporaryFileManager      = std::make_unique<TemporaryFileManager> (*this);
    audioFileFormatManager    = std::make_unique<AudioFileFormatManager>();
    audioFileManager          = std::make_unique<AudioFileManager> (*this);
    recordingThumbnailManager = std::make_unique<RecordingThumbnailManager> (*this);
    backgroundJobManager      = std::make_unique<BackgroundJobManager> (engineBehaviour->getNumBackgroundThreads());
    pluginManager             = std::make_unique<PluginManager> (*this);
    renderManager             = std::make_unique<RenderManager> (*this);
    deviceManager             = std::make_unique<DeviceManager> (*this);

    // Runs once all the managers exist, and before the device opens, so it can reach any of them
    // through the engine.
    pluginManager->initialise();

    if (engineBehaviour->autoInitialiseDeviceManager())
        deviceManager->initialise();
}

Engine::~Engine()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Edits normally go first; any still playing stop here, before their device does.
    TransportControl::stopAllTransports (*this, false, true);

    deviceManager.reset();

    // Stops the renders (they run on the pool) and lets go of them.
    renderManager.reset();

    // Jobs may still hold pointers into the managers below; give them a bounded time to finish.
    backgroundJobManager->pool.removeAllJobs (true, jobShutdownTimeoutMs);

    // The storage and the two behaviour objects are not reset here: as members they outlive this
    // body, so the managers' destructors can still use them.
    pluginManager.reset();
    backgroundJobManager.reset();
    recordingThumbnailManager.reset();
    audioFileManager.reset();
    audioFileFormatManager.reset();
    temporaryFileManager.reset();

    engineList().removeFirstMatchingValue (this);
}

} // namespace tracktion_engine
