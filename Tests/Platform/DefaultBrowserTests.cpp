// Opening a web address with a stand-in for xdg-open on the PATH.

#include <gtest/gtest.h>
#include "Platform/DefaultBrowser.h"
#include "Support/TemporaryFolder.h"

#include <cstdlib>

using namespace Brevane;
using namespace voxlane_test;

namespace
{
    /** Puts a folder first on the PATH while it lives. */
    struct ScopedPath
    {
        explicit ScopedPath (const juce::String& path)
            : saved (juce::SystemStats::getEnvironmentVariable ("PATH", {}))
        {
            setenv ("PATH", path.toRawUTF8(), 1);
        }

        ~ScopedPath()   { setenv ("PATH", saved.toRawUTF8(), 1); }

        juce::String saved;
    };

    bool waitForFile (const juce::File& file, int timeoutMs)
    {
        for (auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
             juce::Time::getMillisecondCounter() < end; juce::Thread::sleep (10))
            if (file.existsAsFile() && file.getSize() > 0)
                return true;

        return false;
    }
}

TEST (DefaultBrowser, HandsTheAddressOverAsOneArgumentWithoutAShell)
{
    TemporaryFolder folder;
    auto received = folder.getChildFile ("received.txt");
    auto marker = folder.getChildFile ("marker");

    // The stand-in writes its first argument, and how many it got, to a file.
    auto opener = folder.getChildFile ("xdg-open");
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > \"" + received.getFullPathName() + ".tmp\"\n"
                                         "mv \"" + received.getFullPathName() + ".tmp\" \"" + received.getFullPathName() + "\"\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));

    ScopedPath path (folder.getFolder().getFullPathName() + ":/usr/bin:/bin");

    // A shell would run the command in it, and end the quote at the quote.
    auto address = "https://example.com/$(touch " + marker.getFullPathName() + ")/dl?a=1&c=`id`'\"";

    ASSERT_TRUE (openInDefaultBrowser (address));
    ASSERT_TRUE (waitForFile (received, 5000));

    EXPECT_EQ (received.loadFileAsString(), "1|" + address);
    EXPECT_FALSE (marker.exists());
}

TEST (DefaultBrowser, ReportsAMissingOpener)
{
    TemporaryFolder folder;
    ScopedPath path (folder.getFolder().getFullPathName());

    EXPECT_FALSE (openInDefaultBrowser ("https://example.com/"));
}
