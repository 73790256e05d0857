#pragma once

#include <thrum/core/Rocket.h>
#include <thrum/graph/ProcessorTypes.h>

#include <juce_gui_basics/juce_gui_basics.h>

class BaseProcessor;
class BoardComponent;
class Cable;
class CableView;

/**
    Keeps the cable view's cables in step with the graph's connections: it
    follows the chain's refreshConnections, connectionAdded and
    connectionRemoved signals, and makes cables for the connections of a
    processor that gets its editor. Message thread only; every change of the
    cable list is made under the cable view's cable lock.
*/
class CableViewConnectionHelper : public rocket::trackable
{
public:
    CableViewConnectionHelper (CableView& cableView, BoardComponent& board);
    ~CableViewConnectionHelper();

    /** Connects to the chain's signals; the cable view calls it once the board is built. */
    void connectToProcessorChain();

    void refreshConnections();
    void connectionAdded (const ConnectionInfo& info);
    void connectionRemoved (const ConnectionInfo& info);

    /**
        One cable per connection leaving the processor, port by port and in
        each port's order, with the ports marked connected. The caller holds
        the cable lock (the board, when a processor gets its editor).
    */
    void addCablesForProcessor (BaseProcessor* proc);

    /** Makes a cable (under the cable lock) and adds it at the back of the cable view. */
    Cable* createCable (const ConnectionInfo& connection);

    /** Removes and deletes the cable (under the cable lock). */
    void releaseCable (Cable* cable);

    /** While set, the chain's connection signals leave the cable list alone (the view made the change itself). */
    bool ignoreConnectionCallbacks = false;

private:
    CableView& cableView;
    BoardComponent& board;
    juce::OwnedArray<Cable>& cables;
    std::vector<rocket::connection> chainConnections;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CableViewConnectionHelper)
};
