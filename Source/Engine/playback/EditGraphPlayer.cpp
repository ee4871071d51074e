#include "EditGraph.h"
#include "EditGraphInfo.h"
#include "Engine/audio_files/AudioFileManager.h"
#include "Engine/audio_files/ResamplingAudioReader.h"
#include "Engine/core/Engine.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace tracktion_engine
{

// How far playback reads ahead of the play position (about ten seconds), and how
// long a block may wait for the read-ahead to catch up (after a jump) before it
// plays silence instead.
static constexpr int readAheadSamples = 480000;
static constexpr int readAheadTimeoutMs = 500;

namespace
{
    // Positions closer than this (in samples) count as the same, so times that went
    // through seconds and back still land on whole samples.
    constexpr double positionTolerance = 1.0e-6;

    int firstSampleAtOrAfter (double position, double blockStart, int numSamples)
    {
        auto index = std::ceil (position - blockStart - positionTolerance);
        return (int) juce::jlimit (0.0, (double) numSamples, index);
    }

    // The most file samples a clip may read per output sample: beyond it (a speed of
    // a million, say) every block would read gigabytes of the file. Far above the
    // model's top speed at any pair of sample rates.
    constexpr double maximumReadRatio = 4096.0;
}

//==============================================================================
/** A clip reads its file through a reader at the player's rate (resampled when the
    file's rate times the clip's speed differs from it): output sample n plays reader
    sample n + readShift, rounded to a whole sample once where the clip starts
    being heard and then followed sample by sample. So the same material plays
    the same samples at any block size, and a split clip's two parts join seamlessly. */
struct EditGraph::Player::ClipStream
{
    explicit ClipStream (const ClipInfo& c) : info (c) {}

    const ClipInfo& info;
    juce::AudioFormatReader* reader = nullptr;     // owned by the track's state
    int numChannels = 0;
    juce::int64 length = 0;                        // the reader's, in output samples
    double readShift = 0.0;

    bool streaming = false;
    double nextOutputSample = 0.0;
    juce::int64 nextReadSample = 0;
};

struct EditGraph::Player::TrackState
{
    explicit TrackState (const TrackInfo& t) : info (t) {}

    const TrackInfo& info;
    juce::OwnedArray<ClipStream> clips;

    // A track's clips play one after another on one thread, so clips of one file at
    // one speed share a reader.
    struct Reader
    {
        juce::File file;
        double fileSampleRate, ratio;
        std::unique_ptr<juce::AudioFormatReader> reader;
    };

    std::vector<Reader> readers;

    juce::AudioBuffer<float> mix, clipSamples;
    // A render ahead's slots of the track's output (see RenderAhead), used through
    // raw pointers: the buffer's own methods keep a flag that two threads would share.
    juce::AudioBuffer<float> ahead;
    float* const* aheadChannels = nullptr;
    bool audible = false;
};

//==============================================================================
/** A render on several threads. The render's calls are numbered from 0, and
    each track has a few slots, each holding its output for one call. Helper
    threads mix the tracks' calls into their slots ahead of the calling thread;
    whichever thread mixes the last track of a call adds the call's tracks
    together (in track order, as a single thread does, so the sums are the same)
    into the call's slot of the master sum. The calling thread then only runs
    the master chain over that sum and hands the samples on; when it is done
    with a call, that call's slots take a later one.

    A track is mixed by one thread at a time, its calls in order, so its clips'
    stream state and its plugins see one block after another as they would on a
    single thread. The threads meet only when one side is behind, and nobody
    spins: a helper sleeps while every track is being mixed, has filled its
    slots or is done; the calling thread mixes the tracks of its call that no
    helper has started, then sleeps until the call's sum is done. Calls of many
    blocks keep the meetings rare. */
class EditGraph::Player::RenderAhead
{
public:
    RenderAhead (Player& p, EditTimeRange range, int numHelpers)
        : player (p),
          start (range.getStart()),
          callLength (p.maxBlockSize * blocksPerRenderCall),
          totalSamples (juce::jmax ((juce::int64) 0, (juce::int64) std::llround (range.getLength() * p.sampleRate))),
          numCalls ((int) ((totalSamples + callLength - 1) / callLength)),
          lanes ((size_t) p.tracks.size())
    {
        for (auto* t : player.tracks)
        {
            t->ahead.setSize (2, callLength * numSlots);
            t->aheadChannels = t->ahead.getArrayOfWritePointers();
        }

        sums.setSize (2, callLength * numSlots);
        sumChannels = sums.getArrayOfWritePointers();

        for (int i = 0; i < numSlots; ++i)
            summedCall[i] = -1;

        for (int i = 0; i < numHelpers; ++i)
        {
            auto* t = helpers.add (new HelperThread (*this));
            t->startThread (juce::Thread::Priority::high);
        }
    }

    ~RenderAhead()
    {
        {
            const std::lock_guard<std::mutex> sl (lock);
            exiting = true;
        }

        workAvailable.notify_all();

        for (auto* t : helpers)
            t->stopThread (-1);
    }

    /** The calling thread, for its call: waits until the call's sum is done and
        returns where it starts (in channels 0 and 1). */
    std::pair<const float*, const float*> waitForCall (int call)
    {
        std::unique_lock<std::mutex> sl (lock);

        if (! started)
        {
            started = true;

            if (numSleeping > 0)
                workAvailable.notify_all();
        }

        awaitedCall = call;
        const int slot = call % numSlots;

        while (call < numCalls && summedCall[slot] != call)
        {
            auto notStarted = std::find_if (lanes.begin(), lanes.end(),
                                            [call] (const Lane& l) { return l.nextCall == call && ! l.busy; });

            if (notStarted != lanes.end())
                mix (sl, *notStarted);
            else
                callDone.wait (sl);
        }

        awaitedCall = -1;
        const int offset = slot * callLength;
        return { sumChannels[0] + offset, sumChannels[1] + offset };
    }

    /** The calling thread: the call's slots may take a later call now. */
    void finishedWith (int call)
    {
        const std::lock_guard<std::mutex> sl (lock);
        callsFinished = juce::jmax (callsFinished, call + 1);
        lanesMixed[call % numSlots] = 0;

        if (numSleeping > 0)
            workAvailable.notify_all();
    }

private:
    struct Lane
    {
        int nextCall = 0;       // the first call not mixed yet
        bool busy = false;      // being mixed by some thread
    };

    struct HelperThread  : public juce::Thread
    {
        explicit HelperThread (RenderAhead& r)  : juce::Thread ("Mix helper"), owner (r) {}
        void run() override     { owner.runHelper(); }
        RenderAhead& owner;
    };

    // How many calls a track may be ahead of the one the calling thread is in.
    static constexpr int numSlots = 4;

    Player& player;
    const double start;
    const int callLength;
    const juce::int64 totalSamples;
    const int numCalls;
    juce::OwnedArray<HelperThread> helpers;

    // The master sum of each call, by slot; raw pointers as for the tracks' slots.
    juce::AudioBuffer<float> sums;
    float* const* sumChannels = nullptr;

    std::mutex lock;
    std::condition_variable workAvailable, callDone;

    // Guarded by lock.
    std::vector<Lane> lanes;
    int lanesMixed[numSlots] = {};      // tracks done with the slot's call
    int summedCall[numSlots];           // the call whose sum the slot holds
    int callsFinished = 0, awaitedCall = -1, numSleeping = 0;
    bool started = false, exiting = false;

    /** A lane whose next call may be mixed now, the one furthest behind first. */
    Lane* findWork()
    {
        if (! started)
            return nullptr;

        Lane* best = nullptr;

        for (auto& lane : lanes)
            if (! lane.busy && lane.nextCall < numCalls && lane.nextCall < callsFinished + numSlots
                 && (best == nullptr || lane.nextCall < best->nextCall))
                best = &lane;

        return best;
    }

    void runHelper()
    {
        std::unique_lock<std::mutex> sl (lock);

        while (! exiting)
        {
            if (auto* lane = findWork())
            {
                mix (sl, *lane);
                continue;
            }

            ++numSleeping;
            workAvailable.wait (sl);
            --numSleeping;
        }
    }

    /** Mixes the lane's next call with the lock let go meanwhile; the thread
        that mixes a call's last track adds up the call. */
    void mix (std::unique_lock<std::mutex>& sl, Lane& lane)
    {
        const int call = lane.nextCall;
        const int slot = call % numSlots;
        auto& track = *player.tracks.getUnchecked ((int) (&lane - lanes.data()));
        lane.busy = true;
        sl.unlock();

        // The same call times as the render computes for its calls.
        const auto first = (juce::int64) call * callLength;
        const auto numSamples = (int) juce::jmin ((juce::int64) callLength, totalSamples - first);
        const auto callStart = start + (double) first / player.sampleRate;
        player.processTrackAhead (track, { callStart, callStart + numSamples / player.sampleRate },
                                  numSamples, slot * callLength);

        sl.lock();
        lane.busy = false;
        ++lane.nextCall;

        if (++lanesMixed[slot] < (int) lanes.size())
            return;

        sl.unlock();
        addUpCall (slot, numSamples);
        sl.lock();
        summedCall[slot] = call;

        if (call == awaitedCall)
            callDone.notify_one();
    }

    void addUpCall (int slot, int numSamples)
    {
        const int offset = slot * callLength;

        // A track that wasn't audible left silence, which changes no sum.
        for (int ch = 0; ch < 2; ++ch)
        {
            auto* sum = sumChannels[ch] + offset;
            juce::FloatVectorOperations::copy (sum, player.tracks.getUnchecked (0)->aheadChannels[ch] + offset, numSamples);

            for (int i = 1; i < player.tracks.size(); ++i)
                juce::FloatVectorOperations::add (sum, player.tracks.getUnchecked (i)->aheadChannels[ch] + offset, numSamples);
        }
    }
};

//==============================================================================
EditGraph::Player::Player (std::shared_ptr<const EditGraph> g, double rate, int blockSize)
    : graph (std::move (g)), sampleRate (rate), maxBlockSize (juce::jmax (1, blockSize))
{
    jassert (graph != nullptr && sampleRate > 0.0);
}

EditGraph::Player::~Player()
{
    if (prepared)
        release();
}

void EditGraph::Player::setRendering (bool isRendering)
{
    jassert (! prepared);
    rendering = isRendering;
}

void EditGraph::Player::setRenderAhead (EditTimeRange range, int n)
{
    jassert (! prepared);
    renderRange = range;
    numThreads = juce::jlimit (1, 64, n);
}

void EditGraph::Player::setTrackInputs (TrackInputs* inputs) noexcept
{
    jassert (! prepared);
    trackInputs = inputs;
}

bool EditGraph::Player::isPrepared() const noexcept
{
    return prepared;
}

void EditGraph::Player::openReader (TrackState& ts, ClipStream& cs)
{
    auto& clipInfo = cs.info;
    auto& files = clipInfo.file.getEngine().getAudioFileManager();
    auto& file = clipInfo.file.getFile();
    std::unique_ptr<juce::AudioFormatReader> opened;
    double fileSampleRate = 0.0;

    for (auto& r : ts.readers)
        if (r.file == file)
            fileSampleRate = r.fileSampleRate;

    if (fileSampleRate <= 0.0)
    {
        opened = files.createReader (clipInfo.file);

        if (opened == nullptr || opened->sampleRate <= 0.0)
            return;

        fileSampleRate = opened->sampleRate;
    }

    auto ratio = clipInfo.readSpeed * fileSampleRate / sampleRate;

    // The model keeps its values usable; a clip that still isn't stays silent.
    if (! (std::isfinite (clipInfo.start) && std::isfinite (clipInfo.end) && std::isfinite (clipInfo.readOffset)
            && std::isfinite (clipInfo.fadeIn) && std::isfinite (clipInfo.fadeOut)
            && std::isfinite (clipInfo.gainLeft) && std::isfinite (clipInfo.gainRight)
            && std::isfinite (ratio) && ratio > 0.0 && ratio <= maximumReadRatio))
        return;

    cs.readShift = (clipInfo.readOffset - clipInfo.start) * sampleRate;

    for (auto& r : ts.readers)
    {
        if (r.file == file && r.ratio == ratio)
        {
            cs.reader = r.reader.get();
            break;
        }
    }

    if (cs.reader == nullptr)
    {
        if (opened == nullptr)
            opened = files.createReader (clipInfo.file);

        if (opened == nullptr)
            return;

        if (ratio != 1.0)
            opened = std::make_unique<ResamplingAudioReader> (std::move (opened), ratio, sampleRate);

        // Playback reads through a buffer filled ahead on another thread, so the audio
        // thread never waits on the disk nor runs the resampler; a render reads directly.
        if (! rendering)
        {
            auto buffered = std::make_unique<juce::BufferingAudioReader> (opened.release(), files.getReadAheadThread(),
                                                                          readAheadSamples);
            buffered->setReadTimeout (readAheadTimeoutMs);
            opened = std::move (buffered);
        }

        cs.reader = opened.get();
        ts.readers.push_back ({ file, fileSampleRate, ratio, std::move (opened) });
    }

    cs.numChannels = juce::jlimit (1, 2, (int) cs.reader->numChannels);
    cs.length = cs.reader->lengthInSamples;
}

void EditGraph::Player::prepare (const Player* takingOverFrom)
{
    if (prepared)
        release();

    auto& g = *graph;

    for (auto& trackInfo : g.trackInfos)
    {
        auto* ts = tracks.add (new TrackState (*trackInfo));

        for (auto& clipInfo : trackInfo->clips)
            openReader (*ts, *ts->clips.add (new ClipStream (clipInfo)));

        ts->mix.setSize (2, maxBlockSize);
        ts->clipSamples.setSize (2, maxBlockSize);
    }

    masterBuffer.setSize (2, maxBlockSize);

    // Plugins the running player already prepared at this rate are left alone.
    auto alreadyInitialised = [this, takingOverFrom] (Plugin* p)
    {
        return takingOverFrom != nullptr
            && takingOverFrom->prepared
            && takingOverFrom->sampleRate == sampleRate
            && takingOverFrom->maxBlockSize == maxBlockSize
            && takingOverFrom->initialisedPlugins.contains (p);
    };

    PluginInitialisationInfo initInfo;
    initInfo.sampleRate = sampleRate;
    initInfo.blockSizeSamples = maxBlockSize;

    auto initialise = [&] (Plugin* p)
    {
        if (p == nullptr || initialisedPlugins.contains (p))
            return;

        if (! alreadyInitialised (p))
            p->initialise (initInfo);

        initialisedPlugins.add (p);
    };

    for (auto& t : g.trackInfos)
    {
        for (auto* p : t->plugins)
            initialise (p);

        initialise (t->volume.get());

        for (auto* p : t->meters)
            initialise (p);
    }

    if (g.master->enabled)
    {
        for (auto* p : g.master->plugins)
            initialise (p);

        initialise (g.master->volume.get());
    }

    if (numThreads > 1 && ! tracks.isEmpty() && ! renderRange.isEmpty())
    {
        renderCallsDone = 0;
        renderAhead = std::make_unique<RenderAhead> (*this, renderRange, juce::jmin (numThreads - 1, tracks.size()));
    }

    prepared = true;
}

void EditGraph::Player::release (const Player* handingOverTo)
{
    renderAhead.reset();

    for (auto* p : initialisedPlugins)
    {
        auto keptBySuccessor = handingOverTo != nullptr
                                && handingOverTo->prepared
                                && handingOverTo->initialisedPlugins.contains (p);

        if (! keptBySuccessor)
            p->deinitialise();
    }

    initialisedPlugins.clear();
    tracks.clear();
    prepared = false;
}

void EditGraph::Player::reset()
{
    for (auto* t : tracks)
        for (auto* c : t->clips)
            c->streaming = false;

    for (auto* p : initialisedPlugins)
        p->reset();
}

//==============================================================================
namespace
{
    void readFile (juce::AudioFormatReader& reader, int numChannels, juce::AudioBuffer<float>& dest,
                   juce::int64 start, int numSamples)
    {
        float* channels[2] = { dest.getWritePointer (0), dest.getWritePointer (1) };
        reader.read (channels, numChannels, start, numSamples);
    }

    float getFadeGain (double t, double start, double end, double fadeIn, double fadeOut)
    {
        auto gain = 1.0;

        if (fadeIn > 0.0 && t - start < fadeIn)
            gain *= juce::jmax (0.0, t - start) / fadeIn;

        if (fadeOut > 0.0 && end - t < fadeOut)
            gain *= juce::jmax (0.0, end - t) / fadeOut;

        return (float) gain;
    }
}

void EditGraph::Player::processTrack (TrackState& ts, EditTimeRange time, int numSamples)
{
    auto& info = ts.info;
    const auto blockStart = time.getStart() * sampleRate;

    ts.mix.setSize (2, numSamples, false, false, true);
    ts.mix.clear();
    ts.audible = ! info.honourMuteAndSolo || info.track->isAudible();

    PluginRenderContext rc;
    rc.destBuffer = &ts.mix;
    rc.bufferStartSample = 0;
    rc.bufferNumSamples = numSamples;
    rc.editTime = time;
    rc.isPlaying = playing;
    rc.isRendering = rendering;

    if (ts.audible)
    {
        for (auto* cs : ts.clips)
        {
            if (! playing)
            {
                cs->streaming = false;
                continue;
            }

            auto& ci = cs->info;
            auto first = firstSampleAtOrAfter (ci.start * sampleRate, blockStart, numSamples);
            auto end = firstSampleAtOrAfter (ci.end * sampleRate, blockStart, numSamples);

            if (cs->reader == nullptr || first >= end)
            {
                cs->streaming = false;
                continue;
            }

            auto num = end - first;
            auto firstOutput = blockStart + first;

            // Where the previous block left off, or the clip's own position in its reader.
            auto readStart = cs->streaming && std::abs (firstOutput - cs->nextOutputSample) <= positionTolerance
                                ? cs->nextReadSample
                                : (juce::int64) std::llround (firstOutput + cs->readShift);

            cs->streaming = end == numSamples;
            cs->nextOutputSample = firstOutput + num;
            cs->nextReadSample = readStart + num;

            if (readStart >= cs->length || readStart + num <= 0)
                continue;

            readFile (*cs->reader, cs->numChannels, ts.clipSamples, readStart, num);

            auto* left = ts.clipSamples.getReadPointer (0);
            auto* right = ts.clipSamples.getReadPointer (cs->numChannels > 1 ? 1 : 0);
            auto* outL = ts.mix.getWritePointer (0, first);
            auto* outR = ts.mix.getWritePointer (1, first);

            auto firstTime = firstOutput / sampleRate;
            auto lastTime = (firstOutput + num - 1) / sampleRate;
            auto inFade = (ci.fadeIn > 0.0 && firstTime - ci.start < ci.fadeIn)
                       || (ci.fadeOut > 0.0 && ci.end - lastTime < ci.fadeOut);

            if (! inFade)
            {
                juce::FloatVectorOperations::addWithMultiply (outL, left, ci.gainLeft, num);
                juce::FloatVectorOperations::addWithMultiply (outR, right, ci.gainRight, num);
                continue;
            }

            for (int i = 0; i < num; ++i)
            {
                auto g = getFadeGain ((firstOutput + i) / sampleRate, ci.start, ci.end, ci.fadeIn, ci.fadeOut);
                outL[i] += left[i] * ci.gainLeft * g;
                outR[i] += right[i] * ci.gainRight * g;
            }
        }

        if (trackInputs != nullptr)
            trackInputs->addTrackInputs (*info.track, ts.mix, numSamples);

        for (auto* p : info.plugins)
        {
            if (p->shouldProcess())
            {
                p->applyToBuffer (rc);
                p->silenceNonFiniteOutput (rc);
            }
        }

        if (info.volume != nullptr)
            info.volume->applyToBuffer (rc);
    }
    else
    {
        for (auto* cs : ts.clips)
            cs->streaming = false;
    }

    // The meters show what the track adds to the mix; renders leave them alone.
    if (! rendering)
        for (auto* p : info.meters)
            p->applyToBuffer (rc);
}

void EditGraph::Player::processTrackAhead (TrackState& ts, EditTimeRange callTime, int totalSamples, int destOffset)
{
    // The same blocks, and block times, as process() gives the master.
    for (int done = 0; done < totalSamples;)
    {
        auto numSamples = juce::jmin (maxBlockSize, totalSamples - done);
        auto start = callTime.getStart() + done / sampleRate;
        processTrack (ts, EditTimeRange (start, start + numSamples / sampleRate), numSamples);

        // A track that wasn't audible left silence in its mix.
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::copy (ts.aheadChannels[ch] + destOffset + done, ts.mix.getReadPointer (ch), numSamples);

        done += numSamples;
    }
}

void EditGraph::Player::process (EditTimeRange editTime, juce::AudioBuffer<float>& stereoOut)
{
    process (editTime, stereoOut, true);
}

void EditGraph::Player::process (EditTimeRange editTime, juce::AudioBuffer<float>& stereoOut, bool isPlaying)
{
    stereoOut.clear();

    jassert (prepared);

    if (! prepared)
        return;

    // A render plays throughout; its helper threads read 'playing' meanwhile.
    if (renderAhead != nullptr)
    {
        jassert (isPlaying);
        processRenderCall (editTime, stereoOut);
        return;
    }

    playing = isPlaying;

    const auto totalSamples = stereoOut.getNumSamples();

    for (int done = 0; done < totalSamples;)
    {
        auto numSamples = juce::jmin (maxBlockSize, totalSamples - done);
        auto start = editTime.getStart() + done / sampleRate;
        EditTimeRange time (start, start + numSamples / sampleRate);

        for (auto* t : tracks)
            processTrack (*t, time, numSamples);

        masterBuffer.setSize (2, numSamples, false, false, true);
        masterBuffer.clear();

        for (auto* t : tracks)
            if (t->audible)
                for (int ch = 0; ch < 2; ++ch)
                    masterBuffer.addFrom (ch, 0, t->mix, ch, 0, numSamples);

        processMaster (time, numSamples);
        writeMasterTo (stereoOut, done, numSamples);
        done += numSamples;
    }
}

void EditGraph::Player::processRenderCall (EditTimeRange editTime, juce::AudioBuffer<float>& stereoOut)
{
    const int call = renderCallsDone++;

    // The calls must follow each other from the start of the range, as the helpers mix them.
    jassert (stereoOut.getNumSamples() <= maxBlockSize * blocksPerRenderCall);
    jassert (std::abs (editTime.getStart() - (renderRange.getStart() + (double) call * maxBlockSize * blocksPerRenderCall / sampleRate))
               < 0.5 / sampleRate);

    auto sum = renderAhead->waitForCall (call);
    const auto totalSamples = stereoOut.getNumSamples();

    for (int done = 0; done < totalSamples;)
    {
        auto numSamples = juce::jmin (maxBlockSize, totalSamples - done);
        auto start = editTime.getStart() + done / sampleRate;

        masterBuffer.setSize (2, numSamples, false, false, true);
        masterBuffer.copyFrom (0, 0, sum.first + done, numSamples);
        masterBuffer.copyFrom (1, 0, sum.second + done, numSamples);

        processMaster ({ start, start + numSamples / sampleRate }, numSamples);
        writeMasterTo (stereoOut, done, numSamples);
        done += numSamples;
    }

    renderAhead->finishedWith (call);
}

void EditGraph::Player::writeMasterTo (juce::AudioBuffer<float>& stereoOut, int offset, int numSamples)
{
    if (stereoOut.getNumChannels() == 1)
    {
        stereoOut.addFrom (0, offset, masterBuffer, 0, 0, numSamples, 0.5f);
        stereoOut.addFrom (0, offset, masterBuffer, 1, 0, numSamples, 0.5f);
    }
    else
    {
        for (int ch = 0; ch < juce::jmin (2, stereoOut.getNumChannels()); ++ch)
            stereoOut.copyFrom (ch, offset, masterBuffer, ch, 0, numSamples);
    }
}

void EditGraph::Player::processMaster (EditTimeRange time, int numSamples)
{
    auto& masterState = *graph->master;

    if (! masterState.enabled)
        return;

    PluginRenderContext rc;
    rc.destBuffer = &masterBuffer;
    rc.bufferStartSample = 0;
    rc.bufferNumSamples = numSamples;
    rc.editTime = time;
    rc.isPlaying = playing;
    rc.isRendering = rendering;

    for (auto* p : masterState.plugins)
    {
        if (p->shouldProcess())
        {
            p->applyToBuffer (rc);
            p->silenceNonFiniteOutput (rc);
        }
    }

    if (masterState.volume != nullptr)
        masterState.volume->applyToBuffer (rc);

    // Linear from 0 s, and down to silence at the edit's end.
    auto length = graph->editLength;
    auto firstTime = time.getStart();
    auto lastTime = time.getStart() + (numSamples - 1) / sampleRate;

    if (playing && ((masterState.fadeIn > 0.0 && firstTime < masterState.fadeIn)
                     || (masterState.fadeOut > 0.0 && length - lastTime < masterState.fadeOut)))
    {
        auto* left = masterBuffer.getWritePointer (0);
        auto* right = masterBuffer.getWritePointer (1);
        auto blockStart = time.getStart() * sampleRate;

        for (int i = 0; i < numSamples; ++i)
        {
            auto g = getFadeGain ((blockStart + i) / sampleRate, 0.0, length, masterState.fadeIn, masterState.fadeOut);
            left[i] *= g;
            right[i] *= g;
        }
    }
}

} // namespace tracktion_engine
