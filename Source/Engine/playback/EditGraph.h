#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>
#include <functional>
#include <memory>
#include "Engine/core/EditItemID.h"
#include "Engine/core/EditTimeRange.h"

namespace tracktion_engine
{

class Edit;
class Plugin;
class Track;

/** The engine's one mixing core: playback and offline renders both turn an edit
    into sound through it, so what is heard is what is rendered.

    A graph is a snapshot of the edit's structure, built on the message thread:
    per audio track its clips (the file to read, position, offset, speed, gain,
    pan, effective fades), its plugin chain, its volume plugin and level meters;
    for the whole mix the master plugins, the master volume and the master fades.
    It never changes once built and never reads the model again, so any thread
    may hold it. Values that move while playing (faders, pans, mute and solo,
    plugin enablement, parameters) are read every block from the tracks' and
    plugins' atomics; anything else (clips, sources, positions, speed, gain and
    fades of clips, adding, removing or reordering plugins) needs a new graph,
    which RebuildTrigger asks for.

    Signal path, per block:
      clips summed per track (a mono source feeds both channels)
      → the track's enabled plugins in list order
      → the track's volume and pan
      → the track's level meters (not while rendering)
      → mute and solo (Track::isAudible)
      → master sum → enabled master plugins → master volume → master fades.

    Playback plays the edit's own plugin objects. A render's graph plays copies
    of them made when it is built (Options::copyPlugins), so a render shares no
    plugin, nor what a plugin carries from one block to the next, with playback
    or with another render: renders of one edit may run side by side and sound
    exactly as they would one at a time.

    A graph holds its tracks and plugins, so let go of the last reference on the
    message thread: the model objects it keeps alive may go with it.
*/
class EditGraph
{
public:
    struct Options
    {
        /** Indices in getAllTracks (edit) order; empty = every track. */
        juce::BigInteger tracksToDo;

        /** Empty = every clip. */
        juce::Array<EditItemID> allowedClips;

        /** The tracks' plugin chains; each track's volume and pan applies regardless. */
        bool usePlugins = true;

        /** Master plugins, master volume and master fades. */
        bool useMasterChain = true;

        /** Off: every built track sounds, whatever its mute and solo. */
        bool honourMuteAndSolo = true;

        /** Time-stretched clips whose proxy doesn't exist yet:
            - true (renders): the graph plays the proxy file; createMissingProxies() makes
              the missing ones, on the render's thread, before the Player is prepared.
            - false (playback): those clips stay silent in this graph while a ProxyRenderJob
              makes their proxy in the background; RebuildTrigger asks for a new graph
              when it is done. */
        bool buildMissingProxiesNow = false;

        /** Renders: the graph plays copies of the plugins as they are when it is
            built (later changes are not heard) and leaves the level meters out. */
        bool copyPlugins = false;
    };

    /** Message thread. */
    static std::shared_ptr<const EditGraph> build (Edit&, const Options&);

    ~EditGraph();

    /** Renders: makes the missing time-stretch proxies synchronously (call it on the
        render's thread, before Player::prepare). False when cancelled or when a proxy
        couldn't be written. Nothing to do returns true at once. */
    bool createMissingProxies (const std::function<bool()>& shouldCancel = {}) const;

    /** True while some clip's proxy file is still missing. Any thread. */
    bool hasMissingProxies() const;

    /** Edit::getLength() when the graph was built (where the master fade-out ends). */
    double getEditLength() const noexcept;

    /** How many audio tracks the graph mixes. */
    int getNumTracks() const noexcept;

    /** The sample rate the files of all the graph's clips share (time-stretched ones
        counting their source's), or 0 when they differ or there are none. */
    double getSourceSampleRate() const noexcept;

    //==============================================================================
    /** Plays a graph: one per playback context or per render. Owns the file readers
        (a file at another rate than the player's, or played at another speed, is
        read through a band-limited ResamplingAudioReader), the per-clip stream state
        and the scratch buffers, and prepares the graph's plugins. */
    class Player
    {
    public:
        Player (std::shared_ptr<const EditGraph>, double sampleRate, int maxBlockSize);

        /** Releases the player if it is still prepared. */
        ~Player();

        /** Before prepare(): what plugins are told in their render context. The
            default is playback (playing, not rendering). Level meters run only
            when not rendering, so a render leaves the track meters idle. */
        void setRendering (bool isRendering);

        /** A render's process() calls are this many blocks of the maximum block
            size each (the last one may be shorter). */
        static constexpr int blocksPerRenderCall = 16;

        /** Before prepare(), for renders: mix on this many threads (the calling
            thread included) the edit time given, which the process() calls then
            cover one after another from its start, blocksPerRenderCall blocks each.
            Helper threads mix each track a few calls ahead, while the calling
            thread adds the tracks of its call together, runs the master chain and
            hands the samples on; the samples are the same whatever the number of
            threads. Without it (playback) everything is mixed on the calling
            thread, in the call. */
        void setRenderAhead (EditTimeRange renderRange, int numThreads);

        /** Live audio for tracks (input monitoring): whatever it adds to a track's
            buffer is mixed in after the clips, before the track's plugins. */
        struct TrackInputs
        {
            virtual ~TrackInputs() = default;

            /** Called on the processing thread for every audible track in every
                block (numSamples of the two-channel buffer); must neither allocate
                nor wait. */
            virtual void addTrackInputs (const Track&, juce::AudioBuffer<float>& trackBuffer, int numSamples) = 0;
        };

        /** Before prepare(); nullptr (the default) for none. */
        void setTrackInputs (TrackInputs*) noexcept;

        /** Opens the readers, sizes the buffers and initialises the plugins at this
            rate (the render's thread for renders, the message thread for playback).
            When this player replaces another one of the same edit that is still
            running (a rebuilt graph), pass it: the plugins both share are already
            initialised and are left alone, so the running one isn't disturbed. */
        void prepare (const Player* takingOverFrom = nullptr);

        /** Deinitialises the plugins (those the successor still plays are kept) and
            closes the readers. Call it once this player no longer processes. */
        void release (const Player* handingOverTo = nullptr);

        bool isPrepared() const noexcept;

        /** Clears the plugins' tails and the clips' stream state, e.g. after a jump.
            Call it on the thread that processes, between blocks; not for a render
            ahead, whose tracks are already further on. */
        void reset();

        /** Fills stereoOut (cleared first) with the edit's audio for editTime (start
            inclusive); numSamples = stereoOut.getNumSamples() (a longer buffer is
            done in blocks of the maximum block size). A one-channel buffer gets
            (L + R) / 2. Neither allocates nor waits on the message thread; a
            render ahead (setRenderAhead) waits only for its own helper threads. */
        void process (EditTimeRange editTime, juce::AudioBuffer<float>& stereoOut);

        /** The same, saying whether the edit is playing. While it isn't (a stopped
            transport that keeps playback running for monitoring and meters), the
            clips stay silent, plugins are told isPlaying false, the master fades
            are left out and editTime only tells where the play head rests. */
        void process (EditTimeRange editTime, juce::AudioBuffer<float>& stereoOut, bool isPlaying);

        const EditGraph& getGraph() const noexcept          { return *graph; }
        double getSampleRate() const noexcept               { return sampleRate; }
        int getMaxBlockSize() const noexcept                { return maxBlockSize; }

    private:
        struct ClipStream;
        struct TrackState;
        class RenderAhead;

        std::shared_ptr<const EditGraph> graph;
        const double sampleRate;
        const int maxBlockSize;
        bool rendering = false, prepared = false, playing = true;
        int numThreads = 1;
        EditTimeRange renderRange;
        TrackInputs* trackInputs = nullptr;

        juce::OwnedArray<TrackState> tracks;
        juce::AudioBuffer<float> masterBuffer;
        juce::Array<Plugin*> initialisedPlugins;
        std::unique_ptr<RenderAhead> renderAhead;
        int renderCallsDone = 0;

        /** Gives the clip the reader it plays (at this player's rate), shared with the
            track's other clips of the same file and speed; none when it can't be played. */
        void openReader (TrackState&, ClipStream&);
        void processTrack (TrackState&, EditTimeRange, int numSamples);
        void processTrackAhead (TrackState&, EditTimeRange callTime, int totalSamples, int destOffset);
        void processRenderCall (EditTimeRange, juce::AudioBuffer<float>& stereoOut);
        void processMaster (EditTimeRange, int numSamples);
        void writeMasterTo (juce::AudioBuffer<float>& stereoOut, int offset, int numSamples);

        JUCE_DECLARE_NON_COPYABLE (Player)
    };

    //==============================================================================
    /** Tells the owner of a playback graph when the graph has to be built again:
        on structural changes in the EDIT tree, when a source file changes on disk
        and when a time-stretch proxy is finished. Changes arriving together give
        one call, asynchronously on the message thread. */
    class RebuildTrigger
    {
    public:
        RebuildTrigger (Edit&, std::function<void()> rebuildGraph);
        ~RebuildTrigger();

        /** Asks for a rebuild (coalesced with any other). */
        void triggerRebuild();

        /** Makes a pending call now. */
        void handleUpdateNowIfNeeded();

        bool isRebuildPending() const;

    private:
        class Impl;
        std::unique_ptr<Impl> impl;

        JUCE_DECLARE_NON_COPYABLE (RebuildTrigger)
    };

private:
    struct ClipInfo;
    struct TrackInfo;
    struct MasterInfo;

    EditGraph();

    std::vector<std::unique_ptr<TrackInfo>> trackInfos;
    std::unique_ptr<MasterInfo> master;
    double editLength = 0.0, sourceSampleRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE (EditGraph)
};

} // namespace tracktion_engine
