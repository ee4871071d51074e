#pragma once

#include "Engine/tracktion_engine.h"

namespace Brevane
{

/** The selectable class of every clip. Clips and tracks are different classes,
    so the selection never mixes them: adding a clip to selected tracks (or a
    track to selected clips) replaces the selection. */
class SelectableClipClass  : public tracktion_engine::SelectableClass
{
};

/** The selectable class of every track, of whatever kind. */
class SelectableTrackClass  : public tracktion_engine::SelectableClass
{
};

// Defined in the header so that every program using the edit operations (which
// include it) carries the registrations: an unreferenced object file of the
// static library would be left out, and the classes with it.
inline tracktion_engine::SelectableClass::ClassInstance<SelectableClipClass, tracktion_engine::Clip> selectableClipClassRegistration;
inline tracktion_engine::SelectableClass::ClassInstance<SelectableTrackClass, tracktion_engine::Track> selectableTrackClassRegistration;

} // namespace Brevane
