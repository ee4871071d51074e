#pragma once

#include <juce_core/juce_core.h>

/** Turns one picture and one audio file into an MP4 that shows the picture for
    the whole length of the audio: H.264 at one frame per second and AAC audio.

    It works on its own thread and reports to its listeners on the message
    thread. Its owner keeps it alive until writerFinished has been delivered;
    the writer also holds a reference to itself until then. */
class PhotoVideoWriter  : public juce::ReferenceCountedObject
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<PhotoVideoWriter>;

    struct Settings
    {
        juce::String pictureFile;       // any picture format the framework loads
        juce::String audioFile;
        juce::String outputFile;
        int width = 0;                  // 0 or less: the picture's width
        int height = 0;                 // 0 or less: the picture's height
        int videoBitRate = 0;           // bits per second; 0 or less: width x height
        int audioBitRate = 128000;      // bits per second
        double sampleRate = 0.0;        // AAC rate; 0 or less: the audio file's rate
    };

    /** Both are called on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void writerProgressChanged (PhotoVideoWriter*, double /*progress*/) {}
        virtual void writerFinished (PhotoVideoWriter*, const juce::String& /*resultMessage*/) {}
    };

    ~PhotoVideoWriter() override = default;

    virtual void addListener (Listener*) = 0;
    virtual void removeListener (Listener*) = 0;

    virtual Settings& getSettings() = 0;
    virtual void setSettings (const Settings&) = 0;

    virtual bool isRunning() const = 0;

    /** The fraction of the audio written: 0 after start; it can pass 1.0 by up to
        one block at the end. Any thread. */
    virtual double getProgress() const = 0;

    /** Empty means success; "not initialized" before the first start. */
    virtual juce::String getResultMessage() const = 0;

    virtual bool threadShouldExit() const = 0;

    /** False while a run is going on. The settings must be set before. */
    virtual bool start() = 0;

    virtual void signalThreadShouldExit() = 0;
    virtual bool waitForThreadToExit (int milliseconds) = 0;

    static Ptr create();
};
