/*
 * Offers the impulse responses in a combo box whose menu holds the built-in ones, the files of a
 * user folder and two file dialogs. The box follows the processor: a built-in pick goes through
 * the parameter, a file through loadIRFromStream, and the irChanged signal then brings back the
 * name to show. Arrow keys and the mouse wheel step through built-in responses and user files as
 * one ring. A change of the folder setting rescans the folder and rebuilds the menu.
 */
#include "AmpIRsSelector.h"
#include "AmpIRs.h"

#include <thrum/core/SharedObjects.h>

namespace
{
const juce::String irTag = "ir";
} // namespace

AmpIRsSelector::AmpIRsSelector (juce::AudioProcessorValueTreeState& parameters, AmpIRs& processor, ferrox::HostContextProvider& hostContextProvider)
    : juce::ComboBox (juce::String()),
      irs (processor),
      vts (parameters),
      pluginSettings (ferrox::getSharedPluginSettings())
{
    launchChooser = [this] (const ChooserRequest& request, ChooserCallback callback) { launchSystemChooser (request, std::move (callback)); };

    pluginSettings->addProperties ({ { userIRFolderSetting, "" } });
    pluginSettings->addPropertyListener<&AmpIRsSelector::globalSettingChanged> (this, { userIRFolderSetting });

    // The scan comes before the menu, which lists its files, and the name comes last because
    // refreshBox clears the box.
    loadUserIRs();
    refreshBox();
    showCurrentIR();

    // The board makes no box for a parameter whose id followed by "__" appears in a custom component's name.
    setName (irTag + "__box");
    hostContextProvider.registerParameterComponent (*this, *vts.getParameter (irTag));

    // The processor emits on the message thread only.
    irChangedConnection = irs.irChanged.connect ([this] { showCurrentIR(); });

    // A pick in the menu acts through its item; the box then shows the response in force.
    onChange = [this] { showCurrentIR(); };
    setTextWhenNothingSelected ("Custom IR");
}

AmpIRsSelector::~AmpIRsSelector()
{
    // Cut off first, so that no signal reaches a selector that is being destroyed.
    irChangedConnection.disconnect();
    pluginSettings->removePropertyListener (this);
}

void AmpIRsSelector::showCurrentIR()
{
    // The notification comes back here through onChange, but by then the text is the same, so no
    // further change is sent.
    setText (irs.getCurrentIRName(), juce::sendNotification);
    resized();
}

void AmpIRsSelector::globalSettingChanged (std::string_view key)
{
    if (key != userIRFolderSetting)
        return;

    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        // The menu is a component's: rebuild it on the message thread.
        juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<AmpIRsSelector> (this)]
                                         {
                                             if (safeThis != nullptr)
                                                 safeThis->globalSettingChanged (userIRFolderSetting);
                                         });
        return;
    }

    loadUserIRs();
    refreshBox();
}

void AmpIRsSelector::loadUserIRs()
{
    const auto folder = juce::File { pluginSettings->getProperty<juce::String> (userIRFolderSetting) };
    if (! folder.isDirectory())
        return;

    juce::Logger::writeToLog ("Attempting to load user IRs from folder: " + folder.getFullPathName());
    userIRs.scan (folder, irs.formatManager.getWildcardForAllFormats());
}

void AmpIRsSelector::refreshBox()
{
    // Clearing also blanks the shown text and notifies later; once the constructor has set
    // onChange, that notification restores the name.
    clear();
    // IDs run through the whole menu from 1, as JUCE takes 0 for no selection. With four built-in
    // responses and three user files still on disk, these get 1 to 4 and 5 to 7, and the two
    // dialog items 8 and 9.
    int menuID = 0;
    auto* menu = getRootMenu();

    const auto& names = AmpIRs::getIRNames();
    for (int i = 0; i < AmpIRs::getCustomIRIndex(); ++i)
    {
        juce::PopupMenu::Item item { names[i] };
        item.itemID = ++menuID;
        item.action = [this, i] { setIRIndex (i); };
        menu->addItem (std::move (item));
    }

    if (userIRs.getLeafCount() > 0)
        menu->addSubMenu ("User:", AmpIRFileUtils::IRFileTree::createPopupMenu (menuID, userIRs.nodes, irs, getTopLevelComponent()), true);

    menu->addSeparator();

    juce::PopupMenu::Item loadItem { "Load From File" };
    loadItem.itemID = ++menuID;
    loadItem.action = [this] { loadIRFromFile(); };
    menu->addItem (std::move (loadItem));

    juce::PopupMenu::Item folderItem { "Select User IRs Directory" };
    folderItem.itemID = menuID + 1;
    folderItem.action = [this] { selectUserIRsDirectory(); };
    menu->addItem (std::move (folderItem));
}

void AmpIRsSelector::launchSystemChooser (const ChooserRequest& request, ChooserCallback callback)
{
    // launchAsync returns while the dialog is still open, so a member keeps the chooser alive; a
    // later launch replaces it.
    fileChooser = std::make_shared<juce::FileChooser> (request.title, juce::File {}, request.wildcard, true, false, getTopLevelComponent());
    fileChooser->launchAsync (request.flags, [done = std::move (callback)] (const juce::FileChooser& chooser) { done (chooser.getResults()); });
}

void AmpIRsSelector::loadIRFromFile()
{
    const ChooserRequest request { "Custom IR", irs.formatManager.getWildcardForAllFormats(), juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles };
    launchChooser (request,
                   [this, parent = juce::Component::SafePointer<juce::Component> (getParentComponent())] (const juce::Array<juce::File>& results)
                   {
                       if (results.isEmpty())
                           return;

                       const auto& file = results.getReference (0);
                       juce::Logger::writeToLog ("AmpIRs attempting to load IR from local file: " + file.getFullPathName());
                       auto stream = std::make_unique<juce::FileInputStream> (file);
                       // A stream that did not open is passed as null, which the processor reports
                       // before falling back to the first response.
                       irs.loadIRFromStream (stream->openedOk() ? std::move (stream) : nullptr, {}, file, parent.getComponent());
                   });
}

void AmpIRsSelector::selectUserIRsDirectory()
{
    const ChooserRequest request { "User IR Folder", {}, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories };
    // Holds the settings rather than the selector, so the callback does not depend on the
    // selector's lifetime.
    launchChooser (request,
                   [settings = pluginSettings] (const juce::Array<juce::File>& results)
                   {
                       if (results.isEmpty())
                           return;

                       // Stored, written and announced (also when unchanged) only
                       // while the setting holds text; every selector rescans.
                       settings->setProperty (userIRFolderSetting, results.getReference (0).getFullPathName());
                   });
}

void AmpIRsSelector::setIRIndex (int index)
{
    auto* param = vts.getParameter (irTag);
    // The parameter takes values from 0 to 1: of five choices, index 2 becomes 0.5. The processor
    // listens for the change and loads the response.
    param->setValueNotifyingHost (param->convertTo0to1 ((float) index));
}

void AmpIRsSelector::loadUserIR (int leafIndex)
{
    const auto file = userIRs.findFile (leafIndex);
    if (! file.has_value())
        return;

    auto stream = std::make_unique<juce::FileInputStream> (*file);
    irs.loadIRFromStream (stream->openedOk() ? std::move (stream) : nullptr, {}, *file, getTopLevelComponent());
}

// With four built-in responses and three user files, built-in 0 leads back to user file 2, and
// user file 0 to built-in 3. Every custom response has the index of "Custom", so its place is
// looked up by path; one that is not in the tree also leads to built-in 3.
void AmpIRsSelector::previousIR()
{
    const auto current = irs.getCurrentIRIndex();
    const auto numBuiltIn = AmpIRs::getCustomIRIndex();
    const auto numUser = userIRs.getLeafCount();

    if (current >= 1 && current < numBuiltIn)
        setIRIndex (current - 1);
    else if (current == 0)
        numUser > 0 ? loadUserIR (numUser - 1) : setIRIndex (numBuiltIn - 1);
    else if (const auto k = userIRs.indexOf (irs.getCurrentIRFile()); k >= 1 && k - 1 < numUser)
        loadUserIR (k - 1);
    else
        setIRIndex (numBuiltIn - 1);
}

// The same ring forwards: built-in 3 leads to user file 0, or to built-in 0 when there are no user
// files. The last user file, or a custom response that is not in the tree, leads to built-in 0.
void AmpIRsSelector::nextIR()
{
    const auto current = irs.getCurrentIRIndex();
    const auto numBuiltIn = AmpIRs::getCustomIRIndex();
    const auto numUser = userIRs.getLeafCount();

    if (current < numBuiltIn - 1)
        setIRIndex (current + 1);
    else if (current == numBuiltIn - 1)
        numUser > 0 ? loadUserIR (0) : setIRIndex (0);
    else if (const auto k = userIRs.indexOf (irs.getCurrentIRFile()); k >= 0 && k + 1 < numUser)
        loadUserIR (k + 1);
    else
        setIRIndex (0);
}

bool AmpIRsSelector::keyPressed (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    // Returning false passes the key on to the parent components.
    if (modifiers.isShiftDown() || modifiers.isCtrlDown() || modifiers.isAltDown())
        return false;

    if (key.getKeyCode() == juce::KeyPress::leftKey)
    {
        previousIR();
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::rightKey)
    {
        nextIR();
        return true;
    }
    return false;
}

void AmpIRsSelector::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    if (wheel.deltaY < 0.0f)
        nextIR();
    else
        previousIR();
}

void AmpIRsSelector::visibilityChanged()
{
    // The constructor's name carries the marker the board looks for; this replaces it with the
    // parameter's display name, so that check has to come first.
    setName (vts.getParameter (irTag)->getName (1024));
}
