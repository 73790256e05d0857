/*
 * Shows the graph as a board of processor editors with cables behind them, an add button, a lasso
 * and an info panel. The user's additions and removals go to the chain as store callbacks or
 * undoable actions; the board's editors then come and go on the chain's signals. Layout and
 * dragging write each editor's position into its processor, so resized() can place the editors
 * again from there. nextEditorPosition carries the spot picked by a menu or a duplicate to the
 * placement of the new editor, so it has to be set before the processor is added.
 */
#include "BoardComponent.h"

#include <thrum/core/Version.h>
#include <thrum/core/gui/ThrumLNF.h>
#include <thrum/graph/ProcessorChain.h>
#include <thrum/graph/ProcessorChainActions.h>
#include <thrum/graph/ProcessorStore.h>
#include <thrum/gui/BoardGeometry.h>
#include <thrum/gui/CableViewConnectionHelper.h>

#include <algorithm>

namespace
{
/** The version a duplicate's state is read as: this plug-in's own. */
const ferrox::Version duplicateStateVersion { 1, 3, 0 };

// Compares addresses only and never dereferences the processor.
bool isInChain (ProcessorChain& chain, const BaseProcessor* processor)
{
    const auto& processors = chain.getProcessors();
    return std::any_of (processors.begin(), processors.end(), [processor] (const auto& p) { return p.get() == processor; });
}
} // namespace

//==============================================================================
EditorSelector::EditorSelector (BoardComponent& boardToUse) : board (boardToUse) {}

void EditorSelector::findLassoItemsInArea (juce::Array<ProcessorEditor*>& results, const juce::Rectangle<int>& area)
{
    const auto addIfHit = [&results, &area] (ProcessorEditor* editor)
    {
        // An empty lasso, as from a click without a drag, selects nothing, and an editor that has
        // no size yet cannot be hit.
        if (editor != nullptr && ! area.isEmpty() && ! editor->getBounds().isEmpty() && editor->getBounds().intersects (area))
            results.add (editor);
    };

    for (auto* editor : board.getProcessorEditors())
        addIfHit (editor);
    // The input and output editors can be selected and dragged with the rest;
    // removeProcessorOfEditor leaves their processors out.
    addIfHit (board.getInputEditor());
    addIfHit (board.getOutputEditor());
}

//==============================================================================
juce::Colour BoardComponent::getButtonBackgroundColour()
{
    // The cast picks the 0 to 255 overload of withAlpha; a plain int would be ambiguous between
    // that and the float one. 0xbf is 191 of 255, about 75 percent opaque.
    return juce::Colours::azure.darker (0.8f).withAlpha ((juce::uint8) 0xbf);
}

BoardComponent::BoardComponent (ProcessorChain& processorChain, ferrox::HostContextProvider& hostContext)
    : chain (processorChain),
      lnfAllocator (ferrox::getSharedLNFAllocator()),
      hostContextProvider (hostContext)
{
    setName ("Board");

    newProcButton.setButtonText ("+");
    newProcButton.setColour (juce::TextButton::buttonColourId, getButtonBackgroundColour());
    newProcButton.setColour (juce::ComboBox::outlineColourId, juce::Colours::white);
    addAndMakeVisible (newProcButton);
    newProcButton.onClick = [this] { showNewProcMenuFromButton(); };

    // The input and output editors are owned apart from processorEditors, so code that walks that
    // array has to handle these two separately.
    inputEditor = std::make_unique<ProcessorEditor> (chain.getInputProcessor(), chain, hostContextProvider);
    addAndMakeVisible (*inputEditor);
    inputEditor->addToBoard (this);

    outputEditor = std::make_unique<ProcessorEditor> (chain.getOutputProcessor(), chain, hostContextProvider);
    addAndMakeVisible (*outputEditor);
    outputEditor->addToBoard (this);

    infoComp.setAlwaysOnTop (true);
    addChildComponent (infoComp);

    // Cables lie behind every editor, and the cable view hears every mouse
    // event on the board, also those of nested children, before anyone else.
    addAndMakeVisible (cableView);
    cableView.toBack();
    addMouseListener (&cableView, true);

    // Processors already in the chain are added by hand, because the board is not yet connected to
    // the chain's signals and would not hear of them.
    for (const auto& processor : chain.getProcessors())
        processorAdded (processor.get());

    chainConnections.push_back (chain.processorAdded.connect ([this] (BaseProcessor* p) { processorAdded (p); }));
    chainConnections.push_back (chain.processorRemoved.connect ([this] (const BaseProcessor* p) { processorRemoved (p); }));
    chainConnections.push_back (chain.refreshConnections.connect ([this] { refreshConnections(); }));
    chainConnections.push_back (chain.connectionAdded.connect ([this] (const ConnectionInfo& c) { connectionAdded (c); }));
    chainConnections.push_back (chain.connectionRemoved.connect ([this] (const ConnectionInfo& c) { connectionRemoved (c); }));
    cableView.getConnectionHelper().connectToProcessorChain();

    popupMenu.setAssociatedComponent (this);
    popupMenu.popupMenuCallback = [this] (juce::PopupMenu& menu, juce::PopupMenu::Options& options, juce::Point<int> position)
    { fillBoardMenu (menu, options, position); };

    lasso.setColour (juce::LassoComponent<ProcessorEditor*>::lassoOutlineColourId, juce::Colour (lassoOutlineColour));
    lasso.setColour (juce::LassoComponent<ProcessorEditor*>::lassoFillColourId, juce::Colour (lassoFillColour));
}

BoardComponent::~BoardComponent()
{
    // The connected lambdas capture this board, so they are cut off first: a signal from the chain
    // must not reach a board that is being torn down.
    for (auto& connection : chainConnections)
        connection.disconnect();

    removeMouseListener (&cableView);
    removeChildComponent (&lasso);
    popupMenu.setAssociatedComponent (nullptr);
}

//==============================================================================
void BoardComponent::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    // The two end editors are half as wide as a scaled default editor, sit 5 pixels from the sides
    // and are centred vertically. On a board 500 pixels high, an editor 100 high gets ioY = 200.
    const auto ioHeight = (int) (scaleFactor * (float) board_geometry::defaultEditorHeight);
    const auto ioWidth = (int) (scaleFactor * (float) board_geometry::defaultEditorWidth) / 2;
    const auto ioY = (height - ioHeight) / 2;

    setEditorBounds (inputEditor.get(), { 5, ioY, ioWidth, ioHeight });
    setEditorBounds (outputEditor.get(), { width - ioWidth - 5, ioY, ioWidth, ioHeight });

    // Empty bounds mean that no fixed rectangle is asked for, unlike the two end editors above;
    // the placement then starts from the processor's stored position.
    for (auto* editor : processorEditors)
        setEditorBounds (editor, {});

    cableView.setBounds (getLocalBounds());
    // Cable ends follow the editors, so they are updated after every editor has its new bounds.
    cableView.updateCablePositions();

    newProcButton.setBounds (width - 40, 0, 40, 40);

    // The panel shrinks with a small board. At 600 by 200 it becomes 400 by 200 and is placed at x
    // = 300 - 200 = 100, y = 100 - 100 = 0.
    const auto infoWidth = juce::jmin (width, 400);
    const auto infoHeight = juce::jmin (height, 250);
    infoComp.setBounds (width / 2 - infoWidth / 2, height / 2 - infoHeight / 2, infoWidth, infoHeight);

    repaint();
}

void BoardComponent::setEditorBounds (ProcessorEditor* editor, juce::Rectangle<int> bounds)
{
    if (editor == nullptr)
        return;

    auto& processor = editor->getProcessor();
    // The placement may settle a position the processor did not have yet, so the result is written
    // back to the processor; the next layout then starts from the same place.
    const auto placement = board_geometry::placeEditor (processor.getPosition(), bounds, getWidth(), getHeight(), scaleFactor, nextEditorPosition);
    processor.setPosition (placement.storedPosition);
    editor->setBounds (placement.bounds);
}

//==============================================================================
ProcessorEditor* BoardComponent::findEditorForProcessor (const BaseProcessor* processor) const
{
    // Searches the processors' own editors first, then the two end editors. The result is null for
    // a processor without an editor, and callers check for that.
    for (auto* editor : processorEditors)
        if (editor->getProcPtr() == processor)
            return editor;

    if (inputEditor != nullptr && inputEditor->getProcPtr() == processor)
        return inputEditor.get();
    if (outputEditor != nullptr && outputEditor->getProcPtr() == processor)
        return outputEditor.get();
    return nullptr;
}

void BoardComponent::processorAdded (BaseProcessor* processor)
{
    // The input and output processors have their editors for the board's whole life.
    if (processor == nullptr || ! isInChain (chain, processor))
        return;

    addEditorForProcessor (*processor);
    repaint();
}

void BoardComponent::addEditorForProcessor (BaseProcessor& processor)
{
    auto* editor = processorEditors.add (std::make_unique<ProcessorEditor> (processor, chain, hostContextProvider));
    addAndMakeVisible (editor);

    {
        // The lock covers only the adding of the cables and is released before the editor is laid
        // out.
        const juce::ScopedLock cableLock (cableView.getCableLock());
        cableView.getConnectionHelper().addCablesForProcessor (&processor);
    }

    setEditorBounds (editor, {});
    editor->addToBoard (this);
}

void BoardComponent::processorRemoved (const BaseProcessor* processor)
{
    // The cables go first, while the editor of the processor still exists.
    cableView.removeCablesForProcessor (processor);

    if (auto* editor = findEditorForProcessor (processor))
    {
        // The selection holds plain pointers to editors, so the editor is deselected before it is
        // deleted; otherwise painting or a group drag would follow a dangling pointer.
        auto& selection = getSelection();
        if (selection.isSelected (editor))
            selection.deselect (editor);

        // findEditorForProcessor can also return the input or output editor, which this array does
        // not own. removeObject deletes the editor.
        if (processorEditors.contains (editor))
            processorEditors.removeObject (editor);
    }

    repaint();
}

void BoardComponent::refreshConnections()
{
    // A full layout places the editors from their stored positions again and then updates the
    // cables.
    resized();
}

void BoardComponent::connectionAdded (const ConnectionInfo& connection)
{
    // Only the input side reacts: the editor at the cable's end switches the parameters tied to
    // that port. connectionRemoved switches them back.
    if (auto* editor = findEditorForProcessor (connection.endProc))
        editor->toggleParamsForInputPort (connection.endPort, true);
}

void BoardComponent::connectionRemoved (const ConnectionInfo& connection)
{
    if (auto* editor = findEditorForProcessor (connection.endProc))
        editor->toggleParamsForInputPort (connection.endPort, false);
}

void BoardComponent::setConnectionStatus (const ConnectionInfo& connection, bool isConnected)
{
    ProcessorEditor::setConnectionStatus (findEditorForProcessor (connection.startProc),
                                          findEditorForProcessor (connection.endProc),
                                          connection,
                                          isConnected);
}

void BoardComponent::showInfoComp (const BaseProcessor& processor)
{
    const auto& options = processor.getUIOptions();

    infoComp.name = processor.getName();
    infoComp.description = options.description;
    infoComp.numAuthors = options.authors.size();
    // Two authors A and B read "Authors: A, B"; a single author A reads "Author: A".
    infoComp.authorsText = (infoComp.numAuthors == 1 ? "Author: " : "Authors: ") + options.authors.joinIntoString (", ");

    // One panel serves every processor, so the link button must be shown or hidden each time, or
    // it would keep the state of the processor shown before.
    if (options.infoLink.isNotEmpty())
    {
        infoComp.linkButton.setURL (juce::URL (options.infoLink));
        infoComp.linkButton.setTooltip (options.infoLink);
        infoComp.linkButton.setVisible (true);
    }
    else
    {
        infoComp.linkButton.setVisible (false);
    }

    infoComp.setVisible (true);
    infoComp.toFront (true);
    infoComp.repaint();
}

//==============================================================================
void BoardComponent::showNewProcMenuFromButton()
{
    // The flag holds only for the length of this call and tells showNewProcMenu that the menu has
    // no meaningful mouse position. The earlier value is put back rather than false, so nested
    // calls keep theirs.
    const auto previous = menuFromButton;
    menuFromButton = true;
    popupMenu.showPopupMenu ({});
    menuFromButton = previous;
}

void BoardComponent::fillBoardMenu (juce::PopupMenu& menu, juce::PopupMenu::Options& options, juce::Point<int> position)
{
    menu.addSectionHeader ("Add Processor:");
    menu.addSeparator();
    showNewProcMenu (menu, options, position, nullptr);
}

void BoardComponent::showNewProcMenu (juce::PopupMenu& menu, juce::PopupMenu::Options& options, juce::Point<int> position, ConnectionInfo* connection)
{
    // The spot is fixed while the menu is built, before anything is picked. A menu opened from the
    // button gets a random spot, and one opened by a click gets the click position, limited to the
    // board.
    if (menuFromButton)
        nextEditorPosition = board_geometry::buttonMenuPosition (getWidth(), getHeight(), juce::Random::getSystemRandom());
    else
        nextEditorPosition = board_geometry::limitMenuPosition (position, getWidth(), getHeight(), scaleFactor);

    // Starting at 0 makes the first item's ID 1, since the store counts up before it numbers an
    // item.
    int menuID = 0;
    if (connection == nullptr)
        createProcListUnfiltered (chain.getProcStore(), menu, menuID);
    else
        chain.getProcStore().createProcFromCableClickList (menu, menuID, connection);

    options = options.withParentComponent (this)
                  .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards)
                  .withMinimumWidth (125)
                  .withStandardItemHeight (27);

    menu.setLookAndFeel (lnfAllocator->getLookAndFeel<ThrumLNF>());
}

void BoardComponent::duplicateProcessor (const ProcessorEditor& editor)
{
    // Set before the copy reaches the chain, because the copy's new editor is placed with it.
    nextEditorPosition = board_geometry::duplicatePosition (editor.getBounds(), getWidth(), getHeight());

    auto& source = editor.getProcessor();
    auto& store = chain.getProcStore();
    auto copy = store.createProcByName (source.getName());
    if (copy != nullptr)
    {
        const auto state = source.toXML();
        copy->fromXML (state.get(), duplicateStateVersion, false);

        // The state carries the source's forwarding slot; the copy must get a
        // slot of its own, or it would take over the source's automation.
        copy->setForwardingParamsSlotIndex (-1);
    }

    if (store.addProcessorCallback)
        store.addProcessorCallback (std::move (copy));
}

void BoardComponent::performAction (juce::UndoableAction* action)
{
    // The undo manager takes ownership of the action and deletes it, so the action must not be
    // touched after perform().
    if (auto* um = chain.getUndoManager())
    {
        um->perform (action);
        return;
    }

    // Without an undo manager the action runs once and is deleted here, so the edit still happens
    // but cannot be undone.
    const std::unique_ptr<juce::UndoableAction> owned (action);
    owned->perform();
}

void BoardComponent::removeConnectionsEndingAt (BaseProcessor& source, const BaseProcessor& end)
{
    for (int port = 0; port < source.getNumOutputs(); ++port)
    {
        // Runs backwards because each removal shortens the list. With cables 0, 1 and 2, of which
        // 1 and 2 match, removing 2 and then 1 skips none; going forwards, removing 1 would move 2
        // into its place and the loop would pass it by.
        for (int i = source.getNumOutputConnections (port) - 1; i >= 0; --i)
        {
            // The count is read again because an action may have shortened the list by more than
            // one cable; an index past the new end is skipped.
            if (i >= source.getNumOutputConnections (port))
                continue;

            // A copy, not a reference: the action takes it over, and performing the action changes
            // the list it came from.
            auto connection = source.getOutputConnections (port)[(size_t) i];
            if (connection.endProc == &end)
                performAction (new AddOrRemoveConnection (chain, std::move (connection), true));
        }
    }
}

void BoardComponent::removeProcessorOfEditor (ProcessorEditor& editor)
{
    auto* processor = editor.getProcPtr();
    auto& inputProcessor = chain.getInputProcessor();
    auto& outputProcessor = chain.getOutputProcessor();

    std::vector<BaseProcessor*> toRemove;
    // The X button of a selected editor removes the whole selection; on an unselected editor it
    // removes that one and leaves the selection alone.
    if (getSelection().isSelected (&editor))
    {
        // The processors are collected before anything is removed, since processorRemoved
        // deselects editors and would change the selection during this loop.
        for (auto* selected : getSelection())
        {
            auto* p = selected->getProcPtr();
            if (p != &inputProcessor && p != &outputProcessor)
                toRemove.push_back (p);
        }
    }
    else if (processor != &inputProcessor && processor != &outputProcessor)
    {
        toRemove.push_back (processor);
    }

    if (toRemove.empty())
        return;

    // One transaction makes the removal of all cables and processors undo in a single step. It
    // starts only once there is something to remove, and everything below must stay inside it.
    if (auto* um = chain.getUndoManager())
        um->beginNewTransaction();

    // The chain's list does not change while cables are removed.
    std::vector<BaseProcessor*> others;
    for (const auto& p : chain.getProcessors())
        if (std::find (toRemove.begin(), toRemove.end(), p.get()) == toRemove.end())
            others.push_back (p.get());

    // Cables from the remaining processors go before any processor does. Undo runs the actions in
    // reverse, so the removed processors are back before these cables are connected to them again.
    for (auto* source : others)
        for (auto* target : toRemove)
            removeConnectionsEndingAt (*source, *target);

    for (auto* target : toRemove)
    {
        // The input processor is not in the chain's list, so its cables are not covered by the
        // loop above.
        removeConnectionsEndingAt (inputProcessor, *target);
        performAction (new AddOrRemoveProcessor (chain, target));
    }
}

void BoardComponent::moveEditorTo (ProcessorEditor& editor, juce::Point<int> topLeft)
{
    auto& processor = editor.getProcessor();
    const auto stored = board_geometry::storePosition (topLeft, getWidth(), getHeight(), processor.getPosition());
    processor.setPosition (stored);
    // The pixels come from the stored position and not from topLeft, so the editor appears exactly
    // where the next layout will put it.
    editor.setTopLeftPosition (board_geometry::storedPositionToPixels (stored, getWidth(), getHeight()));
}

void BoardComponent::editorDragged (ProcessorEditor& editor, const juce::MouseEvent& e, juce::Point<int> mouseDownOffset, bool dragEnded)
{
    if (dragEnded)
    {
        isDraggingEditor = false;
        return;
    }

    isDraggingEditor = true;
    // The event is made relative to the board because it arrives in the coordinates of the
    // component that was clicked. Taking off the mouse-down offset keeps the grabbed point under
    // the mouse.
    const auto newTopLeft = e.getEventRelativeTo (this).getPosition() - mouseDownOffset;

    auto& selection = getSelection();
    if (selection.isSelected (&editor))
    {
        // Worked out once before the loop, since the loop also moves the dragged editor. If that
        // editor goes from (100, 50) to (110, 45), the delta is (10, -5), and a selected editor at
        // (300, 200) is sent to (310, 195).
        const auto delta = newTopLeft - editor.getPosition();
        for (auto* selected : selection)
            moveEditorTo (*selected, selected->getPosition() + delta);
    }
    else
    {
        moveEditorTo (editor, newTopLeft);
    }

    cableView.updateCablePositions();
    repaint();
}

//==============================================================================
void BoardComponent::mouseDown (const juce::MouseEvent& e)
{
    // A press on the board clears the old selection before the lasso starts a new one.
    getSelection().deselectAll();
    addChildComponent (lasso);
    lasso.beginLasso (e, &editorSelector);
    repaint();
}

void BoardComponent::mouseDrag (const juce::MouseEvent& e)
{
    // mouseDown has already begun a lasso, but while a cable is being dragged it is not stretched,
    // so the drag selects no editors.
    if (cableView.isDraggingCable)
        return;

    lasso.toFront (false);
    lasso.dragLasso (e);
    repaint();
}

void BoardComponent::mouseUp (const juce::MouseEvent&)
{
    lasso.endLasso();
    removeChildComponent (&lasso);
    repaint();
}

void BoardComponent::paintOverChildren (juce::Graphics& g)
{
    // The list merges overlapping rectangles, so a translucent fill is not painted twice where
    // selected editors overlap.
    juce::RectangleList<int> selectedBounds;
    for (auto* editor : getSelection())
        selectedBounds.add (editor->getBoundsInParent());

    g.setColour (lasso.findColour (juce::LassoComponent<ProcessorEditor*>::lassoFillColourId));
    g.fillRectList (selectedBounds);
}

//==============================================================================
void ProcessorEditor::addToBoard (BoardComponent* board)
{
    // The lambdas and the button keep the plain board pointer, so the board must outlive the
    // editor's use of them.
    boardConnections.push_back (showInfoRequest.connect ([board] (const BaseProcessor& processor) { board->showInfoComp (processor); }));
    boardConnections.push_back (dragRequest.connect ([board] (ProcessorEditor& editor, const juce::MouseEvent& e, juce::Point<int> offset, bool ended)
                                                     { board->editorDragged (editor, e, offset, ended); }));
    boardConnections.push_back (duplicateRequest.connect ([board] (const ProcessorEditor& editor) { board->duplicateProcessor (editor); }));

    getXButton().onClick = [this, board] { board->removeProcessorOfEditor (*this); };
}
