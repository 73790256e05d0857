#pragma once

#include <thrum/core/gui/ProcessorLNF.h>

#include <memory>

/**
    The knob of the Canuck-look tube processors: a red maple leaf with a black
    drop shadow, turned over 300 degrees by the slider's own value, inside a
    track arc and a value arc that follows the modulated value. Message
    thread only.
*/
class CanuckSlider : public ModulatableSlider
{
public:
    CanuckSlider (const ferrox::FloatParameter& param, ferrox::HostContextProvider& hostContextProvider);
    ~CanuckSlider() override;

    void paint (juce::Graphics& g) override;

    /**
        The leaf (every black of the drawing made red) and its shadow (the
        drawing as it is), parsed once and shared by every Canuck knob alive;
        the next knob after the last one has gone parses them again.
    */
    struct CanuckKnobAssets
    {
        CanuckKnobAssets();

        std::unique_ptr<juce::Drawable> leaf;
        std::unique_ptr<juce::Drawable> shadow;
    };

    [[nodiscard]] const std::shared_ptr<CanuckKnobAssets>& getAssets() const noexcept { return assets; }

    /** The leaf's rotation in radians, clockwise from upright: -150 degrees at the minimum, +150 at the maximum. */
    static float getLeafAngle (double proportion) noexcept;

    /** Knob areas smaller than this (in either dimension) draw nothing. */
    static constexpr int minimumSize = 16;

    /** The leaf is red; the shadow keeps the drawing's black. */
    static constexpr juce::uint32 leafColour = 0xffb80000;

    /** Opacity of a knob that is disabled, or that sits in a disabled parent. */
    static constexpr float disabledOpacity = 0.4f;

    /** The maple-leaf outline: one path on a 512 x 512 view box, black (written by scripts/make_maple_leaf.py). */
    static const char* const leafDrawing;

private:
    std::shared_ptr<CanuckKnobAssets> assets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CanuckSlider)
};

/** The look of the Canuck tube processors: the processor look with CanuckSlider knobs. */
class CanuckLNF : public ProcessorLNF
{
public:
    CanuckLNF() = default;

    std::unique_ptr<ModulatableSlider> createSlider (const ferrox::FloatParameter& param,
                                                     ferrox::HostContextProvider& hostContextProvider) override;

    /**
        The process-wide instance, owned by the shared look-and-feel allocator:
        the body of every Canuck processor's getCustomLookAndFeel. Valid while
        a handle to the allocator lives (every processor holds one). Message
        thread only.
    */
    static CanuckLNF* getShared();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CanuckLNF)
};
