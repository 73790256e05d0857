/*
 * Keeps the selected index through clamping or wrap-around; every selection ends in
 * selectionChanged, even when the index stays the same.
 */
#include <tallow/Widgets/src/LabelSelection.hpp>

#include <algorithm>

START_NAMESPACE_DISTRHO

void LabelSelection::setSelectedIndex (int index)
{
    selectedIndex = labels.empty() ? 0 : std::clamp (index, 0, getLabelCount() - 1);
    selectionChanged();
}

void LabelSelection::selectPrevious()
{
    // Adding the count keeps the remainder from going negative: with 4 labels, index 0 gives 3 % 4
    // = 3.
    if (! labels.empty())
        setSelectedIndex ((selectedIndex - 1 + getLabelCount()) % getLabelCount());
}

void LabelSelection::selectNext()
{
    if (! labels.empty())
        setSelectedIndex ((selectedIndex + 1) % getLabelCount());
}

END_NAMESPACE_DISTRHO
