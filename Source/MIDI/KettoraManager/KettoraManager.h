#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include "DeviceLinkClock.h"
#include "MIDI/vzmsg/vzmsg.h"
#include "Platform/MidiPortProvider.h"
#include "Platform/UsbVolumeList.h"

namespace Brevane
{

/** The program's one link to the Kettora mixer.

    Its heartbeat (the timer, every 500 ms on the message thread) finds the
    mixer's MIDI ports, checks that the mixer answers, asks for its transport and
    card state and sets its clock. Everything the mixer sends is parsed on the
    MIDI input thread. Background jobs borrow the mixer's SD card through
    prepareForWriting / prepareForReading and give it back with releaseStorage.

    Locks: the card lock is taken before the send lock, never the other way; the
    input lock is never held together with either. */
class KettoraManager  : public juce::Timer,
                        public juce::MidiInputCallback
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

    struct DeviceModel
    {
        int id = 0;
        juce::String portName, controlPortName;
    };

    /** Every callback has an empty default; listeners are called from the last
        registered to the first. sdCardStatusChanged comes on the MIDI input
        thread: a listener must not block there and hands any user-interface work
        to the message thread itself. The other calls come on the message thread. */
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

    /** What the manager works with outside itself. Empty members get the system's. */
    struct Connections
    {
        std::unique_ptr<MidiPortProvider> ports;
        std::unique_ptr<UsbVolumeList::Provider> volumes;
        std::shared_ptr<DeviceLinkClock> clock;
        /** The audio device that is closed while the card is away; called on the
            message thread, may return null. */
        std::function<juce::AudioDeviceManager*()> getAudioDeviceManager;
    };

    /** The system's MIDI ports, volumes and clock, and the application engine's
        audio device. Reads "automatically_sync_time", so it must be built after
        the engine. Opens no port: the first heartbeat does. */
    KettoraManager();
    explicit KettoraManager (Connections);
    ~KettoraManager() override;

    void addListener (Listener*);
    void removeListener (Listener*);

    //==============================================================================
    /** The heartbeat. */
    void timerCallback() override;

    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage&) override;
    void handlePartialSysexMessage (juce::MidiInput*, const juce::uint8*, int, double) override {}

    /** Frames and sends one item list and waits up to 100 ms for the mixer's
        answer: the next system-exclusive message it sends, whatever it carries
        (a report it sent unasked and a frame that fails to decode included).
        False without an output, and on the MIDI input thread, which would have to
        deliver the answer itself. */
    bool sendMessage (const vzmsg_t&);

    /** Sends [tag][1]; false at once when no output is open. */
    bool sendQuery (juce::uint8 tag);

    /** Sends the computer's local time, in whole seconds. */
    bool syncDeviceTime();

    /** Opens the mixer's ports that are not open yet. */
    void refreshPorts();

    /** The connected model, or id 0 with empty names when none is. */
    DeviceModel getCurrentModel() const;

    /** The time the link runs on; the card jobs pause on it too, so their pauses
        and the mixer's answers keep one order. */
    DeviceLinkClock& getClock() const noexcept      { return *clock; }

    //==============================================================================
    // The SD card. These block the calling thread for seconds: call them from a
    // background job, never from the MIDI input thread or the message thread.

    /** Asks the mixer for a card state and gives it time to settle; true when it answered. */
    bool setSdState (juce::uint8 state);

    /** Polls the mixer's card state every 500 ms; false when it has not reached the state after 5000 ms. */
    bool waitForSdState (juce::uint8 state);

    /** Bring the card into App Write / App Read, wait for its USB volume and have
        the audio device closed on the message thread. False when the card did not
        get there; releaseStorage must follow either way. */
    bool prepareForWriting();
    bool prepareForReading();

    /** Waits up to 5000 ms for the card's volume and makes it the device root. */
    bool waitForStorageVolume();

    /** The root of the card's volume: a volume of the mixer's disk that was not
        there yet when the card was last requested (or any, when the mixer had
        left it exposed). When nobody has mounted the disk's file system, it is
        mounted here, through the system's disk service. Empty when there is
        none, or when the mount was refused (getStorageProblem says why). */
    juce::String findStorageVolumePath();

    /** Hands the card back to the mixer: ejects its volume and asks for Idle,
        unless the mixer says it holds the card already (Idle: true, Busy:
        false). A volume that cannot be ejected keeps the card from the mixer:
        no Idle is asked for, the result is false and getStorageProblem says so.
        A mixer whose latest report is Busy is never asked for Idle (false).
        An Idle request that goes unanswered or unconfirmed gives false, and
        getStorageProblem says the card may still be held by the computer.
        The audio device is reopened on the message thread. */
    bool releaseStorage();

    /** Why the last prepare or release could not mount or eject the card's
        volume, for the user (translated); empty when that went well. */
    juce::String getStorageProblem() const;

    /** The card's volume root while it is exposed, empty otherwise. */
    juce::URL getDeviceRoot() const;
    juce::URL getDeviceSoundPadFolder() const;
    juce::URL getPadListFile() const;

    /** Part of the name of the mixer's disk, as the system lists it. */
    static constexpr const char* storageDiskName = "DULM USB MASS STORAGE";

    //==============================================================================
    // Written by the heartbeat and the MIDI input thread, read from anywhere.
    std::atomic<int> currentModelId { -1 };
    std::atomic<juce::uint8> sdState { None };
    std::atomic<juce::uint64> sdCapacity { 0 };
    std::atomic<juce::uint64> sdUsed { 0 };
    std::atomic<bool> writeProtected { false };
    std::atomic<juce::int64> lastTransport { 0 };

    /** The setting "automatically_sync_time"; the start screen's toggle sets it
        and clears clockSynced. */
    std::atomic<bool> automaticClockSync { false };
    /** Set when the mixer's clock was found within one second of the computer's. */
    std::atomic<bool> clockSynced { false };

    /** The heartbeat is suspended while the card changes hands. */
    std::atomic<bool> storageAccessPaused { false };

private:
    struct Item;

    bool hasOutput() const;
    void dropPorts();
    bool isMidiInputThread() const noexcept;
    bool prepareStorage (juce::uint8 state);
    /** Queries the card state every 500 ms until a report the function accepts
        comes in; false after 5000 ms. */
    bool pollSdState (std::function<bool (juce::uint8 reported)> isWanted);
    void handleTransport (juce::uint64 value);
    void handleClockReport (const vzmsg_value_t&);
    juce::Result ejectCardVolume();
    void setStorageProblem (const juce::String&);
    static juce::String getEjectFailureText (const juce::String& reason);
    void setDeviceRoot (const juce::URL&);
    void closeAudioDeviceForCardAccess();
    void reopenAudioDeviceAfterCardAccess();
    void postToMessageThread (std::function<void (KettoraManager&)>);

    juce::ListenerList<Listener, juce::Array<Listener*, juce::CriticalSection>> listeners;
    std::vector<DeviceModel> models;

    std::unique_ptr<MidiPortProvider> ports;
    std::shared_ptr<DeviceLinkClock> clock;
    std::function<juce::AudioDeviceManager*()> getAudioDeviceManager;

    juce::CriticalSection sendLock, inputLock, sdLock;
    std::unique_ptr<MidiPortProvider::Input> midiInput;     // inputLock
    std::unique_ptr<MidiPortProvider::Output> midiOutput;   // sendLock

    juce::WaitableEvent replyEvent;
    std::atomic<juce::Thread::ThreadID> deliveringThread { nullptr };

    std::atomic<juce::uint64> stateReports { 0 };    // card states the mixer reported so far
    std::atomic<bool> audioDeviceClosed { false };
    std::atomic<bool> cardRequestUnanswered { false };
    std::shared_ptr<std::atomic<bool>> alive { std::make_shared<std::atomic<bool>> (true) };

    mutable juce::CriticalSection rootLock;
    juce::URL deviceRoot;                       // rootLock
    juce::StringArray volumesBeforeRequest;     // rootLock
    juce::String storageProblem;                // rootLock

    UsbVolumeList volumeList;

    JUCE_DECLARE_NON_COPYABLE (KettoraManager)
};

} // namespace Brevane
