#include <gtest/gtest.h>

#include "Engine/tracktion_engine.h"
#include "Support/TemporaryFolder.h"
#include "Support/TestEngine.h"

using namespace tracktion_engine;

TEST (Engine, WithoutStorageOfItsOwnKeepsSettingsUnderTheEnginesName)
{
    // The default storage lives in the user's settings folder: give it a home of its own.
    voxlane_test::TemporaryFolder home;
    const juce::String realHome (getenv ("HOME"));
    setenv ("HOME", home.getFolder().getFullPathName().toRawUTF8(), 1);

    {
        Engine engine (nullptr, nullptr, std::make_unique<voxlane_test::TestEngineBehaviour>());
        EXPECT_EQ (engine.getPropertyStorage().getApplicationName(), "Voxlane Engine");
        EXPECT_EQ (engine.getPropertyStorage().getAppPrefsFolder().getFullPathName(),
                   home.getChildFile (".config/Voxlane Engine").getFullPathName());
    }

    setenv ("HOME", realHome.toRawUTF8(), 1);
}
