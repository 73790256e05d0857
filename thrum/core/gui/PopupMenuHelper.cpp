/*
 * Routes right clicks and long presses on one component into showPopupMenu, where the owner's
 * callback fills the menu. setAssociatedComponent keeps this listener and the long-press detector
 * on the same component, which must still exist when it is replaced or the helper is destroyed.
 */
#include "PopupMenuHelper.h"

namespace ferrox
{
namespace
{
/** Moves a listener from one component to another, registering it only once. */
void moveMouseListener (juce::MouseListener& listener, juce::Component* from, juce::Component* to)
{
    if (from != nullptr)
        from->removeMouseListener (&listener);

    if (to != nullptr)
    {
        // Adding is not idempotent for the same listener, so remove first.
        to->removeMouseListener (&listener);
        to->addMouseListener (&listener, false);
    }
}
} // namespace

PopupMenuHelper::PopupMenuHelper (const LongPressActionHelper::Parameters& params)
    : longPressHelper (params)
{
    longPressHelper.longPressCallback = [this] (juce::Point<int> position) { showPopupMenu (position); };
}

PopupMenuHelper::~PopupMenuHelper()
{
    // The component keeps plain pointers to both listeners, so they have to be removed while they
    // still exist.
    setAssociatedComponent (nullptr);
}

void PopupMenuHelper::setAssociatedComponent (juce::Component* component)
{
    moveMouseListener (longPressHelper, longPressHelper.component, component);
    longPressHelper.component = component;

    moveMouseListener (*this, associatedComponent, component);
    associatedComponent = component;
}

void PopupMenuHelper::showPopupMenu (juce::Point<int> position)
{
    juce::PopupMenu menu;
    auto options = juce::PopupMenu::Options();

    if (associatedComponent != nullptr)
        options = options.withTargetComponent (associatedComponent);

    // withTargetComponent also aims the menu at the component's bounds, so the mouse point must be
    // set after it to win.
    const auto mouse = juce::Desktop::getMousePosition();
    options = options.withTargetScreenArea ({ mouse.x, mouse.y, 0, 0 });

    // The position only reaches the callback and does not place the menu. The callback runs after
    // the defaults are set, so its changes to the options stand.
    popupMenuCallback (menu, options, position);
    menu.showMenuAsync (options);
}

void PopupMenuHelper::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        showPopupMenu (e.getPosition());
}
} // namespace ferrox
