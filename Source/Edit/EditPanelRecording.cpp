#include "EditPanel.h"

#include "App/EngineHelpers.h"
#include "Engine/playback/EditPlaybackContext.h"
#include "Project/EditOperations.h"

namespace Brevane
{

namespace te = tracktion_engine;

namespace
{
    bool isMixerName (const juce::String& name)     { return name.contains ("Kettora"); }
}

void EditPanel::setUpRecordingInputs()
{
    auto& devices = engine.getDeviceManager();
    lastInputDeviceName = devices.deviceManager.getAudioDeviceSetup().inputDeviceName;
    auto mixer = isMixerName (lastInputDeviceName);

    // The mixer's first input and its last ones are stereo pairs, the four
    // microphone inputs between them mono; any other interface is all mono.
    // Pairing rebuilds the list, so each index is looked up again.
    for (int i = 0; i < devices.getNumWaveInDevices(); ++i)
        if (auto* wave = devices.getWaveInDevice (i))
            wave->setStereoPair ((i < 1 || i > 4) && (mixer || isMixerName (wave->getName())));

    for (int i = 0; i < devices.getNumWaveInDevices(); ++i)
    {
        auto* wave = devices.getWaveInDevice (i);
        wave->setEndToEnd (true);
        wave->setEnabled (true);
        wave->setMergeMode (te::InputDevice::replace);
        wave->setFilenameTemplate (juce::String ("%projectdir%") + juce::File::getSeparatorString() + "Podcast"
                                    + juce::File::getSeparatorString() + "%edit%_%track%_Take_%take%");
    }

    if (edit == nullptr)
        return;

    auto* context = edit->getTransport().ensureContextAllocated (false);

    if (context == nullptr)
        return;

    attachMasterLevelClient();

    auto tracks = te::getAudioTracks (*edit);
    auto numTracks = tracks.size();

    for (auto* t : tracks)
    {
        armTrack (*t, false);
        t->state.sendPropertyChangeMessage (te::IDs::armed);
    }

    int t = 0;
    bool skipFirst = mixer;

    for (auto* input : context->getAllInputs())
    {
        if (input->owner.getDeviceType() != te::InputDevice::waveDevice)
            continue;

        if (skipFirst)
        {
            skipFirst = false;
            continue;
        }

        // Refusals (while recording) leave that input as it was; the others still get routed.
        if (auto* track = getOrInsertAudioTrackAt (*edit, t))
            if (input->setTargetTrack (*track, 0, false).wasOk())
                input->setRecordingEnabled (*track, true);

        if (t < numInputMeterClients)
        {
            input->owner.levelMeasurer.removeClient (*inputMeterClients[(size_t) t]);
            input->owner.levelMeasurer.addClient (*inputMeterClients[(size_t) t]);
        }

        if (++t >= numTracks)
            break;
    }

    // Read again: a track made above for an edit without one is routed too.
    for (auto* track : te::getAudioTracks (*edit))
        enableInputMonitoring (*track, false);

    edit->restartPlayback();
}

void EditPanel::reattachInputMeters()
{
    auto* context = edit != nullptr ? edit->getTransport().getCurrentPlaybackContext() : nullptr;

    if (context == nullptr)
        return;

    // Meter t follows whichever input records onto track t, as the set-up made it,
    // and leaves an input that no longer records there.
    auto tracks = te::getAudioTracks (*edit);

    for (auto* input : context->getAllInputs())
    {
        if (input->owner.getDeviceType() != te::InputDevice::waveDevice)
            continue;

        for (auto& client : inputMeterClients)
            input->owner.levelMeasurer.removeClient (*client);

        for (auto* track : input->getTargetTracks())
        {
            auto t = tracks.indexOf (track);

            if (t >= 0 && t < numInputMeterClients)
                input->owner.levelMeasurer.addClient (*inputMeterClients[(size_t) t]);
        }
    }
}

} // namespace Brevane
