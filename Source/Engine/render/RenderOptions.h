#pragma once

#include "Renderer.h"

namespace tracktion_engine
{

class Clip;
class SelectionManager;

/** What a render should produce: which tracks or clips, and the file's format.
    The format settings can be stored per edit in the engine's settings
    (SettingID::renderSettings); getRenderParameters turns the options into the
    parameters of one render.
*/
class RenderOptions
{
public:
    explicit RenderOptions (Engine&);

    enum RenderType
    {
        allTracks   = 0,    ///< a mix of the edit, with its master chain
        clip        = 1,    ///< the given clips only, over their span
        track       = 2,    ///< the given tracks only, over the whole edit
        midi        = 3     ///< not rendered by this engine
    };

    enum TargetFileFormat
    {
        wav     = 0,
        aiff    = 1,
        flac    = 2,
        ogg     = 3,
        mp3     = 4
    };

    /** What the caller does with the result; stored for the caller, not used by the renderer. */
    enum AddRenderOptions
    {
        addTrack        = 0,
        nextTrack       = 1,
        replaceTrack    = 2,
        replaceClips    = 3,
        addClipToTrack  = 4,
        nothing         = 5
    };

    //==============================================================================
    /** WAV, 44100 Hz, 24 bit, stereo, plugins on, no tail; a mix of every track. */
    void setToDefault();

    /** Takes the stored format settings of that edit (or the ones last stored for
        any edit); what was never stored keeps its current value. The render type,
        tracks, clips and file are not part of the stored settings. */
    void loadFromUserSettings (const juce::String& editId);

    /** Stores the format settings for that edit and as the ones last used. */
    void saveToUserSettings (const juce::String& editId) const;

    /** A mix of the whole edit (every track, master chain) with the stored settings. */
    static std::unique_ptr<RenderOptions> forGeneralExporter (Edit&);

    /** A render of just these clips over their span, with the stored settings;
        nullptr for an empty list. */
    static std::unique_ptr<RenderOptions> forClipRender (juce::Array<Clip*> clips, bool midiNotes);

    //==============================================================================
    void setFilename (const juce::String& newFile, bool canPromptToOverwrite);
    juce::File getFile() const                      { return destFile; }

    /** Gives the options a file beside the edit when none is set yet. */
    void updateDefaultFilename (Edit*);

    void setFormat (TargetFileFormat);
    TargetFileFormat getFormat() const noexcept     { return format; }

    void setSampleRate (int);
    int getSampleRate() const noexcept              { return sampleRate; }

    void setBitDepth (int);
    int getBitDepth() const noexcept                { return bitDepth; }

    void setStereo (bool shouldBeStereo) noexcept   { stereo = shouldBeStereo; }

    /** The format object the file is written with (nullptr when the engine has none for it). */
    juce::AudioFormat* getAudioFormat() const;

    /** A hash of every setting, file included: equal hashes mean the same render. */
    juce::int64 getHash() const;

    /** The parameters of a render of this edit. A track or general render covers
        markedRegion, or 0 … the edit's length when it is empty; a clip render covers
        the clips' earliest start to their latest end. endAllowance extends the end. */
    Renderer::Parameters getRenderParameters (Edit&, SelectionManager*, EditTimeRange markedRegion) const;

    //==============================================================================
    Engine& engine;

    RenderType type = allTracks;

    /** The tracks of a track render (or of a clip render's clips); empty in a
        general render means every track. */
    juce::Array<EditItemID> tracks;

    /** The clips of a clip render; empty takes the selected clips when a selection is given. */
    juce::Array<EditItemID> allowedClips;

    AddRenderOptions addRenderOptions = nothing;
    bool stereo = true;
    bool usePlugins = true;

    /** Seconds added after the end, for tails of reverbs and delays. */
    double endAllowance = 0.0;

    int quality = 0;

private:
    juce::File destFile;
    TargetFileFormat format = wav;
    int sampleRate = 44100;
    int bitDepth = 24;

    juce::String getFormatExtension() const;

    JUCE_DECLARE_NON_COPYABLE (RenderOptions)
};

} // namespace tracktion_engine
