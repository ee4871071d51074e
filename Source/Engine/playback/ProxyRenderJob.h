#pragma once

#include "Engine/core/ThreadPoolJobWithProgress.h"
#include "TimeStretchProxy.h"

namespace tracktion_engine
{

class Engine;

/** Makes a time-stretch proxy on the engine's background pool, for playback:
    clips play silence until their proxy exists, then the graph is rebuilt
    (EditGraph::RebuildTrigger listens here). Renders make theirs synchronously
    instead (EditGraph::createMissingProxies). */
class ProxyRenderJob  : public ThreadPoolJobWithProgress
{
public:
    /** Starts making the proxy on the engine's pool, unless its file exists or a
        job is already making it. Returns true when a job was started. The pool
        owns the job. Message thread. */
    static bool startIfNeeded (Engine&, const TimeStretchProxy::Params&);

    /** True while a job is making this proxy file (thumbnails show "out of date"). Any thread. */
    static bool isBeingMade (const juce::File& proxyFile);

    /** True while a job is making a stretched copy of this source file. Any thread. */
    static bool isMakingProxyOf (const juce::File& sourceFile);

    /** Told on the message thread when a job has finished; ok is false when it was
        stopped or failed (and the file wasn't made). */
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void proxyJobFinished (const juce::File& proxyFile, bool ok) = 0;
    };

    /** Message thread. */
    static void addListener (Listener*);
    static void removeListener (Listener*);

    ~ProxyRenderJob() override;

    float getCurrentTaskProgress() override         { return progress.load(); }
    bool canCancel() const override                 { return true; }
    JobStatus runJob() override;

    const juce::File proxyFile;

private:
    ProxyRenderJob (Engine&, const TimeStretchProxy::Params&);

    Engine& engine;
    const TimeStretchProxy::Params params;
    std::atomic<float> progress { 0.0f };

    JUCE_DECLARE_NON_COPYABLE (ProxyRenderJob)
};

} // namespace tracktion_engine
