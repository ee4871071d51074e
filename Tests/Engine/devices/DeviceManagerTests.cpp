/*
 * Checks how an engine's device manager picks, saves, restores and closes its audio device, using
 * a null device so that no sound card is needed. Callbacks run away from the message thread and
 * report through atomics, while the test pumps messages until a condition holds or time runs out.
 * The signal test feeds sines into the null device, reads back the captured output and measures
 * it, so routing and mixing show up as numbers. EngineOnFolder lets a second engine start from the
 * settings the first one left.
 */
#include <gtest/gtest.h>

#include "Support/MessagePump.h"
#include "Support/TestEngine.h"

#include <atomic>
#include <cmath>
#include <optional>

using namespace tracktion_engine;
using voxlane_test::pumpMessagesUntil;

namespace
{
    /** Copies input i to output i; counts calls and device starts/stops. Optionally
        lingers in every block, to widen the window for races with the message thread. */
    struct CopyInputsCallback  : public juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const* ins, int numIns, float* const* outs, int numOuts,
                                               int numSamples, const juce::AudioIODeviceCallbackContext&) override
        {
            // Stays true until the last statement of the block, so a test can tell whether it
            // caught the callback in the middle of its work.
            inside = true;

            for (int ch = 0; ch < numOuts; ++ch)
            {
                // Outputs without a matching input are cleared, because a callback has to fill
                // every output it is given. With 12 inputs and 2 outputs both are copies.
                if (ch < numIns)
                    juce::FloatVectorOperations::copy (outs[ch], ins[ch], numSamples);
                else
                    juce::FloatVectorOperations::clear (outs[ch], numSamples);
            }

            if (lingerMs > 0)
                juce::Thread::sleep (lingerMs);

            // Counted before the flag is cleared, so once the flag reads false after a removal the
            // count has settled.
            ++calls;
            inside = false;
        }

        void audioDeviceAboutToStart (juce::AudioIODevice*) override    { ++starts; }
        void audioDeviceStopped() override                              { ++stops; }

        // A plain int, so it has to be set before the callback is attached. The one in
        // ConstantCallback is atomic because a test changes it while blocks are running.
        int lingerMs = 0;
        std::atomic<bool> inside { false };
        std::atomic<int> calls { 0 }, starts { 0 }, stops { 0 };
    };

    /** Writes a constant into every output, optionally lingering in each block. */
    struct ConstantCallback  : public juce::AudioIODeviceCallback
    {
        explicit ConstantCallback (float v) : value (v) {}

        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const* outs, int numOuts,
                                               int numSamples, const juce::AudioIODeviceCallbackContext&) override
        {
            inside = true;

            for (int ch = 0; ch < numOuts; ++ch)
                juce::FloatVectorOperations::fill (outs[ch], value, numSamples);

            if (lingerMs > 0)
                juce::Thread::sleep (lingerMs);

            ++calls;
            inside = false;
        }

        void audioDeviceAboutToStart (juce::AudioIODevice*) override    {}
        void audioDeviceStopped() override                              { ++stops; }

        const float value;
        std::atomic<int> lingerMs { 0 }, calls { 0 }, stops { 0 };
        std::atomic<bool> inside { false };
    };

    /** Stand-in for a sound card that is listed but cannot be opened. */
    struct BrokenDeviceType  : public juce::AudioIODeviceType
    {
        // Offers one device and names it as the default, so the manager has a reason to try it.
        // Since createDevice returns null, each attempt to open it fails.
        BrokenDeviceType() : juce::AudioIODeviceType ("Broken Audio") {}

        void scanForDevices() override                                  {}
        juce::StringArray getDeviceNames (bool) const override          { return { "Broken Device" }; }
        int getDefaultDeviceIndex (bool) const override                 { return 0; }
        int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return -1; }
        bool hasSeparateInputsAndOutputs() const override               { return false; }
        juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return nullptr; }
    };

    struct Behaviour  : public EngineBehaviour
    {
        // With the first switch off, a test can put saved settings and extra device types in place
        // and then call initialise itself.
        Behaviour (bool autoInit, bool systemTypes) : autoInitialise (autoInit), addSystemTypes (systemTypes) {}

        bool autoInitialiseDeviceManager() override     { return autoInitialise; }
        bool addSystemAudioIODeviceTypes() override     { return addSystemTypes; }

        const bool autoInitialise, addSystemTypes;
    };

    /** An engine on a settings folder the test chooses, so that a second engine can share it. */
    struct EngineOnFolder
    {
        explicit EngineOnFolder (const juce::File& folder, bool autoInitialise = true, bool systemTypes = false)
        {
            // The settings object is shared by the whole process. One left over from an earlier
            // engine is dropped first, so that this engine starts from the folder it was given.
            ApplicationSettings::deleteInstance();
            engine = std::make_unique<Engine> (std::make_unique<voxlane_test::TestPropertyStorage> (folder), nullptr,
                                               std::make_unique<Behaviour> (autoInitialise, systemTypes));
        }

        ~EngineOnFolder()
        {
            // The engine has to go before the settings object it uses. What is then written is
            // what the next engine on the same folder reads.
            engine.reset();
            ApplicationSettings::deleteInstance();     // writes the settings file
        }

        DeviceManager& devices() const      { return engine->getDeviceManager(); }

        std::unique_ptr<Engine> engine;
    };

    // The notices arrive on the message thread, which is also the test's own thread, so a plain
    // int is enough.
    struct ChangeCounter  : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override     { ++changes; }
        int changes = 0;
    };

    juce::StringArray typeNames (DeviceManager& dm)
    {
        juce::StringArray names;

        for (auto* type : dm.deviceManager.getAvailableDeviceTypes())
            names.add (type->getTypeName());

        return names;
    }

    /** Captured stereo output after the next few blocks, which may predate a routing change. */
    juce::AudioBuffer<float> captureAfterRoutingSettles (NullAudioIODevice& device, int numSamples)
    {
        // Four blocks are thrown away. At 512 samples and 48000 Hz that is 2048 samples, or about
        // 43 ms.
        const int settle = 4 * device.getCurrentBufferSizeSamples();
        // Drops what was captured earlier, so the count awaited below covers only new output.
        device.discardCapturedOutput();

        juce::AudioBuffer<float> skipped (2, settle), result (2, numSamples);

        // On a timeout the buffer comes back with no samples. Callers must check its length before
        // measuring, as measureTone divides by it.
        if (! pumpMessagesUntil ([&] { return device.getNumCapturedSamples() >= settle + numSamples; }))
            return {};

        // The reads follow on from each other: the first takes the settling blocks out of the way,
        // and the second gets the samples after them.
        device.readCapturedOutput (skipped);
        device.readCapturedOutput (result);
        return result;
    }

    struct Tone { double frequency, mean, rms; };

    /** Frequency from rising crossings of the mean, mean, and RMS about the mean. */
    Tone measureTone (const juce::AudioBuffer<float>& buffer, int channel, double sampleRate)
    {
        const auto* samples = buffer.getReadPointer (channel);
        const auto n = buffer.getNumSamples();

        double sum = 0.0;

        for (int i = 0; i < n; ++i)
            sum += samples[i];

        // Needs a pass of its own, because both the crossings and the RMS are taken about the
        // mean. That way a constant offset changes neither of them.
        const auto mean = sum / n;
        double sumOfSquares = 0.0;
        int crossings = 0;

        for (int i = 0; i < n; ++i)
        {
            sumOfSquares += (samples[i] - mean) * (samples[i] - mean);

            // A sine rises through its mean once per cycle, so one second of 440 Hz gives about
            // 440 crossings, and 440 * 48000 / 48000 is 440 again. A cycle cut off at either end
            // can shift the count by one, which the tolerance of 2 Hz allows for. The test on i
            // keeps the first sample from looking back before the buffer.
            if (i > 0 && samples[i - 1] < mean && samples[i] >= mean)
                ++crossings;
        }

        return { crossings * sampleRate / n, mean, std::sqrt (sumOfSquares / n) };
    }
}

//==============================================================================
TEST (DeviceManager, TestEngineRunsOnlyTheNullDevice)
{
    voxlane_test::TestEngine engine;
    auto& dm = engine->getDeviceManager();

    EXPECT_EQ (typeNames (dm), juce::StringArray ("Null Audio"));

    auto* device = dm.deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (dm.getNullDevice(), device);
    EXPECT_EQ (device->getName(), "Null Audio Device");
    EXPECT_EQ (device->getTypeName(), "Null Audio");
    EXPECT_TRUE (device->isPlaying());
    EXPECT_TRUE (dm.getNullDevice()->isRealTime());
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 12);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);

    EXPECT_EQ (dm.getSampleRate(), 48000.0);
    EXPECT_EQ (dm.getBlockSize(), 512);

    const auto before = dm.getNumCallbacks();
    // Three blocks of 512 samples at 48000 Hz take 32 ms in real time, so 2000 ms leaves plenty of
    // room on a busy machine.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return dm.getNumCallbacks() >= before + 3; }, 2000));
}

TEST (DeviceManager, AttachedCallbacksHearTheInputsAndAreSummed)
{
    voxlane_test::TestEngine engine;
    auto& dm = engine->getDeviceManager();
    auto* device = dm.getNullDevice();
    ASSERT_NE (device, nullptr);

    const double rate = device->getCurrentSampleRate();
    // The channels get different tones and levels, so swapped or merged channels would show.
    device->setInputSine (0, 440.0, 0.5f);
    device->setInputSine (1, 1000.0, 0.25f);
    // Without real-time pacing, capturing a second of audio need not take a second.
    device->setRealTime (false);

    CopyInputsCallback copier;
    dm.addAudioCallback (&copier);
    EXPECT_EQ (copier.starts, 1);       // joined a running device

    {
        auto out = captureAfterRoutingSettles (*device, (int) rate);
        ASSERT_EQ (out.getNumSamples(), (int) rate);
        auto left = measureTone (out, 0, rate), right = measureTone (out, 1, rate);
        EXPECT_NEAR (left.frequency, 440.0, 2.0);
        // The RMS of a sine is its peak divided by the square root of 2, so 0.5 gives about 0.354.
        EXPECT_NEAR (left.rms, 0.5 / std::sqrt (2.0), 0.005);
        EXPECT_NEAR (right.frequency, 1000.0, 2.0);
        EXPECT_NEAR (right.rms, 0.25 / std::sqrt (2.0), 0.005);
    }

    // A constant makes the sum easy to tell from an overwrite. Added to the sine, it moves the
    // mean to 0.125 and leaves frequency and RMS alone; if it replaced the sine, the RMS would
    // drop to zero.
    ConstantCallback offset (0.125f);
    dm.addAudioCallback (&offset);

    {
        auto out = captureAfterRoutingSettles (*device, (int) rate);
        ASSERT_EQ (out.getNumSamples(), (int) rate);
        auto left = measureTone (out, 0, rate);
        EXPECT_NEAR (left.mean, 0.125, 0.002);
        EXPECT_NEAR (left.frequency, 440.0, 2.0);
        EXPECT_NEAR (left.rms, 0.5 / std::sqrt (2.0), 0.005);
    }

    // Removal in the middle of a block waits for it; once removal returns, the callback is never entered again.
    offset.lingerMs = 3;
    // Waits until the callback is seen inside a block, so that the removal has something to wait
    // for.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return offset.inside.load(); }));
    dm.removeAudioCallback (&offset);
    EXPECT_FALSE (offset.inside);
    const auto callsAtRemoval = offset.calls.load();
    EXPECT_EQ (offset.stops, 1);
    const auto copierCalls = copier.calls.load();
    // Twenty more blocks through the other callback show that the device kept running, so the
    // unchanged count below comes from the removal and not from a stopped device.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return copier.calls > copierCalls + 20; }));
    EXPECT_EQ (offset.calls, callsAtRemoval);

    // The callback is declared after the engine and so is destroyed before it; it has to be
    // detached while it still exists.
    dm.removeAudioCallback (&copier);
}

TEST (DeviceManager, RestoresTheSavedDeviceOrFallsBackToTheNullDevice)
{
    const char* nullDevice96k = R"(<DEVICESETUP deviceType="Null Audio" audioOutputDeviceName="Null Audio Device"
                                     audioInputDeviceName="Null Audio Device" audioDeviceRate="96000" audioDeviceBufferSize="1024"/>)";
    // The null device does not take this rate and block size, so the test expects it to open with
    // 48000 and 512 instead.
    const char* unsupportedFormat = R"(<DEVICESETUP deviceType="Null Audio" audioOutputDeviceName="Null Audio Device"
                                         audioInputDeviceName="Null Audio Device" audioDeviceRate="12345" audioDeviceBufferSize="100"/>)";
    // These engines are built without the system device types, so no type of this name is there to
    // open.
    const char* missingCard = R"(<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="hw:7" audioInputDeviceName="hw:7"
                                   audioDeviceRate="44100"/>)";
    const char* brokenCard = R"(<DEVICESETUP deviceType="Broken Audio" audioOutputDeviceName="Broken Device"
                                  audioInputDeviceName="Broken Device" audioDeviceRate="44100"/>)";

    struct Case
    {
        const char* name;
        const char* savedState;
        bool hasBrokenCard;
        double expectedRate;
        int expectedBlockSize;
        bool keepsSavedState;   // a card that is missing today may be back tomorrow
    };

    // False in the last column means that the stored state is not compared, not that it has to
    // change.
    const Case cases[] = {
        { "nothing saved",                  nullptr,           false, 48000, 512,  false },
        { "saved null device",              nullDevice96k,     false, 96000, 1024, false },
        { "saved format unsupported",       unsupportedFormat, false, 48000, 512,  false },
        { "saved card missing",             missingCard,       false, 48000, 512,  true },
        { "default card fails to open",     nullptr,           true,  48000, 512,  false },
        { "saved card fails to open",       brokenCard,        true,  48000, 512,  true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        voxlane_test::TemporaryFolder folder;
        // Not initialised yet: the saved state and the broken type have to be in place before the
        // manager chooses a device.
        EngineOnFolder engine (folder.getFolder(), false);
        auto& storage = engine.engine->getPropertyStorage();
        auto& dm = engine.devices();

        std::unique_ptr<juce::XmlElement> saved;

        if (c.savedState != nullptr)
        {
            saved = juce::parseXML (c.savedState);
            ASSERT_NE (saved, nullptr);
            storage.setXmlProperty (SettingID::audioDeviceState, *saved);
        }

        if (c.hasBrokenCard)
            dm.deviceManager.addAudioDeviceType (std::make_unique<BrokenDeviceType>());

        dm.initialise();
        voxlane_test::pumpMessagesFor (20);     // let change messages save whatever they save

        // Whatever was saved, each case must end on a running null device; only its format
        // differs.
        auto* device = dm.getNullDevice();
        ASSERT_NE (device, nullptr);
        EXPECT_TRUE (device->isPlaying());
        EXPECT_EQ (dm.getSampleRate(), c.expectedRate);
        EXPECT_EQ (dm.getBlockSize(), c.expectedBlockSize);
        EXPECT_TRUE (typeNames (dm).contains ("Null Audio"));

        if (c.keepsSavedState)
        {
            // Compared after the messages have run, because a save set off by the fallback would
            // arrive that way and replace the user's choice of card.
            auto after = storage.getXmlProperty (SettingID::audioDeviceState);
            ASSERT_NE (after, nullptr);
            EXPECT_TRUE (after->isEquivalentTo (saved.get(), false)) << after->toString();
        }
    }
}

TEST (DeviceManager, SavesTheDeviceStateForTheNextEngine)
{
    voxlane_test::TemporaryFolder folder;

    {
        EngineOnFolder first (folder.getFolder());
        auto& dm = first.devices();
        ChangeCounter listener;
        dm.addChangeListener (&listener);

        auto setup = dm.deviceManager.getAudioDeviceSetup();
        setup.sampleRate = 96000.0;
        setup.bufferSize = 1024;
        // Passing true marks the setup as the user's own choice, which is what makes JUCE keep it
        // as state to be saved. An empty string means success.
        ASSERT_EQ (dm.deviceManager.setAudioDeviceSetup (setup, true), juce::String());

        // The save follows a change message, so the stored state is read again on each round until
        // the new rate appears.
        EXPECT_TRUE (pumpMessagesUntil ([&]
        {
            auto saved = first.engine->getPropertyStorage().getXmlProperty (SettingID::audioDeviceState);
            return saved != nullptr && saved->getDoubleAttribute ("audioDeviceRate") == 96000.0;
        }));

        EXPECT_GT (listener.changes, 0);
        dm.removeChangeListener (&listener);
    }

    // The block above has ended and its engine is gone, so the settings file must be on disk by
    // now.
    ASSERT_TRUE (folder.getChildFile ("Settings.xml").existsAsFile());

    // Nothing is set on this engine, so 96000 and 1024 below can only come from the file.
    EngineOnFolder second (folder.getFolder());
    auto& dm = second.devices();
    ASSERT_NE (dm.getNullDevice(), nullptr);
    EXPECT_TRUE (dm.getNullDevice()->isPlaying());
    EXPECT_EQ (dm.getSampleRate(), 96000.0);
    EXPECT_EQ (dm.getBlockSize(), 1024);
}

TEST (DeviceManager, CloseAndRestartKeepTheRouting)
{
    voxlane_test::TestEngine engine;
    auto& dm = engine->getDeviceManager();

    auto setup = dm.deviceManager.getAudioDeviceSetup();
    setup.sampleRate = 96000.0;
    setup.bufferSize = 256;
    ASSERT_EQ (dm.deviceManager.setAudioDeviceSetup (setup, true), juce::String());

    CopyInputsCallback copier;
    dm.addAudioCallback (&copier);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return copier.calls > 0; }));

    dm.deviceManager.closeAudioDevice();
    EXPECT_EQ (dm.deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (copier.stops, 1);
    // Without a device the manager still gives a rate and a block size, 44100 and 512, and not the
    // 96000 and 256 set before.
    EXPECT_EQ (dm.getSampleRate(), 44100.0);
    EXPECT_EQ (dm.getBlockSize(), 512);

    // Both counts are taken after the close. A block of 256 samples at 96000 Hz lasts about 2.7
    // ms, so a device still running would add about eleven blocks during the 30 ms below.
    const auto callsWhileClosed = copier.calls.load();
    const auto blocksWhileClosed = dm.getNumCallbacks();
    voxlane_test::pumpMessagesFor (30);
    EXPECT_EQ (copier.calls, callsWhileClosed);
    EXPECT_EQ (dm.getNumCallbacks(), blocksWhileClosed);

    // The input count of the null device type applies to the device the restart creates.
    dm.getNullDeviceType()->setNumInputChannels (4);
    dm.deviceManager.restartLastAudioDevice();

    auto* device = dm.getNullDevice();
    ASSERT_NE (device, nullptr);
    // Rate and block size come back from the last setup, although the restart creates a new
    // device.
    EXPECT_EQ (device->getCurrentSampleRate(), 96000.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 256);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 4);
    // One start came from attaching to the running device and one from the restart, without the
    // callback being attached again.
    EXPECT_EQ (copier.starts, 2);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return copier.calls > callsWhileClosed + 3; }));

    dm.removeAudioCallback (&copier);
}

TEST (DeviceManager, DestructionStopsEveryCallbackBeforeReturning)
{
    // Declared before the engine so that it outlives it: the engine is destroyed with this
    // callback still attached.
    CopyInputsCallback copier;
    copier.lingerMs = 2;
    // The optional lets the test destroy the engine partway through and then look at the callback.
    std::optional<voxlane_test::TestEngine> engine (std::in_place);

    auto& dm = (*engine)->getDeviceManager();
    // Without pacing, blocks follow each other closely and each lingers 2 ms, so the destructor is
    // likely to meet one in progress.
    dm.getNullDevice()->setRealTime (false);
    dm.addAudioCallback (&copier);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return copier.calls > 5; }));

    // No removal comes first; the engine itself has to stop the device and wait for a running
    // block.
    engine.reset();

    EXPECT_FALSE (copier.inside);
    EXPECT_EQ (copier.stops, 1);
    const auto callsAfter = copier.calls.load();
    // Long enough for several more blocks of 2 ms, so a device thread still running would change
    // the count.
    juce::Thread::sleep (30);
    EXPECT_EQ (copier.calls, callsAfter);
}

TEST (DeviceManager, OffersSystemDeviceTypesOnlyWhenTheBehaviourAllows)
{
    // Only the types are created here: nothing is opened, so a real sound card is left alone.
    voxlane_test::TemporaryFolder folder;
    EngineOnFolder engine (folder.getFolder(), false, true);
    auto& dm = engine.devices();

    ASSERT_NE (dm.getNullDeviceType(), nullptr);
    // Which system types exist is settled when JUCE is built, so ALSA and JACK are expected only
    // where their flags are on.
    auto names = typeNames (dm);
    EXPECT_EQ (names[names.size() - 1], "Null Audio");     // last, so a real card is the default
   #if JUCE_ALSA
    EXPECT_TRUE (names.contains ("ALSA"));
   #endif
   #if JUCE_JACK
    EXPECT_TRUE (names.contains ("JACK"));
   #endif
}
