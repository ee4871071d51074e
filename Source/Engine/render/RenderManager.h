#pragma once

#include <juce_events/juce_events.h>
#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include "Engine/core/ThreadPoolJobWithProgress.h"

namespace tracktion_engine
{

class Edit;
class Engine;

/** Runs the engine's render jobs on its background pool.

    Each render plays its own copies of the edit's plugins, so the renders of one
    edit run side by side, as many at once as the pool has threads for, and give
    the same samples as one at a time. Each edit has a queue in order of arrival,
    whose jobs go onto the pool as far as the edit's limit allows (none by
    default; see setMaxRendersPerEdit); a job held back goes on once one before
    it has ended (no pool thread ever waits for another render). The manager
    holds a reference to every job while it is queued or running; when nobody else
    holds one any more, the job is stopped (or dropped from its queue) and ends
    with completedOk false.

    Message thread only, apart from what Job says of itself.
*/
class RenderManager  : private juce::Timer
{
public:
    explicit RenderManager (Engine&);

    /** Stops every job and waits (bounded) for the running ones to return. */
    ~RenderManager() override;

    //==============================================================================
    /** One render. Listeners hear of its start and its end on the message thread,
        the end only after the output file has been closed (and moved into place). */
    class Job  : public ThreadPoolJobWithProgress,
                 public juce::ReferenceCountedObject
    {
    public:
        using Ptr = juce::ReferenceCountedObjectPtr<Job>;

        struct Listener
        {
            virtual ~Listener() = default;

            /** Message thread, when the job begins on the pool. */
            virtual void jobStarted (Job&) {}

            /** Message thread, once, when the job has ended; completedOk is false
                after a cancel, a failure or an empty range. Listeners may remove
                themselves (or others) inside. */
            virtual void jobFinished (Job&, bool completedOk) = 0;
        };

        ~Job() override;

        /** Any thread. A listener added after the job's end has been reported is
            told of it by a message of its own. */
        void addListener (Listener*);
        void removeListener (Listener*);

        /** Tells the render to give up for good, whether it runs or still waits its
            turn. Unlike the pool's exit flag, which the pool clears when it starts a
            queued job, this is never taken back: a render stopped just before its
            turn comes does not run, however many still hold it. Any thread. */
        void stop();

        /** Frames written / frames to write. */
        float getCurrentTaskProgress() override     { return progress.load(); }
        bool canCancel() const override             { return true; }

        /** True once the render has returned (its file closed); completedOk then tells how. */
        bool hasFinished() const noexcept           { return finished.load(); }
        bool hasCompletedOk() const noexcept        { return completedOk.load(); }

        Engine& engine;

        /** The file the job writes, by which running jobs are found. */
        const juce::File destFile;

        /** The edit whose queue the job waits in (nullptr when it has none). */
        Edit* getEdit() const noexcept              { return edit; }

    protected:
        Job (Engine&, const juce::String& name, Edit*, const juce::File& destFile);

        /** Does the work on a pool thread: true when the output is complete and in place.
            Check shouldStop() regularly and give up when it says so. */
        virtual bool render() = 0;

        /** Message thread, once the job has ended (before listeners hear of it): let
            go of what the render used, so it isn't freed on whichever thread drops
            the last reference. */
        virtual void releaseResources() {}

        /** The job was told to exit, or nothing but the manager holds it any more.
            Once true it stays true: the render is then winding up and can't be
            handed out again. */
        bool shouldStop() const;

        void setProgress (float p) noexcept         { progress = p; }

        /** False for a job that belongs to the one who asked for it: findJob
            never hands it to anyone else. */
        virtual bool canBeShared() const            { return true; }

    private:
        friend class RenderManager;

        enum class State { created, queued, running, ended };

        Edit* const edit;
        const juce::WeakReference<Edit> editRef;

        // Whether the render has given up, decided under the lock that findJob
        // takes its reference under, so a job is either found or stopping, never both.
        juce::CriticalSection stopLock;
        mutable bool stopped = false;

        /** A reference for someone else who wants this file, unless the job is past it. */
        Ptr takeIfStillWanted();
        juce::WeakReference<RenderManager> renderManager;
        State state = State::created;   // message thread only
        std::atomic<float> progress { 0.0f };
        std::atomic<bool> finished { false }, completedOk { false };

        // Held while listeners are called, so a listener removed on another thread
        // is never called after removeListener has returned.
        juce::CriticalSection listenerLock;
        juce::Array<Listener*> listeners;
        bool endReported = false, reportingEnd = false;

        JobStatus runJob() override final;
        void reportStarted();
        void reportFinished();
        void callListeners (const std::function<void (Listener&)>&);

        JUCE_DECLARE_NON_COPYABLE (Job)
    };

    //==============================================================================
    /** Queues a job behind the other jobs of its edit (message thread). */
    void addJob (const Job::Ptr&);

    /** A job that is queued or running, writes this file and can be shared, or nullptr. */
    Job::Ptr findJob (const juce::File& destFile) const;

    /** Every job queued or running. */
    juce::ReferenceCountedArray<Job> getJobs() const;

    /** True while a render of this edit is queued or running. */
    bool isRenderingEdit (const Edit&) const;

    /** How many renders of one edit may run at once; 0 (the default) puts each
        one on the pool as it comes, 1 renders them one after another. Jobs held
        back by a lower limit go on when it is raised. Message thread. */
    void setMaxRendersPerEdit (int);
    int getMaxRendersPerEdit() const noexcept       { return maxRendersPerEdit; }

    //==============================================================================
    /** Whoever plays an edit listens here to make way for its renders (message thread). */
    struct EditRenderListener
    {
        virtual ~EditRenderListener() = default;

        /** A render of the edit has been created: stop playing it and free its
            playback context; it is not re-created by the render. */
        virtual void editRenderJobCreated (Edit&) {}

        /** The edit's render queue became busy: a playback context allocated from
            now on stays suspended (silent, play and record refused)… */
        virtual void editRendersStarted (Edit&) {}

        /** …until its last queued render has ended. */
        virtual void editRendersFinished (Edit&) {}
    };

    void addEditRenderListener (EditRenderListener*);
    void removeEditRenderListener (EditRenderListener*);

    /** Called by a job when it is created for an edit. */
    void editRenderJobCreated (Edit&);

private:
    Engine& engine;
    // The manager's one reference to each job queued or running, in order of arrival.
    juce::ReferenceCountedArray<Job> jobs;

    // Per edit, its jobs in order of arrival, those on the pool and those held back.
    std::map<Edit*, std::deque<Job*>> queues;
    int maxRendersPerEdit = 0;
    juce::Array<EditRenderListener*> editRenderListeners;

    void callEditRenderListeners (const std::function<void (EditRenderListener&)>&);
    void startJob (Job&);
    void startQueuedJobs (std::deque<Job*>&);
    void jobEnded (Job&);
    void finishWithoutRunning (Job&);
    void removeFromQueue (Job&);
    void timerCallback() override;

    JUCE_DECLARE_WEAK_REFERENCEABLE (RenderManager)
    JUCE_DECLARE_NON_COPYABLE (RenderManager)
};

} // namespace tracktion_engine
