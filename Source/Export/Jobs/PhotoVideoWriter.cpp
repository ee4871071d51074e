/*
 * Makes a video file from one still picture and an audio file on a background thread. start
 * launches the thread, which reads the audio about a second at a time and gives the encoder the
 * same composed frame with each block, writing to a temporary file that replaces the output at the
 * end. A timer passes the progress to listeners while this goes on. When the thread is done it
 * posts a call to the message thread, which stops the timer and delivers the result. The writer
 * holds a reference to itself for the whole run, so its caller may let go of it.
 */
#include "PhotoVideoWriter.h"
#include "Engine/core/FileFailure.h"
#include "Engine/core/TemporaryFileManager.h"
#include "Platform/FileSync.h"
#include "Platform/StillPictureMp4Encoder.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <cmath>
#include <stdexcept>

namespace
{

/** The picture fitted inside a black frame of the given size, centred. */
juce::Image composeFrame (const juce::Image& picture, int width, int height)
{
    juce::Image frame (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (frame);
    g.fillAll (juce::Colour (0xff000000));

    // The smaller ratio makes the whole picture fit. For 4000 x 3000 in 1920 x 1080 the ratios are
    // 0.48 and 0.36, so it is drawn at 1440 x 1080 with x = 240 and y = 0. The offsets are rounded
    // to whole pixels. The picture must be valid, as its size is a divisor.
    const auto scale = juce::jmin ((double) width / picture.getWidth(), (double) height / picture.getHeight());
    const auto x = std::nearbyint ((width - picture.getWidth() * scale) * 0.5);
    const auto y = std::nearbyint ((height - picture.getHeight() * scale) * 0.5);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (picture, juce::AffineTransform::scale ((float) scale).translated ((float) x, (float) y));
    return frame;
}

class PhotoVideoWriterImpl  : public PhotoVideoWriter,
                              private juce::Thread,
                              private juce::Timer
{
public:
    using Listener = PhotoVideoWriter::Listener;

    PhotoVideoWriterImpl()  : juce::Thread ("PhotoVideoWriter") {}

    ~PhotoVideoWriterImpl() override
    {
        // The writer keeps itself alive while it runs, so this only waits when a
        // posted end of run could not be delivered (the message loop has gone).
        stopTimer();
        // Signals the thread and waits without a limit, because the run uses this object's members
        // and must be over before they are destroyed.
        stopThread (-1);
    }

    void addListener (Listener* listener) override
    {
        if (listener != nullptr)
            listeners.addIfNotAlreadyThere (listener);
    }

    void removeListener (Listener* listener) override      { listeners.removeFirstMatchingValue (listener); }

    // The settings have no lock and the worker reads them during the run, so they are to be
    // changed only before start or after writerFinished.
    Settings& getSettings() override                        { return settings; }
    void setSettings (const Settings& newSettings) override { settings = newSettings; }

    bool isRunning() const override                         { return isThreadRunning(); }
    double getProgress() const override                     { return progress.load(); }

    juce::String getResultMessage() const override
    {
        const juce::ScopedLock sl (resultLock);
        return result.getErrorMessage();
    }

    // The juce::Thread:: qualifier matters in these three: without it each would call itself.
    bool threadShouldExit() const override                  { return juce::Thread::threadShouldExit(); }
    void signalThreadShouldExit() override                  { juce::Thread::signalThreadShouldExit(); }
    bool waitForThreadToExit (int milliseconds) override    { return juce::Thread::waitForThreadToExit (milliseconds); }

    bool start() override
    {
        if (isThreadRunning())
            return false;

        progress = 0.0;
        // Stands until run replaces it, so a question during the run does not get the previous
        // run's result.
        setResult (juce::Result::fail ("failed"));
        // Must come before startThread, because run moves this reference out at its end. It also
        // requires that the object is already held by a Ptr, as create arranges.
        keepAlive = this;
        startTimer (100);
        startThread();
        return true;
    }

private:
    juce::Array<Listener*> listeners;
    Settings settings;
    // Written by the worker and read on the message thread, hence atomic; the result holds a
    // string and needs the lock instead.
    std::atomic<double> progress { 0.0 };
    juce::CriticalSection resultLock;
    juce::Result result { juce::Result::fail ("not initialized") };

    /** Set from start until the end of the run has been delivered. */
    Ptr keepAlive;

    void setResult (const juce::Result& r)
    {
        const juce::ScopedLock sl (resultLock);
        result = r;
    }

    template <typename Call>
    void callListeners (Call&& call)
    {
        // Last added first, with the index clamped, so a listener may remove itself.
        for (int i = listeners.size(); --i >= 0;)
        {
            // If the listener at index 2 of three removes them all, the next index, 1, is clamped
            // to -1 and the loop ends.
            i = juce::jmin (i, listeners.size() - 1);

            if (i < 0)
                break;

            call (*listeners.getUnchecked (i));
        }
    }

    void timerCallback() override
    {
        const auto value = progress.load();
        callListeners ([this, value] (Listener& l) { l.writerProgressChanged (this, value); });
    }

    void run() override
    {
        // No exception may leave the thread function, so each kind becomes a failed result. write
        // reports its errors by throwing.
        try
        {
            write();
            // An exit request ends the loop in write without an exception, so the flag is asked
            // again here to tell an aborted run from a completed one.
            setResult (juce::Thread::threadShouldExit() ? juce::Result::fail ("aborted") : juce::Result::ok());
        }
        catch (const std::exception& e)
        {
            setResult (juce::Result::fail (e.what()));
        }
        catch (...)
        {
            setResult (juce::Result::fail ("unknown"));
        }

        // Moves the writer's own reference into the posted call, so the object lives until the
        // listeners have been told.
        Ptr self (std::move (keepAlive));

        juce::MessageManager::callAsync ([self]
        {
            auto& writer = static_cast<PhotoVideoWriterImpl&> (*self);
            writer.stopTimer();
            // Lets run return and drop its copy of the reference, and lets isRunning turn false,
            // so that a listener can start the writer again from writerFinished.
            writer.waitForThreadToExit (1000);

            const auto message = writer.getResultMessage();
            writer.callListeners ([&writer, &message] (Listener& l) { l.writerFinished (&writer, message); });
        });
    }

    void write()
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (settings.audioFile)));

        // The rate sets the block size below; with a rate of zero the loop would never advance.
        if (reader == nullptr || reader->sampleRate <= 0 || reader->numChannels <= 0)
            throw std::runtime_error ("invalid audio format");

        const auto totalFrames = reader->lengthInSamples;
        const auto sourceRate = reader->sampleRate;
        const auto numChannels = (int) reader->numChannels;
        const auto outputRate = settings.sampleRate > 0 ? settings.sampleRate : sourceRate;

        const auto picture = juce::ImageFileFormat::loadFrom (juce::File (settings.pictureFile));

        if (! picture.isValid())
            throw std::runtime_error ("invalid picture path");

        const auto width = settings.width > 0 ? settings.width : picture.getWidth();
        const auto height = settings.height > 0 ? settings.height : picture.getHeight();
        // The default is one bit per pixel of the frame: 1920 x 1080 gives 2,073,600.
        const auto videoBitRate = settings.videoBitRate > 0 ? settings.videoBitRate : width * height;
        const auto frame = composeFrame (picture, width, height);

        // The new file is written beside the old one and takes its place only
        // once it is complete, so a failed run leaves the earlier video alone.
        const juce::File output (juce::File::isAbsolutePath (settings.outputFile) ? settings.outputFile : juce::String());

        // A path that is not absolute has become an empty File above and is refused here, before
        // anything is written.
        if (output == juce::File() || output.isDirectory())
            throw std::runtime_error ("invalid output path");

        // Deletes the temporary file when write is left by an exception. It is declared before the
        // encoder so that it is destroyed after it, when the encoder no longer uses the file.
        const juce::TemporaryFile partial (output, tracktion_engine::TemporaryFileManager::getTemporaryFileBeside (output));

        Brevane::StillPictureMp4Encoder encoder;
        Brevane::StillPictureMp4Encoder::Format format;
        format.width = width;
        format.height = height;
        format.videoBitRate = videoBitRate;
        format.audioBitRate = settings.audioBitRate;
        format.inputSampleRate = juce::roundToInt (sourceRate);
        format.outputSampleRate = (int) outputRate;
        format.numChannels = numChannels;

        check (encoder.open (partial.getFile(), format));

        // One second of source audio per picture frame. At 44,100 Hz, 100,000 frames of audio take
        // three blocks.
        const auto blockSize = juce::roundToInt (sourceRate);
        juce::AudioBuffer<float> block (numChannels, blockSize);

        for (juce::int64 pos = 0; ! juce::Thread::threadShouldExit() && pos < totalFrames; pos += blockSize)
        {
            check (encoder.writeFrame (frame));

            // The last block usually reaches past the end of the audio; clearing it first keeps
            // samples of the previous block out of the rest.
            block.clear();
            reader->read (&block, 0, blockSize, pos, true, true);
            check (encoder.writeAudio (block.getArrayOfReadPointers(), blockSize));

            progress = (double) (pos + blockSize) / (double) totalFrames;
        }

        // The encoder has to complete the file before it is synced and renamed; a failure here
        // throws and leaves the earlier video in place.
        check (encoder.finish());

        // On the disk before it takes the place of the earlier video.
        if (auto moved = syncThenRename (partial.getFile(), output); moved.failed())
            throw std::runtime_error (tracktion_engine::describeFileFailure ("failed to replace", output, moved.getErrorMessage()).toStdString());

        // Comes after the rename, since it is the folder's changed entry that is to reach the
        // disk.
        syncFolderToDisk (output.getParentDirectory());
    }

    // Turns a failed Result into an exception, so that write stops at the first error and run
    // reports its message.
    static void check (const juce::Result& r)
    {
        if (r.failed())
            throw std::runtime_error (r.getErrorMessage().toStdString());
    }
};

} // namespace

PhotoVideoWriter::Ptr PhotoVideoWriter::create()
{
    return new PhotoVideoWriterImpl();
}
