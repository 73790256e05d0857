/*
 * Turns folders of real and fake audio files into a numbered popup menu and checks the nesting,
 * the order, the IDs and the way back from an index to its file. Each test writes into its own
 * temporary folder, scans it into one tree and reads the result as menu lines or through the index
 * lookups. The scan stores the nodes that both the menu and the lookups read, so it comes first in
 * each test. Failed scans, rescans, links that loop and files outside the root are covered too.
 */
#include "UserIRFolder.h"

#include <thrum/processors/tone/AmpIRFileTree.h>
#include <thrum/processors/tone/AmpIRs.h>

#include <thread>

using ferrox::test::describeMenu;

namespace
{
struct AmpIRFileTreeTest : ::testing::Test
{
    // createPopupMenu counts up from the number it is given, so the first file gets firstID + 1.
    // With 4, the number of built-in IRs, the first file is item 5.
    juce::StringArray menuLines (int firstID = 0)
    {
        int menuID = firstID;
        return describeMenu (AmpIRFileUtils::IRFileTree::createPopupMenu (menuID, tree.nodes, irs, nullptr));
    }

    AmpIRs irs;
    // Read from irs during construction, so it has to stay declared below irs: members are built
    // in declaration order.
    const juce::String wildcard = irs.formatManager.getWildcardForAllFormats();
    ferrox::test::UserIRFolder folder;
    AmpIRFileUtils::IRFileTree tree;
};
} // namespace

TEST_F (AmpIRFileTreeTest, GroupsFilesBySubFolderInMenuOrderAndNumbersThem)
{
    for (auto path : { "b.wav", "A.wav", "c.WAV", "Zed/z.wav", "Amps/Marshall/m.wav", "Cab.Pack/x.wav" })
        folder.addWav (path);
    // The names alone decide here: the .flac and .aif files hold nine bytes of text and still get
    // items, while notes.txt fails the wildcard.
    for (auto path : { "notes.txt", "alpha/y.flac", "Cab.Pack/x.aif" })
        folder.add (path, juce::MemoryBlock ("not audio", 9));

    ASSERT_TRUE (tree.scan (folder.root, wildcard));
    EXPECT_EQ (tree.getRootFolder(), folder.root);

    // Sub-folders first, capitals before small letters; then files by path
    // ignoring case; a folder's extension is dropped; equal stems both show.
    EXPECT_EQ (menuLines (4),
               juce::StringArray ({ "Amps/",
                                    "  Marshall/",
                                    "    m (5)",
                                    "Cab/",
                                    "  x (6)",
                                    "  x (7)",
                                    "Zed/",
                                    "  z (8)",
                                    "alpha/",
                                    "  y (9)",
                                    "A (10)",
                                    "b (11)",
                                    "c (12)" }));

    // The numbers follow the menu from the top: x.aif sorts before x.wav.
    EXPECT_EQ (tree.getLeafCount(), 8);
    // Since the menu above starts at 5, a leaf's index is its menu ID less 5: x.aif is item 6 and
    // index 1.
    const juce::StringArray inOrder { "Amps/Marshall/m.wav", "Cab.Pack/x.aif", "Cab.Pack/x.wav", "Zed/z.wav", "alpha/y.flac", "A.wav", "b.wav", "c.WAV" };
    for (int i = 0; i < inOrder.size(); ++i)
    {
        const auto file = folder.root.getChildFile (inOrder[i]);
        EXPECT_EQ (tree.findFile (i), std::optional<juce::File> (file)) << i;
        EXPECT_EQ (tree.indexOf (file), i);
    }
    EXPECT_EQ (tree.indexOf (folder.root.getChildFile ("B.WAV")), 6) << "paths compared ignoring case";
    // Eight leaves take the indices 0 to 7, so 8 is the first one without a file.
    EXPECT_EQ (tree.findFile (8), std::nullopt);
    EXPECT_EQ (tree.indexOf (folder.root.getChildFile ("notes.txt")), -1);
}

TEST_F (AmpIRFileTreeTest, RescansReplaceTheTreeAndAMissingFolderKeepsIt)
{
    folder.addWav ("one.wav");
    const auto two = folder.addWav ("two.wav");
    const auto three = folder.addWav ("three.wav");
    ASSERT_TRUE (tree.scan (folder.root, wildcard));
    EXPECT_EQ (tree.getLeafCount(), 3);

    // A file deleted after the scan has no item; the ones after it move up one ID.
    ASSERT_TRUE (three.deleteFile());
    EXPECT_EQ (menuLines (4), juce::StringArray ({ "one (5)", "two (6)" }));

    EXPECT_FALSE (tree.scan (folder.root.getChildFile ("missing"), wildcard));
    EXPECT_FALSE (tree.scan (two, wildcard)) << "a file is no folder";
    // Still three although three.wav is gone: the count comes from the last successful scan, and
    // only the menu leaves out files that no longer exist.
    EXPECT_EQ (tree.getLeafCount(), 3);
    EXPECT_EQ (tree.getRootFolder(), folder.root);

    const auto empty = folder.root.getChildFile ("empty");
    ASSERT_TRUE (empty.createDirectory());
    // An empty folder is a successful scan, unlike a missing one, so it does replace the old
    // nodes.
    ASSERT_TRUE (tree.scan (empty, wildcard));
    EXPECT_EQ (tree.getLeafCount(), 0);
    EXPECT_TRUE (tree.nodes.empty());
}

TEST_F (AmpIRFileTreeTest, LinksBackUpTheTreeAreNotFollowedInCircles)
{
    folder.addWav ("top.wav");
    folder.addWav ("sub/inner.wav");
    folder.addWav ("sub/deeper/deepest.wav");

    // Links to the root, to the folder itself and from deeper down would make
    // an endless walk, exponential with several links.
    const auto sub = folder.root.getChildFile ("sub");
    ASSERT_TRUE (folder.root.createSymbolicLink (sub.getChildFile ("up"), true));
    ASSERT_TRUE (sub.createSymbolicLink (sub.getChildFile ("self"), true));
    ASSERT_TRUE (folder.root.createSymbolicLink (sub.getChildFile ("deeper/back"), true));

    std::atomic<bool> done { false };
    // A walk that never ends cannot be stopped from outside, so this thread gives it 200 waits of
    // 50 ms, about ten seconds, and then ends the whole process. The flag is atomic because both
    // threads use it.
    std::thread watchdog ([&done]
                          {
                              for (int i = 0; i < 200 && ! done; ++i)
                                  std::this_thread::sleep_for (std::chrono::milliseconds (50));
                              if (! done)
                                  std::abort(); // the walk ran away
                          });
    const auto scanned = tree.scan (folder.root, wildcard);
    done = true;
    // Joined before the assertion, which leaves the test when it fails: destroying a thread that
    // is still joinable would terminate the process.
    watchdog.join();
    ASSERT_TRUE (scanned);

    juce::StringArray names;
    for (int i = 0; i < tree.getLeafCount(); ++i)
        names.add (tree.findFile (i)->getFileName());
    // Sorted because the tree lists sub-folders first. A file reached a second time through a link
    // would appear twice in the joined names.
    names.sort (true);
    EXPECT_EQ (names.joinIntoString (" "), "deepest.wav inner.wav top.wav");
}

TEST_F (AmpIRFileTreeTest, AFileOutsideTheRootStopsAtTheFileSystemRoot)
{
    ASSERT_TRUE (tree.scan (folder.root, wildcard));
    // Climbing the parents of this file never meets the scanned root, so the climb has to end at
    // "/" and leaves the folders "elsewhere" and "cabs" in the tree.
    auto* leaf = tree.insertElement (juce::File ("/elsewhere/cabs/x.wav"));
    ASSERT_NE (leaf, nullptr);
    EXPECT_EQ (menuLines(), juce::StringArray ({ "elsewhere/", "  cabs/" })) << "the file does not exist: no item";
}
