#pragma once

#include "BuiltinPluginEditor.h"

namespace Brevane
{

/** The rows each built-in effect shows in the built-in editor, in order, with
    their descriptor texts, steps, tints and the plugin values they bind. */
namespace BuiltinEffectRows
{
    /** The tint of alternate bands (the equaliser's mid 1 and high shelf). */
    juce::Colour getTint();

    /** Adds the rows for the editor's plugin; false when its kind has no rows. */
    bool addRowsFor (BuiltinPluginEditor&);
}

} // namespace Brevane
