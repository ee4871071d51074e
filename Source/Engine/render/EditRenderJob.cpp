#include "EditRenderJob.h"
#include "TalliedOutputStream.h"
#include "Engine/audio_files/AudioFileFormatManager.h"
#include "Engine/audio_files/SampleConversion.h"
#include "Engine/audio_files/SampleRateConverter.h"
#include "Engine/core/BlockingFunction.h"
#include "Engine/model/Edit.h"
#include "Engine/playback/EditGraph.h"
#include "Engine/core/Engine.h"
#include "Engine/core/TemporaryFileManager.h"
#include <cmath>

namespace tracktion_engine
{

namespace
{
    std::atomic<int> numRenderThreads { 0 };   // 0: one per core
}

void EditRenderJob::setNumRenderThreads (int n)     { numRenderThreads = juce::jmax (0, n); }

int EditRenderJob::getNumRenderThreads()
{
    auto n = numRenderThreads.load();
    return n > 0 ? n : juce::jmax (1, juce::SystemStats::getNumCpus());
}

//==============================================================================
RenderManager::Job::Ptr EditRenderJob::getOrCreateRenderJob (Engine& targetEngine, const Renderer::Parameters& params,
                                                            bool deleteOnCompletion, bool silenceOnBackup, bool reverse)
{
    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        RenderManager::Job::Ptr job;
        callBlocking ([&] { job = getOrCreateRenderJob (targetEngine, params, deleteOnCompletion, silenceOnBackup, reverse); });
        return job;
    }

    auto& manager = targetEngine.getRenderManager();

    // A render with a block tap is its caller's alone: joining one already under
    // way would miss the blocks written so far.
    if (params.onBlockWritten == nullptr)
        if (auto existing = manager.findJob (params.destFile))
            return existing;

    if (params.edit == nullptr)
        return {};

    RenderManager::Job::Ptr job (new EditRenderJob (targetEngine, params));
    manager.addJob (job);
    return job;
}

EditRenderJob::EditRenderJob (Engine& e, const Renderer::Parameters& p)
    : RenderManager::Job (e, "Render " + p.destFile.getFileName(), p.edit, p.destFile),
      params (p)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (params.edit != nullptr);

    auto& renderedEdit = *params.edit;
    engine.getRenderManager().editRenderJobCreated (renderedEdit);

    if (params.time.isEmpty())
        return;

    // Track and clip renders are heard dry of the master chain and whatever the
    // mute and solo states; a mix of the edit sounds as playback does.
    EditGraph::Options options;
    options.tracksToDo = params.tracksToDo;
    options.allowedClips = params.allowedClips;
    options.usePlugins = params.usePlugins;
    options.useMasterChain = params.useMasterPlugins;
    options.honourMuteAndSolo = params.useMasterPlugins;
    options.buildMissingProxiesNow = true;
    options.copyPlugins = true;

    graph = EditGraph::build (renderedEdit, options);
}

EditRenderJob::~EditRenderJob() = default;

void EditRenderJob::releaseResources()
{
    graph.reset();
}

//==============================================================================
bool EditRenderJob::render()
{
    const auto sampleRate = params.sampleRateForAudio;

    if (graph == nullptr || sampleRate <= 0.0 || destFile == juce::File())
        return false;

    if ((juce::int64) std::llround (params.time.getLength() * sampleRate) <= 0)
        return false;

    if (! graph->createMissingProxies ([this] { return shouldStop(); }) || shouldStop())
        return false;

    auto* format = params.audioFormat != nullptr ? params.audioFormat
                                                 : engine.getAudioFileFormatManager().getWavFormat();

    if (format == nullptr)
        return false;

    auto folder = destFile.getParentDirectory();

    if (! folder.isDirectory() && ! folder.createDirectory())
        return false;

    // Written beside the destination and moved over it only when complete; the
    // temporary file is deleted whatever happens, and one a killed render leaves
    // has a hidden name no export pattern matches.
    juce::TemporaryFile temp (destFile, TemporaryFileManager::getTemporaryFileBeside (destFile));
    const int numChannels = params.mustRenderInMono ? 1 : 2;

    TalliedOutputStream::Tally written;

    {
        auto writer = TalliedOutputStream::createWriterFor (*format, temp.getFile(), written, sampleRate,
                                                            (unsigned int) numChannels, params.bitDepth, params.quality);
        if (writer == nullptr)
            return false;

        if (! writeBlocks (*writer))
            return false;
    }   // the writer is flushed and the file closed here

    // Every byte the writer wrote, the closing ones included, must be on the disk.
    if (! written.isComplete (temp.getFile()))
        return false;

    if (shouldStop())
        return false;

    return temp.overwriteTargetFileWithTemporary();
}

bool EditRenderJob::writeBlocks (juce::AudioFormatWriter& writer)
{
    const auto outputRate = params.sampleRateForAudio;
    const auto start = params.time.getStart();
    const auto numFrames = (juce::int64) std::llround (params.time.getLength() * outputRate);
    const int blockSize = juce::jmax (1, params.blockSizeForAudio);
    const int numChannels = params.mustRenderInMono ? 1 : 2;

    // The edit is mixed at the rate its sources share, as a playback at that rate
    // plays it, and the finished mix converted to the file's rate once, rather than
    // every source on its way in: two channels to convert instead of every track's.
    const auto sourceRate = graph->getSourceSampleRate();
    const auto mixRate = sourceRate > 0.0 ? sourceRate : outputRate;
    const auto numMixFrames = (juce::int64) std::llround (params.time.getLength() * mixRate);
    std::unique_ptr<SampleRateConverter> converter;

    if (mixRate != outputRate)
    {
        converter = std::make_unique<SampleRateConverter> (mixRate / outputRate, numChannels);

        if (! converter->isValid())
            return false;
    }

    // The player's helper threads mix the tracks a few calls ahead of this one.
    const int chunkSize = blockSize * EditGraph::Player::blocksPerRenderCall;

    EditGraph::Player player (graph, mixRate, blockSize);
    player.setRendering (true);
    player.setRenderAhead (params.time, getNumRenderThreads());
    player.prepare();

    juce::AudioBuffer<float> mix (2, chunkSize), mixed (numChannels, chunkSize), converted (numChannels, chunkSize);
    juce::int64 mixDone = 0;
    int mixedUsed = 0, mixedAvailable = 0;

    // The next n frames of the mix at the mix rate into 'mixed' (folded to mono when asked).
    auto mixNext = [&] (int n)
    {
        const EditTimeRange time (start + (double) mixDone / mixRate, start + (double) (mixDone + n) / mixRate);
        mix.setSize (2, n, false, false, true);
        player.process (time, mix);
        mixed.setSize (numChannels, n, false, false, true);

        if (numChannels == 1)
        {
            auto* dest = mixed.getWritePointer (0);
            auto* left = mix.getReadPointer (0);
            auto* right = mix.getReadPointer (1);

            for (int i = 0; i < n; ++i)
                dest[i] = (left[i] + right[i]) * 0.5f;
        }
        else
        {
            for (int ch = 0; ch < 2; ++ch)
                mixed.copyFrom (ch, 0, mix, ch, 0, n);
        }

        mixDone += n;
        mixedUsed = 0;
        mixedAvailable = n;
    };

    // The next n frames at the file's rate; nullptr when the converter fails.
    auto outputNext = [&] (int n) -> const juce::AudioBuffer<float>*
    {
        if (converter == nullptr)
        {
            mixNext (n);
            return &mixed;
        }

        converted.setSize (numChannels, n, false, false, true);

        for (int made = 0; made < n;)
        {
            if (mixedUsed == mixedAvailable && mixDone < numMixFrames)
                mixNext ((int) juce::jmin ((juce::int64) chunkSize, numMixFrames - mixDone));

            // Once the mix has ended, what the converter holds comes out, then silence.
            const bool mixEnded = mixedUsed == mixedAvailable;
            const float* in[2] = { mixed.getReadPointer (0) + mixedUsed, mixed.getReadPointer (numChannels - 1) + mixedUsed };
            float* out[2] = { converted.getWritePointer (0, made), converted.getWritePointer (numChannels - 1, made) };
            auto step = converter->process (mixEnded ? nullptr : in, mixedAvailable - mixedUsed, out, n - made);

            if (step.failed || (! mixEnded && step.used == 0 && step.made == 0))
                return nullptr;

            mixedUsed += step.used;
            made += step.made;

            if (mixEnded && step.made == 0)
            {
                for (int ch = 0; ch < numChannels; ++ch)
                    converted.clear (ch, made, n - made);

                break;
            }
        }

        return &converted;
    };

    bool ok = true;

    for (juce::int64 done = 0; done < numFrames && ok;)
    {
        if (shouldStop())
        {
            ok = false;
            break;
        }

        const int n = (int) juce::jmin ((juce::int64) chunkSize, numFrames - done);
        auto* output = outputNext (n);
        ok = output != nullptr;

        for (int offset = 0; offset < n && ok; offset += blockSize)
            ok = writeFloatSamples (writer, *output, offset, juce::jmin (blockSize, n - offset));

        if (ok && params.onBlockWritten != nullptr)
            params.onBlockWritten (*output, n);

        done += n;
        setProgress ((float) ((double) done / (double) numFrames));
    }

    player.release();
    return ok;
}

} // namespace tracktion_engine
