#pragma once

#include "LongPressActionHelper.h"

namespace ferrox
{
/**
    Opens a context menu for a component on a right click, or on a long press
    with touch or pen input; the owner fills the menu through
    popupMenuCallback. Message thread only.
*/
class PopupMenuHelper : public juce::MouseListener
{
public:
    explicit PopupMenuHelper (const LongPressActionHelper::Parameters& params = {});

    /** Detaches from the associated component. */
    ~PopupMenuHelper() override;

    /**
        Listens to this component's own mouse events (not its children's);
        null detaches. The long-press detector follows it.
    */
    void setAssociatedComponent (juce::Component* component);

    /**
        Builds default options aimed at the associated component (if any) and
        at the mouse position on the desktop, lets popupMenuCallback fill the
        menu, and shows it asynchronously; the items carry their own actions.
    */
    void showPopupMenu (juce::Point<int> position);

    /** A right click opens the menu at the click position. */
    void mouseDown (const juce::MouseEvent& e) override;

    /** Fills the menu and may adjust the options; receives the click or press position. */
    std::function<void (juce::PopupMenu&, juce::PopupMenu::Options&, juce::Point<int>)> popupMenuCallback =
        [] (juce::PopupMenu&, juce::PopupMenu::Options&, juce::Point<int>) {};

private:
    juce::Component* associatedComponent = nullptr;
    LongPressActionHelper longPressHelper;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupMenuHelper)
};
} // namespace ferrox
