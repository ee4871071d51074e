#include "KettoraManager.h"
#include "App/Application.h"
#include "App/Settings/SettingKeys.h"
#include "Engine/tracktion_engine.h"
#include "MIDI/vzmsg/vzmsg_ctl.h"
#include "MIDI/vzmsg/vzmsg_midi.h"

namespace Brevane
{

namespace
{
    // The mixer's timing, as its firmware expects it.
    constexpr int replyTimeoutMs = 100;
    constexpr int idleSettleMs = 1000;
    constexpr int appSettleMs = 4000;
    constexpr int statePollMs = 500;
    constexpr int stateWaitMs = 5000;
    constexpr int volumePollMs = 300;
    constexpr int volumeWaitMs = 5000;
    constexpr int pauseBeforeEjectMs = 1000;
    constexpr int ejectPollMs = 100;

    // To the debug output, unless a logger is installed.
    void log (const juce::String& text)
    {
        juce::Logger::writeToLog ("KettoraManager: " + text);
    }

    const char* stateName (juce::uint8 state)
    {
        static const char* const names[] = { "None", "Empty", "Idle", "Busy", "App Write", "App Read" };
        return state < std::size (names) ? names[state] : "";
    }

    bool isInteger (juce::uint8 type)
    {
        return type >= VZMSG_TYPE_UINT8 && type <= VZMSG_TYPE_UINT64;
    }

    bool nameMatches (const juce::String& name, const KettoraManager::DeviceModel& model)
    {
        return name.startsWith (model.controlPortName) || name.startsWith (model.portName)
            || name.endsWith (model.controlPortName) || name.endsWith (model.portName);
    }

    juce::AudioDeviceManager* getApplicationAudioDeviceManager()
    {
        if (auto* app = dynamic_cast<Application*> (juce::JUCEApplicationBase::getInstance()))
            if (app->engine != nullptr)
                return &app->engine->getDeviceManager().deviceManager;

        return nullptr;
    }
}

struct KettoraManager::Item
{
    juce::uint8 tag = 0, type = 0;
    vzmsg_value_t value {};
};

KettoraManager::KettoraManager()  : KettoraManager (Connections()) {}

KettoraManager::KettoraManager (Connections c)
    : models { { 0, "Kettora Prime", "Kettora Prime CONTROL" },
               { 1, "Kettora Lite", "Kettora Lite CONTROL" } },
      ports (c.ports != nullptr ? std::move (c.ports) : MidiPortProvider::createSystemProvider()),
      clock (c.clock != nullptr ? std::move (c.clock) : DeviceLinkClock::getSystemClock()),
      getAudioDeviceManager (c.getAudioDeviceManager != nullptr ? std::move (c.getAudioDeviceManager)
                                                                : getApplicationAudioDeviceManager),
      volumeList (c.volumes != nullptr ? std::move (c.volumes) : UsbVolumeList::createSystemProvider())
{
    automaticClockSync = tracktion_engine::ApplicationSettings::getInstance()
                             ->getBoolValue (SettingKeys::automaticallySyncTime, false);

    for (auto& volume : volumeList.getVolumes())
        log ("volume " + volume.deviceNumber.toString());
}

KettoraManager::~KettoraManager()
{
    stopTimer();
    *alive = false;
    dropPorts();
}

void KettoraManager::addListener (Listener* l)
{
    if (l != nullptr)
        listeners.add (l);
}

void KettoraManager::removeListener (Listener* l)
{
    if (l != nullptr)
        listeners.remove (l);
}

void KettoraManager::postToMessageThread (std::function<void (KettoraManager&)> f)
{
    // The manager is deleted on the message thread, so a call that finds it alive there may use it.
    juce::MessageManager::callAsync ([this, stillAlive = alive, f = std::move (f)]
    {
        if (*stillAlive)
            f (*this);
    });
}

//==============================================================================
void KettoraManager::timerCallback()
{
    refreshPorts();

    if (! hasOutput() || storageAccessPaused)
        return;

    if (! sendQuery (VZMSG_TAG_VERSION))
    {
        dropPorts();
        currentModelId = -1;
        log ("no answer: disconnected");
        postToMessageThread ([] (KettoraManager& m) { m.listeners.call ([&m] (Listener& l) { l.connectionStateChanged (m); }); });
        return;
    }

    if (automaticClockSync && ! clockSynced)
        syncDeviceTime();

    sendQuery (VZMSG_TAG_TRANSPORT);

    if (! sendQuery (VZMSG_TAG_SD_CAPACITY))
        listeners.call ([this] (Listener& l) { l.sdCardStatusChanged (*this, 0, 0, false, None); });
}

bool KettoraManager::hasOutput() const
{
    const juce::ScopedLock sl (sendLock);
    return midiOutput != nullptr;
}

void KettoraManager::dropPorts()
{
    std::unique_ptr<MidiPortProvider::Input> oldInput;

    {
        const juce::ScopedLock sl (inputLock);
        oldInput = std::move (midiInput);
    }

    // Deleted without the input lock: the input waits for a delivery that is
    // running, and that delivery may be waiting for the input lock.
    oldInput.reset();

    const juce::ScopedLock sl (sendLock);
    midiOutput.reset();
}

void KettoraManager::refreshPorts()
{
    bool needsInput;

    {
        const juce::ScopedLock sl (inputLock);
        needsInput = midiInput == nullptr;
    }

    if (needsInput)
    {
        for (auto& device : ports->getAvailableInputs())
        {
            for (auto& model : models)
            {
                if (! nameMatches (device.name, model))
                    continue;

                if (auto input = ports->openInput (device.identifier, *this))
                {
                    auto* opened = input.get();
                    std::unique_ptr<MidiPortProvider::Input> previous;

                    {
                        const juce::ScopedLock sl (inputLock);
                        previous = std::exchange (midiInput, std::move (input));
                    }

                    // Both outside the input lock, which a delivery on the previous input may be waiting for.
                    previous.reset();
                    opened->start();
                    break;
                }
            }
        }
    }

    if (hasOutput())
        return;

    for (auto& device : ports->getAvailableOutputs())
    {
        for (auto& model : models)
        {
            if (! nameMatches (device.name, model))
                continue;

            if (auto output = ports->openOutput (device.identifier))
            {
                {
                    const juce::ScopedLock sl (sendLock);
                    midiOutput = std::move (output);
                }

                currentModelId = model.id;
                log ("connected: " + device.name);
                postToMessageThread ([] (KettoraManager& m) { m.listeners.call ([&m] (Listener& l) { l.connectionStateChanged (m); }); });
                break;
            }
        }
    }
}

KettoraManager::DeviceModel KettoraManager::getCurrentModel() const
{
    const int id = currentModelId;

    for (auto& model : models)
        if (model.id == id)
            return model;

    return {};
}

//==============================================================================
bool KettoraManager::isMidiInputThread() const noexcept
{
    return deliveringThread.load() == juce::Thread::getCurrentThreadId();
}

bool KettoraManager::sendMessage (const vzmsg_t& msg)
{
    if (isMidiInputThread())
    {
        jassertfalse;   // the answer would have to come through this very thread
        return false;
    }

    const juce::ScopedLock sl (sendLock);

    if (midiOutput == nullptr)
        return false;

    juce::uint8 frame[VZMSG_MIDI_MAX_FRAME];
    size_t frameLength = 0;

    if (vzmsg_midi_encode (msg.data, msg.length, frame, sizeof (frame), &frameLength) != 0)
    {
        log ("707:ERROR");
        return false;
    }

    // The mixer's next system-exclusive message is the answer, whatever it
    // carries: the contract promises no more. A message that came while nobody
    // waited answers nothing.
    replyEvent.reset();

    midiOutput->sendMessageNow (juce::MidiMessage (frame, (int) frameLength));

    return clock->wait (replyEvent, replyTimeoutMs);
}

bool KettoraManager::sendQuery (juce::uint8 tag)
{
    // Refused before the send lock is taken: its holder may be waiting for this thread.
    if (isMidiInputThread())
    {
        jassertfalse;
        return false;
    }

    if (! hasOutput())
        return false;

    juce::uint8 data[VZMSG_CAPACITY];
    vzmsg_t msg;
    vzmsg_init (&msg, data);
    vzmsg_add_query (&msg, tag);
    return sendMessage (msg);
}

bool KettoraManager::syncDeviceTime()
{
    const auto ms = clock->getCurrentTime().toMilliseconds();
    const juce::Time now (ms - (((ms % 1000) + 1000) % 1000));

    juce::uint8 data[VZMSG_CAPACITY];
    vzmsg_t msg;
    vzmsg_init (&msg, data);
    vzmsg_add_datetime (&msg, (uint16_t) now.getYear(), (uint8_t) (now.getMonth() + 1), (uint8_t) now.getDayOfMonth(),
                        (uint8_t) now.getHours(), (uint8_t) now.getMinutes(), (uint8_t) now.getSeconds());
    return sendMessage (msg);
}

//==============================================================================
void KettoraManager::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (inputLock);

    const auto* raw = message.getRawData();
    const auto size = message.getRawDataSize();

    if (size < 1 || raw[0] != 0xF0)
        return;

    // Any system-exclusive message answers the request that waits, even one
    // that fails to decode; the answer is signalled once its values are stored,
    // so that the sender finds them when it goes on.
    struct Answer
    {
        ~Answer()           { give(); }
        void give()         { if (! given) event.signal(); given = true; }

        juce::WaitableEvent& event;
        bool given = false;
    } answer { replyEvent };

    juce::uint8 payload[VZMSG_MIDI_MAX_PAYLOAD];
    size_t n = 0;

    if (vzmsg_midi_decode (raw, (size_t) size, payload, sizeof (payload), &n) != 0)
        return;

    // A 128-byte payload holds at most 64 items.
    Item items[VZMSG_MIDI_MAX_PAYLOAD / 2];
    int numItems = 0;
    vzmsg_t msg;
    vzmsg_init_read (&msg, payload, (juce::uint8) n);

    while (numItems < (int) std::size (items)
            && vzmsg_next_item (&msg, &items[numItems].tag, &items[numItems].type, &items[numItems].value, nullptr) == 0)
        ++numItems;

    const auto previousThread = deliveringThread.exchange (juce::Thread::getCurrentThreadId());

    bool cardReport = false;
    bool taken[std::size (items)] = {};

    for (int i = 0; i < numItems; ++i)
    {
        auto& item = items[i];

        if (taken[i])
            continue;

        const auto value = item.value.integer;

        switch (item.tag)
        {
            case VZMSG_TAG_VERSION:
                if (isInteger (item.type))
                    log ("version = " + juce::String ((unsigned) (value & 0xffff)));
                break;

            case VZMSG_TAG_TRANSPORT:
                if (isInteger (item.type))
                    handleTransport (value);
                break;

            case VZMSG_TAG_DATETIME:
                if (item.type == VZMSG_TYPE_BYTES)
                    handleClockReport (item.value);
                break;

            case VZMSG_TAG_SD_CAPACITY:
            {
                if (! isInteger (item.type))
                    break;

                log ("sd capacity = 0x" + juce::String::toHexString ((juce::int64) value));

                // The used bytes, the write-protect flag and the state follow,
                // found by their tags; a report without all three is not used.
                int used = -1, locked = -1, state = -1;

                for (int j = i + 1; j < numItems && items[j].tag != VZMSG_TAG_SD_CAPACITY; ++j)
                {
                    auto& next = items[j];
                    int* slot = next.tag == VZMSG_TAG_SD_USED ? &used
                              : next.tag == VZMSG_TAG_SD_WRITEPROTECT ? &locked
                              : next.tag == VZMSG_TAG_SD_STATE ? &state : nullptr;

                    if (slot != nullptr && *slot < 0 && isInteger (next.type))
                    {
                        *slot = j;
                        taken[j] = true;
                    }
                }

                if (used < 0 || locked < 0 || state < 0)
                {
                    log ("incomplete sd report ignored");
                    break;
                }

                sdCapacity = value;
                sdUsed = items[used].value.integer;
                writeProtected = items[locked].value.integer != 0;
                sdState = (juce::uint8) (items[state].value.integer & 0xff);
                ++stateReports;
                cardReport = true;
                break;
            }

            case VZMSG_TAG_SD_USED:
                if (isInteger (item.type))
                    log ("sd used = 0x" + juce::String::toHexString ((juce::int64) value));
                break;

            case VZMSG_TAG_SD_WRITEPROTECT:
                if (isInteger (item.type))
                    log ("sd write protect = " + juce::String ((int) (value != 0)));
                break;

            case VZMSG_TAG_SD_STATE:
                if (isInteger (item.type))
                {
                    sdState = (juce::uint8) (value & 0xff);
                    ++stateReports;
                    log (juce::String ("SD State: ") + stateName (sdState));
                }
                break;

            default:
                break;
        }
    }

    // The listeners are called after the sender may go on: they cannot delay an answer.
    answer.give();

    if (cardReport)
    {
        const auto capacity = sdCapacity.load(), used = sdUsed.load();
        const bool locked = writeProtected.load();
        const auto state = sdState.load();
        listeners.call ([&] (Listener& l) { l.sdCardStatusChanged (*this, capacity, used, locked, state); });
    }

    deliveringThread = previousThread;
}

void KettoraManager::handleTransport (juce::uint64 value)
{
    auto post = [this] (bool recording)
    {
        postToMessageThread ([recording] (KettoraManager& m)
        {
            m.listeners.call ([&m, recording] (Listener& l) { l.recordingStateChanged (m, recording); });
        });
    };

    const auto previous = lastTransport.load();

    switch (value)
    {
        case 1:
            log ("Transport: Stop");
            if (previous != 1)
                post (false);
            break;

        case 8:
            log ("record");
            if (previous != 8)
                post (true);
            break;

        case 9:
            log ("rec pause");
            post (false);
            break;

        default:
            return;
    }

    lastTransport = (juce::int64) value;
}

void KettoraManager::handleClockReport (const vzmsg_value_t& value)
{
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;

    if (vzmsg_ctl_get_datetime (value.bytes, value.length, &year, &month, &day, &hour, &minute, &second) != 0)
    {
        log ("866:ERROR");
        return;
    }

    const juce::Time mixerTime (year, month - 1, day, hour, minute, second, 0, true);
    const auto difference = clock->getCurrentTime().toMilliseconds() - mixerTime.toMilliseconds();

    // Either way: a mixer clock that runs ahead needs setting as much as one that lags.
    if (std::abs (difference) < 1000)
        clockSynced = true;

    if (year != 0)
        log ("mixer time " + mixerTime.formatted ("%Y/%m/%d %H:%M:%S"));
}

//==============================================================================
bool KettoraManager::setSdState (juce::uint8 state)
{
    jassert (! juce::MessageManager::existsAndIsCurrentThread());

    const juce::ScopedLock sl (sdLock);

    juce::uint8 data[VZMSG_CAPACITY];
    vzmsg_t msg;
    vzmsg_init (&msg, data);
    vzmsg_add_sd_state (&msg, state);

    const bool answered = sendMessage (msg);
    cardRequestUnanswered = ! answered;

    if (! answered)
        return false;

    clock->sleep (state == Idle ? idleSettleMs : appSettleMs);
    return true;
}

bool KettoraManager::waitForSdState (juce::uint8 state)
{
    return pollSdState ([state] (juce::uint8 reported) { return reported == state; });
}

bool KettoraManager::pollSdState (std::function<bool (juce::uint8)> isWanted)
{
    jassert (! juce::MessageManager::existsAndIsCurrentThread());

    const auto start = clock->getMilliseconds();

    // Only a report that came since: the last one may be from before the request.
    const auto reportsBefore = stateReports.load();

    for (;;)
    {
        clock->sleep (statePollMs);

        {
            const juce::ScopedLock sl (sdLock);

            if (hasOutput())
                sendQuery (VZMSG_TAG_SD_STATE);
        }

        if (stateReports.load() != reportsBefore && isWanted (sdState))
            return true;

        if (clock->getMilliseconds() - start >= stateWaitMs)
            return false;
    }
}

bool KettoraManager::prepareForWriting()    { return prepareStorage (AppWrite); }
bool KettoraManager::prepareForReading()    { return prepareStorage (AppRead); }

bool KettoraManager::prepareStorage (juce::uint8 state)
{
    if (isMidiInputThread())
    {
        jassertfalse;
        return false;
    }

    storageAccessPaused = true;
    setStorageProblem ({});

    // Where the card is now: a mixer still in App Write or App Read (an access
    // that did not end, say the program was killed during a job) may have its
    // volume on the computer already.
    const auto reportsBefore = stateReports.load();
    bool answered = false;

    {
        const juce::ScopedLock sl (sdLock);

        if (hasOutput())
            answered = sendQuery (VZMSG_TAG_SD_STATE);
    }

    // An answer that did not say where the card is tells nothing.
    const auto current = sdState.load();
    const bool leftExposed = answered && stateReports.load() != reportsBefore && (current == AppWrite || current == AppRead);

    volumeList.refresh();
    juce::Array<UsbVolumeList::Volume> present;

    for (auto& volume : volumeList.getVolumes())
        if (volume.name.contains (storageDiskName))
            present.add (volume);

    // Otherwise the card's volume must be one that appears now: a volume of
    // the same name that is already there belongs to another mixer or to an
    // earlier access.
    juce::StringArray before;

    if (! leftExposed)
    {
        for (auto& volume : present)
            before.add (volume.rootPath);
    }
    else if (current != state)
    {
        // The mixer cannot switch with its volume in use: ejected cleanly first.
        for (auto& volume : present)
        {
            auto ejected = volumeList.ejectVolume (volume);
            auto stillThere = [&]
            {
                for (auto& v : volumeList.getVolumes())
                    if (v.rootPath == volume.rootPath)
                        return true;

                return false;
            };

            // One taken away with another volume of its disk is no failure.
            if (ejected.failed() && stillThere())
            {
                setStorageProblem (getEjectFailureText (ejected.getErrorMessage()));
                storageAccessPaused = false;
                return false;
            }
        }
    }

    {
        const juce::ScopedLock sl (rootLock);
        volumesBeforeRequest = before;
    }

    // A mixer already where it is wanted is not asked again: its volume is used as it is.
    const bool reached = (leftExposed && current == state) || (setSdState (state) && waitForSdState (state));
    storageAccessPaused = false;

    if (! reached)
    {
        log ("sd card did not reach " + juce::String (stateName (state)));
        return false;
    }

    if (! waitForStorageVolume())
    {
        log ("sd card volume did not appear");
        return false;
    }

    postToMessageThread ([] (KettoraManager& m) { m.closeAudioDeviceForCardAccess(); });
    return true;
}

bool KettoraManager::waitForStorageVolume()
{
    const auto start = clock->getMilliseconds();

    for (;;)
    {
        clock->sleep (volumePollMs);
        const auto path = findStorageVolumePath();

        if (path.isNotEmpty() && juce::File (path).isDirectory())
        {
            setDeviceRoot (juce::URL (juce::File (path)));
            return true;
        }

        // A mount that was refused is not tried again and again.
        if (getStorageProblem().isNotEmpty() || clock->getMilliseconds() - start >= volumeWaitMs)
            return false;
    }
}

juce::String KettoraManager::findStorageVolumePath()
{
    juce::StringArray before;

    {
        const juce::ScopedLock sl (rootLock);
        before = volumesBeforeRequest;
    }

    auto find = [this, &before]
    {
        for (auto& volume : volumeList.getVolumes())
            if (volume.name.contains (storageDiskName) && ! before.contains (volume.rootPath))
                return volume.rootPath;

        return juce::String();
    };

    volumeList.refresh();
    auto path = find();

    if (path.isNotEmpty())
        return path;

    // Nobody mounted it (no automounter on this desktop): the program does.
    auto mounted = volumeList.mountUnmounted (storageDiskName);

    if (mounted.failed())
    {
        log ("mounting failed: " + mounted.getErrorMessage());
        setStorageProblem (TRANS ("The SD card could not be mounted: XREASONX").replace ("XREASONX", mounted.getErrorMessage()));
        return {};
    }

    return find();
}

bool KettoraManager::releaseStorage()
{
    if (isMidiInputThread())
    {
        jassertfalse;
        return false;
    }

    jassert (! juce::MessageManager::existsAndIsCurrentThread());
    setStorageProblem ({});

    // Decided on the mixer's answer now rather than on its last report, which
    // may be older than a card state the mixer reached after a prepare gave up.
    // A mixer that is there but does not answer, or did not answer the last
    // card request (which it may still carry out, and whose late answer looks
    // like the answer to this query), gets the whole release.
    // An answer that does not carry the card's state counts as none.
    bool connected, answered = false;
    const auto reportsBefore = stateReports.load();

    {
        const juce::ScopedLock sl (sdLock);
        connected = hasOutput();

        if (connected)
            answered = sendQuery (VZMSG_TAG_SD_STATE) && stateReports.load() != reportsBefore;
    }

    const auto state = sdState.load();

    if (! cardRequestUnanswered && (answered || ! connected) && (state == Idle || state == Busy))
    {
        setDeviceRoot ({});
        postToMessageThread ([] (KettoraManager& m) { m.reopenAudioDeviceAfterCardAccess(); });
        return state == Idle;
    }

    storageAccessPaused = true;
    volumeList.refresh();
    clock->sleep (pauseBeforeEjectMs);

    while (volumeList.isEjecting())
        clock->sleep (ejectPollMs);

    // The card never goes back to the mixer while the computer still has it
    // mounted: the mixer would write to it under the file system's feet.
    const auto ejected = ejectCardVolume();
    setDeviceRoot ({});

    if (ejected.failed())
    {
        log ("eject failed: " + ejected.getErrorMessage());
        setStorageProblem (getEjectFailureText (ejected.getErrorMessage()));
        storageAccessPaused = false;
        postToMessageThread ([] (KettoraManager& m) { m.reopenAudioDeviceAfterCardAccess(); });
        return false;
    }

    // The Idle request goes on the freshest state there is: a mixer that
    // began recording takes no Idle request, and the query above may have been
    // answered by some other message, late, or not at all.
    if (connected && stateReports.load() == reportsBefore)
        pollSdState ([] (juce::uint8) { return true; });

    if (sdState.load() == Busy)
    {
        log ("sd card busy: no Idle requested");
        storageAccessPaused = false;
        postToMessageThread ([] (KettoraManager& m) { m.reopenAudioDeviceAfterCardAccess(); });
        return false;
    }

    const bool result = setSdState (Idle) && waitForSdState (Idle);

    // Unless the mixer went on to record, it has not said that it holds the card again.
    if (! result && sdState.load() != Busy)
    {
        log ("sd card not confirmed back with the mixer");
        setStorageProblem (TRANS ("The mixer did not confirm that it took the SD card back, so the card may still be held by the computer."));
    }

    storageAccessPaused = false;
    postToMessageThread ([] (KettoraManager& m) { m.reopenAudioDeviceAfterCardAccess(); });
    return result;
}

juce::Result KettoraManager::ejectCardVolume()
{
    juce::String root;
    juce::StringArray before;

    {
        const juce::ScopedLock sl (rootLock);
        root = deviceRoot.isEmpty() ? juce::String() : deviceRoot.getLocalFile().getFullPathName();
        before = volumesBeforeRequest;
    }

    // Only the volume this access used, or when none was found, one that
    // appeared after the request: another mixer's card stays mounted.
    auto isOurs = [&] (const UsbVolumeList::Volume& volume)
    {
        return volume.name.contains (storageDiskName)
                && (root.isNotEmpty() ? juce::File (volume.rootPath) == juce::File (root)
                                      : ! before.contains (volume.rootPath));
    };

    // Ejecting one volume takes the disk's others with it; what is left is tried again.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        volumeList.refresh();
        auto volumes = volumeList.getVolumes();
        auto* ours = std::find_if (volumes.begin(), volumes.end(), isOurs);

        if (ours == volumes.end())
            return juce::Result::ok();

        auto ejected = volumeList.ejectVolume (*ours);

        if (ejected.failed())
            return ejected;
    }

    return juce::Result::fail (TRANS ("It is still mounted."));
}

juce::String KettoraManager::getEjectFailureText (const juce::String& reason)
{
    return TRANS ("The SD card could not be ejected, so the mixer did not get it back: XREASONX").replace ("XREASONX", reason)
             + "\n" + TRANS ("Eject the card on this computer (in the file manager, for instance) before the mixer uses it again.");
}

void KettoraManager::setStorageProblem (const juce::String& text)
{
    const juce::ScopedLock sl (rootLock);
    storageProblem = text;
}

juce::String KettoraManager::getStorageProblem() const
{
    const juce::ScopedLock sl (rootLock);
    return storageProblem;
}

void KettoraManager::setDeviceRoot (const juce::URL& root)
{
    const juce::ScopedLock sl (rootLock);
    deviceRoot = root;
}

juce::URL KettoraManager::getDeviceRoot() const
{
    const juce::ScopedLock sl (rootLock);
    return deviceRoot;
}

juce::URL KettoraManager::getDeviceSoundPadFolder() const
{
    return getDeviceRoot().getChildURL ("SOUNDPAD");
}

juce::URL KettoraManager::getPadListFile() const
{
    return getDeviceSoundPadFolder().getChildURL ("kettora.ppl");
}

void KettoraManager::closeAudioDeviceForCardAccess()
{
    auto* devices = getAudioDeviceManager();

    if (devices == nullptr || devices->getCurrentAudioDevice() == nullptr)
        return;

    listeners.call ([this] (Listener& l) { l.audioDeviceWillClose (*this); });
    devices->closeAudioDevice();
    audioDeviceClosed = true;
}

void KettoraManager::reopenAudioDeviceAfterCardAccess()
{
    if (! audioDeviceClosed)
        return;

    if (auto* devices = getAudioDeviceManager())
        devices->restartLastAudioDevice();

    audioDeviceClosed = false;
    listeners.call ([this] (Listener& l) { l.audioDeviceReopened (*this); });
}

} // namespace Brevane
