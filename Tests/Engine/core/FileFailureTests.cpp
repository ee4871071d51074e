// Failures with a file, as the user reads them: what failed, the file and the
// system's own reason, also for a write the system took only part of.

#include <gtest/gtest.h>

#include "Engine/core/FileFailure.h"
#include "Support/FileSizeLimit.h"
#include "Support/TemporaryFolder.h"

#include <cerrno>
#include <cstring>

using namespace tracktion_engine;

TEST (FileFailure, NamesTheFileAfterTheTextAndTheReasonInBrackets)
{
    const juce::File file ("/home/me/out/Show_01.wav");

    // How the text ends decides the joint. Without a colon, one is added; with one, exactly one
    // space follows it, whether or not the text brought its own. A sentence, the Japanese one
    // included, puts the file on a new line. An empty reason drops the brackets too.
    const struct { const char* name; juce::String what, reason, expected; } cases[] = {
        { "text without a colon", "Failed to copy temporary data to the target path", "No space left on device",
          "Failed to copy temporary data to the target path: /home/me/out/Show_01.wav (No space left on device)" },
        { "text ending in a colon", "Cannot write the file:", "Read-only file system",
          "Cannot write the file: /home/me/out/Show_01.wav (Read-only file system)" },
        { "text ending in a colon and a space", "Failed to open the target file: ", "Permission denied",
          "Failed to open the target file: /home/me/out/Show_01.wav (Permission denied)" },
        { "a sentence", "Import failed.", "File too large", "Import failed.\n/home/me/out/Show_01.wav (File too large)" },
        { "no reason", "Import failed.", "", "Import failed.\n/home/me/out/Show_01.wav" },
        { "a Japanese sentence", juce::CharPointer_UTF8 ("\xe3\x82\xa4\xe3\x83\xb3\xe3\x83\x9d\xe3\x83\xbc\xe3\x83\x88\xe3\x81\xab\xe5\xa4\xb1\xe6\x95\x97\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x97\xe3\x81\x9f\xe3\x80\x82"),
          "x", juce::String (juce::CharPointer_UTF8 ("\xe3\x82\xa4\xe3\x83\xb3\xe3\x83\x9d\xe3\x83\xbc\xe3\x83\x88\xe3\x81\xab\xe5\xa4\xb1\xe6\x95\x97\xe3\x81\x97\xe3\x81\xbe\xe3\x81\x97\xe3\x81\x9f\xe3\x80\x82"))
               + "\n/home/me/out/Show_01.wav (x)" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (describeFileFailure (c.what, file, c.reason), c.expected);
    }
}

TEST (FileFailure, AWriteTheSystemTookOnlyPartOfGivesTheSystemsReason)
{
    voxlane_test::TemporaryFolder folder;
    const auto file = folder.getChildFile ("out.wav");
    // The error for a write past the file size limit. The wording is taken from the C library, so
    // the test does not depend on its exact text.
    const auto expected = juce::String (std::strerror (EFBIG));

    // A disk with room for 1000 bytes: the system takes part of the write and
    // says nothing; the reason comes only from what follows.
    const auto outcome = voxlane_test::runWithFileSizeLimit (1000, [&]
    {
        // The buffer is far smaller than the block, so the write goes straight to the file instead
        // of waiting for a flush.
        juce::FileOutputStream out (file, 16);

        if (! out.openedOk())
            return 1;

        juce::HeapBlock<char> block (4096, true);

        if (out.write (block, 4096))
            return 2;

        // A short count is not an error to the system, so the stream's status still reads as good
        // although write returned false.
        if (out.getStatus().failed())
            return 3;

        // Each early return has its own number, so the outcome tells which step went differently.
        return getWriteFailureReason (out) == expected ? 0 : 4;
    });

    EXPECT_EQ (outcome, 0) << "1: not opened, 2: the write went through, 3: the system said why at once, 4: another reason";
}
