/*
 * Plays a mixer with a memory card, on simulated MIDI ports and with a folder as the card. A
 * message sent to an Output reaches receive, which decodes it, builds a reply and schedules it on
 * the manual clock; when it is due, deliver has the input thread call the started inputs. Card
 * requests are scheduled likewise and move the folder between its store and the mount point, which
 * scanVolumes lists. Nothing scheduled happens until someone moves the clock. The state is guarded
 * by lock, the open inputs by deliveryLock and the tasks by queueLock; generation voids what was
 * scheduled before an unplug.
 */
#include "SimulatedMixer.h"
#include "MIDI/vzmsg/vzmsg.h"
#include "MIDI/vzmsg/vzmsg_ctl.h"
#include "MIDI/vzmsg/vzmsg_midi.h"

#include <future>

namespace voxlane_test
{

namespace
{
    const char* const portNames[2][2] = { { "Kettora Prime", "Kettora Prime CONTROL" },
                                          { "Kettora Lite", "Kettora Lite CONTROL" } };

    // Encodes into a buffer of the largest frame size, then cuts it to the length written. A
    // payload the codec refuses gives an empty frame.
    std::vector<juce::uint8> frameOf (const std::vector<juce::uint8>& payload)
    {
        std::vector<juce::uint8> frame (VZMSG_MIDI_MAX_FRAME);
        size_t length = 0;

        if (vzmsg_midi_encode (payload.data(), payload.size(), frame.data(), frame.size(), &length) != 0)
            return {};

        frame.resize (length);
        return frame;
    }

    // Appends tag, type and the value with its lowest byte first; the type is the index into the
    // width table, so it must be below 6. With a two-byte type, 0x0102 is added as 02 01.
    void appendInteger (std::vector<juce::uint8>& payload, juce::uint8 tag, juce::uint8 type, juce::uint64 value)
    {
        static const int widths[] = { 0, 0, 1, 2, 4, 8 };
        payload.push_back (tag);
        payload.push_back (type);

        for (int i = 0; i < widths[type]; ++i)
            payload.push_back ((juce::uint8) (value >> (8 * i)));
    }

    // Differs from the name, so a port name passed where an identifier is due finds no port.
    juce::String identifierOf (const juce::String& name)     { return "sim:" + name; }
}

//==============================================================================
class SimulatedMixer::Input  : public Brevane::MidiPortProvider::Input
{
public:
    Input (SimulatedMixer& m, const juce::String& name, juce::MidiInputCallback& c)
        : mixer (m), portName (name), callback (c)
    {
        // The input thread holds this lock while it goes through openInputs and calls back, so the
        // list cannot change under it. For the same reason an input must not be opened, started or
        // closed from within a callback.
        const std::lock_guard<std::mutex> l (mixer.deliveryLock);
        mixer.openInputs.push_back (this);
    }

    // Like a system input: returns only once a delivery that is running has finished.
    ~Input() override
    {
        const std::lock_guard<std::mutex> l (mixer.deliveryLock);
        mixer.openInputs.erase (std::find (mixer.openInputs.begin(), mixer.openInputs.end(), this));
    }

    void start() override
    {
        const std::lock_guard<std::mutex> l (mixer.deliveryLock);
        started = true;
    }

    SimulatedMixer& mixer;
    const juce::String portName;
    juce::MidiInputCallback& callback;
    // Until start() is called, messages pass this input by.
    bool started = false;
};

class SimulatedMixer::Output  : public Brevane::MidiPortProvider::Output
{
public:
    Output (SimulatedMixer& m, const juce::String& name) : mixer (m), portName (name) {}

    // Runs on the sender's thread; the answer comes later, through the clock and the input thread.
    void sendMessageNow (const juce::MidiMessage& message) override     { mixer.receive (portName, message); }

    SimulatedMixer& mixer;
    const juce::String portName;
};

class SimulatedMixer::Ports  : public Brevane::MidiPortProvider
{
public:
    explicit Ports (SimulatedMixer& m) : mixer (m) {}

    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override     { return list(); }
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override    { return list(); }

    std::unique_ptr<Input> openInput (const juce::String& identifier, juce::MidiInputCallback& callback) override
    {
        // Looked up in the list as it is now, so a mixer port cannot be opened once the mixer is
        // unplugged. The caller then gets null and nothing is added to portsOpened.
        auto name = nameOf (identifier);

        if (name.isEmpty())
            return {};

        opened ("in: " + name);
        return std::make_unique<SimulatedMixer::Input> (mixer, name, callback);
    }

    std::unique_ptr<Output> openOutput (const juce::String& identifier) override
    {
        auto name = nameOf (identifier);

        if (name.isEmpty())
            return {};

        opened ("out: " + name);
        return std::make_unique<SimulatedMixer::Output> (mixer, name);
    }

private:
    void opened (const juce::String& what)
    {
        const juce::ScopedLock sl (mixer.lock);
        mixer.portsOpened.add (what);
    }

    juce::Array<juce::MidiDeviceInfo> list()
    {
        const juce::ScopedLock sl (mixer.lock);
        juce::Array<juce::MidiDeviceInfo> devices;

        for (auto& name : mixer.otherPorts)
            devices.add ({ name, identifierOf (name) });

        // Both ports of the current model come and go together with the plug.
        if (mixer.pluggedIn)
            for (auto* name : portNames[mixer.modelId])
                devices.add ({ name, identifierOf (name) });

        return devices;
    }

    juce::String nameOf (const juce::String& identifier)
    {
        for (auto& device : list())
            if (device.identifier == identifier)
                return device.name;

        return {};
    }

    SimulatedMixer& mixer;
};

class SimulatedMixer::Volumes  : public UsbVolumeList::Provider
{
public:
    explicit Volumes (SimulatedMixer& m) : mixer (m) {}

    juce::Array<UsbVolumeList::Volume> scan() override                  { return mixer.scanVolumes(); }
    juce::Result eject (const UsbVolumeList::Volume& v) override        { return mixer.ejectVolume (v); }
    juce::Result mountUnmounted (const juce::String& name) override     { return mixer.mountVolume (name); }

private:
    SimulatedMixer& mixer;
};

//==============================================================================
SimulatedMixer::SimulatedMixer (ManualClock& c)
    : clock (c),
      cardStore (folder.getChildFile ("card")),
      mountPoint (folder.getChildFile ("media/KETTORA")),
      secondMountPoint (folder.getChildFile ("media/KETTORA1"))
{
    // The card as the mixer formats it.
    cardStore.getChildFile ("SOUNDPAD").createDirectory();
    cardStore.getChildFile ("PODCAST").createDirectory();
    cardStore.getChildFile ("kettora.sys").replaceWithText ("settings");
    cardStore.getChildFile ("SOUNDPAD/kettora.ppl").replaceWithText ("<ppl/>");
    // Only the parent is made: the mount point itself appears when mount() moves the card folder
    // there.
    mountPoint.getParentDirectory().createDirectory();

    inputThread = std::thread ([this]
    {
        juce::Thread::setCurrentThreadName ("Simulated MIDI input");
        std::unique_lock<std::mutex> l (queueLock);

        for (;;)
        {
            // The thread wakes for a task or for the end. An empty queue after waking therefore
            // means stopping, and tasks still queued at that time are run before the thread
            // leaves.
            queueChanged.wait (l, [this] { return stopping || ! queue.empty(); });

            if (queue.empty())
                return;

            auto task = std::move (queue.front());
            queue.pop_front();
            // The queue is free while a task runs, so another thread can add to it during a long
            // callback.
            l.unlock();
            task();
            l.lock();
        }
    });
}

SimulatedMixer::~SimulatedMixer()
{
    {
        const std::lock_guard<std::mutex> l (queueLock);
        // Set under the lock, so the thread cannot miss it between testing its condition and
        // falling asleep.
        stopping = true;
    }

    queueChanged.notify_all();
    inputThread.join();
}

// The providers, and the ports they open, keep a reference to this mixer, so it must outlive them.
std::unique_ptr<Brevane::MidiPortProvider> SimulatedMixer::createPortProvider()   { return std::make_unique<Ports> (*this); }
std::unique_ptr<UsbVolumeList::Provider> SimulatedMixer::createVolumeProvider()   { return std::make_unique<Volumes> (*this); }

void SimulatedMixer::plugIn (int model)
{
    const juce::ScopedLock sl (lock);
    jassert (model == 0 || model == 1);
    modelId = model;
    pluggedIn = true;

    // A freshly plugged-in mixer starts from Idle whatever state it was left in, unless it has no
    // card.
    if (cardState != Empty)
        cardState = Idle;
}

void SimulatedMixer::unplug()
{
    const juce::ScopedLock sl (lock);
    pluggedIn = false;
    // Replies and card changes scheduled before this compare their own copy of the number when
    // they fall due, and drop out. They stay void even if the mixer has been plugged in again by
    // then.
    ++generation;
    hideVolume();
}

void SimulatedMixer::addOtherPort (const juce::String& name)
{
    const juce::ScopedLock sl (lock);
    otherPorts.add (name);
}

juce::StringArray SimulatedMixer::getPortsOpened()
{
    const juce::ScopedLock sl (lock);
    return portsOpened;
}

void SimulatedMixer::setTiming (const Timing& t)    { const juce::ScopedLock sl (lock); timing = t; }
void SimulatedMixer::setFaults (const Faults& f)    { const juce::ScopedLock sl (lock); faults = f; }

void SimulatedMixer::setClock (int offsetFromComputerMs, bool followsSetting)
{
    const juce::ScopedLock sl (lock);
    // The mixer's clock is the computer's time plus this offset. When clockFollowsSetting is
    // false, a time sent by the program is answered but leaves the offset alone.
    clockOffsetMs = offsetFromComputerMs;
    clockFollowsSetting = followsSetting;
}

// Sends the new value unasked, along the same path and with the same delay as a reply. It arrives
// once the clock has moved that far.
void SimulatedMixer::pressTransportKey (int value)
{
    const juce::ScopedLock sl (lock);
    transport = (juce::uint8) value;
    std::vector<juce::uint8> payload;
    appendInteger (payload, VZMSG_TAG_TRANSPORT, VZMSG_TYPE_UINT8, transport);
    scheduleDelivery (timing.replyDelayMs, frameOf (payload));
}

// The bytes go out as given, with no encoding or check, so a test can send a broken frame.
void SimulatedMixer::sendFrame (const std::vector<juce::uint8>& frame)
{
    const juce::ScopedLock sl (lock);
    scheduleDelivery (timing.replyDelayMs, frame);
}

void SimulatedMixer::sendItems (const std::vector<juce::uint8>& payload)
{
    sendFrame (frameOf (payload));
}

// Takes effect at once, without the delays of a requested change. Leaving the two app states takes
// the volume away, but entering one here does not show it; that is done by requestState.
void SimulatedMixer::setCardState (CardState s)
{
    const juce::ScopedLock sl (lock);
    cardState = s;

    if (s != AppWrite && s != AppRead)
        hideVolume();
}

SimulatedMixer::CardState SimulatedMixer::getCardState()        { const juce::ScopedLock sl (lock); return cardState; }
void SimulatedMixer::setWriteProtected (bool b)                 { const juce::ScopedLock sl (lock); writeProtected = b; }
void SimulatedMixer::setDiskName (const juce::String& name)     { const juce::ScopedLock sl (lock); diskName = name; }
void SimulatedMixer::setSecondPartition (bool b)                { const juce::ScopedLock sl (lock); secondPartition = b; }
bool SimulatedMixer::isVolumeShown()                            { const juce::ScopedLock sl (lock); return volumeShown; }
void SimulatedMixer::setAutomounted (bool b)                    { const juce::ScopedLock sl (lock); automounted = b; }
int SimulatedMixer::getMountsByProgram()                        { const juce::ScopedLock sl (lock); return mountsByProgram; }
int SimulatedMixer::getIdleRequestsWhileMounted()               { const juce::ScopedLock sl (lock); return idleRequestsWhileMounted; }
juce::StringArray SimulatedMixer::getEjectedRoots()             { const juce::ScopedLock sl (lock); return ejectedRoots; }
juce::File SimulatedMixer::getMountPoint() const                { return mountPoint; }
juce::File SimulatedMixer::getCardStore() const                 { return cardStore; }

void SimulatedMixer::setCapacity (juce::uint64 c, juce::uint64 u)
{
    const juce::ScopedLock sl (lock);
    capacity = c;
    used = u;
}

void SimulatedMixer::addOtherVolume (const juce::String& name, const juce::File& root)
{
    const juce::ScopedLock sl (lock);
    otherVolumes.push_back ({ name, root });
}

//==============================================================================
bool SimulatedMixer::isMixerPort (const juce::String& name) const
{
    // Call with lock held, as plugging in and unplugging change both fields.
    return pluggedIn && (name == portNames[modelId][0] || name == portNames[modelId][1]);
}

void SimulatedMixer::receive (const juce::String& portName, const juce::MidiMessage& message)
{
    std::vector<juce::uint8> frame (message.getRawData(), message.getRawData() + message.getRawDataSize());

    const juce::ScopedLock sl (lock);

    // A message to a port whose mixer is gone vanishes without an entry in the log.
    if (! isMixerPort (portName))
        return;

    // Logged before decoding, so frames the codec rejects can be seen in the log too.
    logFrame (true, frame);

    juce::uint8 payload[VZMSG_MIDI_MAX_PAYLOAD];
    size_t n = 0;

    if (vzmsg_midi_decode (frame.data(), frame.size(), payload, sizeof (payload), &n) != 0)
        return;

    vzmsg_t msg;
    vzmsg_init_read (&msg, payload, (juce::uint8) n);
    juce::uint8 tag = 0, type = 0;
    vzmsg_value_t value;

    // The program sends one item per message.
    if (vzmsg_next_item (&msg, &tag, &type, &value, nullptr) != 0)
        return;

    std::vector<juce::uint8> reply;

    switch (tag)
    {
        case VZMSG_TAG_VERSION:
            appendInteger (reply, VZMSG_TAG_VERSION, VZMSG_TYPE_UINT16, 0x0102);
            break;

        case VZMSG_TAG_TRANSPORT:
            appendInteger (reply, VZMSG_TAG_TRANSPORT, VZMSG_TYPE_UINT8, transport);
            break;

        case VZMSG_TAG_DATETIME:
        {
            uint16_t year = 0;
            uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;

            // The same tag reads and sets the clock; only a value of bytes that holds a date sets
            // it. If the clock reads 10:20:30 and the program sends 10:20:35, the offset becomes
            // 5000. The month goes down by one because juce::Time counts from 0.
            if (type == VZMSG_TYPE_BYTES && clockFollowsSetting
                 && vzmsg_ctl_get_datetime (value.bytes, value.length, &year, &month, &day, &hour, &minute, &second) == 0)
            {
                const juce::Time sent (year, month - 1, day, hour, minute, second, 0, true);
                clockOffsetMs = sent.toMilliseconds() - clock.getCurrentTime().toMilliseconds();
            }

            // Built after the setting, so the program sees whether its time was taken over.
            reply = mixerTimeItem();
            break;
        }

        case VZMSG_TAG_SD_CAPACITY:
            appendInteger (reply, VZMSG_TAG_SD_CAPACITY, VZMSG_TYPE_UINT64, capacity);
            appendInteger (reply, VZMSG_TAG_SD_USED, VZMSG_TYPE_UINT64, used);

            // The short report leaves out this one item; the others keep their order.
            if (! faults.shortCardReport)
                appendInteger (reply, VZMSG_TAG_SD_WRITEPROTECT, VZMSG_TYPE_UINT8, writeProtected ? 1 : 0);

            appendInteger (reply, VZMSG_TAG_SD_STATE, VZMSG_TYPE_UINT8, cardState);
            break;

        case VZMSG_TAG_SD_STATE:
            // Answered with the state as it is; a requested change comes later.
            appendInteger (reply, VZMSG_TAG_SD_STATE, VZMSG_TYPE_UINT8, cardState);

            // Without a one-byte value the message is a plain question. The reply above already
            // holds the old state, so what the request changes cannot show in it.
            if (type == VZMSG_TYPE_UINT8)
                requestState ((juce::uint8) value.integer);
            break;

        case VZMSG_TAG_CONFIG_SAVE:
        case VZMSG_TAG_CONFIG_LOAD:
            appendInteger (reply, tag, VZMSG_TYPE_NONE, 0);
            break;

        default:
            // Other tags get no reply at all, though they are in the log.
            return;
    }

    answer (tag, type, reply);
}

void SimulatedMixer::answer (juce::uint8 tag, juce::uint8 type, const std::vector<juce::uint8>& payload)
{
    // Faults apply to the tag in onlyTag, or to any tag when it is 0. With onlyStateRequests they
    // are narrowed to messages that ask for a card state, leaving questions about the state
    // answered normally.
    const bool faulty = (faults.onlyTag == 0 || faults.onlyTag == tag)
                         && (! faults.onlyStateRequests || (tag == VZMSG_TAG_SD_STATE && type == VZMSG_TYPE_UINT8));

    if (faulty && faults.silent)
        return;

    // A faulty reply is either the proper payload, a fixed item without a value, or an empty
    // payload. The faults below can still damage or delay the resulting frame.
    auto frame = frameOf (! faulty || faults.answerWith == Answer::asAsked ? payload
                          : faults.answerWith == Answer::bareAcknowledgement ? std::vector<juce::uint8> { 0x40, VZMSG_TYPE_NONE }
                                                                            : std::vector<juce::uint8>());

    if (faulty && faults.malformedReplies)
    {
        // The count runs on across replies, so the fourth malformed one is broken like the first.
        switch (malformedCount++ % 3)
        {
            case 0:  frame[3] = 0x24; break;                        // another product's header
            case 1:  frame.pop_back(); break;                       // no end byte
            default: frame.resize (VZMSG_MIDI_HEADER_SIZE); break;  // cut short
        }
    }

    // The late delay replaces the usual one; it is not added to it.
    scheduleDelivery (faulty && faults.lateReplyMs > 0 ? faults.lateReplyMs : timing.replyDelayMs, std::move (frame));
}

// Call with lock held. Each request is recorded, also one that is refused below, and the change
// itself is left to the clock. The copy of generation taken here lets a scheduled change notice an
// unplug.
void SimulatedMixer::requestState (juce::uint8 wanted)
{
    statesRequested.push_back (wanted);
    const auto cycle = generation;

    // The latest request wins: a change still on its way is dropped.
    const auto request = ++stateRequests;

    if (wanted == Idle)
    {
        // Counted before hideVolume() clears the flag; it shows how often the program gave the
        // card back without ejecting it first.
        if (volumeShown)
            ++idleRequestsWhileMounted;

        // The mixer takes its card back, whether or not the computer let go of it.
        hideVolume();

        if (cardState == AppWrite || cardState == AppRead)
        {
            clock.schedule (timing.idleStateDelayMs, [this, cycle]
            {
                const juce::ScopedLock l (lock);

                // Checked again when due: a card that a test has meanwhile set to Empty or Busy
                // keeps that state.
                if (cycle == generation && (cardState == AppWrite || cardState == AppRead))
                    cardState = Idle;
            });
        }

        return;
    }

    if (wanted != AppWrite && wanted != AppRead)
        return;

    // No card, a busy mixer or a locked card for writing: the request is answered and nothing happens.
    if (cardState == Empty || cardState == Busy || cardState == None
         || (wanted == AppWrite && writeProtected) || faults.neverReachesRequestedState)
        return;

    // Two delays follow each other: with 300 ms for the state and 2000 ms for the volume, the
    // state changes 300 ms after the request and the disk appears at 2300 ms. Each step checks
    // again that no unplug or newer request came in between.
    clock.schedule (timing.appStateDelayMs, [this, cycle, request, wanted]
    {
        const juce::ScopedLock l (lock);

        if (cycle != generation || request != stateRequests || cardState == Empty || cardState == Busy)
            return;

        cardState = (CardState) wanted;

        // The state is still reported as reached, but no disk follows it.
        if (faults.volumeNeverAppears)
            return;

        clock.schedule (timing.volumeDelayMs, [this, cycle, request, wanted]
        {
            const juce::ScopedLock l2 (lock);

            if (cycle == generation && request == stateRequests && cardState == wanted)
                showVolume();
        });
    });
}

void SimulatedMixer::showVolume()
{
    // A disk can be present without being mounted. With automounting off it stays that way until
    // mountVolume() is called.
    diskShown = true;

    if (automounted)
        mount();
}

void SimulatedMixer::mount()
{
    if (volumeShown)
        return;

    // The folder is moved, not copied, so files the program writes at the mount point are on the
    // card when it is moved back. The early return above keeps a second call from moving it again.
    cardStore.moveFileTo (mountPoint);

    if (secondPartition)
        secondMountPoint.createDirectory();

    volumeShown = true;
}

void SimulatedMixer::hideVolume()
{
    // Cleared even when nothing is mounted, so that a disk waiting to be mounted goes away too.
    diskShown = false;

    if (! volumeShown)
        return;

    mountPoint.moveFileTo (cardStore);
    // Unlike the card, the second partition is not kept: the next mount starts it empty.
    secondMountPoint.deleteRecursively();
    volumeShown = false;
}

juce::Result SimulatedMixer::mountVolume (const juce::String& name)
{
    const juce::ScopedLock sl (lock);

    // Having nothing to mount counts as success, so an ok result does not prove that a volume
    // appeared. The name may be just a part of the disk's name.
    if (! diskShown || volumeShown || ! diskName.contains (name))
        return juce::Result::ok();

    if (faults.mountRefused)
        return juce::Result::fail ("Not authorized to perform operation");

    mount();
    // Mounts made by automounting are not counted here.
    ++mountsByProgram;
    return juce::Result::ok();
}

std::vector<juce::uint8> SimulatedMixer::mixerTimeItem()
{
    const auto ms = clock.getCurrentTime().toMilliseconds() + clockOffsetMs;
    // Rounds down to the whole second, also for times before 1970: 5250 becomes 5000, and -1
    // becomes -1000. A plain remainder would be negative there and round up.
    const juce::Time t (ms - (((ms % 1000) + 1000) % 1000));
    const auto year = t.getYear();
    // Seven bytes follow the length: the year with its low byte first, so 2024 is E8 07, then
    // month, day, hour, minute and second.
    return { VZMSG_TAG_DATETIME, VZMSG_TYPE_BYTES, 7, (juce::uint8) (year & 0xff), (juce::uint8) (year >> 8),
             (juce::uint8) (t.getMonth() + 1), (juce::uint8) t.getDayOfMonth(),
             (juce::uint8) t.getHours(), (juce::uint8) t.getMinutes(), (juce::uint8) t.getSeconds() };
}

// Call with lock held, because generation is read here. The frame is logged when it is due, not
// when it is scheduled, so its time in the log is that of its arrival.
void SimulatedMixer::scheduleDelivery (int delayMs, std::vector<juce::uint8> frame)
{
    const auto cycle = generation;

    clock.schedule (delayMs, [this, cycle, frame = std::move (frame)]
    {
        {
            const juce::ScopedLock sl (lock);

            if (cycle != generation || ! pluggedIn)
                return;

            logFrame (false, frame);
        }

        // Called after lock is released: deliver() waits for the input thread, which takes lock
        // itself, and the two would block each other.
        deliver (frame);
    });
}

// Blocks the thread that moves the clock until the callbacks have returned. A reply is therefore
// fully handled before time goes on, and an event signalled in a callback is seen by the wait that
// ran the action. The wait also keeps frame and done alive for the task, which holds them by
// reference.
void SimulatedMixer::deliver (const std::vector<juce::uint8>& frame)
{
    std::promise<void> done;
    auto finished = done.get_future();

    {
        const std::lock_guard<std::mutex> l (queueLock);

        queue.push_back ([this, &frame, &done]
        {
            {
                // Held through the callbacks, which makes the destructor of an Input wait for
                // them.
                const std::lock_guard<std::mutex> dl (deliveryLock);
                const juce::MidiMessage message (frame.data(), (int) frame.size());

                for (auto* input : openInputs)
                {
                    bool toMixerPort;

                    {
                        // Taken for the check alone, so a callback runs without it and other
                        // threads can send to the mixer meanwhile.
                        const juce::ScopedLock sl (lock);
                        toMixerPort = isMixerPort (input->portName);
                    }

                    if (input->started && toMixerPort)
                        input->callback.handleIncomingMidiMessage (nullptr, message);
                }
            }

            done.set_value();
        });
    }

    queueChanged.notify_all();
    finished.wait();
}

void SimulatedMixer::logFrame (bool fromProgram, const std::vector<juce::uint8>& frame)
{
    // The last three values stay as they are when the frame is too short to unpack.
    Message m { clock.getMilliseconds(), fromProgram, frame, 0, 0xff, 0 };

    // Unpacked here without the codec, whose debug lines are what tests read of
    // the program; a broken frame is logged as it is.
    std::vector<juce::uint8> payload;

    if (frame.size() > 6)
    {
        // Five bytes before the data and one after it are left out, and each data byte carries 7
        // bits. A frame of 10 bytes has 28 bits, which give 3 whole bytes; the 4 bits left over
        // are padding.
        const auto bits = 7 * (frame.size() - 6);

        for (size_t i = 0; 8 * (i + 1) <= bits; ++i)
        {
            juce::uint8 byte = 0;

            for (size_t j = 0; j < 8; ++j)
            {
                const auto bit = 8 * i + j;

                // Bits are packed lowest first: bit 8, the lowest of the second payload byte, is
                // bit 1 of frame[6].
                if (((frame[5 + bit / 7] >> (bit % 7)) & 1) != 0)
                    byte = (juce::uint8) (byte | (1u << j));
            }

            payload.push_back (byte);
        }
    }

    if (payload.size() >= 2)
    {
        m.tag = payload[0];
        m.type = payload[1];
        static const size_t widths[] = { 0, 0, 1, 2, 4, 8 };

        // Only the first item is unpacked, with its lowest byte first. A type outside the table or
        // a value cut short leaves the value at 0; the raw frame still has the bytes.
        if (m.type < std::size (widths) && payload.size() >= 2 + widths[m.type])
            for (size_t i = 0; i < widths[m.type]; ++i)
                m.value |= (juce::uint64) payload[2 + i] << (8 * i);
    }

    log.push_back (m);
}

std::vector<SimulatedMixer::Message> SimulatedMixer::getLog()   { const juce::ScopedLock sl (lock); return log; }
void SimulatedMixer::clearLog()
{
    // Starts the records and counters afresh between test steps. The card, its state and the list
    // of opened ports stay as they are.
    const juce::ScopedLock sl (lock);
    log.clear();
    statesRequested.clear();
    ejectedRoots.clear();
    mountsByProgram = 0;
    idleRequestsWhileMounted = 0;
}

std::vector<juce::uint8> SimulatedMixer::getStatesRequested()   { const juce::ScopedLock sl (lock); return statesRequested; }

std::vector<juce::uint8> SimulatedMixer::getTagsReceived()
{
    std::vector<juce::uint8> tags;

    // Works on a copy of the log, so lock is not held during the loop. Tags come in the order
    // received, with repeats.
    for (auto& m : getLog())
        if (m.fromProgram)
            tags.push_back (m.tag);

    return tags;
}

int SimulatedMixer::countReceived (juce::uint8 tag)
{
    auto tags = getTagsReceived();
    return (int) std::count (tags.begin(), tags.end(), tag);
}

//==============================================================================
juce::Array<UsbVolumeList::Volume> SimulatedMixer::scanVolumes()
{
    const juce::ScopedLock sl (lock);
    juce::Array<UsbVolumeList::Volume> volumes;
    int number = 1;

    for (auto& other : otherVolumes)
    {
        if (! other.ejected)
            volumes.add ({ other.root.getFullPathName() + ": " + other.diskName, other.root.getFullPathName(), number });

        // Counted for ejected volumes too, so the rest keep their disk numbers: with the second of
        // three ejected, the list has 1 and 3, and the card has 4.
        ++number;
    }

    if (volumeShown)
    {
        volumes.add ({ mountPoint.getFullPathName() + ": " + diskName, mountPoint.getFullPathName(), number });

        // Both partitions carry the same number, as they are on one disk.
        if (secondPartition)
            volumes.add ({ secondMountPoint.getFullPathName() + ": " + diskName, secondMountPoint.getFullPathName(), number });
    }

    return volumes;
}

juce::Result SimulatedMixer::ejectVolume (const UsbVolumeList::Volume& volume)
{
    // This lock can be taken again by the same thread, which the call to unplug() below relies on.
    const juce::ScopedLock sl (lock);
    const juce::File root (volume.rootPath);

    if (volumeShown && (root == mountPoint || (secondPartition && root == secondMountPoint)))
    {
        // A refused eject changes nothing: the volume stays mounted and is not recorded.
        if (faults.ejectRefused)
            return juce::Result::fail ("Could not unmount /dev/sdb1: target is busy");

        // Ejecting one volume of the disk takes the whole disk away.
        hideVolume();
        ejectedRoots.add (volume.rootPath);

        // As a drive powered off instead of ejected takes its whole USB device.
        if (faults.unplugsOnEject)
            unplug();

        return juce::Result::ok();
    }

    for (auto& other : otherVolumes)
    {
        // An ejected volume is skipped, so ejecting it a second time ends in the failure below.
        if (! other.ejected && other.root == root)
        {
            other.ejected = true;
            ejectedRoots.add (volume.rootPath);
            return juce::Result::ok();
        }
    }

    return juce::Result::fail ("no such volume");
}

} // namespace voxlane_test
