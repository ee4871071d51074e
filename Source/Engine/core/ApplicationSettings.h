#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

namespace tracktion_engine
{

namespace detail
{
    /** The settings file, checked before JUCE's loader may read it (see ApplicationSettings). */
    struct CheckedSettingsFile
    {
        CheckedSettingsFile();

        juce::File checkedFile;          // empty when the file cannot safely be read or written
        std::unique_ptr<juce::XmlElement> checkedXml;   // what was read from it, until loaded
        juce::String loadProblem;
    };
}

/** The one settings file that the engine and the program share: "Settings.xml"
    in the first engine's preferences folder, XML, written 2000 ms after the last
    change and when the store is deleted at shutdown. Create it only once an
    Engine exists.

    JUCE's PropertiesFile reads with a parser that has no bound on nesting and
    that reads past the end of a file that is not valid UTF-8, and it writes in
    a way that can leave a truncated file while reporting success. So the
    PropertiesFile is given no file: the file is read here, once, with the
    bounded parser, and one that cannot be read as settings (not XML, nested too
    deep, another root) is moved aside to getUnreadableFile() and the store
    starts empty, and the user is told once. Writing is done here, atomically,
    through save(), saveIfNeeded() and the delayed save. Call getFile() and
    save() through this class, not through a juce::PropertiesFile reference. */
class ApplicationSettings  : private detail::CheckedSettingsFile,
                            public juce::PropertiesFile,
                            private juce::DeletedAtShutdown
{
public:
    ApplicationSettings();
    ~ApplicationSettings() override;

    static constexpr int saveDelayMs = 2000;
    static juce::String getFileName()               { return "Settings.xml"; }
    static juce::PropertiesFile::Options getStorageOptions();

    /** The settings file; empty when one was found that could not be read or
        moved aside, since it is then not written over. */
    juce::File getFile() const                      { return checkedFile; }

    /** Writes the file through a temporary file beside it; on failure the old
        file stays whole and the user is told (once per run). */
    juce::Result saveWithResult();
    bool save();
    bool saveIfNeeded();

    /** A value stored as XML, parsed with the same bound on nesting as the file. */
    std::unique_ptr<juce::XmlElement> getXmlValue (juce::StringRef keyName) const;

    /** What was wrong with the file found at start-up, or an empty text. */
    juce::String getLoadProblem() const             { return loadProblem; }

    /** Where a settings file that could not be read is kept: "Settings.xml.bad". */
    static juce::File getUnreadableFile (const juce::File& settingsFile);

    JUCE_DECLARE_SINGLETON (ApplicationSettings, false)

private:
    bool toldAboutFailedSave = false;

    void timerCallback() override;
};

} // namespace tracktion_engine
