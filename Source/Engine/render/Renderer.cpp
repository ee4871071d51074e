/*
 * Fills in the engine alone, or an edit together with its engine.
 */
#include "Renderer.h"
#include "Engine/model/Edit.h"

namespace tracktion_engine
{

Renderer::Parameters::Parameters (Engine& e)
    : engine (&e)
{
}

Renderer::Parameters::Parameters (Edit& e)
    : edit (&e), engine (&e.engine)
{
}

} // namespace tracktion_engine
