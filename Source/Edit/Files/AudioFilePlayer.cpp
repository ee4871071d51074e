#include "AudioFilePlayer.h"
#include "Engine/tracktion_engine.h"

namespace Brevane
{

AudioFilePlayer::AudioFilePlayer (tracktion_engine::Engine& engine)
    : formatManager (engine.getAudioFileFormatManager()),
      engineDevices (engine.getDeviceManager()),
      deviceManager (engineDevices.deviceManager)
{
    thread.startThread (juce::Thread::Priority::low);
    audioSourcePlayer.setSource (&transportSource);
    transportSource.addChangeListener (this);
    deviceManager.addAudioCallback (&audioSourcePlayer);
}

AudioFilePlayer::~AudioFilePlayer()
{
    deviceManager.removeAudioCallback (&audioSourcePlayer);
    transportSource.setSource (nullptr);
    audioSourcePlayer.setSource (nullptr);
    transportSource.removeChangeListener (this);
    currentAudioFileSource.reset();
    thread.stopThread (-1);     // never killed in the middle of a read
    engineDevices.keepAwake (this, false);
}

void AudioFilePlayer::unload()
{
    transportSource.stop();
    transportSource.setSource (nullptr);
    currentAudioFileSource.reset();
    currentURL = {};
    updateDeviceUse();
}

void AudioFilePlayer::updateDeviceUse()
{
    // The device has to run only while the preview plays.
    engineDevices.keepAwake (this, transportSource.isPlaying());
}

void AudioFilePlayer::setFile (const juce::URL& url)
{
    unload();

    // Only local files: a preview has no business opening network streams.
    if (! url.isEmpty() && url.isLocalFile())
    {
        auto result = juce::Result::ok();

        if (auto reader = formatManager.createCheckedReaderFor (url.getLocalFile(), result))
        {
            const auto rate = reader->sampleRate;
            currentAudioFileSource = std::make_unique<juce::AudioFormatReaderSource> (reader.release(), true);
            transportSource.setSource (currentAudioFileSource.get(), 32768, &thread, rate);
            currentURL = url;
        }
    }

    sendChangeMessage();
}

void AudioFilePlayer::stop()
{
    transportSource.stop();
    updateDeviceUse();
    sendChangeMessage();
}

void AudioFilePlayer::start()
{
    transportSource.start();
    updateDeviceUse();
    sendChangeMessage();
}

void AudioFilePlayer::playFromStart()
{
    transportSource.setPosition (0.0);
    transportSource.start();
    updateDeviceUse();
    sendChangeMessage();
}

bool AudioFilePlayer::canResume() const
{
    // The position is 0 while the transport has no sample rate.
    return transportSource.getCurrentPosition() > 0.0 && ! transportSource.hasStreamFinished();
}

void AudioFilePlayer::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The transport also stops by itself at the end of the file.
    updateDeviceUse();
    sendChangeMessage();
}

} // namespace Brevane
