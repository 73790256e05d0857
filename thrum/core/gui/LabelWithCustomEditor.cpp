/*
 * Customises the editor made by the base label before handing it back, unless it is null.
 */
#include "LabelWithCustomEditor.h"

juce::TextEditor* LabelWithCustomEditor::createEditorComponent()
{
    auto* textEditor = juce::Label::createEditorComponent();
    if (textEditor != nullptr)
        customiseEditor (*textEditor);

    return textEditor;
}
