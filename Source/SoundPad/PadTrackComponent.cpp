/*
 * Draws a track's clips with their waveforms and lets the mouse edit the master fades, the master
 * volume and the selected time range. The track takes all mouse input itself: a press picks a
 * hotspot, and the drag then writes to the edit through its undo manager. Changes to the clip
 * state only set flags, and a later asynchronous update rebuilds or repositions the clip
 * components. Times and pixels are converted through the shared view state, so painting and hit
 * testing must use the same geometry.
 */
#include "PadTrackComponent.h"
#include "PadVolumeSteps.h"
#include "App/AssetManager.h"
#include "Edit/Timeline/ClipPainting.h"
#include "Project/EditOperations.h"

namespace te = tracktion_engine;

namespace Brevane
{

// Side of the square fade handles, used for both drawing and hit testing.
static constexpr int handleSize = 17;
// Space left free above and below the clips; the fade lines also end at this height.
static constexpr int clipMargin = 18;

//==============================================================================
_ClipComponent::_ClipComponent (EditViewState& evs, te::Clip::Ptr c)
    : editViewState (evs), clip (std::move (c))
{
}

void _ClipComponent::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff80a6d0));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
}

//==============================================================================
PadClipComponent::PadClipComponent (EditViewState& evs, te::Clip::Ptr c)
    : _ClipComponent (evs, std::move (c))
{
    // Mouse events pass through to the track, which handles all dragging.
    setInterceptsMouseClicks (false, false);
    updateThumbnail();
}

// Chooses the file whose waveform stands for the clip, and creates or redirects the thumbnail to
// match. Non-audio clips have none and are left alone.
void PadClipComponent::updateThumbnail()
{
    auto* audio = dynamic_cast<te::AudioClipBase*> (clip.get());

    if (audio == nullptr)
        return;

    auto audioFile = audio->getAudioFile();

    // A clip whose source file is missing keeps whatever thumbnail it had, which for a new
    // component is none.
    if (! audioFile.getFile().existsAsFile() && audio->usesSourceFile())
        return;

    if (! audioFile.isValid())
    {
        thumbnail.reset();
        return;
    }

    // While a clip shows its takes, the audio file itself is drawn; otherwise the playback file
    // is, which may be a time-stretched proxy.
    auto* wave = dynamic_cast<te::WaveAudioClip*> (audio);
    auto shown = wave != nullptr && wave->hasAnyTakes() && wave->isShowingTakes() ? audioFile : audio->getPlaybackFile();

    if (thumbnail == nullptr)
        thumbnail = std::make_unique<te::SmartThumbnail> (clip->edit.engine, shown, *this, &clip->edit);
    else if (thumbnail->getFile().getFile() != shown.getFile())
        thumbnail->setNewFile (shown);
}

// Paints the waveform over the plain block. It maps the whole visible time range into the clip's
// own coordinates instead of scaling the clip. The block alone remains when there is no thumbnail
// or waveforms are turned off.
void PadClipComponent::paint (juce::Graphics& g)
{
    _ClipComponent::paint (g);

    auto* audio = dynamic_cast<te::AudioClipBase*> (clip.get());
    auto* track = getParentComponent();

    if (audio == nullptr || thumbnail == nullptr || track == nullptr || ! editViewState.drawWaveforms.get())
        return;

    const int W = track->getWidth();
    const double R = editViewState.viewX2.get() - editViewState.viewX1.get();

    if (W <= 0 || R <= 0.0)
        return;

    const auto start = clip->getPosition().getStart();
    // With a track 400 wide, a view from 0 to 10 s and a clip starting at 2 s, left is -80 and
    // right is 320. The limits keep extreme zoom levels within the range of int.
    const int left = juce::roundToInt (juce::jlimit (-1.0e8, 1.0e8, (editViewState.viewX1.get() - start) * W / R));
    const int right = juce::roundToInt (juce::jlimit (-1.0e8, 1.0e8, (editViewState.viewX2.get() - start) * W / R));

    auto gains = ClipPainting::getChannelGains (audio->getGainDB(), audio->getPan(), thumbnail->getNumChannels());
    g.setColour (juce::Colour (0x80ffffff));

    const juce::Rectangle<int> area (left, 0, right - left, getHeight());
    // Turns the rounded pixels back into seconds from the clip's start, so the time range matches
    // the drawn area exactly: -80 and 320 give -2 and 8 in the example above.
    const auto tl = left * R / W, tr = right * R / W;
    // True when the thumbnail shows a proxy that differs from the source, so its time is already
    // stretched; the helper needs to know this to treat the speed ratio correctly.
    const auto stretched = audio->usesTimeStretchedProxy() && thumbnail->getFile().getFile() != audio->getAudioFile().getFile();
    auto time = ClipPainting::getWaveformTimeRange (stretched, audio->isLooping(), tl, tr,
                                                    clip->getPosition().getOffset(), audio->getSpeedRatio());

    if (time.isEmpty())
        return;

    if (thumbnail->isOutOfDate())
    {
        // Centres the text in the part being painted, so it can be read even when the area reaches
        // far beyond the view.
        auto visibleArea = g.getClipBounds().getIntersection (area);
        g.drawFittedText (TRANS ("Updating..."), visibleArea.isEmpty() ? area : visibleArea,
                          juce::Justification::centred, 1, 1.0f);
        return;
    }

    ClipPainting::drawChannels (g, *thumbnail, area, time, true, true, gains.left, gains.right);
}

//==============================================================================
VolumeBubbleComponent::VolumeBubbleComponent()
{
    setAlwaysOnTop (true);
}

// Levels of -150 dB and below count as silence. Others get one decimal, so -6.04 reads "-6.0dB".
juce::String VolumeBubbleComponent::getLevelText (float decibels)
{
    if (decibels <= -150.0f)
        return "-inf dB";

    return juce::String::formatted ("%.1fdB", (double) decibels);
}

void VolumeBubbleComponent::paintContent (juce::Graphics& g, int w, int h)
{
    g.setFont (font);
    g.setColour (juce::Colours::black);
    g.drawFittedText (getLevelText (levelDb), 0, 0, w, h, juce::Justification::centred, 1);
}

//==============================================================================
PadTrackComponent::PadTrackComponent (EditViewState& evs, te::Track::Ptr t)
    : TrackComponentBase (evs, std::move (t))
{
    // The track itself receives clicks but its children do not, so hotspots lying over a clip
    // still work.
    setInterceptsMouseClicks (true, false);
    track->state.addListener (this);
    getEdit().getTransport().addChangeListener (this);
    // The clips are built in the asynchronous update, not during construction, so the list is
    // empty until then.
    markAndUpdate (updateClips);
    levelHandleImage = getImageAsset ("Icons/Clip_LevelAdjustHandle.png");
}

PadTrackComponent::~PadTrackComponent()
{
    // First of all, so that no queued update can rebuild clips in a track that is being destroyed.
    cancelPendingUpdate();
    track->state.removeListener (this);
    getEdit().getTransport().removeChangeListener (this);

    if (bubble != nullptr)
        bubble->removeFromDesktop();

    bubble.reset();
    clips.clear();
}

// Without a master volume plugin this is 0, which puts the level line at the bottom.
float PadTrackComponent::getMasterPosition() const
{
    if (auto master = getEdit().getMasterVolumePlugin())
        return master->volume.get();

    return 0.0f;
}

// Positions run upwards and pixels downwards: a step position of 0.75 in a height of 100 gives y =
// 25. The fader position is converted to a step position first, so the line's height isn't the raw
// volume value.
int PadTrackComponent::getLevelY() const
{
    return juce::roundToInt ((1.0f - padFaderPositionToStepPosition (getMasterPosition())) * (float) getHeight());
}

int PadTrackComponent::getParentWidth() const
{
    if (auto* parent = getParentComponent())
        return parent->getWidth();

    return getWidth();
}

// Gives the active rectangle of each hotspot in local coordinates. The fade-in handle extends
// right from its time and the fade-out handle ends at its time, so with a fade-out starting at x =
// 300 the square covers 283 to 300. paintOverChildren repeats these numbers, so both must change
// together.
juce::Rectangle<int> PadTrackComponent::getHotspot (int kind) const
{
    const int w = getWidth(), h = getHeight();
    const int yL = getLevelY();

    switch (kind)
    {
        case range:         return { 0, 0, w, h };
        case fadeInHandle:  return { editViewState.timeToX (getEdit().masterFadeIn.get(), getParentWidth()), 1, handleSize, handleSize };
        case fadeOutHandle: return { editViewState.timeToX (getEdit().getLength() - getEdit().masterFadeOut.get(), getParentWidth()) - handleSize,
                                     1, handleSize, handleSize };
        case levelBand:     return { 0, yL - 3, w, 7 };
        case levelHandle:   return { (w - 24) / 2, yL - 10, 24, 20 };
        default:            return {};
    }
}

int PadTrackComponent::hitTestHotspot (int x, int y) const
{
    // The order is the priority: fade handles win over the level line they may overlap, and range
    // comes last because it covers the whole track.
    for (int kind : { fadeInHandle, fadeOutHandle, levelBand, levelHandle, range })
        if (getHotspot (kind).contains (x, y))
            return kind;

    return none;
}

// Adds up durations, so gaps between clips don't count: clips from 0 to 4 and 4 to 6 give 6.
// mouseDrag uses the sum as the upper limit for fades and selections.
double PadTrackComponent::getClipsLength() const
{
    double total = 0.0;

    for (auto* c : clips)
        total += c->clip->getPosition().getEnd() - c->clip->getPosition().getStart();

    return total;
}

//==============================================================================
void PadTrackComponent::mouseMove (const juce::MouseEvent& e)
{
    switch (hitTestHotspot (e.x, e.y))
    {
        case fadeInHandle:
        case fadeOutHandle:
            setMouseCursor (juce::MouseCursor::PointingHandCursor);
            hideVolumeBubble();
            break;

        case levelBand:
        case levelHandle:
            showVolumeBubble (0);
            setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
            break;

        default:
            setMouseCursor (juce::MouseCursor::NormalCursor);
            hideVolumeBubble();
            break;
    }
}

void PadTrackComponent::mouseExit (const juce::MouseEvent&)
{
    hideVolumeBubble();
}

void PadTrackComponent::mouseDown (const juce::MouseEvent& e)
{
    // Fixed for the whole drag, so the chosen handle keeps following the mouse after the pointer
    // has left it.
    dragMode = hitTestHotspot (e.x, e.y);

    if (dragMode == levelBand || dragMode == levelHandle)
        showVolumeBubble (0);
}

void PadTrackComponent::mouseDrag (const juce::MouseEvent& e)
{
    auto& edit = getEdit();
    const double S = getClipsLength();
    // At least 1, since widths are used as divisors in the conversions.
    const int pw = std::max (1, getParentWidth());

    switch (dragMode)
    {
        case range:
        {
            // Adding the track's own x turns the mouse position into the parent's coordinates, to
            // go with the parent's width.
            const auto tDown = std::min (editViewState.xToTime (e.getMouseDownX() + getX(), pw), S);
            const auto tNow = std::min (editViewState.xToTime (e.x + getX(), pw), S);
            EditOperations::setSelectedRange (edit, tDown, tNow);
            repaint();
            break;
        }

        case fadeInHandle:
        {
            const auto t = std::min (editViewState.xToTime (e.x, pw), S);
            edit.masterFadeIn.setValue (std::max (t, 0.0), &edit.getUndoManager());

            // The two fades may not overlap. With a length of 10 and a fade-out of 4, dragging the
            // fade-in to 7 passes the limit of 6 and shortens the fade-out to 3.
            if (t > S - edit.masterFadeOut.get())
                edit.masterFadeOut.setValue (std::max (0.0, S - t), &edit.getUndoManager());

            repaint();
            break;
        }

        case fadeOutHandle:
        {
            const int xEnd = editViewState.timeToX (edit.getLength(), pw);
            // Measures back from the edit's end. If the end lies at x = 400, the mouse at 300, and
            // 20 s are visible across 400 pixels, the fade-out is 100 * 20 / 400 = 5 s. Positions
            // past the end give a negative value, stored as zero.
            const auto u = std::min ((xEnd - e.x) * editViewState.getVisibleLength() / pw, S);
            edit.masterFadeOut.setValue (std::max (u, 0.0), &edit.getUndoManager());

            if (u > S - edit.masterFadeIn.get())
                edit.masterFadeIn.setValue (std::max (0.0, S - u), &edit.getUndoManager());

            repaint();
            break;
        }

        case levelBand:
        case levelHandle:
        {
            const int h = std::max (1, getHeight());
            // Turns the mouse position around so that the top is 1 and the bottom 0: y = 25 in a
            // height of 100 gives 0.75. This is then snapped to a fader position before it is
            // stored.
            const auto y = juce::jlimit (0.0f, 1.0f, (float) (h - e.y) / (float) h);

            if (auto master = edit.getMasterVolumePlugin())
                master->volume.setValue (snapPadFaderPosition (y), &edit.getUndoManager());

            repaint();

            if (auto* parent = getParentComponent())
                parent->repaint();

            updateVolumeBubble();
            break;
        }

        default:
            break;
    }
}

void PadTrackComponent::mouseUp (const juce::MouseEvent&)
{
    // After a release the bubble stays a little longer so the final level can be read.
    if (bubble != nullptr)
        showVolumeBubble (2000);
}

//==============================================================================
void PadTrackComponent::showVolumeBubble (int hideAfterMs)
{
    // Created on first need and then kept, only hidden and shown again. Its window ignores mouse
    // and keys, so it can't take input from the drag.
    if (bubble == nullptr)
    {
        // A window of its own: nothing to show it on without a display.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            return;

        bubble = std::make_shared<VolumeBubbleComponent>();
        bubble->addToDesktop (juce::ComponentPeer::windowIsTemporary
                               | juce::ComponentPeer::windowIgnoresMouseClicks
                               | juce::ComponentPeer::windowIgnoresKeyPresses);
    }

    bubble->setVisible (true);
    // Cancels a hide still pending from an earlier release, which would otherwise close the bubble
    // while the pointer is on the level line.
    bubble->stopTimer();

    if (hideAfterMs > 0)
        bubble->startTimer (2000);

    updateVolumeBubble();
}

void PadTrackComponent::hideVolumeBubble()
{
    if (bubble != nullptr)
    {
        bubble->stopTimer();
        bubble->setVisible (false);
    }
}

void PadTrackComponent::updateVolumeBubble()
{
    if (bubble == nullptr)
        return;

    const auto mouse = juce::Desktop::getMousePosition();
    bubble->levelDb = padFaderPositionToDecibels (getMasterPosition());
    bubble->repaint();

    // Placed by the level handle, not the pointer, so it moves only up and down during a drag.
    // With the pointer to the right of the handle it goes to the left side, out of the way.
    auto target = localAreaToGlobal (getHotspot (levelHandle));
    bubble->setAllowedPlacement (mouse.x > target.getRight() ? juce::BubbleComponent::left
                                                              : juce::BubbleComponent::right);
    bubble->setPosition (target);
    bubble->repaint();
}

//==============================================================================
void PadTrackComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xffe2e2e2));

    if (getHeight() > 0)
    {
        g.setColour (juce::Colour (0xffc3c3c3));

        for (auto& tick : editViewState.getTimeTicks (getWidth()))
            g.fillRect (tick.x, 0, 1, getHeight());
    }

    g.setColour (juce::Colour (0xff9b9b9b));
    g.drawRect (getLocalBounds(), 1);
}

// Draws the fade lines, handles and level line above the clip components. Nothing is drawn until
// clips have been built.
void PadTrackComponent::paintOverChildren (juce::Graphics& g)
{
    if (clips.isEmpty())
        return;

    auto& edit = getEdit();
    // The first clip can stand for all of them, because resized() gives every clip the same top
    // and height.
    const int B = clips[0]->getBottom();
    const juce::Colour blue (0xff0071bc);

    const int x0 = editViewState.timeToX (0.0, getWidth());
    const int xf = editViewState.timeToX (edit.masterFadeIn.get(), getParentWidth());
    g.setColour (blue);
    // Rises from the clip's bottom at the edit's start to its top edge where the fade-in ends; the
    // fade-out line below mirrors it.
    g.drawLine ((float) x0 + 1.0f, (float) B, (float) xf + 1.0f, (float) clipMargin, 2.0f);
    g.setColour (juce::Colours::white);
    g.fillRect (xf, 1, handleSize, handleSize);
    g.setColour (blue);
    g.drawRect (xf, 1, handleSize, handleSize, 2);

    const int xe = editViewState.timeToX (edit.getLength(), getWidth());
    const int xs = editViewState.timeToX (edit.getLength() - edit.masterFadeOut.get(), getParentWidth());
    g.drawLine ((float) xe - 1.0f, (float) B, (float) xs - 1.0f, (float) clipMargin, 2.0f);
    g.setColour (juce::Colours::white);
    g.fillRect (xs - handleSize, 1, handleSize, handleSize);
    g.setColour (blue);
    g.drawRect (xs - handleSize, 1, handleSize, handleSize, 2);

    const int yL = getLevelY();
    g.setColour (juce::Colour (0x80044a78));
    g.fillRect (0, yL - 3, getWidth(), 7);

    // The band drawn before marks the level even when the image could not be loaded.
    if (levelHandleImage.isValid())
        g.drawImage (levelHandleImage, juce::Rectangle<float> ((float) ((getWidth() - 24) / 2), (float) (yL - 10), 24.0f, 20.0f),
                     juce::RectanglePlacement::stretchToFit);
}

// Also called directly whenever clips move or the list is rebuilt, not only on a change of size. A
// height of 100 leaves 100 - 2 * 18 = 64 for the clips; the lower limit of zero covers a track
// lower than both margins.
void PadTrackComponent::resized()
{
    for (auto* c : clips)
    {
        auto pos = c->clip->getPosition();
        const int x1 = editViewState.timeToX (pos.getStart(), getWidth());
        const int x2 = editViewState.timeToX (pos.getEnd(), getWidth());
        c->setBounds (x1, clipMargin, std::max (0, x2 - x1), std::max (0, getHeight() - 2 * clipMargin));
    }
}

//==============================================================================
void PadTrackComponent::buildClips()
{
    // Starts from nothing each time instead of comparing old and new. Clips that are neither wave
    // nor MIDI get no component and so don't count in getClipsLength() either.
    clips.clear();

    if (auto* clipTrack = dynamic_cast<te::ClipTrack*> (track.get()))
    {
        for (auto& clip : clipTrack->getClips())
        {
            _ClipComponent* c = nullptr;

            if (dynamic_cast<te::WaveAudioClip*> (clip) != nullptr)
                c = new PadClipComponent (editViewState, te::Clip::Ptr (clip));
            else if (dynamic_cast<te::MidiClip*> (clip) != nullptr)
                c = new _ClipComponent (editViewState, te::Clip::Ptr (clip));

            if (c != nullptr)
            {
                clips.add (c);
                addAndMakeVisible (c);
            }
        }
    }

    // New components have no bounds yet, so they are laid out here.
    resized();
}

void PadTrackComponent::valueTreePropertyChanged (juce::ValueTree& v, const juce::Identifier& property)
{
    // The listener also hears about changes deeper in the track's tree, such as those of plugins;
    // only clips matter here.
    if (! te::Clip::isClipState (v))
        return;

    // A move or trim needs only new bounds. A change of speed can lead to a different playback
    // file, so the components and their thumbnails are made again.
    if (property == te::IDs::start || property == te::IDs::length)
        markAndUpdate (updatePositions);
    else if (property == te::IDs::speed)
        markAndUpdate (updateClips);
}

void PadTrackComponent::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (te::Clip::isClipState (child))
        markAndUpdate (updateClips);
}

void PadTrackComponent::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (te::Clip::isClipState (child))
        markAndUpdate (updateClips);
}

void PadTrackComponent::valueTreeChildOrderChanged (juce::ValueTree& parent, int a, int b)
{
    if (te::Clip::isClipState (parent.getChild (a)) || te::Clip::isClipState (parent.getChild (b)))
        markAndUpdate (updatePositions);
}

void PadTrackComponent::handleAsyncUpdate()
{
    // Each flag is read and cleared in one step, so several changes made before this runs lead to
    // a single rebuild or layout.
    if (compareAndReset (updateClips))
        buildClips();

    if (compareAndReset (updatePositions))
        resized();
}

} // namespace Brevane
