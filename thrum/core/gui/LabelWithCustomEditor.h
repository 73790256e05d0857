#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    A label that lets its creator adjust every text editor it opens (font,
    colours, justification) before the first keystroke reaches it.
*/
class LabelWithCustomEditor : public juce::Label
{
public:
    LabelWithCustomEditor() = default;
    ~LabelWithCustomEditor() override = default;

    /** Applied to each editor the label creates. */
    std::function<void (juce::TextEditor&)> customiseEditor = [] (juce::TextEditor&) {};

protected:
    juce::TextEditor* createEditorComponent() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LabelWithCustomEditor)
};
