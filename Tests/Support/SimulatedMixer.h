#pragma once

#include "ManualClock.h"
#include "TemporaryFolder.h"
#include "Platform/MidiPortProvider.h"
#include "Platform/UsbVolumeList.h"

#include <deque>
#include <thread>
#include <vector>

namespace voxlane_test
{

/** A Kettora mixer in software, for tests of the device link.

    Plugged in, it shows the two MIDI ports of its model (the port and the
    "CONTROL" port) through the port provider it makes, answers every message
    the way the real mixer does after a configurable delay, and sends its
    answers and reports on a MIDI input thread of its own. Its SD card moves
    through the card states on scripted delays; in App Write and App Read the
    card's folder shows up, after another delay, as a USB volume of the disk
    "DULM USB MASS STORAGE" through the volume provider it makes, and goes away
    again when ejected. Every message both ways is logged. Faults can be
    switched on: silence, late answers, broken frames, answers that carry
    another tag or nothing, a card that never gets where it was asked to, a
    volume that never shows, is left unmounted, cannot be mounted or cannot be
    ejected, a locked card, no card.

    Time is the ManualClock's: everything the mixer does later is scheduled on
    it. */
class SimulatedMixer
{
public:
    enum CardState : juce::uint8 { None = 0, Empty = 1, Idle = 2, Busy = 3, AppWrite = 4, AppRead = 5 };

    struct Timing
    {
        int replyDelayMs = 2;
        int appStateDelayMs = 1500;     // App Write / App Read reached this long after the request
        int idleStateDelayMs = 300;
        int volumeDelayMs = 1000;       // the volume appears this long after App Write / App Read is reached
    };

    /** What an answer carries: what the request asked for, a bare item of
        another tag (0x40, no value), or no item at all. */
    enum class Answer { asAsked, bareAcknowledgement, emptyMessage };

    struct Faults
    {
        bool silent = false;
        int lateReplyMs = 0;                    // answers this late; the request still takes effect
        bool malformedReplies = false;          // in turn: a wrong header, no end byte, too short
        Answer answerWith = Answer::asAsked;
        juce::uint8 onlyTag = 0;                // the four above for requests with this tag only (0: all)
        bool onlyStateRequests = false;         // ... and only for requests of a card state, not queries
        bool neverReachesRequestedState = false;
        bool volumeNeverAppears = false;
        bool shortCardReport = false;           // the card report lacks its write-protect item
        bool mountRefused = false;              // the disk service refuses to mount the card's volume
        bool ejectRefused = false;              // ... and to eject it
        bool unplugsOnEject = false;            // ejecting the card takes the mixer's ports away too
    };

    struct Message
    {
        juce::int64 timeMs;
        bool fromProgram;
        std::vector<juce::uint8> frame;
        juce::uint8 tag, type;          // of the first item; type 0xff when the frame holds none
        juce::uint64 value;             // of the first item
    };

    explicit SimulatedMixer (ManualClock&);
    ~SimulatedMixer();

    //==============================================================================
    /** The ports as the program sees them. Messages sent to the mixer's ports are
        answered; other ports take nothing and send nothing. */
    std::unique_ptr<Brevane::MidiPortProvider> createPortProvider();

    /** Model 0 is the Kettora Prime, 1 the Kettora Lite. The card starts Idle
        (Empty when no card is in). */
    void plugIn (int modelId = 0);

    /** The ports and the card's volume go away; what was scheduled is dropped. */
    void unplug();

    /** Another MIDI device on the system, listed before the mixer's ports. */
    void addOtherPort (const juce::String& name);

    /** "in: " or "out: " and the name of each port the program opened, in order. */
    juce::StringArray getPortsOpened();

    void setTiming (const Timing&);
    void setFaults (const Faults&);

    //==============================================================================
    /** The mixer's clock runs this far ahead of the computer's (negative: behind).
        When it follows setting, a clock message sets it. */
    void setClock (int offsetFromComputerMs, bool followsSetting);

    /** The transport changed by the mixer's own keys: 1 stop, 8 record, 9 record pause. */
    void pressTransportKey (int value);

    /** Sends any frame, unasked. */
    void sendFrame (const std::vector<juce::uint8>& frame);

    /** Frames and sends an item list, unasked. */
    void sendItems (const std::vector<juce::uint8>& payload);

    //==============================================================================
    void setCardState (CardState);
    CardState getCardState();
    void setWriteProtected (bool);
    void setCapacity (juce::uint64 capacity, juce::uint64 used);

    /** The name the card's disk is listed with. */
    void setDiskName (const juce::String&);

    /** The card shows two volumes, both of the mixer's disk; the card's own folder first. */
    void setSecondPartition (bool);

    /** True (as at start): the desktop mounts the card's volume as the disk
        appears. False: the disk appears unmounted, and only the program's
        request through the volume provider mounts it. */
    void setAutomounted (bool);

    /** How often the program had the card's volume mounted, and how often it
        asked for Idle while the volume was still mounted. */
    int getMountsByProgram();
    int getIdleRequestsWhileMounted();

    /** The volumes as the program sees them. */
    std::unique_ptr<UsbVolumeList::Provider> createVolumeProvider();

    /** Another removable disk, listed before the card. */
    void addOtherVolume (const juce::String& diskName, const juce::File& root);

    /** Where the card's files are while the volume is shown. */
    juce::File getMountPoint() const;
    /** Where the card's files are while the mixer holds the card. */
    juce::File getCardStore() const;
    bool isVolumeShown();
    /** The root of each volume ejected, in order. */
    juce::StringArray getEjectedRoots();

    //==============================================================================
    std::vector<Message> getLog();
    /** Clears the log, the states asked for and the volumes ejected. */
    void clearLog();
    /** The first item's tag of each message the program sent. */
    std::vector<juce::uint8> getTagsReceived();
    int countReceived (juce::uint8 tag);
    /** The card states the program asked for, in order. */
    std::vector<juce::uint8> getStatesRequested();

private:
    class Ports;
    class Volumes;
    class Input;
    class Output;

    struct OtherVolume
    {
        juce::String diskName;
        juce::File root;
        bool ejected = false;
    };

    bool isMixerPort (const juce::String& name) const;
    void receive (const juce::String& portName, const juce::MidiMessage&);
    void answer (juce::uint8 tag, juce::uint8 type, const std::vector<juce::uint8>& payload);
    void requestState (juce::uint8 state);
    void showVolume();
    void hideVolume();
    std::vector<juce::uint8> mixerTimeItem();
    void scheduleDelivery (int delayMs, std::vector<juce::uint8> frame);
    void deliver (const std::vector<juce::uint8>& frame);
    void logFrame (bool fromProgram, const std::vector<juce::uint8>& frame);
    juce::Array<UsbVolumeList::Volume> scanVolumes();
    juce::Result ejectVolume (const UsbVolumeList::Volume&);
    juce::Result mountVolume (const juce::String& diskName);
    void mount();

    ManualClock& clock;
    TemporaryFolder folder;
    juce::File cardStore, mountPoint, secondMountPoint;

    juce::CriticalSection lock;
    bool pluggedIn = false;
    int modelId = 0;
    juce::uint64 generation = 0, stateRequests = 0;
    juce::StringArray otherPorts, portsOpened;
    Timing timing;
    Faults faults;
    int malformedCount = 0;
    juce::int64 clockOffsetMs = 0;
    bool clockFollowsSetting = true;
    juce::uint8 transport = 1;
    CardState cardState = Idle;
    bool writeProtected = false;
    juce::uint64 capacity = 31914983424ull, used = 1073741824ull;
    juce::String diskName { "DULM USB MASS STORAGE" };
    bool secondPartition = false, volumeShown = false, diskShown = false, automounted = true;
    int mountsByProgram = 0, idleRequestsWhileMounted = 0;
    std::vector<OtherVolume> otherVolumes;
    juce::StringArray ejectedRoots;
    std::vector<Message> log;
    std::vector<juce::uint8> statesRequested;

    // The MIDI input thread: deliveries run there, one at a time, and the thread
    // letting the time pass waits for each, so a delivery's effects are there
    // before the time moves on.
    std::mutex deliveryLock;                // held while a delivery calls the program
    std::vector<Input*> openInputs;         // deliveryLock
    std::mutex queueLock;
    std::condition_variable queueChanged;
    std::deque<std::function<void()>> queue;
    bool stopping = false;
    std::thread inputThread;

    JUCE_DECLARE_NON_COPYABLE (SimulatedMixer)
};

} // namespace voxlane_test
