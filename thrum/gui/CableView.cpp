/*
 * Turns mouse gestures on the board into cables and graph connections, and keeps those cables
 * drawn. Mouse handlers and a timer run on the message thread: a press on an output appends an
 * open-ended cable, the release either fills in its far end or deletes it, and a press on a
 * connected input disconnects it. Graph changes go through an action object, undoable when the
 * chain has an undo manager, while the helper's signal callbacks are told to leave the cable list
 * alone. A drawing thread shared by all views walks the same list, so additions, deletions and the
 * new end of a dropped cable happen under the cable lock.
 */
#include "CableView.h"

#include "BoardComponent.h"
#include "CableViewConnectionHelper.h"
#include "CableViewPortLocationHelper.h"

#include <thrum/graph/ProcessorChain.h>
#include <thrum/graph/ProcessorChainActions.h>

namespace
{
constexpr auto drawingThreadName = "Cable Drawing Background Thread";
constexpr int drawingThreadStopTimeoutMs = 2000;

juce::SpinLock sharedThreadLock;
// Weak, so this global never keeps the thread alive: the tasks own it jointly and the last one to
// let go stops it.
std::weak_ptr<juce::TimeSliceThread> sharedThreadWeak;
} // namespace

//==============================================================================
std::shared_ptr<CableView::PathGeneratorTask::TimeSliceThread> CableView::PathGeneratorTask::getSharedThread()
{
    const juce::SpinLock::ScopedLockType lock (sharedThreadLock);
    // Lookup and creation share one lock, so two simultaneous callers cannot each create a thread.
    if (auto thread = sharedThreadWeak.lock())
        return thread;

    auto thread = std::shared_ptr<TimeSliceThread> (new TimeSliceThread (drawingThreadName),
                                                    [] (TimeSliceThread* t)
                                                    {
                                                        // A juce::Thread has to be stopped before it is
                                                        // deleted, hence the custom deleter; it waits up to
                                                        // 2000 ms.
                                                        t->stopThread (drawingThreadStopTimeoutMs);
                                                        delete t;
                                                    });
    sharedThreadWeak = thread;
    return thread;
}

bool CableView::PathGeneratorTask::isSharedThreadAlive()
{
    const juce::SpinLock::ScopedLockType lock (sharedThreadLock);
    return ! sharedThreadWeak.expired();
}

CableView::PathGeneratorTask::PathGeneratorTask (CableView& view)
    : sharedThread (getSharedThread()), cableView (view)
{
    sharedThread->addTimeSliceClient (this);
    // A second view gets a thread that is already running, so only the first one starts it.
    if (! sharedThread->isThreadRunning())
        sharedThread->startThread (juce::Thread::Priority::normal);
}

CableView::PathGeneratorTask::~PathGeneratorTask()
{
    // Waits for a running slice of this task to finish.
    sharedThread->removeTimeSliceClient (this);
    // When this is the last owner, the deleter runs here and blocks until the thread has stopped
    // or the timeout passes.
    sharedThread.reset();
}

int CableView::PathGeneratorTask::useTimeSlice()
{
    if (cableView.isDraggingCable.load())
    {
        // Component repaints belong on the message thread, so the call is posted there. The view
        // may be gone by the time it runs, hence the weak reference, and the list may be empty,
        // hence the check on the last cable.
        juce::MessageManager::callAsync (
            [weakView = juce::WeakReference<CableView> (&cableView)]
            {
                if (auto* view = weakView.get())
                {
                    const juce::ScopedLock cableLock (view->cableMutex);
                    if (auto* last = view->cables.getLast())
                        last->repaint();
                }
            });
    }

    // Held for the whole pass, so no cable can be deleted while the loop is using it. Message
    // thread code that wants the lock waits until the pass ends.
    const juce::ScopedLock cableLock (cableView.cableMutex);
    for (auto* cable : cableView.cables)
        cable->repaintIfNeeded();

    // Tells the thread to call again in about 18 ms; a negative value would remove this client
    // from it.
    return timeSliceIntervalMs;
}

//==============================================================================
CableView::CableView (BoardComponent& boardComponent) : board (boardComponent)
{
    // The view itself lets clicks through, but its child components may still receive them.
    setInterceptsMouseClicks (false, true);

    // Made here, on the message thread, so the drawing thread only copies it.
    [[maybe_unused]] const juce::WeakReference<CableView> primeWeakReference (this);

    connectionHelper = std::make_unique<CableViewConnectionHelper> (*this, board);
    portLocationHelper = std::make_unique<CableViewPortLocationHelper> (*this, board);

    startTimer (timerIntervalMs);
}

CableView::~CableView()
{
    // Off the drawing thread first (this waits for a running slice), before
    // anything the task reads, the weak-reference master included, goes.
    pathTask.getThread().removeTimeSliceClient (&pathTask);

    // The helpers hold references to the cable list, so they go before it is emptied. Destroying
    // this one also disconnects the chain's signals, so no callback can add a cable afterwards.
    connectionHelper.reset();
    portLocationHelper.reset();

    {
        const juce::ScopedLock cableLock (cableMutex);
        cables.clear();
    }

    stopTimer();
}

juce::Colour CableView::getHighlightColour()
{
    // Dividing by 1.1 and truncating gives 189 for 208 (189.09) and 80 for 89 (80.9).
    const auto darken = [] (int component) { return (juce::uint8) (int) ((float) component * (1.0f / 1.1f)); };
    return juce::Colour (darken (208), darken (89), darken (44)).withAlpha (0.65f);
}

void CableView::paint (juce::Graphics& g)
{
    if (! portHighlighted)
        return;

    g.setColour (getHighlightColour());
    const auto d = (float) portHighlightSize * scaleFactor;
    g.fillEllipse (juce::Rectangle<float> (d, d).withCentre (highlightCentre.toFloat()));
}

void CableView::resized()
{
    for (auto* cable : cables)
        cable->setBounds (getLocalBounds());
}

std::optional<juce::Point<int>> CableView::getMousePosition() const
{
    const juce::ScopedLock lock (mousePositionLock);
    return mousePosition;
}

void CableView::mouseMove (const juce::MouseEvent& e)
{
    const juce::ScopedLock lock (mousePositionLock);
    // Events may come from other components, so the position is converted to this view's
    // coordinates before it is stored.
    mousePosition = e.getEventRelativeTo (this).getPosition();
}

void CableView::mouseExit (const juce::MouseEvent&)
{
    const juce::ScopedLock lock (mousePositionLock);
    mousePosition.reset();
}

void CableView::mouseDrag (const juce::MouseEvent& e)
{
    // Drags that began on a component with another name leave the stored position as it was.
    const auto& name = e.eventComponent != nullptr ? e.eventComponent->getName() : juce::String();
    if (name == "Thrum_Cable" || name == "Port" || name == "Board")
    {
        const juce::ScopedLock lock (mousePositionLock);
        mousePosition = e.getEventRelativeTo (this).getPosition();
    }
}

void CableView::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isShiftDown() || e.mods.isCtrlDown() || e.mods.isAltDown() || e.mods.isPopupMenu())
        return;

    const auto position = e.getEventRelativeTo (this).getPosition();
    // The component that was pressed is passed along so that a port covered by something else is
    // not picked.
    const auto port = portLocationHelper->getNearestPort (position, e.originalComponent);
    if (! port.has_value())
        return;

    auto* processor = port->editor->getProcPtr();

    if (! port->isInput)
    {
        // The null end processor marks the cable as open-ended until mouseUp fills it in.
        // createCable appends, which is why the dragged cable can later be found with getLast().
        connectionHelper->createCable ({ processor, port->portIndex, nullptr, 0 });
        isDraggingCable.store (true);
        return;
    }

    Cable* cableAtPort = nullptr;
    for (auto* cable : cables)
        if (cable->connection.endProc == processor && cable->connection.endPort == port->portIndex)
            cableAtPort = cable;

    if (cableAtPort == nullptr)
        return;

    {
        // Without this, connectionRemoved could delete the cable while this method still holds its
        // pointer. The callback still updates the port status; the cable itself is released below,
        // after its connection has been copied into the action.
        const juce::ScopedValueSetter<bool> ignore (connectionHelper->ignoreConnectionCallbacks, true);
        auto& chain = board.getChain();
        if (auto* um = chain.getUndoManager())
        {
            um->beginNewTransaction();
            um->perform (new AddOrRemoveConnection (chain, ConnectionInfo (cableAtPort->connection), true));
        }
        else
        {
            AddOrRemoveConnection (chain, ConnectionInfo (cableAtPort->connection), true).perform();
        }
    }

    connectionHelper->releaseCable (cableAtPort);
    repaint();
}

void CableView::mouseUp (const juce::MouseEvent& e)
{
    // Presses on inputs or empty board never set the flag, so their releases end here.
    if (! isDraggingCable.load())
        return;

    // Null when the list was emptied during the drag; then nothing is connected and only the flag
    // is cleared.
    auto* dragged = cables.getLast();
    const auto position = e.getEventRelativeTo (this).getPosition();
    const auto port = dragged != nullptr ? portLocationHelper->getNearestInputPort (position, dragged->connection.startProc)
                                         : std::optional<EditorPort> {};

    if (port.has_value())
    {
        {
            // The end is written under the lock because the drawing pass works on this cable too.
            // It must be complete before the action below copies the connection.
            const juce::ScopedLock cableLock (cableMutex);
            dragged->connection.endProc = port->editor->getProcPtr();
            dragged->connection.endPort = port->portIndex;
        }

        {
            // The cable is already in the list, so connectionAdded must not create a second one
            // for the same connection.
            const juce::ScopedValueSetter<bool> ignore (connectionHelper->ignoreConnectionCallbacks, true);
            auto& chain = board.getChain();
            if (auto* um = chain.getUndoManager())
            {
                um->beginNewTransaction();
                um->perform (new AddOrRemoveConnection (chain, ConnectionInfo (dragged->connection)));
            }
            else
            {
                AddOrRemoveConnection (chain, ConnectionInfo (dragged->connection)).perform();
            }
        }

        repaint();
        dragged->updateEndPoint (true);
    }
    else if (dragged != nullptr)
    {
        // Dropped away from a usable input: the connection never reached the graph, so deleting
        // the cable is enough and no undo step is made.
        connectionHelper->releaseCable (dragged);
        repaint();
    }

    isDraggingCable.store (false);
}

void CableView::updateCablePositions()
{
    for (auto* cable : cables)
    {
        cable->updateStartPoint (true);
        cable->updateEndPoint (true);
    }
}

void CableView::removeCablesForProcessor (const BaseProcessor* processor)
{
    // Runs backwards because releaseCable shortens the list; the indices still to be visited stay
    // valid.
    for (int i = cables.size(); --i >= 0;)
    {
        auto* cable = cables[i];
        if (cable->connection.startProc != processor && cable->connection.endProc != processor)
            continue;

        // Has to come before the release, which deletes the cable and the connection stored in it.
        board.setConnectionStatus (cable->connection, false);
        connectionHelper->releaseCable (cable);
    }
}

void CableView::repaintHighlightArea (juce::Point<int> centre)
{
    // Must cover the same disc that paint fills, or remnants would stay on screen. With the centre
    // at (10, 10), the 50-unit square spans -15 to 35 on each axis and is clipped to 0 to 35.
    const auto d = (int) ((float) portHighlightSize * scaleFactor);
    const auto area = juce::Rectangle<int> (d, d).withCentre (centre).getIntersection (getLocalBounds());
    if (! area.isEmpty())
        repaint (area);
}

void CableView::setHighlight (std::optional<juce::Point<int>> centre)
{
    if (centre.has_value())
    {
        // A moved highlight needs two repaints: the old place to erase the disc and the new one to
        // draw it.
        if (portHighlighted && *centre != highlightCentre)
            repaintHighlightArea (highlightCentre);

        highlightCentre = *centre;
        portHighlighted = true;
        repaintHighlightArea (highlightCentre);
    }
    else if (portHighlighted)
    {
        portHighlighted = false;
        repaintHighlightArea (highlightCentre);
    }
}

void CableView::timerCallback()
{
    // The position is copied once, so the whole tick works with one value and the lock is not held
    // during the port search.
    const auto mouse = getMousePosition();
    const auto dragging = isDraggingCable.load();
    std::optional<juce::Point<int>> highlight;

    if (mouse.has_value() && dragging)
    {
        if (auto* dragged = cables.getLast())
        {
            // During a drag only a port that would accept the cable lights up, found with the same
            // search mouseUp uses.
            if (const auto port = portLocationHelper->getNearestInputPort (*mouse, dragged->connection.startProc);
                port.has_value() && ! portLocationHelper->hasCableAtInput (*port))
                highlight = port->editor->getPortLocation (port->portIndex, true);
        }
    }
    else if (mouse.has_value() && ! board.isDraggingEditor)
    {
        // Passing the board satisfies the search's check for covering components. An input without
        // a cable is not highlighted because pressing it does nothing; an output always can start
        // one.
        if (const auto port = portLocationHelper->getNearestPort (*mouse, &board); port.has_value())
            if (! port->isInput || portLocationHelper->hasCableAtInput (*port))
                highlight = port->editor->getPortLocation (port->portIndex, port->isInput);
    }

    // Called on every tick, also with no port found, which is what clears an old highlight.
    setHighlight (highlight);

    if (dragging)
        updateCablePositions();
}
