#pragma once

#include <juce_core/juce_core.h>

#include <thrum/dsp/ShortAlloc.h>

#include <algorithm>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace ferrox
{
/** The order of two leaves of one level: by value unless a type says otherwise. */
template <typename ElementType>
struct TreeLeafOrder
{
    static bool isBefore (const ElementType& a, const ElementType& b) { return a < b; }
};

/**
    Files go by their full path, compared code point by code point after
    upper-casing each, the way a case-insensitive file system sees them on
    every platform. Paths that differ only in case compare equal, so they keep
    the order in which they were inserted.
*/
template <>
struct TreeLeafOrder<juce::File>
{
    static bool isBefore (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    }
};

/**
    A small ordered tree of elements grouped under string tags (for example the
    folders between a root folder and each file), kept ready for a nested menu:
    at every level the sub-trees come first, ordered by tag, then the leaves.

    The node vectors draw their memory from an arena inside the tree, so
    building a tree of a few dozen elements does not touch the heap; a larger
    tree spills over to the heap and works the same.

    A subclass decides how an element becomes a tag path (insertElement) and
    hands it to insertAtPath. The tree is not copyable or movable, as its node
    vectors point into its own arena.
*/
template <typename ElementType>
class AbstractTree
{
public:
    static constexpr std::size_t arenaSizeBytes = 8192;
    static constexpr std::size_t arenaAlignment = 8;

    struct Node;
    using NodeAllocator = short_alloc::short_alloc<Node, arenaSizeBytes, arenaAlignment>;
    using NodeVector = std::vector<Node, NodeAllocator>;
    using Arena = typename NodeAllocator::arena_type;

    /** One tree node: a leaf holds an element, a sub-tree node holds a tag and its nodes. */
    struct Node
    {
        /** An empty node whose sub-tree draws from the given arena. */
        explicit Node (Arena& arenaToUse) : subtree (NodeAllocator { arenaToUse }) {}

        /** Deep copy: the copied sub-tree lives in the same arena as the original. */
        Node (const Node&) = default;
        Node (Node&&) = default;
        Node& operator= (const Node&) = default;
        Node& operator= (Node&&) = default;
        ~Node() = default;

        std::optional<ElementType> leaf;
        int leafIndex = -1;
        NodeVector subtree;
        std::string tag;
    };

    // Growing a level must move its nodes, not deep-copy them.
    static_assert (std::is_nothrow_move_constructible_v<Node>);

    AbstractTree() = default;
    virtual ~AbstractTree() = default;

    /** Builds the element's tag path and stores it with insertAtPath. */
    virtual Node* insertElement (ElementType&& element) = 0;

    /** Called for each top-level node while the tree is cleared by removeNodes. */
    virtual void onDelete (const Node& /*nodeBeingDeleted*/) {}

    /**
        Stores the element under the tag path, the outermost tag last (tags are
        taken off the end, so the path is left empty). Missing sub-trees are
        created on the way. Returns the new leaf node, which stays valid only
        until the next insertion.
    */
    Node* insertAtPath (ElementType&& element, std::vector<std::string>& tagPath, NodeVector& level)
    {
        auto* currentLevel = &level;
        while (! tagPath.empty())
        {
            auto tag = std::move (tagPath.back());
            tagPath.pop_back();

            // Only sub-tree nodes are matched: a leaf's tag is empty, and an
            // empty tag must not send the element into a leaf.
            const auto existing = std::find_if (currentLevel->begin(),
                                                currentLevel->end(),
                                                [&tag] (const Node& node) { return ! node.leaf.has_value() && node.tag == tag; });
            if (existing != currentLevel->end())
            {
                currentLevel = &existing->subtree;
                continue;
            }

            Node subtreeNode { arena };
            subtreeNode.tag = std::move (tag);
            currentLevel = &insertSorted (std::move (subtreeNode), *currentLevel).subtree;
        }

        Node leafNode { arena };
        leafNode.leaf.emplace (std::move (element));
        return &insertSorted (std::move (leafNode), *currentLevel);
    }

    /** Clears one level before a rescan: onDelete for each of its nodes, in order, then all are destroyed. */
    void removeNodes (NodeVector& level)
    {
        for (const auto& node : level)
            onDelete (node);

        destroyNodes (level);
    }

    /**
        Gives every leaf below the level the next counter value, depth first.
        As sub-trees sort first, the leaves inside them get their numbers
        before the leaves beside them.
    */
    static void numberLeaves (int& counter, NodeVector& level)
    {
        for (auto& node : level)
        {
            if (node.leaf.has_value())
                node.leafIndex = counter++;
            else
                numberLeaves (counter, node.subtree);
        }
    }

    /** Destroys all nodes below the level and gives its block back to the arena or the heap. */
    static void destroyNodes (NodeVector& level)
    {
        level.clear();
        NodeVector { level.get_allocator() }.swap (level);
    }

protected:
    Arena arena;

public:
    /** The top level of the tree. */
    NodeVector nodes { NodeAllocator { arena } };

private:
    /** True when a comes before b within one level. */
    static bool comesBefore (const Node& a, const Node& b)
    {
        const auto aIsSubtree = ! a.leaf.has_value();
        const auto bIsSubtree = ! b.leaf.has_value();
        if (aIsSubtree != bIsSubtree)
            return aIsSubtree;

        if (aIsSubtree)
            return a.tag < b.tag; // byte-wise, a proper prefix first

        return TreeLeafOrder<ElementType>::isBefore (*a.leaf, *b.leaf);
    }

    /**
        Inserts after the last node that does not come after the new one, so
        nodes that compare equal keep their insertion order. A full vector
        grows by half (at least by one), which keeps small levels in the arena.
    */
    Node& insertSorted (Node&& node, NodeVector& level)
    {
        if (level.size() == level.capacity())
            level.reserve (std::max (level.size() + level.size() / 2, level.size() + 1));

        const auto place = std::upper_bound (level.begin(), level.end(), node, comesBefore);
        return *level.insert (place, std::move (node));
    }

    JUCE_DECLARE_NON_COPYABLE (AbstractTree)
};

extern template class AbstractTree<juce::File>;
} // namespace ferrox
