/*
 * Turns the audio files under a user folder into a tree of sub-folders, and that tree into a popup
 * menu. A scan empties the old tree, collects the matching files, inserts each under the names of
 * its folders and numbers the leaves last. The two lookups translate between such a number and a
 * file by walking the tree, so a number holds good only until the next scan.
 */
#include "AmpIRFileTree.h"
#include "AmpIRs.h"

namespace AmpIRFileUtils
{
namespace
{
bool isSameFolder (const juce::File& a, const juce::File& b)
{
    return a.getFullPathName().equalsIgnoreCase (b.getFullPathName());
}

template <typename NodeVector, typename Visitor>
bool visitLeaves (const NodeVector& level, Visitor&& visit)
{
    for (const auto& node : level)
    {
        // A node holding a file goes to the visitor; one without is a folder and is descended
        // into. A true result ends the walk at every level, so a visitor returns true once it has
        // its match.
        if (node.leaf.has_value() ? visit (node) : visitLeaves (node.subtree, visit))
            return true;
    }
    return false;
}

std::unique_ptr<juce::InputStream> openFile (const juce::File& file)
{
    auto stream = std::make_unique<juce::FileInputStream> (file);
    if (! stream->openedOk())
        return {};
    return stream;
}
} // namespace

IRFileTree::~IRFileTree()
{
    rootFolder = juce::File {};
}

IRFileTree::Node* IRFileTree::insertElement (juce::File&& file)
{
    std::vector<std::string> tagPath;
    // Names are collected from the innermost folder outwards: with the root /irs, the file
    // /irs/A/B/x.wav gives B, then A, and a file directly in /irs gives an empty path.
    for (auto folder = file.getParentDirectory(); ! isSameFolder (folder, rootFolder);)
    {
        auto parent = folder.getParentDirectory();
        if (parent == folder)
            break; // the file-system root: the file is not below the root folder

        tagPath.push_back (folder.getFileNameWithoutExtension().toStdString());
        folder = std::move (parent);
    }

    return insertAtPath (std::move (file), tagPath, nodes);
}

bool IRFileTree::scan (const juce::File& folder, const juce::String& wildcard)
{
    if (! folder.isDirectory())
        return false;

    removeNodes (nodes);
    leafCount = 0;
    // insertElement measures each file against rootFolder, so this has to be set before the
    // insertions below.
    rootFolder = folder;

    // Matched here rather than by the iterator, which would honour the
    // case of the extensions on a case-sensitive file system.
    auto patterns = juce::StringArray::fromTokens (wildcard, ";,", "\"'");
    patterns.trim();
    patterns.removeEmptyStrings();

    juce::Array<juce::File> found;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::noCycles))
    {
        const auto fileName = entry.getFile().getFileName();
        for (const auto& pattern : patterns)
        {
            if (fileName.matchesWildcard (pattern, true))
            {
                found.add (entry.getFile());
                // One match is enough; going on would list a file twice when two patterns fit it.
                break;
            }
        }
    }

    for (auto& file : found)
        insertElement (std::move (file));

    numberLeaves (leafCount, nodes);
    return true;
}

juce::PopupMenu IRFileTree::createPopupMenu (int& menuID, const NodeVector& level, AmpIRs& irs, juce::Component* parentComponent)
{
    juce::PopupMenu menu;
    for (const auto& node : level)
    {
        if (! node.leaf.has_value())
        {
            menu.addSubMenu (node.tag, createPopupMenu (menuID, node.subtree, irs, parentComponent), true);
            continue;
        }

        const auto& file = *node.leaf;
        if (file.getFullPathName().isEmpty() || ! file.existsAsFile())
            continue; // gone since the scan: no item, no ID

        juce::PopupMenu::Item item { file.getFileNameWithoutExtension() };
        item.itemID = ++menuID;
        // The action keeps its own copy of the file, so it does not depend on the node, which a
        // rescan removes. The processor is held by reference and must outlive the menu; the
        // component may go first, and then null is passed.
        item.action = [&irs, file, parent = juce::Component::SafePointer<juce::Component> (parentComponent)]
        {
            irs.loadIRFromStream (openFile (file), {}, file, parent.getComponent());
        };
        menu.addItem (std::move (item));
    }
    return menu;
}

std::optional<juce::File> IRFileTree::findFile (int index) const
{
    std::optional<juce::File> result;
    visitLeaves (nodes, [&] (const Node& node)
                 {
                     if (node.leafIndex != index)
                         return false;
                     result = *node.leaf;
                     return true;
                 });
    return result;
}

int IRFileTree::indexOf (const juce::File& file) const
{
    const auto path = file.getFullPathName();
    int index = -1;
    visitLeaves (nodes, [&] (const Node& node)
                 {
                     if (! node.leaf->getFullPathName().equalsIgnoreCase (path))
                         return false;
                     index = node.leafIndex;
                     return true;
                 });
    return index;
}
} // namespace AmpIRFileUtils
