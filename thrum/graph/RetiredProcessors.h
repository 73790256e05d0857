#pragma once

#include <thrum/graph/BaseProcessor.h>

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

/**
    Processors the undo history lets go of, deleted at the next turn of
    the message loop. The history drops its oldest actions inside an
    UndoManager call, and a processor held there may be the one making
    that call (its parameter tree writes a value into the history from its
    own timer): deleting it then would pull the tree out from under itself.
*/
class RetiredProcessors : private juce::AsyncUpdater
{
public:
    ~RetiredProcessors() override { cancelPendingUpdate(); }

    void retire (std::unique_ptr<BaseProcessor> processor)
    {
        processors.push_back (std::move (processor));
        triggerAsyncUpdate();
    }

private:
    void handleAsyncUpdate() override
    {
        const auto doomed = std::move (processors);
        processors.clear();
    }

    std::vector<std::unique_ptr<BaseProcessor>> processors;
};
