#include "TrackComponent.h"

#include "ClipComponent.h"
#include "App/Files/AudioFileImport.h"
#include "Edit/Files/FileTreeComponent.h"
#include "Project/EditOperations.h"
#include "Engine/playback/EditPlaybackContext.h"
#include "Engine/model/tracks/AudioTrack.h"

namespace Brevane
{

namespace te = tracktion_engine;

TrackComponent::TrackComponent (EditViewState& evs, te::Track::Ptr t)
    : TrackComponentBase (evs, std::move (t))
{
    // The screen repaints the timeline far more often than the timeline changes
    // (the playhead, the meters, dialogs over it), and a lane may hold hundreds of
    // regions: each lane keeps what it drew, its regions included, and draws again
    // only what was repainted. Whatever changes the look of a lane or a region must
    // therefore repaint the lane or the region, never only the timeline.
    setOpaque (true);
    setBufferedToImage (true);

    track->state.addListener (this);
    editViewState.edit.getTransport().addChangeListener (this);
    markAndUpdate (clipsChanged);
}

TrackComponent::~TrackComponent()
{
    editViewState.edit.getTransport().removeChangeListener (this);
    track->state.removeListener (this);
    cancelPendingUpdate();
    recordingClip.reset();
    clips.clear();
}

juce::Array<ClipComponent*> TrackComponent::getClipComponents() const
{
    juce::Array<ClipComponent*> result;

    for (auto* c : clips)
        result.add (c);

    return result;
}

bool TrackComponent::isCollapsed() const
{
    return track->hidden.get();
}

void TrackComponent::mouseDown (const juce::MouseEvent& e)
{
    if (track->isMarkerTrack())
        return;

    editViewState.selectionManager.select (track.get(), false);

    auto& transport = editViewState.edit.getTransport();

    if (! transport.isRecording())
        transport.setCurrentPosition (editViewState.xToTime (e.getPosition().x, getWidth()));

    if (auto* host = findParentComponentOfClass<ClipComponentHost>())
        host->exitLevelModeOnAllClips();
}

void TrackComponent::paint (juce::Graphics& g)
{
    auto selected = editViewState.selectionManager.isSelected (track.get());
    g.fillAll (juce::Colour (selected ? 0xffaeccdf : 0xffd5d5d5));

    g.setColour (juce::Colour (0xffc3c3c3));
    auto height = (float) getHeight();

    for (auto& tick : editViewState.getTimeTicks (getWidth()))
        if (tick.x >= 0 && tick.x < getWidth())
            g.fillRect ((float) tick.x, 0.0f, 1.0f, height);

    juce::DropShadow (juce::Colour (0x80a7bfcf), 3, {}).drawForRectangle (g, { 0, 0, 4, getHeight() });

    g.setColour (juce::Colour (0x464d4d4d));
    g.fillRect (0, getHeight() - 1, getWidth(), 1);

    // The audio regions are drawn here, in their order as children, rather than
    // each by itself: thousands of them may be on screen, and a region painting
    // itself would look up its track and number again and pay the framework's
    // cost of painting a component. They paint unclipped, so drawing them from
    // here with the lane's clip region draws the same pixels.
    auto area = g.getClipBounds();
    auto number = EditOperations::getAudioTrackIndex (track.get()) + 1;
    ClipPainting::RegionBatch batch (g);

    for (auto* child : getChildren())
    {
        auto* region = dynamic_cast<AudioClipComponent*> (child);

        // Anything the framework would do besides calling paint() is left to it.
        if (region == nullptr || ! region->isVisible() || ! region->isPaintingUnclipped()
             || region->isTransformed() || region->getAlpha() < 1.0f || region->getComponentEffect() != nullptr
             || region->getCachedComponentImage() != nullptr || ! area.intersects (region->getBounds()))
            continue;

        if (! region->addToBatch (batch, *track, number))
        {
            batch.flush();
            juce::Graphics::ScopedSaveState state (g);
            g.setOrigin (region->getPosition());
            region->paintRegion (g, *track, number);
        }

        region->drawnByLane = true;
    }

    batch.flush();
}

void TrackComponent::paintOverChildren (juce::Graphics&)
{
    for (auto* child : getChildren())
        if (auto* region = dynamic_cast<AudioClipComponent*> (child))
            region->drawnByLane = false;
}

juce::Rectangle<int> TrackComponent::getClipBounds (const EditViewState& evs, double start, double end,
                                                    int laneWidth, int laneHeight, bool collapsed)
{
    auto x1 = evs.timeToX (start, laneWidth);
    auto x2 = evs.timeToX (end, laneWidth);
    auto inset = collapsed ? 10 : 6;
    return { x1, inset, juce::jmax (0, x2 - x1), juce::jmax (0, laneHeight - 2 * inset) };
}

void TrackComponent::resized()
{
    // The ticks and every region's visible part follow the view, even where no
    // region moves.
    auto view = juce::Range<double> (editViewState.viewX1.get(), editViewState.viewX2.get());

    if (view != laidOutView)
    {
        laidOutView = view;
        repaint();
    }

    auto collapsed = isCollapsed();

    for (auto* c : clips)
    {
        auto position = c->getClip().getPosition();
        c->setBounds (getClipBounds (editViewState, position.getStart(), position.getEnd(),
                                     getWidth(), getHeight(), collapsed));
    }
}

void TrackComponent::buildClipComponents()
{
    // The framework repaints for a removed child only while the lane is on
    // screen; a lane rebuilt while another page shows must not keep the old regions.
    repaint();
    clips.clear();

    if (auto* clipTrack = dynamic_cast<te::ClipTrack*> (track.get()))
    {
        for (auto* clip : clipTrack->getClips())
        {
            ClipComponent* component = nullptr;

            if (dynamic_cast<te::WaveAudioClip*> (clip) != nullptr)
            {
                auto* audio = new AudioClipComponent (editViewState, clip);
                audio->updateThumbnail();
                component = audio;
            }
            else if (dynamic_cast<te::MidiClip*> (clip) != nullptr)
            {
                component = new MidiClipComponent (editViewState, clip);
            }
            else
            {
                component = new ClipComponent (editViewState, clip);
            }

            clips.add (component);
            addAndMakeVisible (component);
        }
    }

    resized();
}

void TrackComponent::buildRecordingClipComponent()
{
    auto& transport = editViewState.edit.getTransport();
    bool needed = false;

    if (transport.isRecording())
        if (auto* context = transport.getCurrentPlaybackContext())
            for (auto* input : context->getAllInputs())
                if (input->isRecordingActive() && input->getTargetTracks().getFirst() == track.get())
                    needed = true;

    // The old take is drawn over, whether it goes or is replaced.
    if (recordingClip != nullptr)
        repaint();

    if (! needed)
    {
        recordingClip.reset();
        return;
    }

    recordingClip = std::make_unique<RecordingClipComponent> (track, editViewState);
    addAndMakeVisible (*recordingClip);
}

void TrackComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    markAndUpdate (recordingChanged);
}

void TrackComponent::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& property)
{
    // A region's fades, level, pan, channels or file, and the track's own state,
    // change how the lane looks whoever changed them (an undo, a command, the
    // automatic pass), not only a gesture on the region.
    repaint();

    if (! te::Clip::isClipState (v))
        return;

    if (property == te::IDs::start || property == te::IDs::length)
        markAndUpdate (positionsChanged);
    else if (property == te::IDs::speed)
        markAndUpdate (clipsChanged);
}

void TrackComponent::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    if (parent == track->state && te::Clip::isClipState (child))
        markAndUpdate (clipsChanged);
}

void TrackComponent::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (parent == track->state && te::Clip::isClipState (child))
        markAndUpdate (clipsChanged);
}

void TrackComponent::valueTreeChildOrderChanged (juce::ValueTree& parent, int oldIndex, int newIndex)
{
    if (te::Clip::isClipState (parent.getChild (oldIndex)) || te::Clip::isClipState (parent.getChild (newIndex)))
        markAndUpdate (positionsChanged);
}

void TrackComponent::handleAsyncUpdate()
{
    if (compareAndReset (clipsChanged))
        buildClipComponents();

    if (compareAndReset (positionsChanged))
        resized();

    if (compareAndReset (recordingChanged))
        buildRecordingClipComponent();
}

//==============================================================================
bool TrackComponent::isInterestedInFileDrag (const juce::StringArray& paths)
{
    if (isCollapsed())
        return false;

    for (auto& path : paths)
        if (isAudioFile (editViewState.edit.engine, juce::File (path), false))
            return true;

    return false;
}

void TrackComponent::filesDropped (const juce::StringArray& paths, int x, int)
{
    if (auto* audioTrack = dynamic_cast<te::AudioTrack*> (track.get()))
        insertAudioFiles (editViewState.edit, editViewState.selectionManager, *audioTrack, paths,
                          editViewState.xToTime (x, getWidth()));

    grabKeyboardFocus();
}

bool TrackComponent::isInterestedInDragSource (const SourceDetails& details)
{
    if (isCollapsed())
        return false;

    if (auto* tree = dynamic_cast<FileTreeComponent*> (details.sourceComponent.get()))
        return isAudioFile (editViewState.edit.engine, tree->getSelectedFile (0), true);

    return false;
}

void TrackComponent::itemDragMove (const SourceDetails& details)
{
    if (auto* under = getComponentAt (details.localPosition.toInt()))
        under->setMouseCursor (juce::MouseCursor::CopyingCursor);
}

void TrackComponent::itemDragExit (const SourceDetails& details)
{
    if (auto* under = getComponentAt (details.localPosition.toInt()))
        under->setMouseCursor (juce::MouseCursor::NormalCursor);

    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void TrackComponent::itemDropped (const SourceDetails& details)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);

    auto* tree = dynamic_cast<FileTreeComponent*> (details.sourceComponent.get());
    auto* audioTrack = dynamic_cast<te::AudioTrack*> (track.get());

    if (tree != nullptr && audioTrack != nullptr)
        insertAudioFiles (editViewState.edit, editViewState.selectionManager, *audioTrack,
                          juce::StringArray (tree->getSelectedFile (0).getFullPathName()),
                          editViewState.xToTime (juce::roundToInt (details.localPosition.x), getWidth()));
}

int TrackComponent::insertAudioFiles (te::Edit& edit, te::SelectionManager& selection, te::AudioTrack& dropTrack,
                                      const juce::StringArray& paths, double time)
{
    auto& engine = edit.engine;

    // The track the n-th file is meant for: the n-th next one under the same parent.
    auto targetFor = [&dropTrack] (int offset) -> te::AudioTrack*
    {
        return dynamic_cast<te::AudioTrack*> (dropTrack.getSiblingTrack (offset, true));
    };

    // Each file that can be read is meant for the next track in turn (one that
    // can't takes no track). The file is checked against that track, brought in
    // for it and placed on it, so that no stereo file reaches a mono track and a
    // file that fails on the way moves no other file onto another track.
    struct Planned
    {
        juce::File file;
        te::AudioTrack* target = nullptr;
        juce::File imported;
    };

    juce::Array<Planned> planned;
    int numTargets = 0;

    for (auto& path : paths)
    {
        Planned p;
        p.file = juce::File (path);
        te::AudioFile audioFile (engine, p.file);

        if (audioFile.getSampleRate() > 0.0)
        {
            p.target = targetFor (numTargets);

            if (p.target == nullptr)
                continue;     // no track left for it

            if (! EditOperations::isTrackStereo (*p.target) && audioFile.getNumChannels() >= 2)
            {
                engine.getUIBehaviour().showWarningAlert ({}, TRANS ("Stereo files cannot be inserted / pasted into Mono tracks."));
                return 0;
            }

            ++numTargets;
        }

        planned.add (p);
    }

    // One at a time, so that each file that arrives is known to be that item's;
    // the files that can't be read are brought along only to be reported.
    auto podcastFolder = edit.editFileRetriever != nullptr ? edit.editFileRetriever().getSiblingFile ("Podcast") : juce::File();
    ImportResult all;

    for (auto& p : planned)
    {
        auto stereo = EditOperations::isTrackStereo (p.target != nullptr ? *p.target : dropTrack);
        auto result = importFilesForTracks (engine, podcastFolder, { { p.file, stereo ? 2 : 1 } });
        all.problems.addArray (result.problems);

        if (! result.files.isEmpty())
            p.imported = result.files.getFirst();
    }

    reportImportProblems (engine, all);

    selection.deselectAll();
    int offset = 0;

    for (auto& p : planned)
    {
        if (p.target == nullptr || p.imported == juce::File())
            continue;

        te::AudioFile audioFile (engine, p.imported);

        // A file the engine can't read after all is passed over; the others still go in.
        if (audioFile.getHash() == 0 || ! (audioFile.getSampleRate() > 0.0))
            continue;

        auto length = (double) audioFile.getLengthInSamples() / audioFile.getSampleRate();

        if (auto clip = p.target->insertWaveClip (p.imported.getFileNameWithoutExtension(), p.imported, { { time, time + length }, 0.0 }, false))
        {
            selection.select (clip.get(), true);
            ++offset;
        }
    }

    if (offset > 0)
        EditOperations::trimClipsUnderSelection (edit, selection);

    return offset;
}

} // namespace Brevane
