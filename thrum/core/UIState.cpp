#include "UIState.h"

namespace ferrox
{
const juce::Identifier UIState::lastSizeType { "ui_state-last-size" };
const juce::Identifier UIState::widthProperty { "ui_state-ui-width" };
const juce::Identifier UIState::heightProperty { "ui_state-ui-height" };

UIState::UIState (juce::AudioProcessorValueTreeState& tree, int width, int height)
    : paramTree (tree), defaultWidth (width), defaultHeight (height)
{
}

UIState::~UIState() = default;

juce::ValueTree UIState::getLastSizeTree()
{
    return paramTree.state.getOrCreateChildWithName (lastSizeType, nullptr);
}

void UIState::attachToComponent (juce::Component& component)
{
    // Listening before the bounds are set makes the restore write the size
    // back, so a new project stores the defaults at once.
    component.removeComponentListener (this);
    component.addComponentListener (this);

    const auto lastSize = getLastSizeTree();
    if (lastSize.hasProperty (widthProperty) && lastSize.hasProperty (heightProperty))
        component.setBounds (0, 0, (int) lastSize.getProperty (widthProperty), (int) lastSize.getProperty (heightProperty));
    else
        component.setBounds (0, 0, defaultWidth, defaultHeight);
}

void UIState::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (! wasResized)
        return;

    auto lastSize = getLastSizeTree();
    lastSize.setProperty (widthProperty, component.getWidth(), nullptr);
    lastSize.setProperty (heightProperty, component.getHeight(), nullptr);
}

void UIState::componentBeingDeleted (juce::Component& component)
{
    component.removeComponentListener (this);
}
} // namespace ferrox
