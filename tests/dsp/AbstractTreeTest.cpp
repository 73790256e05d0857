/*
 * Builds trees of files grouped by folder and checks their order, numbering, removal and memory
 * use. Each insertion walks a list of tags from its end, finds or creates a sub-tree per tag and
 * places the leaf in sorted order at the last level. Leaves are numbered in a separate pass, which
 * has to run after the insertions. Node storage comes from an arena owned by the tree, which turns
 * to the heap when full; the last test checks that arena alone.
 */
#include <gtest/gtest.h>
#include <thrum/dsp/AbstractTree.h>

#include <random>

namespace
{
using Tree = ferrox::AbstractTree<juce::File>;
using Node = Tree::Node;
using NodeVector = Tree::NodeVector;

// Need not exist on disk: the tests only use path operations of juce::File, which work on the text
// alone.
const juce::File testRoot { "/ferrox-tree-test/irs" };

/** Groups files by the folders between a root folder and the file, outermost first. */
class FolderTree : public Tree
{
public:
    Node* insertElement (juce::File&& file) override
    {
        // Innermost folder first: the path is consumed from its end.
        std::vector<std::string> tags;
        // The root is not a child of itself, so the walk stops there. For x/y/f.wav the tags
        // become y, x, and x is taken first. A file directly in the root gets no tags.
        for (auto folder = file.getParentDirectory(); folder.isAChildOf (testRoot); folder = folder.getParentDirectory())
            tags.push_back (folder.getFileName().toStdString());

        // The file is moved only now, because the loop above still reads it.
        return insertAtPath (std::move (file), tags, nodes);
    }

    void onDelete (const Node& node) override
    {
        // Leaves have no tag, so they are recorded by file name and sub-trees by tag.
        deleted.push_back (node.leaf ? node.leaf->getFileName().toStdString() : node.tag);
    }

    void insertAll (const std::vector<std::string>& relativePaths)
    {
        // Decoded explicitly as UTF-8, since one of the order cases has accented letters in a
        // folder name.
        for (const auto& path : relativePaths)
            insertElement (testRoot.getChildFile (juce::String::fromUTF8 (path.c_str())));
    }

    // Opens the arena of the base class to the tests, which check its fill level and what it owns.
    const Arena& getArena() const noexcept { return arena; }
    Arena& getArena() noexcept { return arena; }

    std::vector<std::string> deleted;
};

/** "tag{...}" for a sub-tree, the file name (and "#index") for a leaf, separated by spaces. */
std::string render (const NodeVector& level, bool withIndices = false)
{
    std::string text;
    for (const auto& node : level)
    {
        if (! text.empty())
            text += ' ';

        if (node.leaf)
        {
            text += node.leaf->getFileName().toStdString();
            if (withIndices)
                text += '#' + std::to_string (node.leafIndex);
        }
        else
        {
            // Recursion puts a sub-tree's contents between its braces, so one string shows both
            // order and nesting.
            text += node.tag + '{' + render (node.subtree, withIndices) + '}';
        }
    }
    return text;
}

/** Every leaf in menu order: its path below the root and its number. */
void collectLeaves (const NodeVector& level, std::vector<std::pair<std::string, int>>& leaves)
{
    for (const auto& node : level)
    {
        // Visits nodes in the same depth-first order as the numbering, so a leaf's position in the
        // list can be compared with its number.
        if (node.leaf)
            leaves.emplace_back (node.leaf->getRelativePathFrom (testRoot).toStdString(), node.leafIndex);
        else
            collectLeaves (node.subtree, leaves);
    }
}

// The paths are given in insertion order, which matters where two names compare equal.
struct OrderCase
{
    const char* what;
    std::vector<std::string> paths;
    const char* expected;
};

TEST (AbstractTree, OrdersEachLevelWithSubtreesFirst)
{
    // Three rows depend on byte values. Upper-cased, B (66) sorts before the underscore (95),
    // while lower-case b (98) would sort after it. Tags keep their case, so B comes before a (97).
    // The first byte of the accented tag is 195, above z (122), but as a signed char it would be
    // negative and sort first.
    const OrderCase cases[] = {
        { "paths equal but for case keep insertion order", { "b.wav", "A.wav", "a.wav" }, "A.wav a.wav b.wav" },
        { "the same the other way round", { "a.wav", "A.wav" }, "a.wav A.wav" },
        { "leaves compare upper-cased", { "a_.wav", "ab.wav" }, "ab.wav a_.wav" },
        { "sub-tree first, leaf inserted first", { "a.wav", "x/f.wav" }, "x{f.wav} a.wav" },
        { "sub-tree first, sub-tree inserted first", { "x/f.wav", "a.wav" }, "x{f.wav} a.wav" },
        { "a proper prefix tag first", { "ab/f.wav", "a/g.wav" }, "a{g.wav} ab{f.wav}" },
        { "tags compare bytes, case included", { "a/f.wav", "B/g.wav" }, "B{g.wav} a{f.wav}" },
        { "tag bytes compare unsigned", { "\xc3\xa9t\xc3\xa9/f.wav", "z/g.wav" }, "z{g.wav} \xc3\xa9t\xc3\xa9{f.wav}" },
        { "a tag seen again reuses its sub-tree", { "x/a.wav", "y/b.wav", "x/c.wav" }, "x{a.wav c.wav} y{b.wav}" },
        { "one file name in two levels", { "x/a.wav", "a.wav" }, "x{a.wav} a.wav" },
        { "nested sub-trees", { "x/y/f.wav", "x/g.wav", "h.wav", "x/y/e.wav", "w/k.wav" }, "w{k.wav} x{y{e.wav f.wav} g.wav} h.wav" },
    };

    for (const auto& c : cases)
    {
        FolderTree tree;
        tree.insertAll (c.paths);
        EXPECT_EQ (render (tree.nodes), c.expected) << c.what;
    }
}

TEST (AbstractTree, LeavesOfOneLevelGoByFullPath)
{
    FolderTree tree;
    std::vector<std::string> noTags;
    // With no tags, files from different folders share one level. Upper-cased the paths sort as
    // /A/Y, /A/Z, /B/A; by file name alone a.wav would come first. The empty list can be reused
    // since there is nothing to consume.
    for (const auto* path : { "/b/a.wav", "/A/z.wav", "/a/y.wav" })
        tree.insertAtPath (juce::File { path }, noTags, tree.nodes);

    std::vector<std::string> order;
    for (const auto& node : tree.nodes)
        order.push_back (node.leaf->getFullPathName().toStdString());

    EXPECT_EQ (order, (std::vector<std::string> { "/a/y.wav", "/A/z.wav", "/b/a.wav" }));
}

TEST (AbstractTree, InsertionReturnsTheNewLeafAndBuildsCleanNodes)
{
    FolderTree tree;
    const auto file = testRoot.getChildFile ("cab/room/one.wav");
    // Passes a temporary copy, because insertion takes the file over and the original is compared
    // below.
    const auto* leafNode = tree.insertElement (juce::File { file });

    ASSERT_NE (leafNode, nullptr);
    ASSERT_TRUE (leafNode->leaf.has_value());
    EXPECT_EQ (*leafNode->leaf, file);
    // A new leaf has number -1 until numberLeaves runs.
    EXPECT_EQ (leafNode->leafIndex, -1);
    EXPECT_TRUE (leafNode->subtree.empty());
    EXPECT_TRUE (leafNode->tag.empty());

    ASSERT_EQ (tree.nodes.size(), 1u);
    const auto& cab = tree.nodes.front();
    EXPECT_FALSE (cab.leaf.has_value());
    EXPECT_EQ (cab.leafIndex, -1);
    EXPECT_EQ (cab.tag, "cab");
    ASSERT_EQ (cab.subtree.size(), 1u);
    // Compares addresses: the returned pointer is the node inside the tree, not a copy. It is read
    // before any further insertion, which could move nodes within their vector.
    EXPECT_EQ (&cab.subtree.front().subtree.front(), leafNode);
}

TEST (AbstractTree, AnEmptyTagMakesASubtreeAndNeverEntersALeaf)
{
    FolderTree tree;
    std::vector<std::string> tags;
    // This leaf's own tag is empty too. The lookup for the empty tag below must pass over it and
    // make a sub-tree instead.
    tree.insertAtPath (testRoot.getChildFile ("a.wav"), tags, tree.nodes);
    tags = { "" };
    tree.insertAtPath (testRoot.getChildFile ("b.wav"), tags, tree.nodes);
    // Insertion uses up the caller's list, so a list with tags must be filled again for each call.
    EXPECT_TRUE (tags.empty());

    int counter = 0;
    Tree::numberLeaves (counter, tree.nodes);
    // The sub-tree comes first and so its leaf gets 0, although a.wav was inserted earlier.
    EXPECT_EQ (render (tree.nodes, true), "{b.wav#0} a.wav#1");
    EXPECT_EQ (counter, 2);
}

// The counter ends at the first number plus the number of leaves; sub-trees use up no numbers.
struct NumberingCase
{
    std::vector<std::string> paths;
    int firstNumber;
    const char* expected;
    int counterAfter;
};

TEST (AbstractTree, NumbersLeavesDepthFirst)
{
    // In the second row w comes first with 0, then y inside x with 1 and 2, then x's own g.wav
    // with 3, and h.wav last with 4. The fourth row starts at 7 and ends at 8 after a single leaf.
    const NumberingCase cases[] = {
        { { "x/a.wav", "c.wav", "x/b.wav" }, 0, "x{a.wav#0 b.wav#1} c.wav#2", 3 },
        { { "x/y/f.wav", "x/g.wav", "h.wav", "x/y/e.wav", "w/k.wav" }, 0, "w{k.wav#0} x{y{e.wav#1 f.wav#2} g.wav#3} h.wav#4", 5 },
        { { "b.wav", "a.wav" }, 1, "a.wav#1 b.wav#2", 3 },
        { { "x/y/z/deep.wav" }, 7, "x{y{z{deep.wav#7}}}", 8 },
        { {}, 0, "", 0 },
    };

    for (const auto& c : cases)
    {
        FolderTree tree;
        tree.insertAll (c.paths);

        int counter = c.firstNumber;
        Tree::numberLeaves (counter, tree.nodes);
        EXPECT_EQ (render (tree.nodes, true), c.expected);
        EXPECT_EQ (counter, c.counterAfter) << c.expected;
    }
}

TEST (AbstractTree, RemovingTheTopLevelEmptiesTheTreeForARescan)
{
    const std::vector<std::string> paths { "x/y/f.wav", "x/g.wav", "h.wav", "w/k.wav" };
    FolderTree tree;
    tree.insertAll (paths);

    tree.removeNodes (tree.nodes);
    EXPECT_TRUE (tree.nodes.empty());
    // Only the nodes of the removed level are reported, in their sorted order. The files inside w
    // and x go with them without a call of their own.
    EXPECT_EQ (tree.deleted, (std::vector<std::string> { "w", "x", "h.wav" }));

    // The same tree object takes a second scan, and numbering starts afresh from a new counter.
    tree.insertAll (paths);
    int counter = 0;
    Tree::numberLeaves (counter, tree.nodes);
    EXPECT_EQ (render (tree.nodes, true), "w{k.wav#0} x{y{f.wav#1} g.wav#2} h.wav#3");
}

TEST (AbstractTree, NodeCopiesAreDeepAndStayInTheArena)
{
    FolderTree tree;
    tree.insertAll ({ "x/y/a.wav", "x/b.wav" });
    // Stays valid because the insertion below goes into the copy and leaves the tree's own top
    // level alone.
    const auto& original = tree.nodes.front();

    auto copy = original;
    EXPECT_TRUE (copy.subtree.get_allocator() == original.subtree.get_allocator());
    EXPECT_TRUE (tree.getArena().owns (copy.subtree.data()));
    // Different storage at both levels shows that the nested sub-tree was copied too and is not
    // shared.
    EXPECT_NE (copy.subtree.data(), original.subtree.data());
    EXPECT_NE (copy.subtree.front().subtree.data(), original.subtree.front().subtree.data());

    std::vector<std::string> tags { "y" };
    // The tags are relative to the level passed in, so y is looked up directly in the copy's
    // sub-tree. Only the copy may gain c.wav.
    tree.insertAtPath (testRoot.getChildFile ("x/y/c.wav"), tags, copy.subtree);
    EXPECT_EQ (render (original.subtree), "y{a.wav} b.wav");
    EXPECT_EQ (render (copy.subtree), "y{a.wav c.wav} b.wav");

    // A node needs its arena from the start. This one and the copy are declared after the tree, so
    // both are destroyed while the arena still exists.
    Node target { tree.getArena() };
    target = std::move (copy);
    EXPECT_EQ (target.tag, "x");
    EXPECT_EQ (render (target.subtree), "y{a.wav c.wav} b.wav");
}

TEST (AbstractTree, ASmallTreeStaysInTheArena)
{
    std::vector<std::string> paths;
    // Four levels of six files make 24 leaves, a size that has to fit without any heap block.
    for (const auto* folder : { "", "Cabs/", "Rooms/", "Rooms/Big/" })
        for (int i = 0; i < 6; ++i)
            paths.push_back (folder + std::string ("ir") + std::to_string (i) + ".wav");

    FolderTree tree;
    tree.insertAll (paths);

    EXPECT_EQ (tree.getArena().heapBlocksInUse(), 0u);
    EXPECT_GT (tree.getArena().used(), 0u);
    EXPECT_TRUE (tree.getArena().owns (tree.nodes.data()));
    EXPECT_EQ (render (tree.nodes), "Cabs{ir0.wav ir1.wav ir2.wav ir3.wav ir4.wav ir5.wav} "
                                    "Rooms{Big{ir0.wav ir1.wav ir2.wav ir3.wav ir4.wav ir5.wav} ir0.wav ir1.wav ir2.wav ir3.wav ir4.wav ir5.wav} "
                                    "ir0.wav ir1.wav ir2.wav ir3.wav ir4.wav ir5.wav");
}

TEST (AbstractTree, ATreeLargerThanTheArenaSpillsToTheHeapAndFreesIt)
{
    // Expected menu order, built by hand: per folder its sub-folder first,
    // then its own files; the top level's files last.
    const auto fileName = [] (int i) { return "n" + std::string (i < 10 ? "0" : "") + std::to_string (i) + ".wav"; };
    std::vector<std::string> expected;
    // 12 folders with 10 + 40 files each and 40 files at the top make 640 leaves. The numbers are
    // padded to two digits so that text order equals number order; unpadded, 10 would sort before
    // 2.
    for (int f = 0; f < 12; ++f)
    {
        const auto folder = "f" + std::string (f < 10 ? "0" : "") + std::to_string (f) + "/";
        for (int i = 0; i < 10; ++i)
            expected.push_back (folder + "sub/" + fileName (i));
        for (int i = 0; i < 40; ++i)
            expected.push_back (folder + fileName (i));
    }
    for (int i = 0; i < 40; ++i)
        expected.push_back (fileName (i));

    auto shuffled = expected;
    // A fixed seed repeats the same insertion order on every run with a given standard library, so
    // a failure can be reproduced.
    std::mt19937 rng { 1234 };
    std::shuffle (shuffled.begin(), shuffled.end(), rng);

    FolderTree tree;
    // The second pass fills the tree that the first one emptied, so storage or numbers left over
    // from before would show.
    for (int pass = 0; pass < 2; ++pass)
    {
        tree.insertAll (shuffled);
        // Makes sure that the tree really outgrew the arena; otherwise the check for freed blocks
        // below would prove nothing.
        EXPECT_GT (tree.getArena().heapBlocksInUse(), 0u);

        int counter = 0;
        Tree::numberLeaves (counter, tree.nodes);
        EXPECT_EQ (counter, (int) expected.size());

        std::vector<std::pair<std::string, int>> leaves;
        collectLeaves (tree.nodes, leaves);
        ASSERT_EQ (leaves.size(), expected.size());
        for (size_t i = 0; i < leaves.size(); ++i)
        {
            EXPECT_EQ (leaves[i].first, expected[i]) << "pass " << pass;
            // Numbering started at 0, so each number equals the leaf's position in the list.
            EXPECT_EQ (leaves[i].second, (int) i) << leaves[i].first;
        }

        tree.removeNodes (tree.nodes);
        EXPECT_TRUE (tree.nodes.empty());
        EXPECT_EQ (tree.getArena().heapBlocksInUse(), 0u) << "pass " << pass;
    }
}

TEST (ShortAllocArena, BumpsUpGivesBackOnlyTheLatestAndFallsBackToTheHeap)
{
    short_alloc::arena<64, 8> arena;

    auto* first = arena.allocate (16);
    auto* second = arena.allocate (10);
    EXPECT_TRUE (arena.owns (first));
    // The arena has 64 bytes and aligns to 8. The second block starts right after the first 16,
    // and its 10 bytes are rounded up to 16, which makes 32 in use.
    EXPECT_EQ (second, first + 16);
    EXPECT_EQ (arena.used(), 32u);

    arena.deallocate (first, 16);
    EXPECT_EQ (arena.used(), 32u) << "a block below the latest is not reused";
    // The latest block is given back with its rounding, 16 bytes and not 10. The first block's 16
    // bytes stay counted even though it was released.
    arena.deallocate (second, 10);
    EXPECT_EQ (arena.used(), 16u);

    // 16 + 48 is exactly 64, so a request that fills the arena to its last byte still fits.
    auto* exactFit = arena.allocate (48);
    EXPECT_TRUE (arena.owns (exactFit));
    EXPECT_EQ (arena.used(), 64u);

    // Nothing is left, so even 8 bytes come from the heap, where blocks are counted separately
    // from used().
    auto* spilled = arena.allocate (8);
    EXPECT_FALSE (arena.owns (spilled));
    EXPECT_EQ (arena.heapBlocksInUse(), 1u);
    std::fill (spilled, spilled + 8, 'x');
    // The arena has to recognise this block as a heap block: the count drops to 0 and used() stays
    // at 64.
    arena.deallocate (spilled, 8);
    EXPECT_EQ (arena.heapBlocksInUse(), 0u);
    EXPECT_EQ (arena.used(), 64u);

    short_alloc::arena<64, 8> fresh;
    // 100 bytes exceed the whole arena, so the block goes to the heap although the arena is empty,
    // and none of the arena is taken.
    auto* tooBig = fresh.allocate (100);
    EXPECT_FALSE (fresh.owns (tooBig));
    EXPECT_EQ (fresh.used(), 0u);
    fresh.deallocate (tooBig, 100);
    EXPECT_EQ (fresh.heapBlocksInUse(), 0u);
}
} // namespace
