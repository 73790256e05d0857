/*
 * Answers which port a mouse position refers to, by measuring the distance to candidate ports and
 * keeping the nearest one in reach. One search serves hovering and pressing, the other serves
 * dropping a cable and also rules out occupied inputs and loops. Both derive occupancy and graph
 * structure from the view's cable list rather than from the chain.
 */
#include "CableViewPortLocationHelper.h"

#include "BoardComponent.h"
#include "CableView.h"

#include <thrum/graph/ProcessorChain.h>

#include <functional>
#include <limits>

namespace
{
/** The whole-unit distance from the point to the port's centre. */
int distanceToPort (juce::Point<int> pos, const ProcessorEditor& editor, int portIndex, bool isInput)
{
    return (int) pos.getDistanceFrom (editor.getPortLocation (portIndex, isInput));
}

/** Keeps the port when it is nearer than the best so far and within the grab radius. */
void consider (std::optional<EditorPort>& best, int& bestDistance, juce::Point<int> pos, ProcessorEditor* editor, int portIndex, bool isInput)
{
    const auto distance = distanceToPort (pos, *editor, portIndex, isInput);
    // Both comparisons are strict. An offset of (12, 15) measures 19 and counts, while (12, 16)
    // measures 20 and does not. On a tie the port considered earlier stays, so the search order
    // decides.
    if (distance < CableView::portGrabRadius && distance < bestDistance)
    {
        bestDistance = distance;
        best = EditorPort { editor, portIndex, isInput };
    }
}
} // namespace

CableViewPortLocationHelper::CableViewPortLocationHelper (CableView& view, BoardComponent& boardComponent)
    : cableView (view), board (boardComponent), cables (view.getCables())
{
}

std::vector<ProcessorEditor*> CableViewPortLocationHelper::getEditorsInSearchOrder() const
{
    std::vector<ProcessorEditor*> editors;
    for (auto* editor : board.getProcessorEditors())
        editors.push_back (editor);
    // The input and output editors may be absent, in which case they are left out.
    if (auto* input = board.getInputEditor())
        editors.push_back (input);
    if (auto* output = board.getOutputEditor())
        editors.push_back (output);
    return editors;
}

std::optional<EditorPort> CableViewPortLocationHelper::getNearestPort (juce::Point<int> pos, const juce::Component* componentUnderMouse) const
{
    std::optional<EditorPort> best;
    auto bestDistance = std::numeric_limits<int>::max();

    for (auto* editor : board.getProcessorEditors())
    {
        for (int i = 0; i < editor->getOutputPorts().size(); ++i)
            consider (best, bestDistance, pos, editor, i, false);
        for (int i = 0; i < editor->getInputPorts().size(); ++i)
            consider (best, bestDistance, pos, editor, i, true);
    }

    if (auto* input = board.getInputEditor())
        for (int i = 0; i < input->getOutputPorts().size(); ++i)
            consider (best, bestDistance, pos, input, i, false);

    if (auto* output = board.getOutputEditor())
        for (int i = 0; i < output->getInputPorts().size(); ++i)
            consider (best, bestDistance, pos, output, i, true);

    // Skipped when no component is given or when it is a cable, since cables span the whole view
    // and would otherwise hide every port.
    if (best.has_value() && componentUnderMouse != nullptr && componentUnderMouse->getName() != "Thrum_Cable")
    {
        const auto* port = best->isInput ? best->editor->getInputPort (best->portIndex) : best->editor->getOutputPort (best->portIndex);
        // Something else lies over the port, such as another editor. The result is then empty; the
        // next nearest port is not tried.
        if (componentUnderMouse != &board && componentUnderMouse != best->editor && componentUnderMouse != port)
            return {};
    }

    return best;
}

std::optional<EditorPort> CableViewPortLocationHelper::getNearestInputPort (juce::Point<int> pos, const BaseProcessor* startProc) const
{
    std::optional<EditorPort> best;
    auto bestDistance = std::numeric_limits<int>::max();

    for (auto* editor : board.getProcessorEditors())
    {
        // Skips processors that startProc already depends on, and startProc itself, because a
        // cable into them would close a loop. With A feeding B, a cable dragged from B finds no
        // input on A.
        if (isFedBy (startProc, editor->getProcPtr()))
            continue;
        for (int i = 0; i < editor->getInputPorts().size(); ++i)
            consider (best, bestDistance, pos, editor, i, true);
    }

    if (auto* output = board.getOutputEditor())
        for (int i = 0; i < output->getInputPorts().size(); ++i)
            consider (best, bestDistance, pos, output, i, true);

    // Checked after the search, so an occupied port hides free ones farther away: with a taken
    // input at distance 5 and a free one at 12, the result is empty.
    if (best.has_value() && hasCableAtInput (*best))
        return {};

    return best;
}

bool CableViewPortLocationHelper::hasCableAtInput (const EditorPort& port) const
{
    const auto* processor = port.editor->getProcPtr();
    // A cable still being dragged has a null end processor, so it does not make the input under
    // the mouse count as occupied.
    for (const auto* cable : cables)
        if (cable->connection.endProc == processor && cable->connection.endPort == port.portIndex)
            return true;
    return false;
}

// Walks upstream from proc, following cables from their end to their start, until it meets x or
// runs out of cables.
bool CableViewPortLocationHelper::isFedBy (const BaseProcessor* proc, const BaseProcessor* x) const
{
    // A path upstream has at most as many steps as there are cables; the
    // bound only matters for a graph that already holds a loop (a damaged state).
    const std::function<bool (const BaseProcessor*, int)> fedBy = [&] (const BaseProcessor* p, int depth)
    {
        // A processor without inputs ends the walk before the comparison, so it is never reported
        // as a match, not even for itself. For cables A to B and B to C, starting at C reaches A
        // at depth 2, which the limit of two cables still allows.
        if (p == nullptr || p->getNumInputs() == 0 || depth > cables.size())
            return false;

        if (p == x)
            return true;

        // Several cables may end at p, one per input, so each branch is tried until one reaches x.
        for (const auto* cable : cables)
            if (cable->connection.endProc == p && fedBy (cable->connection.startProc, depth + 1))
                return true;

        return false;
    };

    return fedBy (proc, 0);
}
