#include "ProjectManager.h"

namespace Brevane
{

ProjectManager::ProjectManager() = default;
ProjectManager::~ProjectManager() = default;

void ProjectManager::addListener (Listener* l)
{
    if (l != nullptr)
        listeners.addIfNotAlreadyThere (l);
}

void ProjectManager::removeListener (Listener* l)
{
    listeners.removeFirstMatchingValue (l);
}

} // namespace Brevane
