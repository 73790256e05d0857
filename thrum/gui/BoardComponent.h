#pragma once

#include <thrum/core/LNFAllocator.h>
#include <thrum/core/Rocket.h>
#include <thrum/core/gui/HostContextProvider.h>
#include <thrum/core/gui/PopupMenuHelper.h>
#include <thrum/gui/CableView.h>
#include <thrum/gui/InfoComponent.h>
#include <thrum/gui/ProcessorEditor.h>

#include <memory>
#include <vector>

class BoardComponent;
class ProcessorChain;

/** The board's selection of processor editors, as the lasso sees it. */
class EditorSelector : public juce::LassoSource<ProcessorEditor*>
{
public:
    explicit EditorSelector (BoardComponent& board);

    /** Every processor editor, then the input and the output editor, whose bounds meet the area. */
    void findLassoItemsInArea (juce::Array<ProcessorEditor*>& results, const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<ProcessorEditor*>& getLassoSelection() override { return selectedEditors; }

private:
    BoardComponent& board;
    juce::SelectedItemSet<ProcessorEditor*> selectedEditors;

    JUCE_DECLARE_NON_COPYABLE (EditorSelector)
};

/**
    The board: one editor per processor of the graph, placed at the position
    each processor keeps (fractions of the board's size), with the cables
    behind them. It mirrors the chain: the chain's signals create and delete
    editors and update ports, and every graph edit started here (add,
    duplicate, remove) goes through the chain's undo actions, one undo step
    each. Dragging editors and the lasso selection change no graph state.
    Message thread only.
*/
class BoardComponent : public juce::Component
{
public:
    BoardComponent (ProcessorChain& chain, ferrox::HostContextProvider& hostContextProvider);
    ~BoardComponent() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    // The chain's signals.
    void processorAdded (BaseProcessor* processor);
    void processorRemoved (const BaseProcessor* processor);
    void refreshConnections();
    void connectionAdded (const ConnectionInfo& connection);
    void connectionRemoved (const ConnectionInfo& connection);

    /** Fills the information view from the processor and shows it. */
    void showInfoComp (const BaseProcessor& processor);

    /** Places one editor (see board_geometry::placeEditor) and stores its processor's position. */
    void setEditorBounds (ProcessorEditor* editor, juce::Rectangle<int> bounds);

    /** Marks the ports of one connection connected or not on the editors at its two ends. */
    void setConnectionStatus (const ConnectionInfo& connection, bool isConnected);

    //==============================================================================
    // Edits.
    /** Opens the new-processor menu as the "+" button does. */
    void showNewProcMenuFromButton();

    /** The popup-menu opener's callback: "Add Processor:" and the new-processor menu. */
    void fillBoardMenu (juce::PopupMenu& menu, juce::PopupMenu::Options& options, juce::Point<int> position);

    /**
        Sets where the next editor goes and fills the menu with the processor
        types (only the one-in, one-out types when a cable is given, to insert
        into it).
    */
    void showNewProcMenu (juce::PopupMenu& menu, juce::PopupMenu::Options& options, juce::Point<int> position, ConnectionInfo* connection);

    /** Adds a copy of the editor's processor (one undo step), right of and below it. */
    void duplicateProcessor (const ProcessorEditor& editor);

    /** Removes the editor's processor, or every selected processor when the editor is selected (one undo step). */
    void removeProcessorOfEditor (ProcessorEditor& editor);

    /** Moves the editor, or the selected group when the editor is selected. */
    void editorDragged (ProcessorEditor& editor, const juce::MouseEvent& e, juce::Point<int> mouseDownOffset, bool dragEnded);

    /** Moves the editor's top-left to the point and stores its processor's position (the drag's step for one editor). */
    void moveEditorTo (ProcessorEditor& editor, juce::Point<int> topLeft);

    //==============================================================================
    /** The editor of a processor: processor editors first, then the input and output editors; null when none. */
    [[nodiscard]] ProcessorEditor* findEditorForProcessor (const BaseProcessor* processor) const;

    [[nodiscard]] ProcessorChain& getChain() noexcept { return chain; }
    [[nodiscard]] const juce::OwnedArray<ProcessorEditor>& getProcessorEditors() const noexcept { return processorEditors; }
    [[nodiscard]] ProcessorEditor* getInputEditor() const noexcept { return inputEditor.get(); }
    [[nodiscard]] ProcessorEditor* getOutputEditor() const noexcept { return outputEditor.get(); }
    [[nodiscard]] CableView& getCableView() noexcept { return cableView; }
    [[nodiscard]] InfoComponent& getInfoComponent() noexcept { return infoComp; }
    [[nodiscard]] juce::TextButton& getNewProcButton() noexcept { return newProcButton; }
    [[nodiscard]] juce::SelectedItemSet<ProcessorEditor*>& getSelection() noexcept { return editorSelector.getLassoSelection(); }
    [[nodiscard]] juce::LassoComponent<ProcessorEditor*>& getLasso() noexcept { return lasso; }
    [[nodiscard]] ferrox::PopupMenuHelper& getPopupMenuHelper() noexcept { return popupMenu; }
    [[nodiscard]] juce::Point<int> getNextEditorPosition() const noexcept { return nextEditorPosition; }

    /** True from an editor's first drag event until that drag ends; the cable view follows it. */
    bool isDraggingEditor = false;

    /** The zoom, set by the viewport before every layout. */
    float scaleFactor = 1.0f;

    /** Drawn over the selected editors, and the lasso's colours. */
    static constexpr juce::uint32 lassoOutlineColour = 0xffff0000;
    static constexpr juce::uint32 lassoFillColour = 0x59ff0000;

    /** The zoom buttons' and the "+" button's background: azure darkened by 0.8 at 75 % alpha. */
    static juce::Colour getButtonBackgroundColour();

private:
    void addEditorForProcessor (BaseProcessor& processor);
    void performAction (juce::UndoableAction* action);
    void removeConnectionsEndingAt (BaseProcessor& source, const BaseProcessor& end);

    ProcessorChain& chain;
    std::vector<rocket::connection> chainConnections;
    juce::OwnedArray<ProcessorEditor> processorEditors;
    InfoComponent infoComp;
    std::unique_ptr<ProcessorEditor> inputEditor;
    std::unique_ptr<ProcessorEditor> outputEditor;
    CableView cableView { *this };
    juce::TextButton newProcButton { "+" };
    ferrox::PopupMenuHelper popupMenu;
    juce::Point<int> nextEditorPosition;
    bool menuFromButton = false;
    std::shared_ptr<ferrox::LNFAllocator> lnfAllocator;
    ferrox::HostContextProvider& hostContextProvider;
    EditorSelector editorSelector { *this };
    juce::LassoComponent<ProcessorEditor*> lasso;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BoardComponent)
};
