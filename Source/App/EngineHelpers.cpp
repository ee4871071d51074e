/*
 * Gives the app short calls for common engine tasks: finding tracks, starting and stopping
 * playback, monitoring and arming inputs, choosing an audio file and showing the device settings.
 * The input functions all start from the inputs of the current playback context and keep those
 * aimed at the track. Questions about a track are answered by the first such input, while changes
 * go to every one of them. The two dialog functions take a launcher, so the way a window is shown
 * can be swapped without touching the rest.
 */
#include "EngineHelpers.h"
#include "ApplicationHelpers.h"
#include "Dialogs/BrevaneDialogWindow.h"
#include "Engine/model/tracks/AudioTrack.h"
#include "Engine/model/Edit.h"
#include "Engine/playback/EditPlaybackContext.h"
#include "Engine/playback/TransportControl.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace Brevane
{

namespace te = tracktion_engine;

tracktion_engine::AudioTrack* getOrInsertAudioTrackAt (te::Edit& edit, int index)
{
    // Refused before the edit is touched, so a negative index adds no tracks.
    if (index < 0)
        return nullptr;

    // Index 3 needs four tracks. Tracks that already exist are kept, so asking again for the same
    // index adds nothing.
    edit.ensureNumberOfAudioTracks (index + 1);
    return te::getAudioTracks (edit)[index];
}

void togglePlay (te::Edit& edit)
{
    auto& transport = edit.getTransport();

    if (transport.isPlaying())
        transport.stop (false, false);
    else
        transport.play (false);
}

//==============================================================================
namespace
{
    juce::Array<te::InputDeviceInstance*> getInputs (te::Edit& edit)
    {
        // The context is looked up on each call rather than kept, because it can come and go with
        // the transport's state.
        if (auto* context = edit.getTransport().getCurrentPlaybackContext())
            return context->getAllInputs();

        return {};
    }

    bool feedsTrack (const te::InputDeviceInstance& input, const te::AudioTrack& track)
    {
        // One input can have several destinations, so a single match is enough. A destination on
        // the same track with another index doesn't count.
        for (auto destination : input.destinations)
            if (destination.targetTrack == track.itemID && destination.targetIndex == 0)
                return true;

        return false;
    }

    juce::Array<te::InputDeviceInstance*> getInputsFeeding (te::AudioTrack& track)
    {
        juce::Array<te::InputDeviceInstance*> inputs;

        for (auto* input : getInputs (track.edit))
            if (feedsTrack (*input, track))
                inputs.add (input);

        return inputs;
    }
}

te::InputDeviceInstance* getInputInstanceForTrack (te::AudioTrack& track)
{
    // getFirst on an empty array gives a null pointer, which is how a track without inputs is
    // reported to the callers below.
    return getInputsFeeding (track).getFirst();
}

bool trackHasInput (te::AudioTrack& track)
{
    return getInputInstanceForTrack (track) != nullptr;
}

bool isInputMonitoringEnabled (te::AudioTrack& track)
{
    if (auto* input = getInputInstanceForTrack (track))
        return input->owner.isEndToEndEnabled();

    return false;
}

void enableInputMonitoring (te::AudioTrack& track, bool on)
{
    // The first input alone decides whether there is anything to do. If it already has the
    // requested state, the others are left as they are, even where they differ.
    if (isInputMonitoringEnabled (track) == on)
        return;

    // Set rather than flipped, so that inputs which disagreed all end up as asked.
    for (auto* input : getInputsFeeding (track))
        input->owner.setEndToEnd (on);
}

bool isTrackArmed (te::AudioTrack& track)
{
    if (auto* input = getInputInstanceForTrack (track))
        return input->isRecordingEnabled (track);

    return false;
}

void armTrack (te::AudioTrack& track, bool arm)
{
    // Unlike monitoring, there is no early return on the first input's state, so each input is set
    // on every call. A track without inputs can't be armed, and the call then does nothing.
    for (auto* input : getInputsFeeding (track))
        input->setRecordingEnabled (track, arm);
}

//==============================================================================
FileChooserLauncher getNativeFileChooserLauncher()
{
    return [] (const FileChooserSetup& setup, std::function<void (const juce::File&)> onChosen)
    {
        // The chooser runs asynchronously and must outlive this function, hence the shared pointer
        // instead of a local object. The final true asks for the platform's own window.
        auto chooser = std::make_shared<juce::FileChooser> (setup.title, setup.startFolder, setup.patterns, true);

        runFileChooser (chooser, setup.flags, [onChosen = std::move (onChosen)] (const juce::FileChooser& fc)
        {
            if (onChosen != nullptr)
                onChosen (fc.getResult());
        });
    };
}

void browseForAudioFile (te::Engine& engine, std::function<void (const juce::File&)> callback, FileChooserLauncher launch)
{
    // The key is the one the stored folder has always been kept under.
    static constexpr const char* folderKey = "pitchAndTimeExample";

    FileChooserSetup setup;
    setup.title = TRANS ("Select audio file");
    setup.startFolder = engine.getPropertyStorage().getDefaultLoadSaveDirectory (folderKey);
    setup.patterns = engine.getAudioFileFormatManager().getWildcardForAllFormats();
    setup.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // Covers a caller that passes an empty launcher explicitly, which the default argument in the
    // declaration doesn't catch.
    if (launch == nullptr)
        launch = getNativeFileChooserLauncher();

    // The engine is captured by reference and must still exist when the user answers. Cancelling
    // leaves the stored folder unchanged, but the callback runs all the same.
    launch (setup, [&engine, callback = std::move (callback)] (const juce::File& chosen)
    {
        if (chosen != juce::File() && ! chosen.isDirectory())
            engine.getPropertyStorage().setDefaultLoadSaveDirectory (folderKey, chosen.getParentDirectory());

        if (callback != nullptr)
            callback (chosen);
    });
}

void showAudioDeviceSettings (te::Engine& engine, DialogLauncher show)
{
    // The numbers allow 0 to 512 inputs and 1 to 512 outputs. The flags leave out MIDI inputs and
    // the MIDI output, show channels as stereo pairs and put the advanced options behind a button.
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (engine.getDeviceManager().deviceManager,
                                                                          0, 512, 1, 512,
                                                                          false, false, true, true);
    selector->setSize (400, 600);

    if (show == nullptr)
        show = [] (const juce::String& title, std::unique_ptr<juce::Component> content)
        {
            showModalDialog (title, std::move (content));
        };

    show (TRANS ("Audio Interface"), std::move (selector));
}

} // namespace Brevane
