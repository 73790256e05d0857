/*
 * Keeps two image buttons in step with an undo manager. A click acts on the manager and refreshes
 * both buttons at once; changes made elsewhere arrive through the change listener and end in the
 * same refresh.
 */
#include "UndoRedoComponent.h"

#include "ToolBarLayout.h"

#include <BinaryData.h>

namespace
{
std::unique_ptr<juce::Drawable> loadImage (const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    jassert (data != nullptr);
    return data != nullptr ? juce::Drawable::createFromImageData (data, (size_t) size) : nullptr;
}
} // namespace

UndoRedoComponent::UndoRedoComponent (juce::UndoManager& undoManager)
    : um (undoManager)
{
    const auto undoImage = loadImage ("undosolid_png");
    const auto redoImage = loadImage ("redosolid_png");
    undoButton.setImages (undoImage.get());
    redoButton.setImages (redoImage.get());

    addAndMakeVisible (undoButton);
    addAndMakeVisible (redoButton);

    undoButton.onClick = [this]
    {
        um.undo();
        // The manager's change message arrives asynchronously, so this refresh updates the buttons
        // without waiting for it.
        refreshButtons();
    };
    redoButton.onClick = [this]
    {
        um.redo();
        refreshButtons();
    };

    um.addChangeListener (this);
    refreshButtons();
}

UndoRedoComponent::~UndoRedoComponent()
{
    // The manager belongs to the plug-in and outlives the window, so it must not keep a pointer to
    // this component.
    um.removeChangeListener (this);
}

void UndoRedoComponent::refreshButtons()
{
    undoButton.setEnabled (um.canUndo());
    redoButton.setEnabled (um.canRedo());
}

void UndoRedoComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &um)
        refreshButtons();
}

void UndoRedoComponent::resized()
{
    using toolbar_layout::nearest;
    const auto width = getWidth();
    const auto height = getHeight();

    // At 70 by 40 each half is 35 and each side 35 - 15 = 20, so undo sits at x = 10 and redo at x
    // = 40, both at y = 10. A half of 15 or less gives an empty button.
    const auto leftHalf = juce::jmin (width, nearest (0.5f * (float) width));
    const auto undoSide = juce::jmax (0, leftHalf - 15);
    undoButton.setBounds (10, height / 2 - undoSide / 2, undoSide, undoSide);

    const auto rightHalf = juce::jmin (width - leftHalf, nearest (0.5f * (float) width));
    const auto redoSide = juce::jmax (0, rightHalf - 15);
    redoButton.setBounds (leftHalf + 5, height / 2 - redoSide / 2, redoSide, redoSide);
}
