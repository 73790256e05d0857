#pragma once

#include <array>
#include <cassert>
#include <initializer_list>

#include "WDFBase.h"

namespace ferrox::wdft
{
/**
    Batches the value changes of one control update into a single
    recomputation of the junction above them.

    While the scope lives, every listed element and the junction have
    propagation switched off: a changed pot only stores its value, and a change
    arriving from below stops at the first listed adaptor. When the scope ends
    (also through an exception), each listed element in list order switches
    propagation back on and recomputes its own resistance from its values and
    children; then the junction recomputes once and tells its parent. The
    junction is thereby recomputed exactly once per scope, whether or not a
    value changed, which keeps the cost of a control update fixed.

    List the elements bottom-up (a pot before the adaptor that holds it).
    Holds at most maxElements pointers inline: no allocation.
*/
class DeferredImpedanceScope
{
public:
    static constexpr int maxElements = 8;

    DeferredImpedanceScope (std::initializer_list<BaseWDF*> deferredElements, BaseWDF& junctionAbove) noexcept
        : junction (junctionAbove)
    {
        assert ((int) deferredElements.size() <= maxElements);
        for (auto* element : deferredElements)
        {
            if (numElements == maxElements)
                break;
            elements[(size_t) numElements++] = element;
            element->dontPropagateImpedance = true;
        }
        junction.dontPropagateImpedance = true;
    }

    ~DeferredImpedanceScope()
    {
        for (int i = 0; i < numElements; ++i)
        {
            elements[(size_t) i]->dontPropagateImpedance = false;
            elements[(size_t) i]->calcImpedance();
        }

        junction.dontPropagateImpedance = false;
        junction.propagateImpedanceChange();
    }

    DeferredImpedanceScope (const DeferredImpedanceScope&) = delete;
    DeferredImpedanceScope& operator= (const DeferredImpedanceScope&) = delete;

private:
    std::array<BaseWDF*, (size_t) maxElements> elements {};
    int numElements = 0;
    BaseWDF& junction;
};
} // namespace ferrox::wdft
