#pragma once

#include <thrum/dsp/AbstractTree.h>

#include <juce_gui_basics/juce_gui_basics.h>

class AmpIRs;

namespace AmpIRFileUtils
{
/**
    The audio files below a user IR folder, grouped by sub-folder the way the
    IR selector's "User:" menu shows them: at every level the sub-folders
    first (by name, capitals first), then the files (by path, ignoring case).
    The files are numbered in that menu order from 0.

    Message thread only.
*/
class IRFileTree : public ferrox::AbstractTree<juce::File>
{
public:
    IRFileTree() = default;
    ~IRFileTree() override;

    /**
        Files the element under the folders between it and the root folder,
        each folder by its name without extension ("Cab.Pack" files as "Cab").
        The walk up ends at the root folder or, for a file outside it, at the
        file-system root.
    */
    Node* insertElement (juce::File&& file) override;

    /**
        Replaces the tree with the files below the folder whose names match
        one of the wildcard's patterns (";"-separated, ignoring case), and
        numbers them. Symbolic links are followed, but a link back to a folder
        the walk is already inside is not, so every file is listed once and
        the walk ends. A path that is not an existing folder changes nothing
        and returns false.
    */
    bool scan (const juce::File& folder, const juce::String& wildcard);

    /**
        The menu of one level, its sub-trees as nested sub-menus (also when
        empty). Each file that still exists gets an item whose ID is menuID
        incremented first and which loads the file into the processor,
        reporting failures in the editor that holds parentComponent.
    */
    static juce::PopupMenu createPopupMenu (int& menuID, const NodeVector& nodes, AmpIRs& irs, juce::Component* parentComponent);

    /** The number of files, as of the last scan. */
    [[nodiscard]] int getLeafCount() const noexcept { return leafCount; }

    /** The folder scanned last. */
    [[nodiscard]] const juce::File& getRootFolder() const noexcept { return rootFolder; }

    /** The file numbered index, or none. */
    [[nodiscard]] std::optional<juce::File> findFile (int index) const;

    /** The number of the file (paths compared ignoring case), or -1. */
    [[nodiscard]] int indexOf (const juce::File& file) const;

private:
    juce::File rootFolder;
    int leafCount = 0;
};
} // namespace AmpIRFileUtils
