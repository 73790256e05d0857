/*
 * Mirrors the graph's connections as cable components. A full refresh rebuilds the list from the
 * processors' output connections, while the added and removed signals change one cable at a time.
 * Port status is updated on every such signal, but the list is left alone while the view is making
 * the change itself.
 */
#include "CableViewConnectionHelper.h"

#include "BoardComponent.h"
#include "CableView.h"

#include <thrum/graph/ProcessorChain.h>

CableViewConnectionHelper::CableViewConnectionHelper (CableView& view, BoardComponent& boardComponent)
    : cableView (view), board (boardComponent), cables (view.getCables())
{
}

CableViewConnectionHelper::~CableViewConnectionHelper()
{
    for (auto& connection : chainConnections)
        connection.disconnect();
}

// Call this once: each further call would register the three callbacks again.
void CableViewConnectionHelper::connectToProcessorChain()
{
    auto& chain = board.getChain();
    chainConnections.push_back (chain.refreshConnections.connect (this, &CableViewConnectionHelper::refreshConnections));
    chainConnections.push_back (chain.connectionAdded.connect (this, &CableViewConnectionHelper::connectionAdded));
    chainConnections.push_back (chain.connectionRemoved.connect (this, &CableViewConnectionHelper::connectionRemoved));
    // Connections that existed before the signals were hooked up were not announced here, so they
    // are read in now.
    refreshConnections();
}

void CableViewConnectionHelper::refreshConnections()
{
    {
        // Held from clearing to refilling, so the drawing thread never sees a half-built list. The
        // nested locks taken while adding are re-entrant.
        const juce::ScopedLock cableLock (cableView.getCableLock());

        for (int i = cables.size(); --i >= 0;)
            cables.remove (i);

        auto& chain = board.getChain();
        for (const auto& processor : chain.getProcessors())
            addCablesForProcessor (processor.get());
        // The input processor is handled separately from the chain's processor list, so its
        // outgoing cables are added by this call.
        addCablesForProcessor (&chain.getInputProcessor());
    }

    cableView.repaint();
}

void CableViewConnectionHelper::connectionAdded (const ConnectionInfo& info)
{
    // Comes before the ignore check, so ports are marked for connections the view made as well.
    board.setConnectionStatus (info, true);
    if (ignoreConnectionCallbacks)
        return;

    createCable (info);
    cableView.repaint();
}

void CableViewConnectionHelper::connectionRemoved (const ConnectionInfo& info)
{
    board.setConnectionStatus (info, false);
    if (ignoreConnectionCallbacks)
        return;

    for (auto* cable : cables)
    {
        if (cable->connection == info)
        {
            releaseCable (cable);
            // The release has just changed the array being iterated, so the loop must not
            // continue.
            break;
        }
    }

    cableView.repaint();
}

void CableViewConnectionHelper::addCablesForProcessor (BaseProcessor* proc)
{
    // The caller holds the cable lock (a critical section is re-entrant).
    const juce::ScopedLock cableLock (cableView.getCableLock());

    for (int port = 0; port < proc->getNumOutputs(); ++port)
    {
        for (const auto& connection : proc->getOutputConnections (port))
        {
            // The list owns the cable; the returned pointer is only borrowed.
            auto* cable = cables.add (std::make_unique<Cable> (board, cableView, connection));
            cableView.addAndMakeVisible (cable, 0);
            cable->setBounds (cableView.getLocalBounds());
            board.setConnectionStatus (connection, true);
        }
    }
}

Cable* CableViewConnectionHelper::createCable (const ConnectionInfo& connection)
{
    Cable* cable = nullptr;
    {
        const juce::ScopedLock cableLock (cableView.getCableLock());
        // Appending matters: the view treats the last cable as the one being dragged.
        cable = cables.add (std::make_unique<Cable> (board, cableView, connection));
    }

    cableView.addAndMakeVisible (cable, 0);
    cable->setBounds (cableView.getLocalBounds());
    return cable;
}

void CableViewConnectionHelper::releaseCable (Cable* cable)
{
    const juce::ScopedLock cableLock (cableView.getCableLock());
    // Deletes the cable as well as removing it, so the caller's pointer is dangling afterwards. A
    // pointer that is not in the list changes nothing.
    cables.removeObject (cable);
}
