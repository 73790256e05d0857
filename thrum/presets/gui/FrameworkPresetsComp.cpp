/*
 * Shows the current preset's name in a combo box between two arrow buttons, and fills the box's
 * menu with the presets and the actions on them. The manager holds the presets, the current one
 * and the dirty flag; this component listens to it, rebuilding the menu and refreshing the text
 * when it reports a change. Saving runs from the name editor through savePresetFile and
 * writeAndReadBack to the manager, while pasted presets and presets picked from a file go through
 * loadPresetSafe. Menu actions look up the manager's state again when clicked, since it may have
 * changed after the menu was built.
 */
#include "FrameworkPresetsComp.h"

#include "PresetAccess.h"

#include <thrum/core/state/StateXml.h>
#include <thrum/core/gui/DesktopServices.h>

#include <map>

namespace ferrox
{
namespace
{
// The built-in arrows, which setNextPrevButton falls back to when it is given no image.
constexpr auto nextArrowSVG = R"(<svg width="16" height="16" viewBox="0 0 16 16" fill="none" xmlns="http://www.w3.org/2000/svg"><path d="M16 8L4 14.9282L4 1.0718L16 8Z" fill="white"/></svg>)";
constexpr auto prevArrowSVG = R"(<svg width="16" height="16" viewBox="0 0 16 16" fill="none" xmlns="http://www.w3.org/2000/svg"><path d="M9.53262e-08 8L12 1.0718L12 14.9282L9.53262e-08 8Z" fill="white"/></svg>)";

// Shared by resized and paint, so the painted background lines up with the box between the arrows.
constexpr int arrowWidth = 20;

// Guards deletion: a path that is unset, is not an existing file or has another extension is
// refused. getFileExtension includes the dot, so presetExtension has to start with one too; case
// does not matter.
bool isPresetFile (const juce::File& file)
{
    return file != juce::File() && file.existsAsFile() && file.getFileExtension().equalsIgnoreCase (PresetsComp::presetExtension);
}
} // namespace

PresetsComp::PresetsComp (PresetManager& presetManager)
    : manager (presetManager)
{
    manager.addListener (this);

    presetBox.setName ("Preset Manager");
    presetBox.setDescription ("Preset Manager");
    presetBox.setTooltip ("Use this menu to save and load plugin presets");

    setColour (backgroundColourId, juce::Colour (0xff808080));
    setColour (textColourId, juce::Colours::white);
    setColour (textHighlightColourId, juce::Colour (0xff00ffff));

    addAndMakeVisible (presetBox);
    presetBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0x00ffffff));
    presetBox.setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00ffffff));
    presetBox.setColour (juce::ComboBox::textColourId, juce::Colours::white);
    presetBox.setJustificationType (juce::Justification::centred);
    presetBox.setTextWhenNothingSelected ("No Preset selected...");

    PresetsComp::presetListUpdated();

    // Added hidden; saveUserPreset shows it over the box when a name is needed.
    addChildComponent (presetNameEditor);
    presetNameEditor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00ffffff));
    presetNameEditor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00ffffff));
    presetNameEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00ffffff));
    presetNameEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    presetNameEditor.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff00ffff));
    presetNameEditor.setColour (juce::CaretComponent::caretColourId, juce::Colour (0xff00ffff));
    presetNameEditor.setFont (juce::Font (16.0f));
    presetNameEditor.setMultiLine (false, false);
    presetNameEditor.setJustification (juce::Justification::centred);

    for (auto [button, isNext] : { std::pair { &prevPresetButton, false }, std::pair { &nextPresetButton, true } })
    {
        addAndMakeVisible (button);
        button->setWantsKeyboardFocus (false);
        button->setTitle (juce::String ("Go to ") + (isNext ? "next" : "previous") + " preset");
        button->setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
        button->setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
        // The init capture copies isNext under a new name, because a C++17 lambda cannot capture a
        // structured binding directly.
        button->onClick = [this, forward = isNext] { goToAdjacentPreset (forward); };
    }

    updatePresetBoxText();
}

PresetsComp::~PresetsComp()
{
    // Stops listening before cancelling, so no report from the manager can queue another update
    // after the cancel.
    manager.removeListener (this);
    cancelPendingUpdate();
}

// Finds the current preset's position by walking the presets and counting, then steps one place
// and wraps at both ends. Positions are counted without gaps, unlike keys: with keys 0, 1 and 7,
// the preset with key 7 is at position 2.
void PresetsComp::goToAdjacentPreset (bool forward)
{
    const auto numPresets = manager.getNumPresets();
    // Besides having nothing to load, an empty list would make the modulo below divide by zero.
    if (numPresets == 0)
        return;

    // The current preset's place in key order; 0 when it is not in the map.
    int position = 0;
    if (const auto* current = manager.getCurrentPreset())
    {
        int index = 0;
        auto found = false;
        preset_access::forEachPreset (manager, [&] (int, const Preset& preset)
        {
            // Takes the first preset that equals the current one, so later duplicates do not move
            // the position.
            if (! found && preset == *current)
            {
                found = true;
                position = index;
            }
            ++index;
        });
    }

    position += forward ? 1 : -1;
    // In C++ the remainder of a negative number is negative or zero, hence the added numPresets.
    // With 5 presets, stepping back from 0 gives -1, then -1 + 5 = 4, the last one; stepping
    // forward from 4 gives 5, which wraps to 0.
    position = (position % numPresets + numPresets) % numPresets;
    manager.loadPresetFromIndex (position);
}

// Passing a null image puts the built-in arrow back, so a caller can undo a custom image.
void PresetsComp::setNextPrevButton (const juce::Drawable* image, bool isNext)
{
    auto& button = isNext ? nextPresetButton : prevPresetButton;
    if (image != nullptr)
    {
        button.setImages (image);
        return;
    }

    const auto svg = juce::parseXML (isNext ? nextArrowSVG : prevArrowSVG);
    const auto drawable = juce::Drawable::createFromSVG (*svg);
    button.setImages (drawable.get());
}

void PresetsComp::resized()
{
    auto bounds = getLocalBounds();
    // The jmin keeps an arrow from being wider than what is left. At a width of 30 the previous
    // button gets 20 and the next button the remaining 10.
    prevPresetButton.setBounds (bounds.removeFromLeft (juce::jmin (bounds.getWidth(), arrowWidth)));
    nextPresetButton.setBounds (bounds.removeFromRight (juce::jmin (bounds.getWidth(), arrowWidth)));
    const auto boxBounds = bounds.reduced (2, 0).withY (0).withHeight (getHeight());
    presetBox.setBounds (boxBounds);
    // The editor takes the same bounds as the box, so it covers the box while a name is typed.
    presetNameEditor.setBounds (boxBounds);
    repaint();
}

void PresetsComp::paint (juce::Graphics& g)
{
    // Passes this component's colours on to its children at paint time, so a colour set on this
    // component after construction reaches them with the next repaint.
    presetBox.setColour (juce::PopupMenu::backgroundColourId, findColour (backgroundColourId));
    presetNameEditor.setColour (juce::TextEditor::backgroundColourId, findColour (backgroundColourId));
    presetBox.setColour (juce::PopupMenu::textColourId, findColour (textColourId));
    presetNameEditor.setColour (juce::TextEditor::textColourId, findColour (textColourId));
    presetNameEditor.setColour (juce::TextEditor::highlightColourId, findColour (textHighlightColourId));
    presetNameEditor.setColour (juce::CaretComponent::caretColourId, findColour (textHighlightColourId));

    g.setColour (findColour (backgroundColourId));
    // The inset is the arrow width plus the 2 pixel gap used in resized. At a width of 200 both
    // the background and the box run from 22 to 178.
    g.fillRoundedRectangle (getLocalBounds().reduced (arrowWidth + 2, 0).toFloat(), 5.0f);
}

// The preset's name, followed by an asterisk when there are unsaved changes, as in "Lead*". With
// no valid preset and nothing dirty the result is empty, and the box shows its "No Preset
// selected..." text.
juce::String PresetsComp::computePresetBoxText() const
{
    juce::String text;
    if (const auto* current = manager.getCurrentPreset(); current != nullptr && current->isValid())
        text = current->getName();
    if (manager.getIsDirty())
        text += "*";
    return text;
}

void PresetsComp::updatePresetBoxText()
{
    // The text is only ever computed and stored on the message thread: a
    // report from another thread only asks for the update.
    if (juce::MessageManager::existsAndIsCurrentThread())
        presetBoxText = computePresetBoxText();
    // Requested from the message thread as well, so the box itself is changed in one place,
    // handleAsyncUpdate. Several requests before it runs collapse into one.
    triggerAsyncUpdate();
}

void PresetsComp::handleAsyncUpdate()
{
    // Computed again here on the message thread, because a report from another thread stored no
    // text and the manager may have changed since the request.
    presetBoxText = computePresetBoxText();
    // dontSendNotification keeps this display change from being reported as a choice made in the
    // box.
    if (presetBox.getText() != presetBoxText)
        presetBox.setText (presetBoxText, juce::dontSendNotification);
}

// Rebuilds the whole menu. The item IDs run through the four builders: each returns the highest ID
// in use and the next one counts on from it, so their order sets both the layout and the
// numbering.
void PresetsComp::presetListUpdated()
{
    presetBox.getRootMenu()->clear();
    auto optionID = createPresetsMenu (0);
    optionID = addSavePresetOptions (optionID);
    optionID = addSharePresetOptions (optionID);
    addPresetFolderOptions (optionID);
}

void PresetsComp::presetDirtyStatusChanged()
{
    updatePresetBoxText();
}

void PresetsComp::selectedPresetChanged()
{
    updatePresetBoxText();
    // The menu has to be rebuilt as well, because the "Resave Preset" and "Delete Preset" items
    // depend on which preset is current.
    presetListUpdated();
}

// Gathers the presets by vendor and category first, then adds one submenu per vendor. A preset's
// item ID is its key plus 1, because a popup menu reserves 0 for "nothing chosen". startID does
// not shift those IDs; it is just the least value that can be returned.
int PresetsComp::addPresetItemsByVendor (int startID, bool sortLooseItemsByName, const juce::String& vendorToPutLast)
{
    struct ItemInfo
    {
        int key;
        juce::String name;
    };
    struct VendorGroup
    {
        std::map<juce::String, std::vector<ItemInfo>> categories; // text order by character code
        // Presets without a category, listed in the vendor's menu itself, below its category
        // submenus.
        std::vector<ItemInfo> loose;
    };
    std::map<juce::String, VendorGroup> vendors;

    int maxID = startID;
    preset_access::forEachPreset (manager, [&] (int key, const Preset& preset)
    {
        auto& vendor = vendors[preset.getVendor()];
        ItemInfo info { key, preset.getName() };
        if (preset.getCategory().isEmpty())
            vendor.loose.push_back (info);
        else
            vendor.categories[preset.getCategory()].push_back (info);
        // Keys may have gaps, so the highest ID is tracked instead of a count. With keys 0, 1 and
        // 7 and a startID of 0 the result is 8, and the next item added gets 9.
        maxID = juce::jmax (maxID, key + 1);
    });

    auto makeItems = [this] (juce::PopupMenu& menu, const std::vector<ItemInfo>& items)
    {
        // The action keeps the key and not a pointer to the preset, since the presets may be
        // reloaded while the menu exists. A key that no longer has a preset makes the click do
        // nothing.
        for (const auto& item : items)
            addPresetMenuItem (&menu, item.key + 1, item.name, [this, key = item.key]
            {
                if (const auto* preset = preset_access::findPreset (manager, key))
                    manager.loadPreset (*preset);
            });
    };

    auto makeVendorMenu = [&] (VendorGroup& group)
    {
        juce::PopupMenu vendorMenu;
        for (auto& [category, items] : group.categories)
        {
            juce::PopupMenu categoryMenu;
            makeItems (categoryMenu, items);
            vendorMenu.addSubMenu (category, categoryMenu);
        }
        if (sortLooseItemsByName)
            std::stable_sort (group.loose.begin(), group.loose.end(), [] (const ItemInfo& a, const ItemInfo& b)
                              { return a.name.compare (b.name) < 0; });
        makeItems (vendorMenu, group.loose);
        return vendorMenu;
    };

    auto* root = presetBox.getRootMenu();
    for (auto& [vendor, group] : vendors)
        if (vendorToPutLast.isEmpty() || vendor != vendorToPutLast)
            root->addSubMenu (vendor, makeVendorMenu (group));

    // The loop above skipped this vendor, so it is added once, at the end. If it has no presets,
    // no empty submenu appears.
    if (vendorToPutLast.isNotEmpty())
        if (const auto last = vendors.find (vendorToPutLast); last != vendors.end())
            root->addSubMenu (vendorToPutLast, makeVendorMenu (last->second));

    return maxID;
}

// Sorts presets without a category by name and gives no vendor the last place.
int PresetsComp::createPresetsMenu (int optionID)
{
    return addPresetItemsByVendor (optionID, true, {});
}

int PresetsComp::addSavePresetOptions (int optionID)
{
    auto* menu = presetBox.getRootMenu();
    menu->addSeparator();

    // Loads the current preset again, which drops the changes made since. IDs are incremented
    // before use because optionID is already taken by the last item.
    addPresetMenuItem (menu, ++optionID, "Reset", [this]
    {
        if (const auto* current = manager.getCurrentPreset())
            manager.loadPreset (*current);
    });
    addPresetMenuItem (menu, ++optionID, "Save Preset As", [this] { saveUserPreset(); });

    const auto* current = manager.getCurrentPreset();
    // Resaving is offered just for the user's own presets whose file still exists; a preset from
    // another vendor has to go through "Save Preset As".
    if (current != nullptr && current->getVendor() == manager.getUserPresetName() && current->getPresetFile().existsAsFile())
    {
        addPresetMenuItem (menu, ++optionID, "Resave Preset", [this]
        {
            // The path is made relative to the user folder because savePresetFile resolves it
            // against that folder again. A preset in a subfolder, such as "Bass/Sub" plus the
            // extension, is therefore written back to its own place and not to the top of the
            // folder.
            if (const auto* preset = manager.getCurrentPreset())
                savePresetFile (preset->getPresetFile().getRelativePathFrom (manager.getUserPresetPath()));
        });
    }

    // Looks just at whether the preset has a file path; deleteCurrentPreset checks the file itself
    // when the item is clicked.
    if (current != nullptr && current->getPresetFile() != juce::File())
        addPresetMenuItem (menu, ++optionID, "Delete Preset", [this] { deleteCurrentPreset(); });

    return optionID;
}

int PresetsComp::addSharePresetOptions (int optionID)
{
    auto* menu = presetBox.getRootMenu();
    menu->addSeparator();
    addPresetMenuItem (menu, ++optionID, "Copy Current Preset", [this] { copyCurrentPreset(); });
    addPresetMenuItem (menu, ++optionID, "Paste Preset", [this] { pastePreset(); });
    addPresetMenuItem (menu, ++optionID, "Load Preset From File", [this]
    {
        FileDialogs::Request request;
        request.title = "Load Preset";
        request.initialLocation = manager.getUserPresetPath();
        request.filePatterns = juce::String ("*") + presetExtension;
        request.parent = getTopLevelComponent();
        // The result is kept in a member so the dialog outlives this click. The callback runs
        // later, when the component may be gone, hence the SafePointer; an empty result means that
        // no file was picked.
        fileChooser = getDesktopServices().fileDialogs->launch (request, [safeThis = juce::Component::SafePointer<PresetsComp> (this)] (const juce::Array<juce::File>& results)
        {
            if (safeThis != nullptr && ! results.isEmpty())
                safeThis->loadPresetSafe (std::make_unique<Preset> (results.getFirst(), safeThis->manager.getUserPresetPath()));
        });
    });
    return optionID;
}

int PresetsComp::addPresetFolderOptions (int optionID)
{
    auto* menu = presetBox.getRootMenu();
    menu->addSeparator();

    // The item is left out while there is no user folder. The action tests again, because the
    // folder can disappear between building the menu and the click.
    if (manager.getUserPresetPath().isDirectory())
    {
        addPresetMenuItem (menu, ++optionID, "Go to Preset Folder...", [this]
        {
            const auto folder = manager.getUserPresetPath();
            if (folder.isDirectory())
                getDesktopServices().launcher->openFolder (folder);
        });
    }

    addPresetMenuItem (menu, ++optionID, "Choose Preset Folder...", [this] { chooseUserPresetFolder ({}); });
    return optionID;
}

// Opens the name editor in place of the box and returns at once; the saving happens in
// onReturnKey. The handlers are assigned anew on each call, so they replace those of an earlier
// save.
void PresetsComp::saveUserPreset()
{
    presetNameEditor.setVisible (true);
    presetNameEditor.toFront (true);
    presetNameEditor.setText ("MyPreset", true);
    presetNameEditor.grabKeyboardFocus();
    // The editor limits the range to its text, so 100 covers the whole suggested name and typing
    // replaces it.
    presetNameEditor.setHighlightedRegion ({ 0, 100 });

    presetNameEditor.onReturnKey = [this]
    {
        presetNameEditor.setVisible (false);
        // createLegalFileName removes characters such as slashes, so a typed name cannot lead into
        // a subfolder. "My/Lead" becomes "MyLead" plus the extension.
        const auto fileName = juce::File::createLegalFileName (presetNameEditor.getText().trim()) + presetExtension;
        const auto folder = manager.getUserPresetPath();
        // Without a usable folder, the user picks one first and the save follows from the
        // callback. That callback also runs when the dialog is cancelled; savePresetFile then
        // returns at its own folder check.
        if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
            savePresetFile (fileName);
        else
            chooseUserPresetFolder ([this, fileName] { savePresetFile (fileName); });
    };

    auto cancel = [this]
    {
        presetNameEditor.setVisible (false);
        updatePresetBoxText();
    };
    // Escape and a click elsewhere both abandon the save and bring back the current preset's text.
    presetNameEditor.onEscapeKey = cancel;
    presetNameEditor.onFocusLost = cancel;
}

// Returns the preset as read from the new file, or null when writing or reading fails. A failed
// write has to return before the read: the old file may still be there and valid, and would pass
// for a successful save.
std::unique_ptr<Preset> PresetsComp::writeAndReadBack (Preset& preset, const juce::File& file, const juce::File& userFolder)
{
    // The record writes beside the target and replaces it only when complete,
    // so a failed write leaves the old file as it was.
    if (! preset.toFile (file))
        return {};

    auto written = std::make_unique<Preset> (file, userFolder);
    if (! written->isValid())
        return {};
    return written;
}

bool PresetsComp::savePresetFile (const juce::String& fileName)
{
    const auto folder = manager.getUserPresetPath();
    if (folder.getFullPathName().isEmpty() || ! folder.isDirectory())
        return false;

    const auto file = folder.getChildFile (fileName);
    // getChildFile follows ".." and absolute paths, so the result may lie outside the folder.
    // "../Lead", for example, resolves to a sibling of the folder and is refused with a message.
    if (! file.isAChildOf (folder))
    {
        getDesktopServices().messageBoxes->showMessageAsync (juce::MessageBoxIconType::WarningIcon, "Preset Save Error!",
                                                             "The preset name cannot be used as a file name.", "OK", this);
        return false;
    }

    // Taken after the path checks and before the preset is built, which needs a state to copy
    // from; without one, nothing is written.
    const auto state = manager.savePresetState();
    if (state == nullptr)
        return false;

    Preset preset { file.getFileNameWithoutExtension(), manager.getUserPresetName(), *state, {}, {} };
    auto written = writeAndReadBack (preset, file, folder);
    if (written == nullptr)
    {
        getDesktopServices().messageBoxes->showMessageAsync (juce::MessageBoxIconType::WarningIcon, "Preset Save Error!",
                                                             "Unable to write the preset file " + file.getFullPathName(), "OK", this);
        return false;
    }

    // The manager takes over the preset that was read back, so the current preset is the one with
    // the new file behind it. The folder is then scanned again to take in the new file.
    manager.loadExternalPreset (std::move (written));
    manager.loadUserPresetsFromFolder (manager.getUserPresetPath());
    return true;
}

void PresetsComp::deleteCurrentPreset()
{
    const auto* current = manager.getCurrentPreset();
    if (current == nullptr)
        return;

    auto& boxes = *getDesktopServices().messageBoxes;
    // Held as a copy, because it is used after the confirmation dialog, when the current preset
    // may no longer be the same object.
    const auto file = current->getPresetFile();
    if (! isPresetFile (file))
    {
        boxes.showMessage (juce::MessageBoxIconType::WarningIcon, "Preset Deletion", "Unable to find preset file!", "OK", this);
        return;
    }

    // Blocks until the user answers, so the lines below run just after an OK.
    if (! boxes.askOkCancel (juce::MessageBoxIconType::QuestionIcon, "Preset Deletion",
                             "Are you sure you want to delete this preset? This operation cannot be undone.", "OK", "Cancel", this))
        return;

    file.deleteFile();
    // Moves off the deleted preset before the folder is scanned again, so the current preset is no
    // longer the one whose file was removed.
    manager.loadDefaultPreset();
    manager.loadUserPresetsFromFolder (manager.getUserPresetPath());
}

void PresetsComp::copyCurrentPreset()
{
    const auto* current = manager.getCurrentPreset();
    if (current == nullptr)
        return;

    // When the preset yields no XML, the clipboard keeps what it had.
    if (const auto xml = current->toXml())
        getDesktopServices().clipboard->copyText (xml->toString());
}

void PresetsComp::pastePreset()
{
    const auto text = getDesktopServices().clipboard->getText();
    if (text.isEmpty())
        return;

    const auto xml = ferrox::parseStateXmlText (text);
    // Text that does not parse is ignored without a message. XML that parses but is not a valid
    // preset goes on to loadPresetSafe, which shows the warning.
    if (xml == nullptr)
        return;

    loadPresetSafe (std::make_unique<Preset> (xml.get(), manager.getUserPresetPath()));
}

// Passes ownership of a valid preset to the manager. A null or invalid one is dropped and the
// current preset stays as it is.
void PresetsComp::loadPresetSafe (std::unique_ptr<Preset> preset)
{
    if (preset != nullptr && preset->isValid())
    {
        manager.loadExternalPreset (std::move (preset));
        return;
    }

    preset.reset();
    // The warning is posted to the message thread and not shown from within this call. The lambda
    // captures nothing and the box gets no parent, so it does not matter whether this component
    // still exists by then.
    juce::MessageManager::callAsync ([]
    {
        getDesktopServices().messageBoxes->showMessageAsync (juce::MessageBoxIconType::WarningIcon, "Preset Load Failure",
                                                             "Unable to load preset!", "OK", nullptr);
    });
}

// Lets the user pick the preset folder and then calls onFinish, if there is one, whether or not a
// folder was picked. A caller that needs the folder must therefore check it again, as
// savePresetFile does.
void PresetsComp::chooseUserPresetFolder (std::function<void()> onFinish)
{
    FileDialogs::Request request;
    request.title = "Choose User Preset Folder";
    request.chooseDirectory = true;
    fileChooser = getDesktopServices().fileDialogs->launch (request, [safeThis = juce::Component::SafePointer<PresetsComp> (this), onFinish] (const juce::Array<juce::File>& results)
    {
        if (safeThis != nullptr && ! results.isEmpty() && results.getFirst().getFullPathName().isNotEmpty())
        {
            // Records the folder (its path and nothing after it) and scans it.
            safeThis->manager.setUserPresetPath (results.getFirst());
        }

        if (onFinish != nullptr)
            onFinish();
    });
}
} // namespace ferrox
