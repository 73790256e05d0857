#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace ferrox
{
/**
    Turns a touch or pen press held in place into a call, so that context
    menus open on touch screens without a right button.

    The owner attaches it as a mouse listener of one component and records
    that component in `component`. Message thread only.
*/
class LongPressActionHelper : private juce::Timer,
                              public juce::MouseListener
{
public:
    struct Parameters
    {
        /** Movement in pixels beyond which a press no longer counts as held in place. */
        float dragDistanceThreshold = 8.0f;
        /** How long the press must last. */
        int pressLengthMs = 800;
        /** Input kinds that may long-press; an ordinary mouse has its right button instead. */
        std::vector<juce::MouseInputSource::InputSourceType> inputSources { juce::MouseInputSource::InputSourceType::touch,
                                                                             juce::MouseInputSource::InputSourceType::pen };
    };

    LongPressActionHelper();
    explicit LongPressActionHelper (Parameters params);

    /** Detaches from `component`. */
    ~LongPressActionHelper() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    /** Called with the press position once a long press completes. */
    std::function<void (juce::Point<int>)> longPressCallback = [] (juce::Point<int>) {};

    /** The component whose mouse events this listens to; set by the owner. */
    juce::Component* component = nullptr;

private:
    void timerCallback() override;

    juce::Point<int> pressPosition;
    bool pressing = false;
    float dragDistance = 8.0f;
    const Parameters params;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LongPressActionHelper)
};
} // namespace ferrox
