/*
 * Builds the preset menu and carries out its actions. The menu is made from nothing at
 * construction, when the preset list changes and when the selected preset changes, because some
 * entries depend on the current preset. A save starts at a menu entry, passes through the dialog
 * and comes back by its callback into savePreset, which sees to it that a preset folder exists;
 * continueSave then checks the path, asks before overwriting, writes the file and makes the result
 * current. Pasted and browsed presets go to the manager's loadPresetSafe instead, with a component
 * as the parent for what it may show.
 */
#include "PresetsComp.h"

#include "PresetAccess.h"

#include <thrum/core/state/StateXml.h>
#include <thrum/core/gui/DesktopServices.h>

#include <BinaryData.h>

namespace
{
std::unique_ptr<juce::Drawable> loadArrow (const char* data, int size)
{
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

// Guards both places that delete a file: a path that is empty, names a folder or has another
// extension is refused. The extension is compared without regard to case.
bool isPresetFile (const juce::File& file)
{
    return file.getFullPathName().isNotEmpty() && file.existsAsFile()
           && file.getFileExtension().equalsIgnoreCase (ferrox::PresetsComp::presetExtension);
}
} // namespace

PresetsComp::PresetsComp (PresetManager& presetManager)
    : ferrox::PresetsComp (presetManager),
      manager (presetManager),
      saveWindow (*this),
      searchWindow (*this, presetManager)
{
    const auto next = loadArrow (BinaryData::RightArrow_svg, BinaryData::RightArrow_svgSize);
    setNextPrevButton (next.get(), true);
    const auto previous = loadArrow (BinaryData::LeftArrow_svg, BinaryData::LeftArrow_svgSize);
    setNextPrevButton (previous.get(), false);

    rebuildMenu();

    // The dialog knows nothing of the manager; this callback is its one way back into the save
    // flow.
    saveWindow.getViewComponent().presetSaveCallback = [this] (const PresetSaveInfo& info) { savePreset (info); };
}

PresetsComp::~PresetsComp()
{
    browserChooser.reset();
}

void PresetsComp::presetListUpdated()
{
    rebuildMenu();
}

void PresetsComp::selectedPresetChanged()
{
    // A host may change the program from its own thread.
    const juce::MessageManagerLock mml;
    // The current preset decides whether "Resave Preset" and "Delete Preset" are in the menu, so a
    // new selection needs a new menu and not just a new box text.
    rebuildMenu();
}

void PresetsComp::rebuildMenu()
{
    auto* menu = presetBox.getRootMenu();
    menu->clear();
    menuParent = getParentComponent();

    // Each builder takes the last item ID used so far and returns the last one it used itself, so
    // the IDs stay distinct across the sections. The count starts at 0 and the entries here
    // increment before use, because a popup menu reserves ID 0 for "nothing chosen".
    auto optionID = createPresetsMenu (0);
    menu->addSeparator();
    optionID = addBasicPresetOptions (menu, optionID);
    menu->addSeparator();
    optionID = addPresetShareOptions (menu, optionID);
    menu->addSeparator();
    addCustomPresetFolderOptions (menu, optionID);

    updatePresetBoxText();
}

int PresetsComp::createPresetsMenu (int optionID)
{
    return addPresetItemsByVendor (optionID, false, "User");
}

// The IDs depend on which entries are present. With optionID 40 on entry, "Reset" gets 41 and
// "Save Preset As" 42; for a user preset that has a file, "Resave Preset" is 43, "Delete Preset"
// 44 and "Search" 45, while with no current preset "Search" is 43.
int PresetsComp::addBasicPresetOptions (juce::PopupMenu* menu, int optionID)
{
    addPresetMenuItem (menu, ++optionID, "Reset", [this]
    {
        // The current preset is looked up when the entry is chosen; a pointer captured while
        // building the menu could be stale by then.
        if (const auto* current = manager.getCurrentPreset())
            manager.loadPreset (*current);
    });
    addPresetMenuItem (menu, ++optionID, "Save Preset As", [this] { saveAsNew(); });

    const auto* current = manager.getCurrentPreset();
    // Resaving depends on the vendor and deleting on a stored path, so the two entries can appear
    // independently. A user preset without a path can still be resaved, since resaveCurrent works
    // out a file for it.
    if (current != nullptr && current->getVendor() == manager.getUserPresetName())
        addPresetMenuItem (menu, ++optionID, "Resave Preset", [this] { resaveCurrent(); });
    if (current != nullptr && current->getPresetFile().getFullPathName().isNotEmpty())
        addPresetMenuItem (menu, ++optionID, "Delete Preset", [this] { deleteCurrent(); });

    addPresetMenuItem (menu, ++optionID, "Search", [this] { openSearch(); });
    return optionID;
}

int PresetsComp::addPresetShareOptions (juce::PopupMenu* menu, int optionID)
{
    addPresetMenuItem (menu, ++optionID, "Copy Current Preset", [this] { copyCurrentPreset(); });
    addPresetMenuItem (menu, ++optionID, "Paste Preset", [this] { pasteFromClipboard(); });
    addPresetMenuItem (menu, ++optionID, "Load Preset From File", [this] { loadFromFileBrowser(); });
    return optionID;
}

int PresetsComp::addCustomPresetFolderOptions (juce::PopupMenu* menu, int optionID)
{
    if (manager.getUserPresetPath().isDirectory())
    {
        addPresetMenuItem (menu, ++optionID, "Go to Preset Folder...", [this]
        {
            // Asked again at the click, because the folder may have been moved or removed since
            // the menu was built.
            const auto folder = manager.getUserPresetPath();
            if (folder.isDirectory())
                ferrox::getDesktopServices().launcher->openFolder (folder);
        });
    }
    addPresetMenuItem (menu, ++optionID, "Choose Preset Folder...", [this] { chooseUserPresetFolder ({}); });
    return optionID;
}

template <typename WindowType>
void PresetsComp::showWindow (WindowType& window)
{
    if (auto* parent = window.getParentComponent())
        window.setCentrePosition (parent->getLocalBounds().getCentre());
    // Centring a window larger than its parent gives a negative position: 400 wide in a parent 300
    // wide starts at 150 - 200 = -50. Moving it to 0 keeps the top left corner in view and lets
    // the overflow fall to the right and bottom.
    if (window.getY() < 0)
        window.setTopLeftPosition (window.getX(), 0);
    if (window.getX() < 0)
        window.setTopLeftPosition (0, window.getY());
    window.toFront (true);
    window.setVisible (true);
}

void PresetsComp::saveAsNew()
{
    // A null preset puts the dialog in its new-preset mode, and the empty file means that nothing
    // will be replaced.
    saveWindow.getViewComponent().prepareToShow (nullptr, {});
    showWindow (saveWindow);
}

void PresetsComp::resaveCurrent()
{
    const auto* current = manager.getCurrentPreset();
    if (current == nullptr)
        return;

    // A current preset with no stored path gets the path that its vendor, category and name lead
    // to, so the dialog has a file to compare against.
    auto file = current->getPresetFile();
    if (file.getFullPathName().isEmpty())
        file = manager.getPresetFile (current->getVendor(), current->getCategory(), current->getName());

    saveWindow.getViewComponent().prepareToShow (current, file);
    showWindow (saveWindow);
}

void PresetsComp::savePreset (const PresetSaveInfo& info)
{
    juce::Component::SafePointer<juce::Component> messageParent (getParentComponent());

    const auto folder = manager.getUserPresetPath();
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
    {
        // The callback holds its own copy of info, since the dialog's object is local to its
        // confirm method. The parent is held as a SafePointer, which turns null if that component
        // is deleted while the chooser is open.
        chooseUserPresetFolder ([this, info, messageParent]
        {
            // Having run the chooser does not prove that a folder was picked, so the directory is
            // tested again before the save goes on.
            if (manager.getUserPresetPath().isDirectory())
                continueSave (info, messageParent);
            else
                ferrox::getDesktopServices().messageBoxes->showEditorMessage ("Preset Save Error!",
                                                                              "No preset folder was chosen, so the preset was not saved.",
                                                                              "OK", messageParent.getComponent());
        });
        return;
    }

    continueSave (info, messageParent);
}

void PresetsComp::continueSave (const PresetSaveInfo& info, juce::Component::SafePointer<juce::Component> messageParent)
{
    auto& messages = *ferrox::getDesktopServices().messageBoxes;
    const auto folder = manager.getUserPresetPath();
    // The path is derived from the vendor, category and name, so changing either text in the
    // dialog leads to a different file. Editing "Lead" without renaming it gives the replaced file
    // itself: no question and no deletion. Renaming it to "Solo" gives another path: an existing
    // "Solo" file needs a yes, and the "Lead" file goes once the new one is written.
    const auto file = manager.getPresetFile (manager.getUserPresetName(), info.category, info.name);

    // Names come from the user: whatever they hold, the file stays inside the folder.
    if (! file.isAChildOf (folder))
    {
        messages.showEditorMessage ("Preset Save Error!", "The preset name cannot be used as a file name.", "OK", messageParent.getComponent());
        return;
    }

    // Resaving an edited preset in place rewrites its own file without asking.
    if (file.existsAsFile() && file != info.replacedFile
        && ! messages.askEditorYesNo ("Preset Save Warning!",
                                      "You are about to overwrite an existing preset! Are you sure you want to continue?",
                                      messageParent.getComponent()))
        return;

    juce::Logger::writeToLog ("Saving user preset, name: \"" + info.name + "\", category: \"" + info.category + "\"");

    // The state is taken after the questions, so a declined overwrite ends before any state is
    // captured.
    const auto state = manager.savePresetState();
    if (state == nullptr)
        return;

    ferrox::Preset preset { info.name, manager.getUserPresetName(), *state, info.category, {} };
    auto written = writeAndReadBack (preset, file, folder);
    if (written == nullptr)
    {
        // Nothing changes: the old file (if any) stays, and so does the modified mark.
        messages.showEditorMessage ("Preset Save Error!", "Unable to write the preset file " + file.getFullPathName(), "OK",
                                    messageParent.getComponent());
        return;
    }

    // An edit that renamed or moved the preset leaves only the new file.
    if (info.replacedFile != juce::File() && info.replacedFile != file && isPresetFile (info.replacedFile))
        info.replacedFile.deleteFile();

    // The preset read back from disk becomes the current one, and ownership passes to the manager.
    // The folder is scanned last, after the new file is written and the replaced one dealt with,
    // so the list reflects the finished save.
    manager.loadExternalPreset (std::move (written));
    manager.loadUserPresetsFromFolder (manager.getUserPresetPath());
}

void PresetsComp::deleteCurrent()
{
    const auto* current = manager.getCurrentPreset();
    if (current == nullptr)
        return;

    auto& messages = *ferrox::getDesktopServices().messageBoxes;
    // A copy of the file, not a reference into the preset: it is still needed after the question,
    // and loading the default preset below may replace the current one.
    const auto file = current->getPresetFile();
    if (! isPresetFile (file))
    {
        messages.showEditorMessage ("Preset Deletion Error!", "Unable to find preset file!", "OK", menuParent.getComponent());
        return;
    }

    if (! messages.askEditorYesNo ("Preset Deletion", "Are you sure you want to delete this preset? This operation cannot be undone.",
                                   menuParent.getComponent()))
        return;

    file.deleteFile();
    // The default preset is loaded before the folder is scanned again, so the selection moves off
    // the deleted preset before the list changes.
    manager.loadDefaultPreset();
    manager.loadUserPresetsFromFolder (manager.getUserPresetPath());
}

void PresetsComp::openSearch()
{
    searchWindow.getViewComponent().initialiseSearch();
    showWindow (searchWindow);
}

void PresetsComp::pasteFromClipboard()
{
    const auto text = ferrox::getDesktopServices().clipboard->getText();
    if (text.isEmpty())
        return;

    // Text that does not parse as state XML ends here, before a preset is built, and leaves the
    // current preset as it is.
    const auto xml = ferrox::parseStateXmlText (text);
    if (xml == nullptr)
        return;

    manager.loadPresetSafe (std::make_unique<ferrox::Preset> (xml.get(), manager.getUserPresetPath()), getParentComponent());
}

void PresetsComp::loadFromFileBrowser()
{
    ferrox::FileDialogs::Request request;
    request.title = "Load Preset";
    request.initialLocation = manager.getUserPresetPath();
    request.filePatterns = juce::String ("*") + presetExtension;
    request.parent = getTopLevelComponent();

    // Lets go of the chooser from an earlier call before a new one is launched, so this component
    // holds one at a time.
    browserChooser.reset();
    juce::Component::SafePointer<juce::Component> parent (getParentComponent());
    browserChooser = ferrox::getDesktopServices().fileDialogs->launch (request, [this, safeThis = juce::Component::SafePointer<PresetsComp> (this), parent] (const juce::Array<juce::File>& results)
    {
        // The dialog can outlive this component, so safeThis is tested before the manager member
        // is touched. An empty result means that no file was picked.
        if (safeThis == nullptr || results.isEmpty())
            return;
        manager.loadPresetSafe (std::make_unique<ferrox::Preset> (results.getFirst(), manager.getUserPresetPath()), parent.getComponent());
    });
}
