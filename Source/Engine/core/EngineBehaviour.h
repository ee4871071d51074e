#pragma once

#include <juce_core/juce_core.h>

namespace tracktion_engine
{

/** Engine-wide policy hooks. The program uses the defaults; tests override
    addSystemAudioIODeviceTypes() so that only the null audio device exists. */
class EngineBehaviour
{
public:
    EngineBehaviour() = default;
    virtual ~EngineBehaviour() = default;

    /** When true, the engine opens its audio device as soon as it is created. */
    virtual bool autoInitialiseDeviceManager()      { return true; }

    /** When false, only the engine's null audio device type is offered. */
    virtual bool addSystemAudioIODeviceTypes()      { return true; }

    virtual int getMaxPluginsOnTrack()              { return 16; }

    /** Jobs on the pool wait on other pool jobs, so two cores must still give enough threads. */
    virtual int getNumBackgroundThreads()           { return juce::jmax (4, juce::SystemStats::getNumCpus()); }

    JUCE_DECLARE_NON_COPYABLE (EngineBehaviour)
};

} // namespace tracktion_engine
