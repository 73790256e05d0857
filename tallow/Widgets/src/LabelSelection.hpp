#pragma once

#include "DistrhoUtils.hpp"

#include <vector>

START_NAMESPACE_DISTRHO

/**
    A list of labels with one of them selected. The texts are not copied: they
    must outlive the list (the editor passes string literals).
*/
class LabelSelection
{
public:
    virtual ~LabelSelection() = default;

    void setLabels (const std::vector<const char*>& newLabels) { labels = newLabels; }
    std::vector<const char*> getLabels() const { return labels; }
    int getLabelCount() const noexcept { return static_cast<int> (labels.size()); }

    int getSelectedIndex() const noexcept { return selectedIndex; }
    /** Selects an index clamped to the list (0 when it is empty). */
    void setSelectedIndex (int index);
    /** Steps back by one, from the first label to the last. */
    void selectPrevious();
    /** Steps on by one, from the last label to the first. */
    void selectNext();

protected:
    virtual void selectionChanged() {}

private:
    int selectedIndex = 0;
    std::vector<const char*> labels;
};

END_NAMESPACE_DISTRHO
