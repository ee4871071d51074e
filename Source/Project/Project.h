#pragma once

#include "Engine/tracktion_engine.h"

namespace Brevane
{

class PadAssign;
class ProjectManager;

/** An open project: the project tree read from its ".vxe" file, the engine's
    edit working directly on its EDIT child, and the sound pads on its PADASSIGN
    child. A file that is not a project leaves the state invalid and builds
    neither edit nor pads. */
class Project
{
public:
    /** Reads the project file; a path where nothing exists starts a new, empty project. */
    Project (const juce::File& projectFile, tracktion_engine::Engine&, ProjectManager* manager = nullptr);

    /** Uses the application's engine and project manager. */
    explicit Project (const juce::File& projectFile);

    ~Project();

    /** Writes the project file (atomically: the old file stays whole if writing
        fails). On success the edit and pads count as unchanged and the recent
        entry is refreshed. */
    bool save();

    /** Like save(), with a text saying what went wrong. */
    juce::Result saveWithResult();

    bool hasChanged() const;

    /** What to tell the user when the edit had to put unusable numbers of the file
        right as it loaded (naming the project and the first repairs); empty when
        it didn't. */
    juce::String getRepairWarning() const;

    /** The warning for audio files the project's regions play that are missing
        or cannot be read, naming them; empty when there are none. */
    juce::String getUnreadableFilesWarning() const;

    static bool isValidProjectState (const juce::ValueTree&);

    /** Replaces the edit with a new one holding the twelve default tracks. */
    void createDefaultEdit (bool blankTrackNames);

    static juce::StringArray getDefaultTrackNames (bool blankTrackNames);
    static constexpr int numDefaultTracks = 12;

    juce::File getPodcastFolder() const     { return projectFile.getSiblingFile ("Podcast"); }
    juce::File getSoundPadFolder() const    { return projectFile.getSiblingFile ("Sound Pad"); }
    juce::File getKettoraFolder() const     { return projectFile.getSiblingFile ("Kettora"); }

    /** Remembers a file the project used (relative paths are below the project folder). */
    void addReferencedFile (const juce::String& path, bool relativeToProjectFolder);
    bool isReferencedFile (const juce::File&) const;
    const juce::Array<juce::File>& getReferencedFiles() const noexcept  { return referencedFiles; }

    const juce::File& getFile() const noexcept                          { return projectFile; }
    std::shared_ptr<tracktion_engine::Edit> getEdit() const             { return edit; }
    std::shared_ptr<PadAssign> getPadAssign() const                     { return padAssign; }
    juce::ValueTree getState() const                                    { return state; }
    bool isValid() const                                                { return isValidProjectState (state); }

    /** The text format of the program's XML files: UTF-8 declaration, CR LF, wrapped at 60 columns. */
    static juce::XmlElement::TextFormat getXmlFormat();

    /** Writes XML to a file through a temporary file beside it, in the program's
        text format (see tracktion_engine::XmlFile::writeAtomically). */
    static juce::Result writeXmlAtomically (const juce::XmlElement&, const juce::File&);

private:
    juce::ValueTree state;
    juce::File projectFile;
    std::shared_ptr<tracktion_engine::Edit> edit;
    std::shared_ptr<PadAssign> padAssign;
    juce::Array<juce::File> referencedFiles;

    tracktion_engine::Engine& engine;
    ProjectManager* manager = nullptr;

    std::shared_ptr<tracktion_engine::Edit> createEdit (int numUndoLevels);

    JUCE_DECLARE_NON_COPYABLE (Project)
};

} // namespace Brevane
