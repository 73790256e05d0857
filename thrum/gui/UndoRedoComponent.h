#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

/**
    The undo and redo buttons of the tool bar, on the plug-in's one undo
    manager (graph edits, preset loads and parameter gestures share it). Each
    button is enabled exactly when there is something to undo or redo; the
    manager's change messages keep them in step with edits made anywhere.
    Message thread only.
*/
class UndoRedoComponent : public juce::Component,
                          private juce::ChangeListener
{
public:
    explicit UndoRedoComponent (juce::UndoManager& undoManager);
    ~UndoRedoComponent() override;

    void resized() override;

    juce::DrawableButton& getUndoButton() noexcept { return undoButton; }
    juce::DrawableButton& getRedoButton() noexcept { return redoButton; }

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void refreshButtons();

    juce::UndoManager& um;
    juce::DrawableButton undoButton { "Undo", juce::DrawableButton::ImageStretched };
    juce::DrawableButton redoButton { "Redo", juce::DrawableButton::ImageStretched };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UndoRedoComponent)
};
