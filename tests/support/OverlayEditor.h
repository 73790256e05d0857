#pragma once

#include "NullProcessor.h"

#include <thrum/core/gui/ErrorMessageView.h>

namespace ferrox::test
{
/** An editor carrying a message overlay over its whole area, as the plug-in's editor does. */
struct OverlayEditor : juce::AudioProcessorEditor
{
    explicit OverlayEditor (juce::AudioProcessor& owner) : juce::AudioProcessorEditor (owner)
    {
        addChildComponent (overlay);
        setSize (1000, 600);
    }

    void resized() override { overlay.setBounds (getLocalBounds()); }

    ErrorMessageView overlay;
};
} // namespace ferrox::test
