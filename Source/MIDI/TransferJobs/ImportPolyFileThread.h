#pragma once

#include "DeviceTransferJob.h"

namespace Brevane
{

class Project;
class ProjectManager;

/** Turns a multitrack recording of the mixer, which may be spread over numbered
    part files (REC001_01.wav, REC001_02.wav...), into a new project: every part
    split into one file per mixer input in the project's "Podcast" folder, the
    files on the inputs' tracks one part after the other, the cue points as
    markers. The user chooses one file of the recording; the search for parts
    always starts at 01.

    From the card, the chooser starts in its "PODCAST" folder, and the card goes
    back to the mixer whatever happens; otherwise it starts in the documents
    folder. The project is created, changed, saved and (on failure) removed on
    the message thread; the worker thread only reads parts and writes the split
    files. Success with an empty getImportedProjectFile() means the user chose
    nothing. */
class ImportPolyFileThread  : public DeviceTransferJob
{
public:
    ImportPolyFileThread (bool fromDevice, KettoraManager&, ProjectManager&);
    ~ImportPolyFileThread() override;

    /** Shows the choice of recording on the message thread, starting in the
        folder, and calls back once with the file chosen (an empty URL when the
        user chose none). By default the system's file chooser. */
    using FileChoice = std::function<void (const juce::File& startFolder, std::function<void (const juce::URL&)> chosen)>;
    FileChoice chooseFile;

    /** When set, every new job chooses through this instead (tests of the whole program). */
    static FileChoice choiceOverride;

    /** Where the new project's folder is made; the application's projects
        folder unless set before the run. */
    juce::File projectsFolder;

    /** The project file once the import has saved it; empty until then and when
        nothing was imported. */
    juce::File getImportedProjectFile() const;

    const bool fromDevice;

    /** The parts of the recording a chosen file belongs to, in order: for a name
        ending in "_" and two digits, the files of that name numbered from 01 on
        up to the first one missing or unreadable (at most 99); any other file
        alone. A name that is no file (a pipe, a device) is listed unopened, for
        the import to refuse. */
    static juce::Array<juce::File> findParts (const juce::File& chosen);

    /** The project name for a recording: the file's name without its extension
        and without a part number "_NN". */
    static juce::String getProjectNameFor (const juce::File& chosen);

    struct Shared;

private:
    void work() override;
    void afterRelease() override;

    juce::URL choose (const juce::File& startFolder);
    static void createImportProject (const std::shared_ptr<Shared>&, juce::File projectsFolder, const juce::File& chosen);
    void waitFor (juce::WaitableEvent&);
    void postDiscard();

    std::shared_ptr<Shared> shared;

    JUCE_DECLARE_NON_COPYABLE (ImportPolyFileThread)
};

} // namespace Brevane
