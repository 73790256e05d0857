/*
 * Checks port resistances and scattering matrices of the op-amp junctions in the drive circuits'
 * wave digital models against fixed numbers. The tests that look into a matrix read it through
 * entry() and expectFinite(), after the constructor, prepare() or a parameter setter has brought
 * the circuit to known values. The later tests cover pots at their ends, allocation during
 * recomputation, and which setter calls rebuild the matrix.
 */
#include <gtest/gtest.h>

#include <thrum/processors/drive/FlapjackWDF.h>
#include <thrum/processors/drive/KingOfToneOverdrive.h>
#include <thrum/processors/drive/MXRDistWDF.h>
#include <thrum/processors/drive/MouseDriveWDF.h>
#include <thrum/processors/tone/TubeScreamerToneWDF.h>
#include <thrum/processors/drive/TubeScreamerWDF.h>
#include <thrum/processors/drive/ZenDriveWDF.h>

#include <support/AllocationCounter.h>

using namespace ferrox;
using namespace ferrox::drive;
using wdft::IncidentPort;
using wdft::OutgoingPort;

namespace
{
// The outgoing port comes first: entry (S, 9, 0) is the share of the wave entering at port 0 that
// leaves at port 9.
template <typename Matrix>
float entry (const Matrix& S, int outgoing, int incident)
{
    return S.get (OutgoingPort { outgoing }, IncidentPort { incident });
}

// A failing ASSERT_TRUE leaves only this function, so the calling test carries on after the first
// bad entry.
template <typename Matrix>
void expectFinite (const Matrix& S)
{
    for (int i = 0; i < Matrix::numPorts; ++i)
        for (int j = 0; j < Matrix::numPorts; ++j)
            ASSERT_TRUE (std::isfinite (entry (S, i, j))) << "S(" << i << ", " << j << ")";
}

/** Up-port resistances of the op-amp networks with their construction values at 48 kHz. */
TEST (OpAmpScattering, UpPortResistancesMatchTheCircuits)
{
    TubeScreamerWDF ts;
    EXPECT_NEAR (ts.opAmp.wdf.R, 497.1e3f, 0.1e3f);
    EXPECT_NEAR (ts.P1.wdf.R, 10.41f, 0.01f);

    MXRDistWDF mxr;
    mxr.prepare (48000.0f);
    mxr.setDistortion (0.5f);
    // The subtracted term is the 47 nF capacitor's resistance 1 / (2 C fs), about 222 Ohm at 48
    // kHz. Left in, it would exceed the 100 Ohm tolerance.
    EXPECT_NEAR (mxr.RC3.wdf.R - 1.0f / (2.0f * 47.0e-9f * 48000.0f), 29.2e3f, 0.1e3f);
    EXPECT_NEAR (mxr.opAmp.wdf.R, -0.026f, 0.001f) << "the op-amp drives the up port: a small negative resistance";

    KingOfToneOverdrive kot;
    EXPECT_NEAR (kot.Vin.wdf.R, 10104.167f, 0.01f);
    EXPECT_NEAR (kot.opAmp.wdf.R, 512721.0f, 1.0f);

    ZenDriveWDF zen;
    zen.updateElements (0.5f, 0.5f);
    EXPECT_NEAR (zen.Vvoice.wdf.R, 6104.1667f, 0.01f);
    EXPECT_NEAR (zen.P1.wdf.R, 22.16f, 0.01f);
    EXPECT_NEAR (zen.opAmp.wdf.R, 616517.0f, 1.0f);

    MouseDriveWDF mouse;
    EXPECT_NEAR (mouse.opAmp.wdf.R, -0.0877f, 0.0005f);
    EXPECT_FLOAT_EQ (mouse.opAmp.wdf.G, 1.0f / mouse.opAmp.wdf.R);
}

TEST (OpAmpScattering, UpPortIsReflectionFreeAndOtherwiseDerived)
{
    TubeScreamerWDF ts;
    // A reflection-free port returns nothing of its own incident wave, so its diagonal entry is
    // compared with exactly 0. The up port is port 0 here and port 3 in the mouse circuit.
    EXPECT_EQ (entry (ts.opAmp.S, 0, 0), 0.0f);
    // The input branch sees the op-amp only through 1 GOhm: it reflects nearly everything.
    EXPECT_NEAR (entry (ts.opAmp.S, 1, 1), 1.0f, 1.0e-3f);
    expectFinite (ts.opAmp.S);

    MouseDriveWDF mouse;
    EXPECT_EQ (entry (mouse.opAmp.S, 3, 3), 0.0f);
    expectFinite (mouse.opAmp.S);
}

/** Flapjack's ten-port junction at the defaults: drive value 0.0625, presence 0.5, low cut 100 Hz. */
TEST (OpAmpScattering, FlapjackMatrixCheckValues)
{
    FlapjackWDF circuit;
    circuit.prepare (48000.0);
    circuit.setParameters (0.0625f, 0.5f, 100.0f);

    const auto& S = circuit.root.S;
    EXPECT_NEAR (entry (S, 9, 0), 38.1f, 0.1f);
    EXPECT_NEAR (entry (S, 9, 9), -0.602f, 0.001f);
    EXPECT_NEAR (entry (S, 5, 5), 0.874f, 0.001f);
    EXPECT_NEAR (entry (S, 1, 1), -0.994f, 0.001f);
}

TEST (OpAmpScattering, FlapjackStaysFiniteWithZeroOhmPotEnds)
{
    for (const auto presence : { 0.0f, 1.0f })
    {
        FlapjackWDF circuit;
        circuit.prepare (48000.0);
        circuit.setParameters (0.0f, presence, 20.0f);
        SCOPED_TRACE (presence);
        expectFinite (circuit.root.S);

        // 4800 samples are 0.1 s at 48 kHz, with a sine of about 993 Hz.
        for (int n = 0; n < 4800; ++n)
            ASSERT_TRUE (std::isfinite (circuit.process (0.5f * std::sin (0.13f * (float) n), 1)));
    }
}

TEST (OpAmpScattering, RecomputationAllocatesNothing)
{
    FlapjackWDF flapjack;
    MXRDistWDF mxr;
    flapjack.prepare (48000.0);

    // Only the two setters run inside the counted lambda; construction and prepare() come before
    // it.
    const auto allocations = test::countAllocations ([&] {
        flapjack.setParameters (0.3f, 0.7f, 200.0f);
        mxr.setDistortion (0.9f);
    });
    EXPECT_EQ (allocations, 0);
}

TEST (OpAmpScattering, FlapjackSetParametersRecomputesEvenWhenUnchanged)
{
    FlapjackWDF circuit;
    circuit.prepare (48000.0);
    circuit.setParameters (0.0625f, 0.5f, 100.0f);
    const auto before = entry (circuit.root.S, 9, 0);

    // The 0 is a marker: a recomputation brings the entry back to exactly its former value,
    // otherwise the 0 stays.
    circuit.root.S.set (OutgoingPort { 9 }, IncidentPort { 0 }, 0.0f);
    circuit.setParameters (0.0625f, 0.5f, 100.0f);
    EXPECT_EQ (entry (circuit.root.S, 9, 0), before);

    // An unchanged netlist value recomputes nothing.
    circuit.root.S.set (OutgoingPort { 9 }, IncidentPort { 0 }, 0.0f);
    // This relies on R3 already holding 100 kOhm. The change to 120 kOhm then rebuilds the matrix
    // and wipes the marker.
    circuit.R3.setResistance (100.0e3f);
    EXPECT_EQ (entry (circuit.root.S, 9, 0), 0.0f);
    circuit.R3.setResistance (120.0e3f);
    EXPECT_NE (entry (circuit.root.S, 9, 0), 0.0f);
}
} // namespace
