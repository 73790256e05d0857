/*
 * Gives the menu logic its text measurements and paints its entries, both through the same NanoVG
 * context. The logic decides size, position and highlight; onNanoDisplay reads that state back and
 * draws the rows from top to bottom. Measuring changes the context's font size and alignment, so
 * drawing code sets the size it needs after each measurement.
 */
#include <tallow/Widgets/src/MenuWidget.hpp>
#include <tallow/Widgets/src/Theme.hpp>

START_NAMESPACE_DISTRHO

namespace
{
const Color itemTextColor { 255, 255, 255 };
const Color highlightedTextColor { 0, 0, 0 };
const Color greyTextColor { 100, 100, 100 }; // sections, disabled items and comments
const Color backgroundColor { 39, 39, 39 };
const Color highlightColor { 255, 255, 255 };
} // namespace

// MartenWidget is the first base, so scaleFactor is already set when MenuBehaviour receives it.
// The size stays zero until show computes it from the entries.
MenuWidget::MenuWidget (Widget* parent)
    : MartenWidget (parent, Size<uint> (0, 0)),
      MenuBehaviour (static_cast<ControlView&> (*this), static_cast<MenuBehaviour::TextMeasure&> (*this), scaleFactor)
{
    loadSharedResources();
    hide();
}

float MenuWidget::textWidth (const char* text, float size)
{
    fontSize (size);
    textAlign (ALIGN_LEFT | ALIGN_TOP);
    Rectangle<float> bounds;
    // The return value is the advance; the bounds are required by the call but not used.
    return NanoVG::textBounds (0.0f, 0.0f, text, nullptr, bounds);
}

Rectangle<float> MenuWidget::textBounds (float x, float y, const char* text, float size)
{
    fontSize (size);
    textAlign (ALIGN_LEFT | ALIGN_TOP);
    Rectangle<float> bounds;
    NanoVG::textBounds (x, y, text, nullptr, bounds);
    return bounds;
}

void MenuWidget::onNanoDisplay()
{
    const auto& items = getItems();
    if (items.empty())
        return;

    const auto width = static_cast<float> (getWidth());
    const auto height = static_cast<float> (getHeight());

    textAlign (ALIGN_LEFT | ALIGN_TOP);
    const float rowHeight = textBounds (0.0f, 0.0f, items.front().label.c_str(), itemFontSize).getHeight();

    beginPath();
    rect (0.0f, 0.0f, width, height);
    fillColor (backgroundColor);
    fill();
    strokeColor (Theme::menuBorder);
    strokeWidth (3.0f * static_cast<float> (scaleFactor));
    stroke();

    // From here on, coordinates start inside the margin, so x = 0 is the check mark column and
    // labels begin at indent.
    translate (margin.left, margin.top);

    // Cut to whole pixels: a section size of 17.5 gives an indent of 17.
    const auto indent = static_cast<float> (static_cast<int> (sectionFontSize));
    bool sectionEnabled = true;
    for (int i = 0; i < static_cast<int> (items.size()); ++i)
    {
        const auto& item = items[static_cast<size_t> (i)];
        const float y = static_cast<float> (i) * rowHeight;
        Color color = itemTextColor;

        if (item.isSection)
        {
            fontSize (sectionFontSize);
            fillColor (greyTextColor);
            text (0.0f, y, item.label.c_str(), nullptr);
            // Applies to the items that follow, up to the next heading, as in mouseEvent.
            sectionEnabled = item.enabled;
            continue;
        }

        fontSize (itemFontSize);
        // Tested before hovering, so a disabled item under the pointer gets no highlight bar.
        if (! sectionEnabled || ! item.enabled)
        {
            color = greyTextColor;
        }
        else if (i == getHoveredIndex())
        {
            beginPath();
            rect (0.0f, y, width - margin.right, itemFontSize);
            fillColor (highlightColor);
            fill();
            color = highlightedTextColor;
        }

        fillColor (color);
        text (indent, y, item.label.c_str(), nullptr);

        // Drawn in the label's fill colour, so it is grey on a disabled item.
        if (i == getCheckedIndex())
            text (0.0f, y, "\xe2\x9c\x93", nullptr); // the check mark

        if (! item.comment.empty())
        {
            const float labelWidth = textWidth (item.label.c_str(), itemFontSize);
            // textWidth has left the larger item size set, so the comment needs its own size
            // again.
            fontSize (sectionFontSize);
            fillColor (greyTextColor);
            text (labelWidth + itemFontSize, y, item.comment.c_str(), nullptr);
        }
    }
}

END_NAMESPACE_DISTRHO
