#include "UIState.h"

#include <cmath>
#include <limits>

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
    double width = defaultWidth;
    double height = defaultHeight;
    if (lastSize.hasProperty (widthProperty) && lastSize.hasProperty (heightProperty))
    {
        width = lastSize.getProperty (widthProperty);
        height = lastSize.getProperty (heightProperty);
        if (! std::isfinite (width) || ! std::isfinite (height))
        {
            width = defaultWidth;
            height = defaultHeight;
        }
    }

    // The stored size comes from a project file: it must still obey the
    // editor's own size limits, or a damaged project could open a window of
    // no size, or one too large to handle. Limited before the conversion, so
    // that no stored number can overflow an int.
    double minWidth = 0.0, maxWidth = (double) std::numeric_limits<int>::max();
    double minHeight = 0.0, maxHeight = maxWidth;
    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (&component))
    {
        if (auto* limits = editor->getConstrainer())
        {
            minWidth = limits->getMinimumWidth();
            maxWidth = limits->getMaximumWidth();
            minHeight = limits->getMinimumHeight();
            maxHeight = limits->getMaximumHeight();
        }
    }

    component.setBounds (0, 0, (int) juce::jlimit (minWidth, maxWidth, width), (int) juce::jlimit (minHeight, maxHeight, height));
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
