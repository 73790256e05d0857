#include <thrum/processors/tone/AmpIRFileTree.h>
#include <thrum/processors/tone/AmpIRs.h>

#include <benchmark/benchmark.h>

namespace
{
/**
    A user IR folder of 3000 files: 20 folders of 10 sub-folders of 15 files,
    names in scrambled order. Made once, removed at exit.
*/
struct GeneratedIRFolder
{
    GeneratedIRFolder()
    {
        juce::Random random { 51 };
        for (int a = 0; a < 20; ++a)
            for (int b = 0; b < 10; ++b)
                for (int f = 0; f < 15; ++f)
                {
                    const auto name = juce::String::toHexString (random.nextInt()) + (f % 3 == 0 ? ".WAV" : ".wav");
                    auto file = root.getChildFile ("Brand " + juce::String (19 - a)).getChildFile ("Cab " + juce::String (b)).getChildFile (name);
                    file.getParentDirectory().createDirectory();
                    file.create();
                }
    }

    ~GeneratedIRFolder() { root.deleteRecursively(); }

    static constexpr int numFiles = 3000;
    juce::File root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("user_ir_scan", "");
};

GeneratedIRFolder& generatedFolder()
{
    static GeneratedIRFolder folder;
    return folder;
}

/** The selector's rescan on a change of the folder setting, on the message thread: scan, then the nested menu. */
void userIRScanAndMenu (benchmark::State& state)
{
    auto& folder = generatedFolder();
    AmpIRs irs;
    const auto wildcard = irs.formatManager.getWildcardForAllFormats();
    AmpIRFileUtils::IRFileTree tree;

    for (auto _ : state)
    {
        tree.scan (folder.root, wildcard);
        int menuID = 4;
        auto menu = AmpIRFileUtils::IRFileTree::createPopupMenu (menuID, tree.nodes, irs, nullptr);
        benchmark::DoNotOptimize (menu);
    }

    if (tree.getLeafCount() != GeneratedIRFolder::numFiles)
        state.SkipWithError ("the scan missed files");
}
} // namespace

BENCHMARK (userIRScanAndMenu)->Name ("UserIRs/ScanAndMenu/3000Files")->Unit (benchmark::kMillisecond);
