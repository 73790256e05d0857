/*
 * Builds a menu from entries in one flat list, places it, and turns presses and motions into a
 * choice or a highlight. Entries are added before show, because the widest text and the entry
 * count give the menu its size. Events from the parent are first shifted into menu coordinates,
 * then tested against the row rectangles from getItemRect. A choice reports its id, becomes the
 * checked entry and closes the menu.
 */
#include <tallow/Widgets/src/MenuBehaviour.hpp>

#include <algorithm>

START_NAMESPACE_DISTRHO

MenuBehaviour::MenuBehaviour (ControlView& viewToUse, TextMeasure& measureToUse, double scaleFactor)
    : itemFontSize (static_cast<float> (17.0 * scaleFactor)),
      sectionFontSize (static_cast<float> (14.0 * scaleFactor)),
      view (viewToUse),
      measure (measureToUse)
{
    const auto s = static_cast<float> (scaleFactor);
    margin.left = 7.0f * s;
    margin.right = 15.0f * s;
    margin.top = 7.0f * s;
    margin.bottom = 13.0f * s;
}

void MenuBehaviour::addSection (const char* name)
{
    // The id 0 is only a filler: mouseEvent skips sections, so it is never reported.
    items.push_back ({ 0, name, "", true, true });
    const auto& item = items.back();
    maxItemWidth = std::max (maxItemWidth, measure.textWidth ((item.label + item.comment).c_str(), sectionFontSize));
}

void MenuBehaviour::addItem (int id, const char* label, const char* comment)
{
    // A negative id is reported, but the entry is still added.
    if (id < 0)
        d_safe_assert ("id >= 0", "Widgets/src/MenuWidget", 96);

    items.push_back ({ id, label, comment, true, false });
    const auto& item = items.back();
    float width = measure.textWidth (item.label.c_str(), itemFontSize);
    if (! item.comment.empty())
        width += measure.textWidth (item.comment.c_str(), sectionFontSize);
    // The width only grows, so the widest entry so far decides it.
    maxItemWidth = std::max (maxItemWidth, width);
}

// The index counts section headings too and must name an existing entry.
void MenuBehaviour::setItemEnabled (int index, bool enabled)
{
    items[static_cast<size_t> (index)].enabled = enabled;
}

void MenuBehaviour::setAllItemsEnabled (bool enabled)
{
    for (auto& item : items)
        item.enabled = enabled;
}

void MenuBehaviour::show (const Point<int>& base, const Point<double>& offset, const Rectangle<int>& newBounds)
{
    bounds = newBounds;

    // The extra sectionFontSize makes room for the column left of the labels, where the check mark
    // is drawn.
    const auto width = static_cast<int> (maxItemWidth + margin.left + margin.right + sectionFontSize);
    // Each entry, heading or item, takes one itemFontSize: three entries at scale 1 give 7 + 13 +
    // 51 = 71.
    const auto height = static_cast<int> (margin.top + margin.bottom + static_cast<float> (items.size()) * itemFontSize);
    int x = static_cast<int> (base.getX() + offset.getX());
    int y = static_cast<int> (base.getY() + offset.getY());

    // The menu flips by its whole width, so its right edge lands on the requested point: with
    // bounds ending at 800, x = 750 and width 120 become x = 630.
    if (x + width > bounds.getX() + bounds.getWidth())
        x -= width;
    if (y + height > bounds.getY() + bounds.getHeight())
        y -= height;

    view.resizeView (static_cast<uint> (width), static_cast<uint> (height));
    view.moveViewTo (x, y);
    view.setViewVisible (true);
}

template <class Event, class Handler>
bool MenuBehaviour::passToOpenMenu (const Event& event, const Point<int>& parentAbsolutePosition, Handler handler)
{
    if (! view.isViewVisible())
        return false;

    const auto menuPosition = view.viewAbsolutePosition();
    auto translated = event;
    // With the parent at (100, 50) and the menu at (130, 70), a parent point (40, 30) becomes (10,
    // 10).
    translated.pos = Point<double> (parentAbsolutePosition.getX() - menuPosition.getX() + event.pos.getX(),
                                    parentAbsolutePosition.getY() - menuPosition.getY() + event.pos.getY());
    return (this->*handler) (translated);
}

bool MenuBehaviour::handleMouse (const Widget::MouseEvent& event, const Point<int>& parentAbsolutePosition)
{
    return passToOpenMenu (event, parentAbsolutePosition, &MenuBehaviour::mouseEvent);
}

bool MenuBehaviour::handleMotion (const Widget::MotionEvent& event, const Point<int>& parentAbsolutePosition)
{
    return passToOpenMenu (event, parentAbsolutePosition, &MenuBehaviour::motionEvent);
}

bool MenuBehaviour::hideOnMouseOutOfBounds (const Point<double>& windowPosition)
{
    // The rectangle tested is the one given to show, not the menu's own area, so the pointer may
    // leave the menu without closing it.
    if (! view.isViewVisible() || Rectangle<double> (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight()).contains (windowPosition))
        return false;

    close();
    return true;
}

void MenuBehaviour::close()
{
    // Cleared so that the menu reopens without a stale highlight; the checked entry is kept.
    hoveredIndex = -1;
    view.setViewVisible (false);
}

Rectangle<float> MenuBehaviour::getItemRect (int index)
{
    auto rect = measure.textBounds (margin.left, margin.top + static_cast<float> (index) * itemFontSize,
                                    items[static_cast<size_t> (index)].label.c_str(), itemFontSize);
    // The text gives position and height, but the width is replaced by one taken from the menu, so
    // a press beside a short label still hits its row.
    rect.setWidth (static_cast<float> (view.viewWidth()) - margin.right);
    return rect;
}

bool MenuBehaviour::mouseEvent (const Widget::MouseEvent& event)
{
    if (! event.press)
        return false;

    if (! view.viewContains (event.pos))
    {
        // A press outside closes the menu but is returned as unhandled, leaving it to the caller.
        close();
        return false;
    }

    const Point<float> position (static_cast<float> (event.pos.getX()), static_cast<float> (event.pos.getY()));
    // Carries the last heading's state down the list; items before the first heading count as
    // enabled.
    bool sectionEnabled = true;
    for (int i = 0; i < static_cast<int> (items.size()); ++i)
    {
        const auto& item = items[static_cast<size_t> (i)];
        if (item.isSection)
        {
            sectionEnabled = item.enabled;
            continue;
        }
        if (! sectionEnabled || ! item.enabled || ! getItemRect (i).contains (position))
            continue;

        // The callback runs while the menu is still open and the old check stands; an index it
        // sets through setCheckedIndex is overwritten just after.
        if (callback != nullptr)
            callback->onMenuItemSelected (item.id);
        checkedIndex = i;
        close();
        return true;
    }

    // A press inside that hits no enabled item leaves the menu open.
    return false;
}

bool MenuBehaviour::motionEvent (const Widget::MotionEvent& event)
{
    if (view.viewContains (event.pos))
    {
        const Point<float> position (static_cast<float> (event.pos.getX()), static_cast<float> (event.pos.getY()));
        for (int i = 0; i < static_cast<int> (items.size()); ++i)
        {
            // Disabled items are not skipped here and can become the hovered index; the drawing
            // shows them grey regardless.
            if (items[static_cast<size_t> (i)].isSection || i == checkedIndex || ! getItemRect (i).contains (position))
                continue;

            hoveredIndex = i;
            view.requestRepaint();
            return true;
        }
    }

    hoveredIndex = -1;
    // Inside the menu a motion counts as handled even when it is over no item.
    return view.viewContains (event.pos);
}

END_NAMESPACE_DISTRHO
