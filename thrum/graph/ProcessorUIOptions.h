#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** How the board shows a processor; filled by the processor's constructor. */
struct ProcessorUIOptions
{
    juce::Colour backgroundColour { 0xFFFF0000 };
    juce::Colour powerColour { 0xFFFF4D29 };

    /** A picture drawn inside the processor's box, over the background; may be null. */
    std::unique_ptr<juce::Drawable> image;

    /** Parameters that get no knob in the knob panel. */
    juce::StringArray paramIDsToSkip;

    juce::String description;
    juce::StringArray authors;
    juce::String infoLink;
};
