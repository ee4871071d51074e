/*
 * Watches an edit's state tree, finished proxy renders and changed audio files, and calls a
 * rebuild callback when something the playback graph is built from has changed. The listener
 * methods filter what they hear and end in trigger(), which only posts an async update, so a burst
 * of edits collapses into one callback on the message thread. The outer class forwards to Impl,
 * which also lets a caller run a pending rebuild at once or ask whether one is waiting.
 */
#include "EditGraph.h"
#include "Engine/audio_files/AudioFileManager.h"
#include "Engine/model/clips/Clip.h"
#include "Engine/model/Edit.h"
#include "Engine/core/Engine.h"
#include "Engine/core/IDs.h"
#include "ProxyRenderJob.h"

namespace tracktion_engine
{

class EditGraph::RebuildTrigger::Impl  : private juce::ValueTree::Listener,
                                         private juce::AsyncUpdater,
                                         private ProxyRenderJob::Listener,
                                         private AudioFileManager::Listener
{
public:
    Impl (Edit& e, std::function<void()> cb)
        : edit (e), state (e.state), callback (std::move (cb))
    {
        state.addListener (this);
        ProxyRenderJob::addListener (this);
        edit.engine.getAudioFileManager().addListener (this);
    }

    ~Impl() override
    {
        edit.engine.getAudioFileManager().removeListener (this);
        ProxyRenderJob::removeListener (this);
        state.removeListener (this);
        // Comes after the listeners are removed, since a change arriving in between would post
        // another update to an object that is going away.
        cancelPendingUpdate();
    }

    void trigger()                      { triggerAsyncUpdate(); }
    // Runs the callback synchronously if an update is pending and does nothing otherwise, so it
    // can't cause an extra rebuild.
    void flush()                        { handleUpdateNowIfNeeded(); }
    bool isPending() const              { return isUpdatePending(); }

private:
    Edit& edit;
    // JUCE ties listeners to the ValueTree object they were added to, so this handle must live as
    // long as Impl and be the one they are removed from.
    juce::ValueTree state;
    std::function<void()> callback;

    void handleAsyncUpdate() override
    {
        if (callback != nullptr)
            callback();
    }

    // What a clip plays; its name, colour and the like don't touch the sound.
    static bool changesClipSound (const juce::Identifier& id)
    {
        for (auto& i : { IDs::start, IDs::length, IDs::offset, IDs::speed, IDs::source, IDs::gain, IDs::pan,
                         IDs::fadeIn, IDs::fadeOut, IDs::elastiqueMode, IDs::autoTempo, IDs::autoPitch,
                         IDs::pitchChange, IDs::loopLength })
            if (id == i)
                return true;

        return false;
    }

    static bool isStructural (const juce::ValueTree& v)
    {
        // Tests only the added or removed node itself, not its parents, so a child that appears
        // inside a clip or plugin doesn't cause a rebuild unless it is one of these types.
        return Track::isTrackState (v) || Clip::isClipState (v) || v.hasType (IDs::PLUGIN);
    }

    void valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& id) override
    {
        // Everything else that moves while playing (faders, mute and solo, plugin
        // switches and parameters) is read by the graph every block.
        if (Clip::isClipState (v) ? changesClipSound (id)
                                  : (v == state && (id == IDs::fadeIn || id == IDs::fadeOut)))
            trigger();
    }

    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override
    {
        if (isStructural (child))
            trigger();
    }

    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int) override
    {
        if (isStructural (child))
            trigger();
    }

    void valueTreeChildOrderChanged (juce::ValueTree& parent, int, int) override
    {
        // Order matters for the edit's direct children, for the contents of a track and for the
        // master plugin chain. Reordering under any other parent is ignored.
        if (parent == state || Track::isTrackState (parent) || parent.hasType (IDs::MASTERPLUGINS))
            trigger();
    }

    void valueTreeRedirected (juce::ValueTree&) override
    {
        trigger();
    }

    void proxyJobFinished (const juce::File&, bool ok) override
    {
        if (ok)
            trigger();
    }

    void audioFileChanged (const AudioFile&) override
    {
        // Triggers for any file the manager reports, without checking whether this edit uses it.
        trigger();
    }

    JUCE_DECLARE_NON_COPYABLE (Impl)
};

//==============================================================================
EditGraph::RebuildTrigger::RebuildTrigger (Edit& edit, std::function<void()> rebuildGraph)
    : impl (std::make_unique<Impl> (edit, std::move (rebuildGraph)))
{
}

EditGraph::RebuildTrigger::~RebuildTrigger() = default;

void EditGraph::RebuildTrigger::triggerRebuild()            { impl->trigger(); }
void EditGraph::RebuildTrigger::handleUpdateNowIfNeeded()   { impl->flush(); }
bool EditGraph::RebuildTrigger::isRebuildPending() const    { return impl->isPending(); }

} // namespace tracktion_engine
