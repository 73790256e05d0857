// Tallow's curve as state text (the "graph" state hosts and the editor send):
// any bytes. A text that is rejected leaves the curve as it was; one that is
// accepted gives a curve that evaluates to finite values in 0..1 and writes
// itself back as a text that reads back to the same curve.
#include "support/FuzzCheck.h"

#include <tallow/Structures/src/Graph.hpp>

#include <cmath>
#include <cstdint>
#include <string>

using namespace TallowDISTRHO;

namespace
{
std::string curveText (Graph& graph) { return graph.toStateString(); }

void checkEvaluates (Graph& graph)
{
    for (int i = 0; i <= 64; ++i)
    {
        const float y = graph.evaluate ((float) i / 64.0f);
        FERROX_FUZZ_CHECK (std::isfinite (y));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static Graph graph;
    static const std::string initial = curveText (graph);

    // The state arrives as a C string: it ends at the first zero byte.
    const std::string text (reinterpret_cast<const char*> (data), size);
    const auto before = curveText (graph);

    if (graph.fromStateString (text.c_str()) == nullptr)
    {
        FERROX_FUZZ_CHECK (curveText (graph) == before);
        return 0;
    }

    checkEvaluates (graph);

    const auto written = curveText (graph);
    Graph copy;
    FERROX_FUZZ_CHECK (copy.fromStateString (written.c_str()) != nullptr);
    FERROX_FUZZ_CHECK (curveText (copy) == written);

    graph.fromStateString (initial.c_str());
    return 0;
}
