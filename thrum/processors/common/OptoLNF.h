#pragma once

#include <thrum/core/gui/ProcessorLNF.h>

#include <memory>

/**
    The knob of the optical processors: a disc glowing in the thumb colour
    whose size follows the value, an arrow pointer with a drop shadow, a grey
    track ring and a value ring in the thumb colour that follows the
    modulated value. Setting the thumb colour rebuilds the pointer drawables.
    Message thread only.
*/
class OptoSlider : public ModulatableSlider
{
public:
    OptoSlider (const ferrox::FloatParameter& param, ferrox::HostContextProvider& hostContextProvider);
    ~OptoSlider() override;

    void paint (juce::Graphics& g) override;
    void colourChanged() override;

    /** Knob areas smaller than this (in either dimension) draw nothing. */
    static constexpr int minimumSize = 16;

private:
    std::unique_ptr<juce::Drawable> pointerDrawable;
    std::unique_ptr<juce::Drawable> pointerShadowDrawable;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptoSlider)
};

/** The look of the optical processors: the processor look with OptoSlider knobs. */
class OptoLNF : public ProcessorLNF
{
public:
    OptoLNF() = default;

    std::unique_ptr<ModulatableSlider> createSlider (const ferrox::FloatParameter& param,
                                                     ferrox::HostContextProvider& hostContextProvider) override;

    /**
        The process-wide instance, owned by the shared look-and-feel allocator:
        the body of every optical processor's getCustomLookAndFeel. Valid while
        a handle to the allocator lives (every processor holds one). Message
        thread only.
    */
    static OptoLNF* getShared();

    /** The optical processors' background picture, the blue brick wall; null if it is not embedded. */
    static std::unique_ptr<juce::Drawable> createBackgroundImage();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OptoLNF)
};
