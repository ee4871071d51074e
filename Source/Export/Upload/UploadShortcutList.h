#pragma once

#include <juce_core/juce_core.h>
#include <functional>

namespace Brevane
{

/** Opens an address in the browser; false when the browser could not be started. */
using BrowserLauncher = std::function<bool (const juce::String& address)>;

/** The system's default browser (see openInDefaultBrowser). */
BrowserLauncher getDefaultBrowserLauncher();

/** The stored form of the upload shortcut addresses: one line of XML without a
    declaration, <URLS> holding one <Url url="..."/> per entry, in order. Entries
    are kept as they are, empty ones included. */
juce::String uploadShortcutUrlsToText (const juce::StringArray& urls);

/** Reads that form back: the "url" attribute of every child of the root,
    whatever its tag ("" where the attribute is missing). Text that is not XML
    (or nested too deep to read safely) gives an empty list. */
juce::StringArray uploadShortcutUrlsFromText (const juce::String& text);

/** Replaces the stored list in the settings and writes the settings file at
    once. A failed write is told to the user by the settings store. */
juce::Result saveUploadShortcutUrls (const juce::StringArray& urls);

/** The stored list; empty when nothing (readable) is stored. */
juce::StringArray loadUploadShortcutUrls();

/** An upload shortcut may go to the browser only when it is a web address:
    after trimming it starts with "http:" or "https:" in any case. Anything
    else (a "file:" address, a local path, a program name) would be handed to
    the system's opener, which opens or runs local files. */
bool isOpenableUploadAddress (const juce::String& text);

} // namespace Brevane
