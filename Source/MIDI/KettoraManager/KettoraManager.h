#pragma once

#include <juce_events/juce_events.h>

namespace Brevane
{

/** The link to the Kettora mixer. Its heartbeat runs every 500 ms on the
    message thread; without a mixer it finds nothing and the model stays -1. */
class KettoraManager  : public juce::Timer
{
public:
    enum SdState : juce::uint8
    {
        None = 0,
        Empty = 1,
        Idle = 2,
        Busy = 3,
        AppWrite = 4,
        AppRead = 5
    };

    /** Every callback has an empty default; listeners are called from the last registered to the first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void connectionStateChanged (KettoraManager&) {}
        virtual void audioDeviceWillClose (KettoraManager&) {}
        virtual void audioDeviceReopened (KettoraManager&) {}
        virtual void recordingStateChanged (KettoraManager&, bool /*recording*/) {}
        virtual void sdCardStatusChanged (KettoraManager&, juce::uint64 /*capacity*/, juce::uint64 /*used*/,
                                          bool /*writeProtected*/, juce::uint8 /*sdState*/) {}
    };

    /** Reads "automatically_sync_time", so it must be built after the engine. */
    KettoraManager();
    ~KettoraManager() override;

    void addListener (Listener*);
    void removeListener (Listener*);

    /** The heartbeat: looks for the mixer. */
    void timerCallback() override;

    std::atomic<int> currentModelId { -1 };
    std::atomic<juce::uint8> sdState { None };
    std::atomic<bool> writeProtected { false };
    std::atomic<bool> automaticClockSync { false };
    std::atomic<bool> clockSynced { false };

private:
    juce::CriticalSection listenerLock;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE (KettoraManager)
};

} // namespace Brevane
