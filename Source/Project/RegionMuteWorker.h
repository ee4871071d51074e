#pragma once

#include <juce_events/juce_events.h>
#include <functional>

/** One file for the region-mute worker: a WAV copy of source, written to
    destination, with a range (seconds of the source file's time) silenced or kept. */
struct RegionMuteItem
{
    juce::File source;
    juce::File destination;
    double regionStart = 0.0;
    double regionEnd = 0.0;
};

/** Writes, for each of a list of audio files, a WAV copy with one time range
    silenced (Region Mute) or everything but that range silenced (Region Play),
    each change between kept and silenced sound ramped over 10 ms. Each file is
    written by its own job on the worker's own pool, at most one per physical
    core. Progress and completion arrive on the message thread.

    A destination is written beside itself under a temporary name and moved over
    it only when complete, so a failed or cancelled file leaves it as it was. */
class RegionMuteWorker  : public juce::ReferenceCountedObject,
                          public juce::ChangeBroadcaster
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<RegionMuteWorker>;

    struct Request
    {
        juce::Array<RegionMuteItem> items;

        /** false: silence the range (Region Mute); true: keep only the range (Region Play). */
        bool muteOutside = false;
    };

    static Ptr create();

    ~RegionMuteWorker() override = default;

    /** Message thread: the fraction of all samples written, 0 to 1. */
    std::function<void (double)> onProgress;

    /** Message thread, once, when the run has ended (finished, failed or cancelled). */
    std::function<void()> onComplete;

    virtual const Request& getRequest() const = 0;

    /** Before start(). */
    virtual void setRequest (const Request&) = 0;

    virtual bool isRunning() const = 0;

    /** Samples written by all jobs / all sources' samples; 0 while that is 0. */
    virtual double getProgress() const = 0;

    /** One text per item of the last run: empty for success. */
    virtual juce::StringArray getErrors() const = 0;

    virtual bool wasCancelled() const = 0;

    /** Opens every source and starts the jobs. False, with nothing started, when a
        run is going on or a source can't be read (its error says so); completion
        is reported in either case but the first. Message thread. */
    virtual bool start() = 0;

    /** Asks every job to stop after its current block. Any thread. */
    virtual void cancel() = 0;

    /** Waits up to timeoutMs for every job, queued ones included, to return; true
        when they have (or no run was started). */
    virtual bool waitForCompletion (int timeoutMs) = 0;
};
