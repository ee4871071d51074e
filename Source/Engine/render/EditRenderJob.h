#pragma once

#include "RenderManager.h"
#include "Renderer.h"

namespace tracktion_engine
{

class EditGraph;

/** Renders (part of) an edit into an audio file through the edit's mixing graph.

    The graph is built when the job is created, on the message thread, limited
    to the parameters' tracks and clips, with its own copies of their plugins
    (so it may run beside other renders). On a pool thread the job then makes the
    missing time-stretch proxies, prepares the plugins and writes round (length ×
    rate) frames, block by block, into a temporary file beside the destination.
    When the clips' files share a sample rate the edit is mixed at that rate, as
    a playback at it would play it, and the mix converted to the render's rate
    (SampleRateConverter); otherwise it is mixed at the render's rate. Only a
    render that completed replaces the destination; a cancelled, empty or failed
    one leaves it as it was.
*/
class EditRenderJob  : public RenderManager::Job
{
public:
    /** The queued or running job writing params.destFile, or a new one started
        (or queued, see RenderManager) beside the other renders of its edit. Meant for the message thread; from
        another thread it is run there and waited for. nullptr without an edit.
        deleteOnCompletion, silenceOnBackup and reverse are not supported and
        are ignored. */
    static RenderManager::Job::Ptr getOrCreateRenderJob (Engine&, const Renderer::Parameters&,
                                                         bool deleteOnCompletion,
                                                         bool silenceOnBackup,
                                                         bool reverse);

    ~EditRenderJob() override;

    const Renderer::Parameters params;

    /** How many threads a render mixes on, its own included (tracks are
        independent until the master sum, and are mixed ahead on the others);
        defaults to the number of cores. */
    static void setNumRenderThreads (int);
    static int getNumRenderThreads();

private:
    EditRenderJob (Engine&, const Renderer::Parameters&);

    std::shared_ptr<const EditGraph> graph;

    bool render() override;
    void releaseResources() override;
    bool canBeShared() const override       { return params.onBlockWritten == nullptr; }
    bool writeBlocks (juce::AudioFormatWriter&);

    JUCE_DECLARE_NON_COPYABLE (EditRenderJob)
};

} // namespace tracktion_engine
