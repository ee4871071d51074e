/*
 * Feeds blocks of constant level to a LevelMeasurer and checks that a client hears of a level
 * above its threshold once per arming, and not at all before it is armed. The steps share one
 * measurer, one client and one running call count, so each expected count depends on the steps
 * before it.
 */
#include <gtest/gtest.h>

#include "Engine/tracktion_engine.h"
#include "Support/MessagePump.h"

#include <vector>

using namespace tracktion_engine;

TEST (LevelMeasurer, AnArmedClientIsToldOnceOfTheFirstLevelAboveItsThreshold)
{
    LevelMeasurer measurer;
    LevelMeasurer::Client client;
    int calls = 0;
    client.onLevelExceeded = [&] { ++calls; };
    measurer.addClient (client);

    // A block as the audio thread measures it, and whatever call that block posted.
    auto feed = [&] (float peak)
    {
        // A constant block peaks at that constant, so 0.0005 measures 20 * log10 (0.0005) = -66
        // dB, below the -60 dB threshold.
        std::vector<float> samples (256, peak);
        const float* channels[] = { samples.data() };
        measurer.processChannels (channels, 1, (int) samples.size());
        return voxlane_test::pumpMessagesPostedSoFar();
    };

    struct Step
    {
        const char* what;
        bool armFirst;
        float peak;
        int callsAfter;
    };

    const Step steps[] =
    {
        { "loud, not armed",            false, 1.0f,    0 },
        { "armed at -60 dB, -66 dB",    true,  0.0005f, 0 },
        { "-40 dB",                     false, 0.01f,   1 },
        { "told once per arming",       false, 0.5f,    1 },
        { "armed again, -6 dB",         true,  0.5f,    2 },
    };

    for (auto& s : steps)
    {
        SCOPED_TRACE (s.what);

        if (s.armFirst)
            client.notifyWhenLevelExceeds (-60.0f);

        ASSERT_TRUE (feed (s.peak));
        EXPECT_EQ (calls, s.callsAfter);
    }

    measurer.removeClient (client);
}
