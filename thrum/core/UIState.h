#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ferrox
{
/**
    Remembers the editor window's size in the project.

    The size lives in the parameter tree's state (child "ui_state-last-size",
    properties "ui_state-ui-width" and "ui_state-ui-height"), so it is saved
    and restored with the project. Each new editor is attached: it opens at
    the stored size (or the default) and every resize is written back,
    without undo.
*/
class UIState : public juce::ComponentListener
{
public:
    static const juce::Identifier lastSizeType;
    static const juce::Identifier widthProperty;
    static const juce::Identifier heightProperty;

    UIState (juce::AudioProcessorValueTreeState& paramTree, int defaultWidth, int defaultHeight);
    ~UIState() override;

    /**
        Follows the editor's resizes and gives it the stored size (or the
        default) at position (0, 0), held within the limits of the editor's
        constrainer when it is an audio processor editor that has one.
    */
    void attachToComponent (juce::Component& component);

private:
    juce::ValueTree getLastSizeTree();

    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component& component) override;

    juce::AudioProcessorValueTreeState& paramTree;
    const int defaultWidth;
    const int defaultHeight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIState)
};
} // namespace ferrox
