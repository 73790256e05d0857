/*
 * Splits mouse input on a text-only slider between the host's menu, value dragging and the text
 * editor. mouseDown offers the press to the context menu first, and mouseUp starts a delayed check
 * that opens the editor unless a further click has set multiClicked by then.
 */
#include "TextSlider.h"

#include "BottomBarLNF.h"
#include "ParameterContextMenu.h"

#include <thrum/core/SharedObjects.h>

TextSlider::TextSlider (ferrox::FloatParameter& parameter, ferrox::HostContextProvider& hcp)
    : lnfAllocator (ferrox::getSharedLNFAllocator()),
      param (&parameter),
      hostContextProvider (hcp)
{
    setLookAndFeel (lnfAllocator->getLookAndFeel<BottomBarLNF>());
    setSliderStyle (RotaryHorizontalVerticalDrag);
    // A drag of 500 pixels covers the whole value range.
    setMouseDragSensitivity (500);
}

TextSlider::~TextSlider()
{
    // Members are destroyed before the Slider base, so the look must be let go before lnfAllocator
    // releases its share of it.
    setLookAndFeel (nullptr);
}

void TextSlider::resized()
{
    juce::Slider::resized();
    // The text box height follows the component, so it is set again on every resize.
    setTextBoxStyle (TextBoxLeft, false, 0, getHeight());
}

void TextSlider::mouseDown (const juce::MouseEvent& e)
{
    if (! ferrox::showParameterContextMenuOnPopupClick (e, hostContextProvider, *param))
        juce::Slider::mouseDown (e);
}

void TextSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    multiClicked = e.getNumberOfClicks() >= 2;

    const auto& mods = e.mods;
    if (e.mouseWasDraggedSinceMouseDown() || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown()
        || mods.isRightButtonDown() || multiClicked)
        return;

    // A second click within the delay marks multiClicked and cancels the editor.
    juce::Timer::callAfterDelay (textEditDelayMs, [safeThis = juce::Component::SafePointer<TextSlider> (this)]
                                 {
                                     // The slider may have been deleted during the delay.
                                     if (safeThis == nullptr)
                                         return;

                                     // With releases at 0 and 150 ms, the second sets the flag and
                                     // starts no timer of its own; the first click's timer finds
                                     // it set at 270 ms and opens nothing.
                                     if (safeThis->multiClicked)
                                     {
                                         safeThis->multiClicked = false;
                                         return;
                                     }

                                     safeThis->showTextBox();
                                 });
}
