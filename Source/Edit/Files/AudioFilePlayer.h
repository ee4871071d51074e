#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace tracktion_engine { class Engine; class AudioFileFormatManager; class DeviceManager; }

namespace Brevane
{

/** Plays one audio file for the File List's preview, through the engine's
    audio device (the same output as the timeline) and independently of the
    edit. Reading ahead of the play position happens on its own thread. Change
    messages tell the owner about loading, starting and stopping. Message thread. */
class AudioFilePlayer  : public juce::ChangeBroadcaster,
                         private juce::ChangeListener
{
public:
    explicit AudioFilePlayer (tracktion_engine::Engine&);
    ~AudioFilePlayer() override;

    /** Loads the file of a file URL, or unloads for an empty URL. A file the
        engine cannot read (and any URL that is not a local file) leaves the
        player unloaded with an empty currentURL. Sends a change message in
        every case. */
    void setFile (const juce::URL&);

    void stop();

    /** Plays on from the current position (only when a file is loaded). */
    void start();

    void playFromStart();

    /** True when playback stopped somewhere inside the file: the play button
        resumes there instead of starting again from 0. */
    bool canResume() const;

    /** Files are opened through the engine's checked reader, like every other
        reader of audio in the program. */
    tracktion_engine::AudioFileFormatManager& formatManager;
    juce::TimeSliceThread thread { "audio file player" };
    juce::URL currentURL;
    juce::AudioSourcePlayer audioSourcePlayer;
    juce::AudioTransportSource transportSource;
    std::unique_ptr<juce::AudioFormatReaderSource> currentAudioFileSource;

private:
    tracktion_engine::DeviceManager& engineDevices;
    juce::AudioDeviceManager& deviceManager;

    void unload();
    void updateDeviceUse();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    JUCE_DECLARE_NON_COPYABLE (AudioFilePlayer)
};

} // namespace Brevane
