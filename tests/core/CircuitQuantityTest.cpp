/*
 * Checks how a circuit value is turned into text, kept within its limits and handed from the
 * viewer to the audio thread. The hand-over is played out on a single thread: an edit stores the
 * value and raises needsUpdate, then a pass over the list lowers the flag and calls the setter.
 */
#include <gtest/gtest.h>
#include <thrum/core/CircuitQuantity.h>

#include <limits>

using netlist::CircuitQuantity;
using Type = CircuitQuantity::Type;

namespace
{
CircuitQuantity makeQuantity (Type type, float value, CircuitQuantity::Setter setter = [] (const CircuitQuantity&) {})
{
    CircuitQuantity q { 1.0f, 1.0e-15f, 1.0e7f, type, "X1", std::move (setter) };
    q.value = value;
    return q;
}

juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }
} // namespace

TEST (CircuitQuantity, DisplayTextChoosesPrefixAndRoundsToOneDecimal)
{
    struct Case
    {
        Type type;
        float value;
        const char* expected;
    };
    // The symbols are spelled as UTF-8 bytes. The micro case splits its literal because F is a hex
    // digit and would otherwise be read as part of the escape before it.
    const Case cases[] = {
        { Type::Resistance, 4700.0f, "4.7 k\xce\xa9" },
        { Type::Resistance, 100.0f, "100.0 \xce\xa9" },
        { Type::Resistance, 2.0e6f, "2.0 M\xce\xa9" },
        { Type::Capacitance, 4.7e-8f, "47.0 nF" },
        { Type::Capacitance, 2.2e-6f, "2.2 \xce\xbc" "F" },
        { Type::Capacitance, 0.001f, "1.0 mF" },
        { Type::Capacitance, 10.0f, "10.0 F" },
        { Type::Inductance, 0.5f, "500.0 mH" },
        { Type::Capacitance, 2.2e-10f, "220.0 pF" },
        // Just below a boundary rounds up but keeps the lower prefix.
        { Type::Resistance, 999.96f, "1000.0 \xce\xa9" },
        { Type::Capacitance, 0.99996f, "1000.0 mF" },
        // Exactly on a boundary takes the upper range.
        { Type::Resistance, 1000.0f, "1.0 k\xce\xa9" },
        { Type::Capacitance, 1.0e-9f, "1.0 nF" },
        { Type::Capacitance, 1.0f, "1.0 F" },
        // Out of the viewer's range (only from an unclamped state): bounded, readable.
        { Type::Resistance, 2.0e9f, "2.0 G\xce\xa9" },
    };
    for (const auto& c : cases)
    {
        const auto q = makeQuantity (c.type, c.value);
        EXPECT_EQ (netlist::toString (q), utf8 (c.expected)) << c.value;
    }
}

TEST (CircuitQuantity, StoredValuesAreClampedAndNonFiniteGiveTheDefault)
{
    CircuitQuantity q { 4.7e-8f, 1.0e-9f, 1.0e-6f, Type::Capacitance, "C3", [] (const CircuitQuantity&) {} };
    EXPECT_EQ (q.sanitiseStoredValue (2.2e-8f), 2.2e-8f);
    EXPECT_EQ (q.sanitiseStoredValue (0.0f), 1.0e-9f);
    EXPECT_EQ (q.sanitiseStoredValue (-5.0f), 1.0e-9f);
    EXPECT_EQ (q.sanitiseStoredValue (1.0f), 1.0e-6f);
    // Infinity gives the default 4.7e-8 and not the maximum 1.0e-6, unlike the finite 1.0 above,
    // which is merely too large.
    EXPECT_EQ (q.sanitiseStoredValue (std::numeric_limits<float>::quiet_NaN()), 4.7e-8f);
    EXPECT_EQ (q.sanitiseStoredValue (std::numeric_limits<float>::infinity()), 4.7e-8f);
}

TEST (CircuitQuantity, EditsBetweenBlocksReachTheSetterOnceWithTheLastValue)
{
    struct Owner
    {
        int calls = 0;
        float applied = 0.0f;
    } owner;

    netlist::CircuitQuantityList list;
    list.quantities.emplace_back (1000.0f, 10.0f, 1.0e6f, Type::Resistance, "R1",
                                  [&owner] (const CircuitQuantity& q) { ++owner.calls; owner.applied = q.value.load(); });
    // Moving records while the list grows keeps value, flag and setter.
    list.quantities.emplace_back (1.0e-6f, 1.0e-9f, 1.0e-3f, Type::Capacitance, "C1", [] (const CircuitQuantity&) {});
    // Taken after the last emplace_back, since growing the list may move the records and leave an
    // earlier reference dangling.
    auto& r1 = list.quantities.front();

    // Viewer: two edits before the next block.
    r1.value = 2200.0f;
    r1.needsUpdate = true;
    r1.value = 4700.0f;
    r1.needsUpdate = true;

    // Audio thread, once per block.
    const auto applyPending = [&list]
    {
        for (auto& q : list.quantities)
        {
            // A failed exchange overwrites expected with the flag's current value, so it is set
            // afresh for each record. The flag falls before the setter runs, so an edit made
            // meanwhile raises it again for the next pass.
            auto expected = true;
            if (q.needsUpdate.compare_exchange_strong (expected, false))
                q.setter (q);
        }
    };
    applyPending();
    applyPending();

    EXPECT_EQ (owner.calls, 1);
    EXPECT_EQ (owner.applied, 4700.0f);
    EXPECT_EQ (r1.name, "R1");
    EXPECT_EQ (r1.defaultValue, 1000.0f);
}
