/*
 * Gathers from an edit what playback or rendering needs: the audio tracks asked for, the clips to
 * read with their gains and timing, and the plugins to run. build fills the graph on the message
 * thread and returns it as const. Time-stretched clips are pointed at a proxy file; when that file
 * is missing, the clip is either left out while a job makes it, or marked so that
 * createMissingProxies can render it later. Such a graph needs that call before its marked clips
 * have a file to read.
 */
#include "EditGraph.h"
#include "EditGraphInfo.h"
#include "Engine/model/clips/AudioClipBase.h"
#include "Engine/model/tracks/AudioTrack.h"
#include "Engine/model/Edit.h"
#include "Engine/core/Engine.h"
#include "Engine/plugins/LevelMeterPlugin.h"
#include "Engine/plugins/PluginCache.h"
#include "Engine/plugins/PluginList.h"
#include "ProxyRenderJob.h"

namespace tracktion_engine
{

EditGraph::EditGraph()
    : master (std::make_unique<MasterInfo>())
{
}

EditGraph::~EditGraph() = default;

double EditGraph::getEditLength() const noexcept    { return editLength; }
int EditGraph::getNumTracks() const noexcept        { return (int) trackInfos.size(); }
double EditGraph::getSourceSampleRate() const noexcept  { return sourceSampleRate; }

namespace
{
    std::pair<float, float> getClipGains (const AudioClipBase& clip)
    {
        // A gain of -100 dB or less is silence. Pan is a linear balance: at unity gain, pan 0
        // gives 1 and 1, and pan 0.5 gives 0.5 left and 1.5 right.
        auto gain = juce::Decibels::decibelsToGain (clip.getGainDB(), -100.0f);
        auto pan = juce::jlimit (-1.0f, 1.0f, clip.getPan());
        return { gain * (1.0f - pan), gain * (1.0f + pan) };
    }

    bool isClipAllowed (const Clip& clip, const EditGraph::Options& options)
    {
        return options.allowedClips.isEmpty() || options.allowedClips.contains (clip.itemID);
    }
}

std::shared_ptr<const EditGraph> EditGraph::build (Edit& edit, const Options& options)
{
    JUCE_ASSERT_MESSAGE_THREAD

    std::shared_ptr<EditGraph> graph (new EditGraph());
    graph->editLength = edit.getLength();

    auto allTracks = getAllTracks (edit);
    bool severalRates = false;

    auto playedPlugin = [&edit, &options] (Plugin* p) -> Plugin::Ptr
    {
        // Without copying, the graph shares the edit's own plugin objects; nullptr passes through,
        // as a track may have no volume plugin.
        if (p == nullptr || ! options.copyPlugins)
            return p;

        return edit.getPluginCache().createCopyForRender (*p);
    };

    // A copy never changes, so one that would not process is left out (an
    // external plugin's copy loads a new instance).
    auto isPlayed = [&options] (Plugin& p)
    {
        return ! options.copyPlugins || p.shouldProcess();
    };

    for (int trackIndex = 0; trackIndex < allTracks.size(); ++trackIndex)
    {
        // Bits count positions in the full track list, folders and global tracks included; with no
        // bit set, every track is considered.
        if (! options.tracksToDo.isZero() && ! options.tracksToDo[trackIndex])
            continue;

        auto* audioTrack = dynamic_cast<AudioTrack*> (allTracks.getUnchecked (trackIndex));

        if (audioTrack == nullptr)
            continue;

        auto info = std::make_unique<TrackInfo>();
        info->track = audioTrack;
        // Muted tracks are put in as well; only the wish to honour mute and solo is recorded here.
        info->honourMuteAndSolo = options.honourMuteAndSolo;

        for (auto* c : audioTrack->getClips())
        {
            auto* clip = dynamic_cast<AudioClipBase*> (c);

            if (clip == nullptr || ! isClipAllowed (*clip, options))
                continue;

            auto pos = clip->getPosition();

            if (pos.getLength() <= 0.0)
                continue;

            ClipInfo ci (clip->getAudioFile());

            if (auto rate = ci.file.getSampleRate(); rate > 0.0)
            {
                // Once two clips differ the flag stays set: 44100 then 48000 sets it, and another
                // 48000 doesn't clear it. The rate is the source file's, as the proxy isn't chosen
                // yet.
                severalRates = severalRates || (graph->sourceSampleRate > 0.0 && rate != graph->sourceSampleRate);
                graph->sourceSampleRate = rate;
            }
            ci.start = pos.getStart();
            ci.end = pos.getEnd();
            ci.readOffset = pos.getOffset();
            ci.readSpeed = clip->getSpeedRatio();
            std::tie (ci.gainLeft, ci.gainRight) = getClipGains (*clip);
            ci.fadeIn = clip->getFadeIn();
            ci.fadeOut = clip->getFadeOut();

            if (clip->usesTimeStretchedProxy())
            {
                // A proxy can't be made from a missing source, so the clip is dropped even if an
                // old proxy exists.
                if (! ci.file.getFile().existsAsFile())
                    continue;

                auto params = TimeStretchProxy::Params::forClip (*clip);
                auto proxy = AudioFile (edit.engine, params.getProxyFile (edit.engine));

                if (! proxy.getFile().existsAsFile())
                {
                    if (! options.buildMissingProxiesNow)
                    {
                        // Silent in this graph; the finished job asks for the next one.
                        ProxyRenderJob::startIfNeeded (edit.engine, params);
                        continue;
                    }

                    ci.proxyToMake = true;
                    ci.proxyParams = params;
                }

                // The proxy starts at the clip's start and is already at the clip's speed.
                ci.file = proxy;
                ci.readOffset = 0.0;
                ci.readSpeed = 1.0;
            }

            info->clips.push_back (ci);
        }

        if (auto* list = audioTrack->pluginList)
        {
            auto* volume = audioTrack->getVolumePlugin();
            info->volume = dynamic_cast<VolumeAndPanPlugin*> (playedPlugin (volume).get());

            for (auto* p : *list)
            {
                if (p == volume)
                    continue;

                if (dynamic_cast<LevelMeterPlugin*> (p) != nullptr)
                {
                    // Meters go in only when the live plugins are used; a graph of copies has
                    // none.
                    if (! options.copyPlugins)
                        info->meters.add (p);
                }
                else if (options.usePlugins && isPlayed (*p))
                {
                    info->plugins.add (playedPlugin (p));
                }
            }
        }

        graph->trackInfos.push_back (std::move (info));
    }

    // Zero stands for no single rate, whether clips disagree or none gave a rate.
    if (severalRates)
        graph->sourceSampleRate = 0.0;

    auto& m = *graph->master;
    m.enabled = options.useMasterChain;

    if (m.enabled)
    {
        for (auto* p : edit.getMasterPluginList().getPlugins())
            if (isPlayed (*p))
                m.plugins.add (playedPlugin (p));

        m.volume = dynamic_cast<VolumeAndPanPlugin*> (playedPlugin (edit.getMasterVolumePlugin().get()).get());
        m.fadeIn = limitStoredValue (edit.masterFadeIn.get(), 0.0, Edit::maximumLength, 0.0);
        m.fadeOut = limitStoredValue (edit.masterFadeOut.get(), 0.0, Edit::maximumLength, 0.0);
    }

    return graph;
}

//==============================================================================
bool EditGraph::hasMissingProxies() const
{
    // The file is looked for again, since a proxy may have been made after the graph was built.
    for (auto& t : trackInfos)
        for (auto& c : t->clips)
            if (c.proxyToMake && ! c.file.getFile().existsAsFile())
                return true;

    return false;
}

bool EditGraph::createMissingProxies (const std::function<bool()>& shouldCancel) const
{
    bool ok = true;

    for (auto& t : trackInfos)
    {
        for (auto& c : t->clips)
        {
            if (shouldCancel != nullptr && shouldCancel())
                return false;

            // If two clips share a proxy, the fresh look skips the one just made. render stands
            // left of the &&, so an earlier failure doesn't stop the remaining ones.
            if (c.proxyToMake && ! c.file.getFile().existsAsFile())
                ok = TimeStretchProxy::render (c.file.getEngine(), c.proxyParams, shouldCancel) && ok;
        }
    }

    // A cancel during the last render is caught here.
    return ok && ! (shouldCancel != nullptr && shouldCancel());
}

} // namespace tracktion_engine
