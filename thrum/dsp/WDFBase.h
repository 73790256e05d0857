#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

/**
    Wave-digital-filter elements.

    A circuit is a compile-time tree of element objects: one-ports at the
    leaves, adaptors in between and exactly one root at the top. Wave
    propagation (incident / reflected) is inlined through the templates; only
    impedance bookkeeping is virtual, because it runs on value changes, not per
    sample.

    Voltage waves are used throughout. For a port of resistance R, voltage v
    and current i flowing into the element:
        a = v + R i   (wave into the element, from the element above)
        b = v - R i   (wave out of the element, sent up)
    so v = (a + b) / 2 and i = (a - b) / (2 R).
*/
namespace ferrox::wdft
{
/**
    Common part of every element: the link to the adaptor above and the
    impedance-change plumbing. A value change recomputes this element's port
    resistance and then every adaptor up to the root, so the whole tree stays
    matched.
*/
class BaseWDF
{
public:
    BaseWDF() = default;
    BaseWDF (const BaseWDF&) = delete;
    BaseWDF& operator= (const BaseWDF&) = delete;

    virtual ~BaseWDF() = default;

    /** Recomputes this element's R and G (and what depends on them) from its values and its children. */
    virtual void calcImpedance() = 0;

    /** Recomputes this element, then tells the parent, unless propagation is switched off here. */
    virtual void propagateImpedanceChange()
    {
        if (dontPropagateImpedance)
            return;

        calcImpedance();

        if (parent != nullptr)
            parent->propagateImpedanceChange();
    }

    /** Called by the adaptor or root that takes this element as a child. */
    void connectToParent (BaseWDF* newParent) noexcept { parent = newParent; }

    BaseWDF* parent = nullptr;

    /** Lets a processor batch several value changes: changes below this element stop here. */
    bool dontPropagateImpedance = false;

protected:
    /**
        Value setters share this: an unchanged value (the common case when
        parameters are re-applied every block) recomputes nothing. NaN compares
        unequal, so it is stored like any change.
    */
    template <typename ValueType>
    void changeValue (ValueType& storedValue, ValueType newValue)
    {
        if (newValue == storedValue)
            return;

        storedValue = newValue;
        propagateImpedanceChange();
    }
};

/** A root has nothing above it: an impedance change only recomputes the root itself. */
class RootWDF : public BaseWDF
{
public:
    void propagateImpedanceChange() override { calcImpedance(); }
};

/** The wave record every element keeps for its own port. */
template <typename T>
struct WDFMembers
{
    T R = (T) 1.0e-9; // port resistance
    T G = (T) 1.0e9; // port conductance, 1 / R
    T a = (T) 0; // last incident wave, received from above
    T b = (T) 0; // last reflected wave, sent up
};

/** Voltage across an element's port, from its last waves. */
template <typename ElementType>
inline auto voltage (const ElementType& element) noexcept
{
    return (element.wdf.a + element.wdf.b) / 2;
}

/** Current into an element's port, from its last waves. */
template <typename ElementType>
inline auto current (const ElementType& element) noexcept
{
    return (element.wdf.a - element.wdf.b) / (2 * element.wdf.R);
}

namespace detail
{
    /** Calls f (element, std::integral_constant<int, k>) for every element of a tuple of references, in order. */
    template <typename Tuple, typename Function, size_t... k>
    inline void forEachInTuple (Tuple& tuple, Function&& f, std::index_sequence<k...>)
    {
        (f (std::get<k> (tuple), std::integral_constant<int, (int) k> {}), ...);
    }

    template <typename Tuple, typename Function>
    inline void forEachInTuple (Tuple& tuple, Function&& f)
    {
        forEachInTuple (tuple, std::forward<Function> (f), std::make_index_sequence<std::tuple_size_v<std::remove_const_t<Tuple>>> {});
    }
} // namespace detail
} // namespace ferrox::wdft
