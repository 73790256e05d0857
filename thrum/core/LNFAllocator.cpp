#include "LNFAllocator.h"

namespace ferrox
{
LNFAllocator::LNFAllocator()
{
    lookAndFeels.max_load_factor (1.0f);
    lookAndFeels.reserve (24);
}

LNFAllocator::~LNFAllocator()
{
    // Top-level windows are told their look-and-feel changed while the objects
    // still exist, so none keeps drawing with one that is about to be deleted.
    juce::Desktop::getInstance().setDefaultLookAndFeel (nullptr);
    lookAndFeels.clear();
}
} // namespace ferrox
