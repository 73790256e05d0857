#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <vector>

class BaseProcessor;
class BoardComponent;
class Cable;
class CableView;
class ProcessorEditor;

/** A port on the board: its editor, its index and whether it is an input. */
struct EditorPort
{
    ProcessorEditor* editor = nullptr;
    int portIndex = 0;
    bool isInput = false;

    bool operator== (const EditorPort& other) const noexcept
    {
        return editor == other.editor && portIndex == other.portIndex && isInput == other.isInput;
    }
};

/**
    Finds the port under the mouse for the cable view. Distances are whole
    board units (truncated) from the mouse to the port's centre; a port
    counts within the grab radius (20), the first of equally near ports wins.
    Message thread only.
*/
class CableViewPortLocationHelper
{
public:
    CableViewPortLocationHelper (CableView& cableView, BoardComponent& board);

    /**
        The nearest port of any editor: the board's editors (outputs, then
        inputs), the input processor's outputs, the output processor's inputs.
        With a component under the mouse other than a cable, the port counts
        only when that component is the board, the port's editor or the port.
    */
    std::optional<EditorPort> getNearestPort (juce::Point<int> pos, const juce::Component* componentUnderMouse) const;

    /**
        The nearest input port a cable from startProc may end at: no editor of
        a processor fed by startProc (nor startProc's own), and no port that
        already has a cable.
    */
    std::optional<EditorPort> getNearestInputPort (juce::Point<int> pos, const BaseProcessor* startProc) const;

    /** True when some cable ends at this input port. */
    [[nodiscard]] bool hasCableAtInput (const EditorPort& port) const;

    /** True when proc has inputs and is x, or some cable into proc starts at a processor fed by x. */
    [[nodiscard]] bool isFedBy (const BaseProcessor* proc, const BaseProcessor* x) const;

    /** The editors in search order: the board's editors, then the input editor, then the output editor. */
    [[nodiscard]] std::vector<ProcessorEditor*> getEditorsInSearchOrder() const;

private:
    CableView& cableView;
    BoardComponent& board;
    juce::OwnedArray<Cable>& cables;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CableViewPortLocationHelper)
};
