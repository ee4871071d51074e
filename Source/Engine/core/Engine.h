#pragma once

#include <juce_core/juce_core.h>
#include <memory>

namespace tracktion_engine
{

class PropertyStorage;
class UIBehaviour;
class EngineBehaviour;
class TemporaryFileManager;
class AudioFileFormatManager;
class AudioFileManager;
class RecordingThumbnailManager;
class BackgroundJobManager;
class PluginManager;
class RenderManager;
class DeviceManager;

/** The audio engine: owns every engine-wide service. Build it on the message
    thread; its destructor waits (bounded) for running background jobs and
    closes the audio device. */
class Engine
{
public:
    Engine (std::unique_ptr<PropertyStorage>,
            std::unique_ptr<UIBehaviour>,
            std::unique_ptr<EngineBehaviour>);
    ~Engine();

    /** Every engine alive, oldest first. The settings file follows the first. */
    static juce::Array<Engine*> getEngines();

    PropertyStorage& getPropertyStorage() const             { return *propertyStorage; }
    UIBehaviour& getUIBehaviour() const                     { return *uiBehaviour; }
    EngineBehaviour& getEngineBehaviour() const             { return *engineBehaviour; }
    TemporaryFileManager& getTemporaryFileManager() const   { return *temporaryFileManager; }
    AudioFileFormatManager& getAudioFileFormatManager() const { return *audioFileFormatManager; }
    AudioFileManager& getAudioFileManager() const           { return *audioFileManager; }
    RecordingThumbnailManager& getRecordingThumbnailManager() const { return *recordingThumbnailManager; }
    BackgroundJobManager& getBackgroundJobs() const         { return *backgroundJobManager; }
    PluginManager& getPluginManager() const                 { return *pluginManager; }
    RenderManager& getRenderManager() const                 { return *renderManager; }
    DeviceManager& getDeviceManager() const                 { return *deviceManager; }

    /** How long the destructor waits for background jobs before it gives up on them. */
    static constexpr int jobShutdownTimeoutMs = 10000;

private:
    // Built in this order, destroyed in reverse: the device manager goes first.
    std::unique_ptr<PropertyStorage> propertyStorage;
    std::unique_ptr<UIBehaviour> uiBehaviour;
    std::unique_ptr<EngineBehaviour> engineBehaviour;
    std::unique_ptr<TemporaryFileManager> temporaryFileManager;
    std::unique_ptr<AudioFileFormatManager> audioFileFormatManager;
    std::unique_ptr<AudioFileManager> audioFileManager;
    std::unique_ptr<RecordingThumbnailManager> recordingThumbnailManager;
    std::unique_ptr<BackgroundJobManager> backgroundJobManager;
    std::unique_ptr<PluginManager> pluginManager;
    std::unique_ptr<RenderManager> renderManager;
    std::unique_ptr<DeviceManager> deviceManager;

    JUCE_DECLARE_NON_COPYABLE (Engine)
};

} // namespace tracktion_engine
