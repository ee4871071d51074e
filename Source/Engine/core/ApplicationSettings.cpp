#include "ApplicationSettings.h"
#include "Engine.h"
#include "PropertyStorage.h"
#include "TemporaryFileManager.h"
#include "UIBehaviour.h"
#include "XmlFile.h"

namespace tracktion_engine
{

JUCE_IMPLEMENT_SINGLETON (ApplicationSettings)

// The names JUCE's PropertiesFile reads and writes.
static const char* const propertiesTag = "PROPERTIES";
static const char* const valueTag = "VALUE";
static const char* const nameAttribute = "name";
static const char* const valueAttribute = "val";

static juce::File getSettingsFile()
{
    auto engines = Engine::getEngines();

    // The settings live in the first engine's folder, so nothing may use them before an engine exists.
    jassert (! engines.isEmpty());

    if (engines.isEmpty())
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (ApplicationSettings::getFileName());

    return engines.getFirst()->getPropertyStorage().getAppPrefsFolder().getChildFile (ApplicationSettings::getFileName());
}

/** Tells the user through the first engine, on the message thread. */
static void tellUserThroughEngine (const juce::String& message)
{
    auto tell = [message]
    {
        if (auto* engine = Engine::getEngines().getFirst())
            engine->getUIBehaviour().showWarningAlert ({}, message);
    };

    if (juce::MessageManager::existsAndIsCurrentThread())
        tell();
    else
        juce::MessageManager::callAsync (tell);
}

juce::File ApplicationSettings::getUnreadableFile (const juce::File& settingsFile)
{
    return settingsFile.getSiblingFile (settingsFile.getFileName() + ".bad");
}

/** True where an element follows a text node among its siblings. A value
    stored as XML is turned back into single-line text, as JUCE's PropertiesFile
    does, and for an element after text JUCE's writer may start a new line with
    no line break set: reading such a file would crash. The program never
    writes text beside elements. */
static bool hasElementAfterText (const juce::XmlElement& e)
{
    bool afterText = false;

    for (auto* child : e.getChildIterator())
    {
        if (child->isTextElement())
            afterText = true;
        else if (afterText || hasElementAfterText (*child))
            return true;
    }

    return false;
}

namespace detail
{
    CheckedSettingsFile::CheckedSettingsFile()
        : checkedFile (getSettingsFile())
    {
        // Saves of the settings and the recent-project list killed part-way leave their temporary files here.
        if (! Engine::getEngines().isEmpty())
            TemporaryFileManager::removeStaleTemporaryFilesIn (checkedFile.getParentDirectory());

        if (! checkedFile.exists())
            return;

        auto xml = XmlFile::parse (checkedFile);

        if (xml != nullptr && xml->hasTagName (propertiesTag) && ! hasElementAfterText (*xml))
        {
            checkedXml = std::move (xml);
            return;
        }

        const auto header = TRANS ("The settings file could not be read, so the program starts with its default settings.");

        // An empty file holds nothing, and must not replace an older kept one.
        if (checkedFile.getSize() == 0)
        {
            loadProblem = header;
            return;
        }

        auto kept = ApplicationSettings::getUnreadableFile (checkedFile);

        if (checkedFile.moveFileTo (kept))
        {
            loadProblem = header + "\n\n" + TRANS ("The unreadable file was kept as:") + " " + kept.getFullPathName();
            return;
        }

        // Left where it is, unread: the store runs on defaults and is not saved over it.
        loadProblem = header + "\n\n" + TRANS ("Settings will not be saved until this file is moved away:") + " " + checkedFile.getFullPathName();
        checkedFile = juce::File();
    }
}

juce::PropertiesFile::Options ApplicationSettings::getStorageOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = saveDelayMs;
    options.ignoreCaseOfKeyNames = false;
    options.commonToAllUsers = false;
    return options;
}

/** The options the PropertiesFile itself gets: it never writes (see save()), and
    it is given no file to read. */
static juce::PropertiesFile::Options withoutJuceSaving (juce::PropertiesFile::Options options)
{
    options.doNotSave = true;
    return options;
}

ApplicationSettings::ApplicationSettings()
    : juce::PropertiesFile (juce::File(), withoutJuceSaving (getStorageOptions()))
{
    // Read as JUCE's PropertiesFile reads its XML files, and without marking the store changed.
    if (checkedXml != nullptr)
    {
        auto& props = getAllProperties();

        for (auto* e : checkedXml->getChildWithTagNameIterator (valueTag))
        {
            auto name = e->getStringAttribute (nameAttribute);

            if (name.isNotEmpty())
                props.set (name, e->getFirstChildElement() != nullptr
                                    ? e->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                    : e->getStringAttribute (valueAttribute));
        }

        checkedXml.reset();
    }

    if (loadProblem.isNotEmpty())
        tellUserThroughEngine (loadProblem);
}

ApplicationSettings::~ApplicationSettings()
{
    // At shutdown there is no window left to tell a failure in.
    toldAboutFailedSave = true;
    saveIfNeeded();

    // What could not be written stays unwritten: the PropertiesFile would not write it anyway.
    setNeedsToBeSaved (false);
    clearSingletonInstance();
}

void ApplicationSettings::timerCallback()
{
    saveIfNeeded();
}

juce::Result ApplicationSettings::saveWithResult()
{
    const juce::ScopedLock sl (getLock());
    const auto target = getFile();

    if (target == juce::File())
        return juce::Result::fail (TRANS ("The settings file could not be read at start-up and is not written over."));

    juce::XmlElement doc (propertiesTag);
    auto& props = getAllProperties();

    for (int i = 0; i < props.size(); ++i)
    {
        auto* e = doc.createNewChildElement (valueTag);
        e->setAttribute (nameAttribute, props.getAllKeys()[i]);

        // A value that holds XML is stored as an element, as JUCE does; two levels
        // below the root, it must not take the file past the depth it may be read at.
        if (auto child = XmlFile::parse (props.getAllValues()[i], XmlFile::maxNestingDepth - 2))
            e->addChildElement (child.release());
        else
            e->setAttribute (valueAttribute, props.getAllValues()[i]);
    }

    target.getParentDirectory().createDirectory();
    auto result = XmlFile::writeAtomically (doc, target);

    if (result.wasOk())
    {
        setNeedsToBeSaved (false);
    }
    else if (! toldAboutFailedSave)
    {
        // Every change saves again: one message a run is enough.
        toldAboutFailedSave = true;
        tellUserThroughEngine (TRANS ("The settings could not be saved; changes made now may be lost when the program ends.")
                  + "\n\n" + result.getErrorMessage());
    }

    return result;
}

bool ApplicationSettings::save()
{
    return saveWithResult().wasOk();
}

bool ApplicationSettings::saveIfNeeded()
{
    const juce::ScopedLock sl (getLock());
    return ! needsToBeSaved() || save();
}

std::unique_ptr<juce::XmlElement> ApplicationSettings::getXmlValue (juce::StringRef keyName) const
{
    return XmlFile::parse (getValue (keyName));
}

} // namespace tracktion_engine
