/*
 * Describes the edit screen's commands to JUCE and carries them out. One table supplies the ids
 * and texts, and the menus, the command list, the key presses and the dispatcher all work from
 * those ids. For each command JUCE first asks for its info, where the default keys are set and the
 * enabled state is worked out from the current edit and selection; a triggered command then
 * arrives in perform. There, commands that can do without an edit are handled first and return at
 * once, while the rest need an edit and end by refreshing the transport display. The
 * commandsActive flag gates both the info and the dispatch.
 */
#include "EditPanel.h"

#include "App/Application.h"
#include "App/ApplicationHelpers.h"
#include "App/EngineHelpers.h"
#include "EditHooks.h"
#include "Engine/core/ApplicationSettings.h"
#include "Project/ClipCombine.h"
#include "Project/EditOperations.h"
#include "Project/Project.h"

namespace Brevane
{

namespace te = tracktion_engine;

namespace
{
    // The fixed texts of one command. They are plain literals because the table is built before
    // any translation is looked up; the name goes through TRANS each time the info is requested.
    struct CommandEntry
    {
        juce::CommandID id;
        const char* name;
        const char* description;
        const char* category;
    };

    // A command has to be listed here to exist for the screen: getAllCommands reports only these
    // ids, and perform refuses an id it cannot find here. A new command therefore needs an enum
    // value, a row here and a case in perform.
    const CommandEntry commandEntries[] =
    {
        { EditPanel::closeProject,            "Project",                  "Project",  "Project" },
        { EditPanel::save,               "Save",                     "Saves the project", "File" },
        { EditPanel::exportFile,         "Export",                   "",         "File" },
        { EditPanel::audioInterface,     "Audio Interface",          "",         "Settings" },
        { EditPanel::kettoraSaveConfig,  "Kettora - Save Config",    "",         "Settings" },
        { EditPanel::kettoraLoadConfig,  "Kettora - Load Config",    "",         "Settings" },
        { EditPanel::soundPadSettings,   "Sound Pad Settings",       "",         "Settings" },
        { EditPanel::openHelp,           "Open Help",                "",         "Help" },
        { EditPanel::about,              "About",                    "",         "Help" },
        { EditPanel::showProjectFile,    "Show Project File",        "",         "Debug" },
        { EditPanel::showAppSettingFile, "Show App Setting File",    "",         "Debug" },
        { EditPanel::undo,               "Undo",                     "",         "Edit" },
        { EditPanel::redo,               "Redo",                     "",         "Edit" },
        { EditPanel::copy,               "Copy",                     "",         "Edit" },
        { EditPanel::paste,              "Paste",                    "",         "Edit" },
        { EditPanel::multiSelect,        "Multi Select",             "",         "Edit" },
        { EditPanel::regionMute,         "Region Mute",              "",         "Edit" },
        { EditPanel::regionPlay,         "Region Play",              "",         "Edit" },
        { EditPanel::combine,            "Combine",                  "",         "Edit" },
        { EditPanel::split,              "Split",                    "",         "Edit" },
        { EditPanel::insert,             "Insert",                   "",         "Edit" },
        { EditPanel::remove,             "Remove",                   "",         "Edit" },
        { EditPanel::deleteRange,        "Delete",                   "",         "Edit" },
        { EditPanel::playStop,           "Play/Stop",                "",         "Edit" },
        { EditPanel::zoomDown,           "Zoom Down",                "",         "Edit" },
        { EditPanel::zoomUp,             "Zoom Up",                  "",         "Edit" },
    };

    // Linear search over the table. The result points into static storage, so it stays valid; an
    // unknown id gives null, which both callers test.
    const CommandEntry* findEntry (juce::CommandID id)
    {
        for (auto& e : commandEntries)
            if (e.id == id)
                return &e;

        return nullptr;
    }
}

//==============================================================================
juce::StringArray EditPanel::getMenuBarNames()
{
    // The position of a name is the menuIndex passed to getMenuForIndex, so the order and number
    // must match its rows. The empty first name belongs to the row with closeProject.
    return { juce::String(), TRANS ("File"), TRANS ("Settings"), TRANS ("Help") };
}

juce::PopupMenu EditPanel::getMenuForIndex (int menuIndex, const juce::String&)
{
    // One row per name from getMenuBarNames: index 1, "File", gives save and exportFile. Commands
    // without a row, such as the "Debug" and "Edit" ones, are reached by other ways than these
    // menus.
    static const juce::Array<juce::CommandID> menus[] =
    {
        { closeProject },
        { save, exportFile },
        { audioInterface, kettoraSaveConfig, kettoraLoadConfig, soundPadSettings },
        { openHelp, about }
    };

    juce::PopupMenu menu;

    // With four rows, indices 0 to 3 fill the menu; -1 or 4 returns it empty.
    if (juce::isPositiveAndBelow (menuIndex, (int) std::size (menus)))
        for (auto id : menus[menuIndex])
            menu.addCommandItem (&commandManager, id);

    return menu;
}

void EditPanel::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    for (auto& e : commandEntries)
        commands.add (e.id);
}

void EditPanel::getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    auto* entry = findEntry (id);

    // An id outside the table leaves the info as the caller passed it.
    if (entry == nullptr)
        return;

    // This overwrites the flags with 0, so it has to come before setActive at the end, which
    // records the disabled state in those same flags.
    info.setInfo (TRANS (entry->name), entry->description, entry->category, 0);

    // commandModifier is the Command key on macOS and Ctrl on the other desktop platforms.
    constexpr auto ctrl = juce::ModifierKeys::commandModifier;
    constexpr auto shift = juce::ModifierKeys::shiftModifier;

    switch (id)
    {
        case save:          info.addDefaultKeypress ('s', ctrl); break;
        case undo:          info.addDefaultKeypress ('z', ctrl); break;
        case redo:          info.addDefaultKeypress ('z', ctrl | shift); break;
        case copy:          info.addDefaultKeypress ('c', ctrl); break;
        // Paste takes the shifted shortcut because the plain one, Ctrl+V, belongs to insert below.
        // Likewise Ctrl+X is remove and Ctrl+Shift+X is deleteRange.
        case paste:         info.addDefaultKeypress ('v', ctrl | shift); break;
        case regionMute:    info.addDefaultKeypress ('m', ctrl); break;
        case regionPlay:    info.addDefaultKeypress ('m', ctrl | shift); break;
        case combine:       info.addDefaultKeypress ('u', ctrl); break;
        case split:         info.addDefaultKeypress ('e', ctrl); break;
        case insert:        info.addDefaultKeypress ('v', ctrl); break;
        case remove:        info.addDefaultKeypress ('x', ctrl); break;
        // Three key presses lead to the same command, so both Delete and Backspace work whichever
        // of them the keyboard has.
        case deleteRange:
            info.addDefaultKeypress ('x', ctrl | shift);
            info.addDefaultKeypress (juce::KeyPress::deleteKey, 0);
            info.addDefaultKeypress (juce::KeyPress::backspaceKey, 0);
            break;
        case playStop:      info.addDefaultKeypress (juce::KeyPress::spaceKey, 0); break;
        case zoomDown:      info.addDefaultKeypress (juce::KeyPress::leftKey, ctrl); break;
        case zoomUp:        info.addDefaultKeypress (juce::KeyPress::rightKey, ctrl); break;
        default:            break;
    }

    // Commands without a case in the next switch keep this value and depend on commandsActive
    // alone, for example save, multiSelect and the zooms.
    bool enabled = true;
    auto* e = edit.get();
    // Dereferenced for every known command, even those that ignore the selection, so the selection
    // manager must exist before the command manager asks for info.
    auto& sm = *selectionManager;

    // Each case tests the edit for null before using it, and the && stops there, so the queries on
    // EditOperations get a real edit.
    switch (id)
    {
        case undo:          enabled = e != nullptr && e->getUndoManager().canUndo(); break;
        case redo:          enabled = e != nullptr && e->getUndoManager().canRedo(); break;
        case copy:          enabled = e != nullptr && EditOperations::canCopy (*e, sm); break;
        case paste:         enabled = e != nullptr && EditOperations::canPaste (*e, sm); break;
        case regionMute:
        case regionPlay:    enabled = e != nullptr && EditOperations::hasClipsInSelectedRange (*e, sm); break;
        case combine:       enabled = e != nullptr && EditOperations::canCombine (*e, sm); break;
        case split:         enabled = e != nullptr && EditOperations::canSplit (*e, sm); break;
        case insert:        enabled = e != nullptr && EditOperations::canInsert (*e, sm); break;
        case remove:        enabled = e != nullptr && EditOperations::canRemove (*e, sm); break;
        case deleteRange:   enabled = e != nullptr && EditOperations::canDelete (*e, sm); break;
        default:            break;
    }

    // Without an edit, or while the sound pads are open, the screen has no command target.
    info.setActive (enabled && commandsActive);
}

bool EditPanel::perform (const InvocationInfo& invocation)
{
    // Comes before the check below, so the side panel closes even when the command is then
    // refused.
    closeSidePanel();

    // False tells JUCE that the command was not performed. The true returns further down mean it
    // was handled, even if there was nothing to do.
    if (! commandsActive || findEntry (invocation.commandID) == nullptr)
        return false;

    auto project = getProjectManager().getCurrentProject();
    auto* e = edit.get();
    auto& sm = *selectionManager;

    // Each case here returns by itself, so none of these commands reaches the null check on the
    // edit or the transport refresh at the end.
    switch (invocation.commandID)
    {
        case closeProject:
            if (onCloseProject != nullptr)
            {
                closeSidePanel();
                onCloseProject();
            }
            return true;     // the edit may be gone now

        case save:                  saveProject(); return true;
        case exportFile:            EditHooks::launchExport (*this); return true;
        case audioInterface:        showAudioDeviceSettings (engine); return true;
        case kettoraSaveConfig:     EditHooks::saveMixerConfig (*this); return true;
        case kettoraLoadConfig:     EditHooks::loadMixerConfig (*this); return true;
        case soundPadSettings:      EditHooks::showPadSettingsDialog(); return true;

        case showProjectFile:
            if (project != nullptr)
                project->getFile().revealToUser();
            return true;

        case showAppSettingFile:
            if (auto* settings = te::ApplicationSettings::getInstance())
                settings->getFile().revealToUser();
            return true;

        case openHelp:
        {
            // An address is only opened when the translation gives one.
            auto address = TRANS ("URL_HELP");

            // With no translation loaded, TRANS hands back the key "URL_HELP" itself; it has
            // neither prefix, so no browser is launched.
            if (address.startsWithIgnoreCase ("https://") || address.startsWithIgnoreCase ("http://"))
                juce::URL (address).launchInDefaultBrowser();
            return true;
        }

        case about:                 showAbout(); return true;

        default:
            break;
    }

    // The commands below use the edit by reference. Without one the command still counts as
    // handled.
    if (e == nullptr)
        return true;

    switch (invocation.commandID)
    {
        case undo:          e->undo(); break;
        case redo:          e->redo(); break;
        case copy:          EditOperations::copySelection (*e, sm); break;
        case paste:         EditOperations::pasteFromClipboard (*e, sm); break;
        case split:         EditOperations::splitAtPlayhead (*e, sm); break;
        case insert:        EditOperations::insertFromClipboard (*e, sm); break;
        case remove:        EditOperations::removeSelectedRange (*e, sm); break;

        case deleteRange:
            // Asked again because perform itself does not consult the enabled state worked out in
            // getCommandInfo.
            if (EditOperations::canDelete (*e, sm))
                EditOperations::deleteSelectedRange (*e, sm, false, false);
            break;

        case multiSelect:
            if (editComponent != nullptr)
            {
                // The null undo manager keeps this toggle out of the undo history, so Undo does
                // not switch the mode back.
                auto& mode = editComponent->getEditViewState().multiSelectMode;
                mode.setValue (! mode.get(), nullptr);
            }
            break;

        case regionMute:    EditHooks::processRegionMute (*this, false); break;
        case regionPlay:    EditHooks::processRegionMute (*this, true); break;

        case combine:
        {
            // The groups come from the selection alone; with none, the edit is left untouched.
            auto groups = EditOperations::getCombineGroups (sm);

            if (! groups.isEmpty())
            {
                // The callback may run after the panel has been destroyed, and the safe pointer is
                // null by then. The master meter's client is attached again once the clips are
                // combined.
                juce::Component::SafePointer<EditPanel> safeThis (this);
                EditOperations::combineClips (*e, groups, [safeThis] { if (safeThis != nullptr) safeThis->attachMasterLevelClient(); });
            }
            break;
        }

        case playStop:      togglePlay (*e); break;

        case zoomDown:
            if (editComponent != nullptr)
                editComponent->zoomOut();
            break;

        case zoomUp:
            if (editComponent != nullptr)
                editComponent->zoomIn();
            break;

        default:
            break;
    }

    // Reached by every command of the second switch, including those that changed nothing, so the
    // buttons, tool strip and selected range are read from the edit again.
    updateTransportState();
    return true;
}

} // namespace Brevane
