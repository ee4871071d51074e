/*
 * Draws the still picture of a video export and runs the video writer while the calling thread
 * waits for it. The picture is composed in memory, saved as a temporary PNG, and later reaches the
 * writer as the option's picture URL. Rendering hops to the message thread to attach a listener
 * and a timer and start the writer, sleeps on its own thread until the listener reports the end,
 * then hops back to detach both. The listener's mutex and one atomic flag carry the outcome
 * between the two threads.
 */
#include "VideoRenderStep.h"
#include "App/AnyTimer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Brevane
{

// Text and flag change under one lock, so a thread that sees the end reported also reads the
// message that belongs to it.
void VideoWriterListener::writerFinished (PhotoVideoWriter*, const juce::String& text)
{
    const std::lock_guard<std::mutex> sl (lock);
    message = text;
    finished = true;
}

bool VideoWriterListener::hasFinished() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return finished;
}

juce::String VideoWriterListener::getMessage() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return message;
}

//==============================================================================
juce::Image composeThumbnail (const juce::URL& pictureURL, int videoSize)
{
    juce::Image picture;

    // Any step that fails leaves the picture a null image, which the drawing below skips.
    if (! pictureURL.isEmpty())
        if (auto stream = pictureURL.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)))
            if (auto* format = juce::ImageFileFormat::findImageFormatForStream (*stream))
                picture = format->decodeImage (*stream);

    const auto size = getVideoFrameSize (videoSize);
    const auto width = size.getWidth(), height = size.getHeight();

    juce::Image frame (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    {
        juce::Graphics g (frame);
        g.fillAll (juce::Colour (0xff000000));
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        // Centred placement keeps the proportions and also enlarges a small picture, so black bars
        // remain on two sides when the shapes differ.
        if (picture.isValid())
            g.drawImage (picture, juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height),
                         juce::RectanglePlacement (juce::RectanglePlacement::centred));

        // The caption becomes a path so that it can be scaled to the frame; the font size of 20
        // only sets the starting outline.
        juce::GlyphArrangement glyphs;
        glyphs.addCurtailedLineOfText (juce::Font (20.0f), "Created by ORVANT Voxlane",
                                       0.0f, juce::Font (20.0f).getAscent(), 1.0e10f, false);
        juce::Path caption;
        glyphs.createPath (caption);

        // On a 1920 by 1080 frame the box is 1900.8 by 54, and the caption grows until it meets
        // the first of the two limits.
        caption.applyTransform (caption.getTransformToScaleToFit ({ 0.0f, 0.0f, width * 0.99f, height * 0.05f },
                                                                  true, juce::Justification::centred));

        const auto margin = juce::roundToInt (juce::jmin (width, height) * 0.01);
        const auto bounds = caption.getBounds();
        // The shift adds to the centred position from the fit. At 1920 by 1080 the margin is 11,
        // so a caption 500 wide moves from 700.4 by 699 to 1399.4, ending 20.6 short of the right
        // edge.
        caption.applyTransform (juce::AffineTransform::translation ((float) (int) ((width - bounds.getWidth()) * 0.5f - (float) margin),
                                                                    (float) margin));

        // Drawn before the text so that it lies underneath. The radius is an eighth of the
        // caption's height, 6 for 54, and at least 1 because a shadow needs a positive radius.
        juce::DropShadow (juce::Colour (0xff000000), juce::jmax (1, (int) (caption.getBounds().getHeight() * 0.125f)), {})
            .drawForPath (g, caption);

        if (! caption.isEmpty())
        {
            g.setColour (juce::Colour (0xffffffff));
            g.fillPath (caption);
        }
    }

    return frame;
}

juce::URL createThumbnail (const juce::URL& pictureURL, const juce::String&, int videoSize)
{
    const auto frame = composeThumbnail (pictureURL, videoSize);
    const auto file = juce::File::createTempFile ("thumbnail.png");

    {
        // The inner scope closes the stream, so the PNG is flushed to disk before its URL is
        // handed out.
        juce::FileOutputStream out (file, 32768);

        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (frame, out);
    }

    return juce::URL (file);
}

//==============================================================================
ExportJobStatus renderVideo (const VideoRenderParameters& params)
{
    return renderVideo (params, PhotoVideoWriter::create());
}

ExportJobStatus renderVideo (const VideoRenderParameters& params, PhotoVideoWriter::Ptr writer)
{
    jassert (! juce::MessageManager::getInstance()->isThisTheMessageThread());

    const auto size = getVideoFrameSize (params.option.videoSize);

    PhotoVideoWriter::Settings settings;
    settings.pictureFile = params.option.pictureURL.getLocalFile().getFullPathName();
    settings.audioFile = params.audioFile;
    settings.outputFile = params.outputFile;
    settings.width = size.getWidth();
    settings.height = size.getHeight();
    // The video rate equals the pixel count, so 1280 by 720 gives 921600; the audio rate is scaled
    // by 1000, so 192 becomes 192000.
    settings.videoBitRate = size.getWidth() * size.getHeight();
    settings.audioBitRate = params.option.mp4AudioBitRate * 1000;
    settings.sampleRate = getRenderSampleRate (params.option);

    // The listener and the timer's callback refer to these locals, so both must be detached before
    // this function returns.
    VideoWriterListener listener;
    std::atomic<bool> cancelled { false };
    std::unique_ptr<AnyTimer> timer;
    bool started = false;

    // The writer, its listener list and the timer belong to the message thread.
    tracktion_engine::callBlocking ([&]
    {
        writer->setSettings (settings);
        writer->addListener (&listener);

        timer = std::make_unique<AnyTimer>();
        timer->onTimer = [&]
        {
            if (params.onProgress != nullptr)
                params.onProgress (juce::jmin (writer->getProgress(), 1.0));

            if (params.shouldCancel != nullptr && params.shouldCancel())
            {
                // This only asks the writer to stop; the loop below still waits for its end to be
                // reported.
                writer->signalThreadShouldExit();
                cancelled = true;
            }
        };

        timer->startTimer (16);
        started = writer->start();
    });

    while (started && ! listener.hasFinished())
        juce::Thread::sleep (100);

    // Timer callbacks run on this same thread, so none can be under way while the timer is
    // destroyed.
    tracktion_engine::callBlocking ([&]
    {
        timer.reset();
        writer->removeListener (&listener);
    });

    if (! started)
        return ExportJobStatus::make (ExportJobState::failed, TRANS ("Video rendering failure: ") + "not started");

    const auto message = listener.getMessage();

    // An empty message is success and is tested first, so a video completed despite a late cancel
    // still counts as finished. With a message, the cancel flag decides between cancelled and
    // failed.
    if (message.isEmpty())
        return ExportJobStatus::make (ExportJobState::finished);

    if (cancelled)
        return ExportJobStatus::make (ExportJobState::cancelled);

    return ExportJobStatus::make (ExportJobState::failed, TRANS ("Video rendering failure: ") + message);
}

} // namespace Brevane
