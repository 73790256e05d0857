/*
 * Draws a label list in two ways: one hands the selected text to a separate box, the other paints
 * a row per label itself. Both read labels and index afresh at each repaint, which
 * selectionChanged requests.
 */
#include <tallow/Widgets/src/LabelContainer.hpp>

START_NAMESPACE_DISTRHO

LabelContainer::LabelContainer (Widget* parent, const Size<uint>& size)
    : MartenWidget (parent, size)
{
    loadSharedResources();
}

// ---------------------------------------------------------------------------

LabelBoxList::LabelBoxList (Widget* parent, const Size<uint>& size)
    : LabelContainer (parent, size),
      labelBox (parent, size)
{
}

void LabelBoxList::onNanoDisplay()
{
    const auto labels = getLabels();
    // With no labels there is nothing to index, and the box keeps its last text.
    if (! labels.empty())
        labelBox.setText (labels[static_cast<size_t> (getSelectedIndex())]);
    // The box is a sibling, not a child, so it does not move along with this widget by itself.
    labelBox.setAbsolutePos (getAbsolutePos());
}

// ---------------------------------------------------------------------------

GlowingLabelsBox::GlowingLabelsBox (Widget* parent, const Size<uint>& size)
    : LabelContainer (parent, size)
{
}

void GlowingLabelsBox::onNanoDisplay()
{
    const auto labels = getLabels();
    if (labels.empty())
        return;

    const auto s = static_cast<float> (scaleFactor);

    beginPath();
    rect (0.0f, 0.0f, static_cast<float> (getWidth()), static_cast<float> (getHeight()));
    fillColor (Color (17, 17, 17));
    fill();

    fontFace (NANOVG_DEJAVU_SANS_TTF);
    fontSize (14.0f * s);
    textAlign (ALIGN_LEFT | ALIGN_TOP);
    for (int i = 0; i < static_cast<int> (labels.size()); ++i)
    {
        fillColor (i == getSelectedIndex() ? Color (235, 196, 74) : Color (158, 158, 158));
        // Rows are 21 units apart after a 4 unit inset: at scale 2, row 1 starts at 42 + 8 = 50.
        text (4.0f * s, 21.0f * s * static_cast<float> (i) + 4.0f * s, labels[static_cast<size_t> (i)], nullptr);
    }
}

END_NAMESPACE_DISTRHO
