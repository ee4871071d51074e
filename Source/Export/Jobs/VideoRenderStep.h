#pragma once

#include "ExportJob.h"
#include "PhotoVideoWriter.h"
#include <functional>
#include <mutex>

namespace Brevane
{

struct VideoRenderParameters
{
    ExportOption option;            // its pictureURL already the thumbnail
    juce::String audioFile;
    juce::String outputFile;
    std::function<bool()> shouldCancel;         // asked on every progress tick (message thread)
    std::function<void (double)> onProgress;    // 0 … 1 (message thread)
};

/** Lets the export's thread wait for the video writer's end. */
class VideoWriterListener  : public PhotoVideoWriter::Listener
{
public:
    void writerFinished (PhotoVideoWriter*, const juce::String& message) override;

    bool hasFinished() const;
    juce::String getMessage() const;

private:
    mutable std::mutex lock;
    bool finished = false;
    juce::String message;
};

/** The video's still picture: the picture fitted and centred on a black frame of
    the option's video size, with the caption "Created by ORVANT Voxlane" at the
    top right, written as a PNG file whose name ends in "thumbnail.png" in the
    system's temporary folder. An unreadable picture gives a black frame with the
    caption. The caller deletes the file once the video is written. Message thread. */
juce::URL createThumbnail (const juce::URL& picture, const juce::String& unusedFolder, int videoSize);

/** The video's still picture itself, as createThumbnail writes it. Message thread. */
juce::Image composeThumbnail (const juce::URL& picture, int videoSize);

/** Writes the MP4 and blocks until the writer has finished; call it on a job's
    thread, never on the message thread, which delivers the writer's progress and
    end. finished on success, cancelled after shouldCancel said so, failed with
    "Video rendering failure: " and the writer's reason otherwise. */
ExportJobStatus renderVideo (const VideoRenderParameters&);

/** The same with a given writer. */
ExportJobStatus renderVideo (const VideoRenderParameters&, PhotoVideoWriter::Ptr writer);

} // namespace Brevane
