/*
 * Turns render choices into the parameters of one render, and keeps the format part of them in the
 * engine's settings. The two factory functions start from the defaults, lay the stored settings
 * over them and then set the render type, which storage doesn't hold. Tracks and clips are kept as
 * item IDs and looked up in the edit when the parameters are built, so ones deleted in the
 * meantime drop out.
 */
#include "RenderOptions.h"
#include "Engine/audio_files/AudioFileFormatManager.h"
#include "Engine/model/tracks/ClipTrack.h"
#include "Engine/model/Edit.h"
#include "Engine/core/Engine.h"
#include "Engine/core/PropertyStorage.h"
#include "Engine/editing/SelectionManager.h"

namespace tracktion_engine
{

namespace
{
    const juce::Identifier renderSettingsTag ("RENDERSETTINGS");
    const juce::Identifier formatAttribute ("format");
    const juce::Identifier sampleRateAttribute ("sampleRate");
    const juce::Identifier bitDepthAttribute ("bitDepth");
    const juce::Identifier stereoAttribute ("stereo");
    const juce::Identifier usePluginsAttribute ("usePlugins");
    const juce::Identifier endAllowanceAttribute ("endAllowance");
    const juce::Identifier qualityAttribute ("quality");

    // Tracks that can't hold clips fail the cast and are passed over. Null means the ID is on no
    // clip track, which getRenderParameters relies on to skip stale IDs.
    Clip* findClip (const Edit& edit, EditItemID id)
    {
        for (auto* t : getAllTracks (edit))
            if (auto* ct = dynamic_cast<ClipTrack*> (t))
                if (auto* c = ct->findClipForID (id))
                    return c;

        return nullptr;
    }
}

RenderOptions::RenderOptions (Engine& e)
    : engine (e)
{
}

void RenderOptions::setToDefault()
{
    type = allTracks;
    tracks.clear();
    allowedClips.clear();
    addRenderOptions = nothing;
    stereo = true;
    usePlugins = true;
    endAllowance = 0.0;
    quality = 0;
    destFile = juce::File();
    format = wav;
    sampleRate = 44100;
    bitDepth = 24;
}

void RenderOptions::loadFromUserSettings (const juce::String& editId)
{
    auto& storage = engine.getPropertyStorage();
    std::unique_ptr<juce::XmlElement> xml;

    if (editId.isNotEmpty())
        xml = storage.getXmlPropertyItem (SettingID::renderSettings, editId);

    if (xml == nullptr || ! xml->hasTagName (renderSettingsTag.toString()))
        xml = storage.getXmlProperty (SettingID::renderSettings);

    if (xml == nullptr || ! xml->hasTagName (renderSettingsTag.toString()))
        return;

    // A value that doesn't make sense leaves the current one.
    auto readBool = [&xml] (const juce::Identifier& name, bool current)
    {
        // Compares the text instead of converting it, so a missing attribute or a word such as
        // "yes" keeps the current value and isn't read as false.
        auto text = xml->getStringAttribute (name).trim();

        if (text == "1" || text.equalsIgnoreCase ("true"))    return true;
        if (text == "0" || text.equalsIgnoreCase ("false"))   return false;

        return current;
    };

    // -1 lies outside the enum, so a missing attribute fails the range test just as an unknown
    // number does. A format added after mp3 needs the upper bound moved.
    auto storedFormat = xml->getIntAttribute (formatAttribute, -1);

    if (storedFormat >= (int) wav && storedFormat <= (int) mp3)
        format = static_cast<TargetFileFormat> (storedFormat);

    // The setters ignore what they don't accept: a stored depth of 20 leaves the 24 from
    // setToDefault in place.
    setSampleRate (xml->getIntAttribute (sampleRateAttribute, sampleRate));
    setBitDepth (xml->getIntAttribute (bitDepthAttribute, bitDepth));
    stereo = readBool (stereoAttribute, stereo);
    usePlugins = readBool (usePluginsAttribute, usePlugins);

    auto storedAllowance = xml->getDoubleAttribute (endAllowanceAttribute, endAllowance);

    if (storedAllowance >= 0.0)
        endAllowance = storedAllowance;

    // Unlike the values above, a negative quality becomes 0 and doesn't keep the current one.
    quality = juce::jmax (0, xml->getIntAttribute (qualityAttribute, quality));
}

void RenderOptions::saveToUserSettings (const juce::String& editId) const
{
    juce::XmlElement xml (renderSettingsTag);
    xml.setAttribute (formatAttribute, (int) format);
    xml.setAttribute (sampleRateAttribute, sampleRate);
    xml.setAttribute (bitDepthAttribute, bitDepth);
    xml.setAttribute (stereoAttribute, stereo);
    xml.setAttribute (usePluginsAttribute, usePlugins);
    xml.setAttribute (endAllowanceAttribute, endAllowance);
    xml.setAttribute (qualityAttribute, quality);

    auto& storage = engine.getPropertyStorage();

    if (editId.isNotEmpty())
        storage.setXmlPropertyItem (SettingID::renderSettings, editId, xml);

    storage.setXmlProperty (SettingID::renderSettings, xml);
}

std::unique_ptr<RenderOptions> RenderOptions::forGeneralExporter (Edit& edit)
{
    auto options = std::make_unique<RenderOptions> (edit.engine);
    options->setToDefault();
    // The project item's ID as text is the storage key, so saveToUserSettings must be given the
    // same string for the edit to find its own settings again.
    options->loadFromUserSettings (edit.getProjectItemID().toString());
    options->type = allTracks;
    return options;
}

std::unique_ptr<RenderOptions> RenderOptions::forClipRender (juce::Array<Clip*> clips, bool /*midiNotes*/)
{
    clips.removeAllInstancesOf (nullptr);

    if (clips.isEmpty())
        return {};

    auto& edit = clips.getFirst()->edit;
    auto options = std::make_unique<RenderOptions> (edit.engine);
    options->setToDefault();
    options->loadFromUserSettings (edit.getProjectItemID().toString());
    options->type = clip;

    for (auto* c : clips)
    {
        options->allowedClips.addIfNotAlreadyThere (c->itemID);

        // getRenderParameters works out a clip render's tracks from the clips themselves; this
        // list doesn't decide what is heard, though it does enter getHash.
        if (auto* t = c->getTrack())
            options->tracks.addIfNotAlreadyThere (t->itemID);
    }

    return options;
}

//==============================================================================
void RenderOptions::setFilename (const juce::String& newFile, bool /*canPromptToOverwrite*/)
{
    // getChildFile takes an absolute path as it is, so just relative names depend on the working
    // directory. An empty name clears the file, which lets updateDefaultFilename choose one again.
    destFile = newFile.isEmpty() ? juce::File()
                                 : juce::File::getCurrentWorkingDirectory().getChildFile (newFile);
}

void RenderOptions::updateDefaultFilename (Edit* edit)
{
    if (destFile != juce::File())
        return;

    juce::File editFile;

    if (edit != nullptr && edit->editFileRetriever)
        editFile = edit->editFileRetriever();

    auto folder = editFile != juce::File() ? editFile.getParentDirectory()
                                           : engine.getPropertyStorage().getDefaultLoadSaveDirectory ("render");
    auto name = editFile != juce::File() ? editFile.getFileNameWithoutExtension() : juce::String ("Render");

    // An edit file named "Song" rendered to FLAC gets "Song Render.flac" in the same folder. The
    // extension is taken from the format at this moment and a later setFormat doesn't change it,
    // so set the format first.
    destFile = folder.getChildFile (juce::File::createLegalFileName (name + " Render") + getFormatExtension());
}

void RenderOptions::setFormat (TargetFileFormat newFormat)
{
    format = newFormat;
}

void RenderOptions::setSampleRate (int newRate)
{
    if (newRate > 0)
        sampleRate = newRate;
}

void RenderOptions::setBitDepth (int newDepth)
{
    if (newDepth == 8 || newDepth == 16 || newDepth == 24 || newDepth == 32)
        bitDepth = newDepth;
}

juce::String RenderOptions::getFormatExtension() const
{
    switch (format)
    {
        case aiff:  return ".aiff";
        case flac:  return ".flac";
        case ogg:   return ".ogg";
        case mp3:   return ".mp3";
        case wav:   break;
    }

    return ".wav";
}

juce::AudioFormat* RenderOptions::getAudioFormat() const
{
    auto& formats = engine.getAudioFileFormatManager();

    // WAV and MP3 have getters of their own; the others are looked up by extension, which gives
    // null when no registered format claims it.
    if (format == wav)
        return formats.getWavFormat();

    if (format == mp3)
        return formats.getLameFormat();

    return formats.readFormatManager.findFormatForFileExtension (getFormatExtension());
}

juce::int64 RenderOptions::getHash() const
{
    // The separators keep neighbouring values apart: without them 1 then 23 would read like 12
    // then 3. List order counts too, so the same tracks in another order give another hash.
    juce::String s;
    s << (int) type << "|" << (int) format << "|" << sampleRate << "|" << bitDepth << "|"
      << (int) stereo << "|" << (int) usePlugins << "|" << endAllowance << "|" << quality << "|"
      << (int) addRenderOptions << "|" << destFile.getFullPathName() << "|";

    for (auto id : tracks)
        s << id.toString() << ",";

    s << "|";

    for (auto id : allowedClips)
        s << id.toString() << ",";

    return s.hashCode64();
}

//==============================================================================
Renderer::Parameters RenderOptions::getRenderParameters (Edit& edit, SelectionManager* selection,
                                                        EditTimeRange markedRegion) const
{
    Renderer::Parameters params (edit);
    params.destFile = destFile;
    params.audioFormat = getAudioFormat();
    params.sampleRateForAudio = sampleRate;
    params.bitDepth = bitDepth;
    params.blockSizeForAudio = 512;
    params.quality = quality;
    params.mustRenderInMono = ! stereo;
    params.usePlugins = usePlugins;
    // Decided by the type alone, so a general render limited to some tracks still passes through
    // the master plugins.
    params.useMasterPlugins = (type == allTracks);

    auto editTracks = getAllTracks (edit);
    const auto editLength = edit.getLength();

    // Bit i stands for index i in getAllTracks: with tracks A, B and C, the IDs of A and C set
    // bits 0 and 2. The bits are valid only while the edit's track list stays as it is.
    auto setTrackBits = [&] (const juce::Array<EditItemID>& ids)
    {
        for (int i = 0; i < editTracks.size(); ++i)
            if (ids.contains (editTracks.getUnchecked (i)->itemID))
                params.tracksToDo.setBit (i);
    };

    if (type == clip)
    {
        auto clipIDs = allowedClips;

        if (clipIDs.isEmpty() && selection != nullptr)
            for (auto* c : selection->getItemsOfType<Clip>())
                clipIDs.addIfNotAlreadyThere (c->itemID);

        juce::Array<EditItemID> clipTracks;
        bool any = false;
        EditTimeRange span;

        for (auto id : clipIDs)
        {
            if (auto* c = findClip (edit, id))
            {
                auto pos = c->getPosition().time;
                // The first clip found sets the span outright, so the initial value of span never
                // counts. Clips at 4 to 6 and 10 to 12 give 4 to 12, gap included.
                span = any ? span.getUnionWith (pos) : pos;
                any = true;
                params.allowedClips.add (id);

                if (auto* t = c->getTrack())
                    clipTracks.addIfNotAlreadyThere (t->itemID);
            }
        }

        setTrackBits (clipTracks);

        // The limit is extended by the allowance as well, or a clip ending with the edit would
        // lose its tail: a span of 4 to 12 in an edit of 12 with 2 seconds allowed gives 4 to 14.
        // Anything before 0 is cut off.
        if (any)
            params.time = EditTimeRange (span.getStart(), span.getEnd() + endAllowance)
                            .getIntersectionWith ({ 0.0, editLength + endAllowance });
    }
    else
    {
        if (type == allTracks && tracks.isEmpty())
        {
            for (int i = 0; i < editTracks.size(); ++i)
                params.tracksToDo.setBit (i);
        }
        else
        {
            setTrackBits (tracks);
        }

        // A track render whose tracks are all gone renders nothing (an empty set
        // of tracks would otherwise mean every track).
        if (type != allTracks && params.tracksToDo.isZero())
            return params;

        auto range = markedRegion.isEmpty() ? EditTimeRange (0.0, editLength) : markedRegion;
        // An empty range gets no tail, so an edit of length 0 doesn't render the allowance alone.
        // A marked region of 5 to 10 with 2 seconds allowed becomes 5 to 12, even past the edit's
        // end.
        params.time = range.isEmpty() ? range : range.withEnd (range.getEnd() + endAllowance);
    }

    return params;
}

} // namespace tracktion_engine
