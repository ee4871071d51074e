#pragma once

#include "Platform/CompositorState.h"

namespace voxlane_test
{

/** A compositor that comes and goes when a test says so. */
class FakeCompositorState  : public Brevane::CompositorState
{
public:
    explicit FakeCompositorState (bool isCompositingNow)  : compositing (isCompositingNow) {}

    bool isCompositing() const override     { return compositing; }

    void setCompositing (bool shouldBeCompositing)
    {
        if (compositing == shouldBeCompositing)
            return;

        compositing = shouldBeCompositing;
        sendChange();
    }

private:
    bool compositing;
};

} // namespace voxlane_test
