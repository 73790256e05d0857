#include "Circuits.h"

// The layouts of the embedded schematics, one function a drawing. Each
// places the circuit's nodes on the sheet and draws its parts between
// them. Editable components are labelled with their netlist names, which
// drawSchematic checks against the circuit's element table; fixed parts
// (pots, diodes, supplies, transistors) carry the names their circuits'
// descriptions use, or none. Signals run left to right, ground symbols hang
// at the bottom of their branches, and feedback networks sit above or below
// the op-amp they close. Only circuits with an op-amp draw one.

namespace schematic
{
namespace
{
constexpr auto R = Symbol::resistor;
constexpr auto VR = Symbol::variableResistor;
constexpr auto C = Symbol::capacitor;
constexpr auto L = Symbol::inductor;
constexpr auto D = Symbol::diodePair;

/** A part from a point straight down to a ground symbol at groundY. */
void toGround (Sheet& s, Symbol symbol, const std::string& label, const std::string& from, int groundY, Side side = Side::automatic)
{
    const auto p = s.at (from);
    const auto g = from + "/" + label;
    s.point (g, p.x, groundY);
    s.part (symbol, label, from, g, side);
    s.ground (g);
}

/** Two parts in series from a point straight down to ground: the first to middleY, the second on to groundY. */
void seriesToGround (Sheet& s, Symbol first, const std::string& firstLabel, Symbol second, const std::string& secondLabel,
                     const std::string& from, int middleY, int groundY, Side side = Side::automatic)
{
    const auto p = s.at (from);
    const auto m = from + "/" + firstLabel;
    s.point (m, p.x, middleY);
    s.part (first, firstLabel, from, m, side);
    toGround (s, second, secondLabel, m, groundY, side);
}

/** A part from a point straight up to a supply rail at railY. */
void toSupply (Sheet& s, Symbol symbol, const std::string& label, const std::string& from, int railY, const std::string& supply,
               Side side = Side::automatic)
{
    const auto p = s.at (from);
    const auto r = from + "/" + label;
    s.point (r, p.x, railY);
    s.part (symbol, label, from, r, side);
    s.supply (r, supply);
}

/**
    Two parts side by side between the same two nodes: a rectangle whose
    left and right sides are wires at x1 and x2, with the first part along
    y1 and the second along y2. The nodes are the rectangle's corners
    (name + ".1" to ".4": top left, top right, bottom left, bottom right).
*/
void parallelRows (Sheet& s, const std::string& name, int x1, int x2, int y1, int y2, Symbol first, const std::string& firstLabel,
                   Symbol second, const std::string& secondLabel, Side firstSide = Side::above, Side secondSide = Side::below)
{
    s.point (name + ".1", x1, y1);
    s.point (name + ".2", x2, y1);
    s.point (name + ".3", x1, y2);
    s.point (name + ".4", x2, y2);
    s.wire ({ name + ".1", name + ".3" });
    s.wire ({ name + ".2", name + ".4" });
    s.part (first, firstLabel, name + ".1", name + ".2", firstSide);
    s.part (second, secondLabel, name + ".3", name + ".4", secondSide);
}

/** The same as parallelRows turned upright: the parts run down columns x1 and x2 between y1 and y2. */
void parallelColumns (Sheet& s, const std::string& name, int x1, int x2, int y1, int y2, Symbol first, const std::string& firstLabel,
                      Symbol second, const std::string& secondLabel, Side firstSide = Side::left, Side secondSide = Side::right)
{
    s.point (name + ".1", x1, y1);
    s.point (name + ".2", x2, y1);
    s.point (name + ".3", x1, y2);
    s.point (name + ".4", x2, y2);
    s.wire ({ name + ".1", name + ".2" });
    s.wire ({ name + ".3", name + ".4" });
    s.part (first, firstLabel, name + ".1", name + ".3", firstSide);
    s.part (second, secondLabel, name + ".2", name + ".4", secondSide);
}

//==============================================================================
/** Tube Screamer clipping stage: a non-inverting gain stage with the diodes in its feedback loop. */
Sheet tubeScreamerDrive()
{
    Sheet s (500, 280);
    s.opAmp ("U1", 300, 80);
    s.point ("IN", 30, 65);
    s.point ("P", 130, 65);
    s.point ("N", 200, 95);
    s.point ("FB", 250, 95);
    s.point ("O", 400, 80);
    s.point ("L", 440, 80);
    s.point ("OUT", 470, 80);

    s.terminal ("IN", "IN", Side::above);
    s.part (C, "C2", "IN", "P");
    s.wire ({ "P", "U1.+" });
    toGround (s, R, "R5", "P", 160);

    s.wire ({ "U1.-", "FB", "N" });
    seriesToGround (s, R, "R4", C, "C3", "N", 165, 235, Side::left);

    // The feedback network, from the inverting input down and across to the output.
    s.point ("F1", 250, 140);
    s.point ("F2", 250, 185);
    s.point ("F3", 250, 235);
    s.point ("O1", 400, 140);
    s.point ("O2", 400, 185);
    s.point ("O3", 400, 235);
    s.wire ({ "FB", "F1", "F2", "F3" });
    s.wire ({ "O", "O1", "O2", "O3" });
    s.part (VR, "R_gain", "F1", "O1");
    s.part (C, "C4", "F2", "O2");
    s.part (D, "D1/D2", "F3", "O3");

    s.wire ({ "U1.out", "O", "L", "OUT" });
    toGround (s, R, "RL", "L", 160);
    s.terminal ("OUT", "OUT", Side::above);
    return s;
}

/** Tube Screamer tone and output section: the tone pot between the op-amp's inputs, its wiper to ground through R8 and C6. */
Sheet tubeScreamerTone()
{
    Sheet s (620, 320);
    s.opAmp ("U1", 330, 95);
    s.point ("IN", 30, 80);
    s.point ("P1", 100, 80);
    s.point ("P", 150, 80);
    s.point ("W", 150, 170);
    s.point ("NB", 260, 170);
    s.point ("N", 260, 110);
    s.point ("F", 260, 230);
    s.point ("FO", 420, 230);
    s.point ("O", 420, 95);
    s.point ("M", 490, 95);
    s.point ("K", 550, 95);
    s.point ("OUT", 590, 95);

    s.terminal ("IN", "IN", Side::above);
    s.part (R, "R7", "IN", "P1");
    s.wire ({ "P1", "P", "U1.+" });
    toGround (s, C, "C5", "P1", 150, Side::left);
    toSupply (s, R, "R9", "P", 30, "+4.5V");

    // The tone pot's two legs, joined at the wiper.
    s.part (R, "R_toneA", "P", "W", Side::right);
    s.part (R, "R_toneB", "W", "NB");
    seriesToGround (s, R, "R8", C, "C6", "W", 230, 290, Side::left);
    s.wire ({ "U1.-", "N", "NB", "F" });

    s.part (R, "R11", "F", "FO");
    s.wire ({ "U1.out", "O", "FO" });
    s.part (R, "R12", "O", "M");
    s.part (C, "C7", "M", "K");
    s.wire ({ "K", "OUT" });
    toGround (s, R, "RL", "K", 170);
    s.terminal ("OUT", "OUT", Side::above);
    return s;
}

/** Distortion Plus: an op-amp gain stage set by the distortion pot, into a diode clipper. */
Sheet mxrDistortion()
{
    Sheet s (720, 300);
    s.opAmp ("U1", 320, 95);
    s.point ("IN", 30, 80);
    s.point ("I0", 70, 80);
    s.point ("I1", 150, 80);
    s.point ("P", 220, 80);
    s.point ("N", 240, 110);
    s.point ("FB", 280, 110);
    s.point ("F1", 280, 240);
    s.point ("O", 410, 95);
    s.point ("O1", 410, 240);
    s.point ("M", 480, 95);
    s.point ("K", 540, 95);
    s.point ("K2", 600, 95);
    s.point ("K3", 670, 95);
    s.point ("OUT", 705, 95);

    s.terminal ("IN", "IN", Side::above);
    s.wire ({ "IN", "I0" });
    toGround (s, C, "C1", "I0", 160, Side::left);
    s.part (R, "R1", "I0", "I1");
    s.part (C, "C2", "I1", "P");
    s.wire ({ "P", "U1.+" });
    toSupply (s, R, "R2", "P", 25, "+4.5V");

    s.wire ({ "U1.-", "FB", "N" });
    seriesToGround (s, VR, "R_dist", C, "C3", "N", 185, 250, Side::left);
    s.wire ({ "FB", "F1" });
    s.part (R, "R4", "F1", "O1");
    s.wire ({ "U1.out", "O", "O1" });

    s.part (R, "R5", "O", "M");
    s.part (C, "C4", "M", "K");
    s.wire ({ "K", "K2", "K3", "OUT" });
    toGround (s, C, "C5", "K", 175);
    toGround (s, D, "D1/D2", "K2", 175);
    toGround (s, R, "RL", "K3", 175);
    s.terminal ("OUT", "OUT", Side::above);
    return s;
}

/** Tone King: the first stage's drive network around U1, the diode-clipped second stage U2 and the output clipper. */
Sheet kingOfTone()
{
    Sheet s (760, 340);
    // First stage: input high-pass, then a non-inverting stage whose ground legs and feedback shape the drive.
    s.opAmp ("U1", 240, 125);
    s.point ("IN", 20, 110);
    s.point ("A", 90, 110);
    s.point ("N1", 130, 140);
    s.point ("L2", 165, 140);
    s.point ("FB1", 200, 140);
    s.point ("F1", 200, 230);
    s.point ("F2", 265, 230);
    s.point ("F3", 200, 285);
    s.point ("O1", 330, 125);
    s.point ("O1a", 330, 230);
    s.point ("O1b", 330, 285);

    s.terminal ("IN", "IN", Side::above);
    s.part (C, "C3", "IN", "A");
    s.wire ({ "A", "U1.+" });
    toGround (s, R, "R4", "A", 190, Side::left);
    s.wire ({ "U1.-", "FB1", "L2", "N1" });
    seriesToGround (s, R, "R7", C, "C5", "N1", 195, 250, Side::left);
    seriesToGround (s, R, "R8", C, "C6", "L2", 195, 250, Side::right);
    s.wire ({ "FB1", "F1", "F3" });
    s.part (R, "R6", "F1", "F2");
    s.part (VR, "R_drive", "F2", "O1a");
    s.part (C, "C4", "F3", "O1b");
    s.wire ({ "U1.out", "O1", "O1a", "O1b" });

    // Second stage: biased at 4.5 V, with R10 and the diode branch R11 + D1/D2 in its feedback.
    s.opAmp ("U2", 560, 110);
    s.point ("S1", 360, 125);
    s.point ("N2", 500, 125);
    s.point ("M2", 430, 125);
    s.point ("P2", 520, 95);
    s.point ("P2s", 520, 50);
    s.point ("G1", 500, 200);
    s.point ("G2", 500, 265);
    s.point ("G3", 570, 265);
    s.point ("O2", 650, 110);
    s.point ("O2a", 650, 200);
    s.point ("O2b", 650, 265);
    s.wire ({ "O1", "S1" });
    s.part (R, "R9", "S1", "M2");
    s.part (C, "C7", "M2", "N2");
    s.wire ({ "N2", "U2.-" });
    s.wire ({ "U2.+", "P2", "P2s" });
    s.supply ("P2s", "+4.5V");
    s.wire ({ "N2", "G1", "G2" });
    s.part (R, "R10", "G1", "O2a");
    s.part (R, "R11", "G2", "G3");
    s.part (D, "D1/D2", "G3", "O2b");
    s.wire ({ "U2.out", "O2", "O2a", "O2b" });

    // Output clipper.
    s.point ("K", 715, 110);
    s.point ("OUT", 745, 110);
    s.part (R, "R12", "O2", "K");
    toGround (s, D, "D3/D4", "K", 190, Side::left);
    s.wire ({ "K", "OUT" });
    s.terminal ("OUT", "OUT", Side::above);
    return s;
}

/** Yen Drive: one op-amp stage biased at 4.5 V, the voice leg on its inverting input, gain pot and diodes in its feedback. */
Sheet zenDrive()
{
    Sheet s (300, 420);
    s.opAmp ("U1", 170, 195);
    s.point ("IN", 20, 180);
    s.point ("P", 80, 180);
    s.point ("N", 100, 210);
    s.point ("FB", 148, 210);
    s.point ("F1", 148, 265);
    s.point ("F2", 148, 310);
    s.point ("F3", 148, 360);
    s.point ("O", 250, 195);
    s.point ("O1", 250, 265);
    s.point ("O2", 250, 310);
    s.point ("O3", 250, 360);
    s.point ("OUT", 250, 130);

    s.terminal ("IN", "IN", Side::above);
    s.part (C, "C3", "IN", "P");
    s.wire ({ "P", "U1.+" });
    toSupply (s, R, "R4", "P", 70, "+4.5V");

    // The voice leg returns to the 4.5 V reference, not to ground.
    s.wire ({ "U1.-", "FB", "N" });
    s.point ("NV", 100, 280);
    s.point ("NS", 100, 350);
    s.part (VR, "R_voice", "N", "NV", Side::left);
    s.part (C, "C5", "NV", "NS", Side::left);
    s.supply ("NS", "+4.5V", Side::below);

    s.wire ({ "FB", "F1", "F2", "F3" });
    s.wire ({ "U1.out", "O", "O1", "O2", "O3" });
    s.part (VR, "R_gain", "F1", "O1");
    s.part (C, "C4", "F2", "O2");
    s.part (D, "D1/D2", "F3", "O3");

    s.point ("L", 285, 195);
    s.wire ({ "O", "L" });
    toGround (s, R, "RL", "L", 260, Side::left);
    s.wire ({ "O", "OUT" });
    s.terminal ("OUT", "OUT", Side::above);
    return s;
}

/** Mouse Drive: a non-inverting stage with two ground legs and the distortion pot in its feedback, into a diode clipper. */
Sheet procoRat()
{
    Sheet s (480, 320);
    s.opAmp ("U1", 260, 95);
    s.point ("IN", 20, 80);
    s.point ("J", 80, 80);
    s.point ("P", 140, 80);
    s.point ("N", 170, 110);
    s.point ("L2", 205, 110);
    s.point ("FB", 240, 110);
    s.point ("F1", 240, 205);
    s.point ("F2", 240, 260);
    s.point ("O", 350, 95);
    s.point ("O1", 350, 205);
    s.point ("O2", 350, 260);
    s.point ("M", 400, 95);
    s.point ("K", 440, 95);
    s.point ("OUT", 465, 95);

    s.terminal ("IN", "IN", Side::above);
    s.part (C, "C1", "IN", "J");
    s.part (R, "R3", "J", "P");
    s.wire ({ "P", "U1.+" });
    toSupply (s, R, "R2", "J", 25, "+4.5V");
    toGround (s, C, "C2", "P", 170, Side::left);

    s.wire ({ "U1.-", "FB", "L2", "N" });
    seriesToGround (s, R, "R4", C, "C5", "N", 170, 235, Side::left);
    seriesToGround (s, R, "R5", C, "C6", "L2", 170, 235, Side::right);
    s.wire ({ "FB", "F1", "F2" });
    s.part (VR, "R_dist", "F1", "O1");
    s.part (C, "C4", "F2", "O2");
    s.wire ({ "U1.out", "O", "O1", "O2" });

    s.part (R, "R6", "O", "M");
    s.part (C, "C7", "M", "K");
    toGround (s, D, "D1/D2", "K", 175, Side::left);
    s.wire ({ "K", "OUT" });
    s.terminal ("OUT", "OUT", Side::above);
    return s;
}

/** Flapjack: a non-inverting stage biased at 4.9 V, the presence network around its pot, the low-cut and level branch on the wiper. */
Sheet hotCake()
{
    Sheet s (520, 380);
    s.opAmp ("U1", 220, 100);
    s.point ("IN", 20, 85);
    s.point ("J", 80, 85);
    s.point ("P", 150, 85);
    s.point ("N", 170, 115);
    s.point ("NR", 190, 115);
    s.point ("FA", 190, 250);
    s.point ("F1", 250, 250);
    s.point ("FB", 300, 250);
    s.point ("FC", 400, 250);
    s.point ("O", 300, 100);
    s.point ("G1", 350, 100);
    s.point ("G", 400, 100);
    s.point ("W", 440, 175);
    s.point ("X", 480, 175);
    s.point ("OUT", 505, 175);

    s.terminal ("IN", "IN", Side::above);
    s.part (C, "C1", "IN", "J");
    s.part (R, "R2", "J", "P");
    s.wire ({ "P", "U1.+" });
    toSupply (s, R, "R1", "J", 30, "+4.9V");

    s.wire ({ "U1.-", "NR", "N" });
    seriesToGround (s, C, "C2", VR, "R_drive", "N", 175, 235, Side::left);
    s.wire ({ "NR", "FA" });
    s.part (R, "R3", "FA", "F1");
    s.wire ({ "F1", "FB", "FC" });
    seriesToGround (s, C, "C7", R, "R7", "F1", 295, 350, Side::left);

    s.wire ({ "U1.out", "O" });
    s.part (R, "R5", "O", "FB", Side::left);
    s.part (R, "R6", "O", "G1");
    s.wire ({ "G1", "G" });
    toGround (s, C, "C6", "G1", 150);
    s.pot ("R_presence", "G", "FC", "W");

    s.part (C, "C_lowcut", "W", "X");
    toGround (s, R, "R_level", "X", 250, Side::left);
    s.wire ({ "X", "OUT" });
    s.terminal ("OUT", "OUT", Side::above);
    return s;
}

//==============================================================================
/** Bassman tone stack: treble pot fed through C1, bass pot in series with the mid pot, the slope resistor R4 feeding C2 and C3. */
Sheet bassmanTone()
{
    Sheet s (360, 320);
    s.point ("IN", 30, 70);
    s.point ("I", 100, 70);
    s.point ("T1", 200, 70);
    s.point ("T2", 200, 160);
    s.point ("W", 240, 115);
    s.point ("OUT", 310, 115);
    s.point ("B", 100, 160);
    s.point ("B2", 100, 255);
    s.point ("M1", 200, 220);
    s.point ("M2", 200, 290);
    s.point ("A", 160, 255);

    s.terminal ("IN", "IN", Side::above);
    s.wire ({ "IN", "I" });
    s.part (C, "C1", "I", "T1");
    s.pot ("R_treble", "T1", "T2", "W");
    s.wire ({ "W", "OUT" });
    s.terminal ("OUT", "OUT", Side::above);

    s.part (R, "R4", "I", "B", Side::left);
    s.part (C, "C2", "B", "T2");
    s.part (VR, "R_bass", "T2", "M1");
    s.pot ("R_mid", "M1", "M2", "A");
    s.ground ("M2");
    s.wire ({ "B", "B2" });
    s.part (C, "C3", "B2", "A");
    return s;
}

/** Baxandall EQ: the treble pot between Cd and Ce with Rd and Re across its halves, the bass pot between Ra and Rb bridged by Cb and Cc. */
Sheet baxandallEq()
{
    Sheet s (500, 330);
    s.point ("IN", 20, 70);
    s.point ("N1", 120, 70);
    s.point ("TT", 220, 70);
    s.point ("TB", 340, 70);
    s.point ("TE", 400, 70);
    s.point ("TT2", 220, 120);
    s.point ("N2", 280, 120);
    s.point ("TB2", 340, 120);
    s.point ("O", 280, 150);
    s.point ("RLp", 440, 150);
    s.point ("OUT", 475, 150);
    s.point ("N4", 280, 200);
    s.point ("BT2", 220, 200);
    s.point ("BB2", 340, 200);
    s.point ("N1b", 120, 240);
    s.point ("BT", 220, 240);
    s.point ("BB", 340, 240);
    s.point ("BR", 400, 240);

    s.terminal ("IN", "IN", Side::above);
    s.part (C, "Ca", "IN", "N1");

    // Treble: Cd into the pot, Rd and Re across its halves, Ce to ground.
    s.part (C, "Cd", "N1", "TT");
    s.pot ("R_treble", "TT", "TB", "N2");
    s.wire ({ "TT", "TT2" });
    s.wire ({ "TB", "TB2" });
    s.part (R, "Rd", "TT2", "N2");
    s.part (R, "Re", "N2", "TB2");
    s.wire ({ "TB", "TE" });
    toGround (s, C, "Ce", "TE", 120);

    // Bass: Ra into the pot, Cb and Cc across its halves, Rb to ground; Rc from the wiper to the output.
    s.wire ({ "N1", "N1b" });
    s.part (R, "Ra", "N1b", "BT");
    s.pot ("R_bass", "BT", "BB", "N4");
    s.wire ({ "BT", "BT2" });
    s.wire ({ "BB", "BB2" });
    s.part (C, "Cb", "BT2", "N4", Side::below);
    s.part (C, "Cc", "N4", "BB2", Side::below);
    s.wire ({ "BB", "BR" });
    toGround (s, R, "Rb", "BR", 300);
    s.part (R, "Rc", "N4", "O");

    s.wire ({ "N2", "O", "RLp", "OUT" });
    toGround (s, R, "RL", "RLp", 230);
    s.terminal ("OUT", "OUT", Side::above);
    return s;
}

/** Treble Booster: an inverting stage with R22 in and R24 back, the treble pot between R21 and R23 coupled in through C14. */
Sheet trebleBooster()
{
    Sheet s (500, 240);
    s.opAmp ("U1", 300, 150, true);
    s.point ("IN", 20, 135);
    s.point ("I", 80, 135);
    s.point ("I2", 80, 60);
    s.point ("PA", 160, 60);
    s.point ("PB", 280, 60);
    s.point ("W", 220, 100);
    s.point ("N1", 220, 135);
    s.point ("N", 240, 135);
    s.point ("N2", 240, 100);
    s.point ("O", 380, 150);
    s.point ("OB", 380, 60);
    s.point ("O2", 380, 100);
    s.point ("Lp", 420, 150);
    s.point ("OUT", 465, 150);
    s.point ("PP", 270, 165);

    s.terminal ("IN", "IN", Side::above);
    s.wire ({ "IN", "I" });
    s.part (R, "R22", "I", "N1");
    s.wire ({ "N1", "N", "U1.-" });
    s.wire ({ "I", "I2" });
    s.part (R, "R21", "I2", "PA");
    s.pot ("R_treble", "PA", "PB", "W");
    s.part (C, "C14", "W", "N1", Side::left);
    s.part (R, "R23", "PB", "OB");
    s.wire ({ "N", "N2" });
    s.part (R, "R24", "N2", "O2");
    s.wire ({ "OB", "O2", "O" });

    s.wire ({ "U1.+", "PP" });
    s.ground ("PP");

    s.wire ({ "U1.out", "O", "Lp", "OUT" });
    toGround (s, R, "RL", "Lp", 215);
    s.terminal ("OUT", "OUT", Side::above);
    return s;
}

/** Bass Cleaner: R4 into C4, bridged by C3 in series with the clean pot. */
Sheet bassCleaner()
{
    Sheet s (360, 200);
    s.point ("IN", 20, 70);
    s.point ("M", 120, 70);
    s.point ("M2", 120, 140);
    s.point ("Q", 190, 140);
    s.point ("O2", 260, 140);
    s.point ("O", 260, 70);
    s.point ("OUT", 320, 70);

    s.terminal ("IN", "IN", Side::above);
    s.part (R, "R4", "IN", "M");
    s.part (C, "C4", "M", "O");
    s.wire ({ "M", "M2" });
    s.part (C, "C3", "M2", "Q", Side::below);
    s.part (VR, "R_clean", "Q", "O2", Side::below);
    s.wire ({ "O2", "O", "OUT" });
    s.terminal ("OUT", "OUT", Side::above);
    return s;
}

/** Muff Tone: the low-pass R8 and C8 and the high-pass C9 and R5 with the mids pot, blended by the tone pot. */
Sheet muffTone()
{
    Sheet s (420, 320);
    s.point ("IN", 20, 70);
    s.point ("I", 80, 70);
    s.point ("LP", 200, 70);
    s.point ("T1", 280, 70);
    s.point ("I2", 80, 170);
    s.point ("HP", 200, 170);
    s.point ("T2", 280, 170);
    s.point ("W", 320, 120);
    s.point ("OUT", 380, 120);

    s.terminal ("IN", "IN", Side::above);
    s.wire ({ "IN", "I" });
    s.part (R, "R8", "I", "LP");
    toGround (s, C, "C8", "LP", 130);
    s.wire ({ "LP", "T1" });
    s.wire ({ "I", "I2" });
    s.part (C, "C9", "I2", "HP");
    s.wire ({ "HP", "T2" });
    seriesToGround (s, R, "R5", VR, "R_mids", "HP", 230, 290);
    s.pot ("R_tone", "T1", "T2", "W");
    s.wire ({ "W", "OUT" });
    s.terminal ("OUT", "OUT", Side::above);
    return s;
}

/** Phaser4: four all-pass stages, each with its R6 and C1, and R_feedback from the last output into the second stage. */
Sheet phase90()
{
    Sheet s (760, 280);
    s.point ("IN", 15, 135);
    s.terminal ("IN", "IN", Side::above);
    std::string previous = "IN";

    for (int i = 0; i < 4; ++i)
    {
        const auto x0 = 40 + 170 * i;
        const auto n = std::to_string (i + 1);
        const auto u = "U" + n;
        s.opAmp (u, x0 + 80, 135, true);
        s.point ("X" + n, x0, 135);
        s.point ("X" + n + "a", x0, 120);
        s.point ("X" + n + "b", x0, 150);
        s.point ("N" + n, x0 + 55, 120);
        s.point ("N" + n + "f", x0 + 55, 80);
        s.point ("O" + n + "f", x0 + 150, 80);
        s.point ("O" + n, x0 + 150, 135);
        s.point ("P" + n, x0 + 50, 150);

        s.wire ({ previous, "X" + n });
        s.wire ({ "X" + n + "a", "X" + n, "X" + n + "b" });
        s.part (R, "", "X" + n + "a", "N" + n);
        s.wire ({ "N" + n, u + ".-" });
        s.wire ({ "N" + n, "N" + n + "f" });
        s.part (R, "", "N" + n + "f", "O" + n + "f");
        s.wire ({ "O" + n + "f", "O" + n });
        s.wire ({ u + ".out", "O" + n });
        s.part (C, "C1", "X" + n + "b", "P" + n, Side::below);
        s.wire ({ "P" + n, u + ".+" });
        toGround (s, R, "R6", "P" + n, 220);
        previous = "O" + n;
    }

    // The feedback resistor, from the last stage's output back into the second stage's input.
    s.point ("FBo", 700, 30);
    s.point ("FBr", 600, 30);
    s.point ("FBl", 300, 30);
    s.point ("FBi", 210, 30);
    s.wire ({ "O4f", "FBo", "FBr" });
    s.part (R, "R_feedback", "FBr", "FBl");
    s.wire ({ "FBl", "FBi", "X2a" });

    s.point ("OUT", 740, 135);
    s.wire ({ "O4", "OUT" });
    s.terminal ("OUT", "OUT", Side::above);
    return s;
}

/**
    Crying Child: the two-transistor wah, Q1's feedback through the inductor
    L1, the pedal pot between the output and Q2. The wah edits no values, so
    no netlist names its parts: they are numbered in the order of the wah
    model's element tables (resistors R1 to R10, capacitors C1 to C5).
*/
Sheet cryBaby()
{
    Sheet s (640, 440);
    s.npn ("Q1", 220, 200);
    s.npn ("Q2", 560, 220);
    s.point ("IN", 20, 200);
    s.point ("n1", 100, 200);
    s.point ("n2", 160, 200);
    s.point ("n3", 234, 130);
    s.point ("B1", 270, 130);
    s.point ("B2", 290, 130);
    s.point ("B3", 330, 130);
    s.point ("R5a", 270, 90);
    s.point ("R5b", 510, 90);
    s.point ("n5", 290, 230);
    s.point ("n5a", 330, 230);
    s.point ("n5b", 370, 230);
    s.point ("n7t", 420, 130);
    s.point ("n7", 420, 170);
    s.point ("n7b", 420, 270);
    s.point ("n8", 455, 220);
    s.point ("n9", 510, 220);
    s.point ("c2", 574, 120);
    s.point ("OUT", 470, 130);
    s.point ("C3l", 160, 410);
    s.point ("C3a", 400, 410);
    s.point ("C3b", 460, 410);
    s.point ("C3r", 620, 410);
    s.point ("E2", 620, 250);

    s.terminal ("IN", "IN", Side::above);
    s.part (R, "R1", "IN", "n1");
    s.part (C, "C1", "n1", "n2");
    s.wire ({ "n2", "Q1.b" });
    toSupply (s, R, "R2", "n3", 40, "+9V");
    s.wire ({ "n3", "Q1.c" });
    toGround (s, R, "R3", "Q1.e", 300);

    // Q1's collector feeds the bias of both stages and, through C4, the output.
    s.wire ({ "n3", "B1", "B2", "B3" });
    s.wire ({ "B1", "R5a" });
    s.part (R, "R5", "R5a", "R5b");
    s.wire ({ "R5b", "n9" });
    s.part (R, "R4", "B2", "n5");
    s.wire ({ "n5", "n5a", "n5b" });
    toGround (s, C, "C2", "n5a", 300);
    toGround (s, R, "R8", "n5b", 300);
    s.part (C, "C4", "B3", "n7t");
    s.wire ({ "n7t", "n7" });
    s.wire ({ "n7t", "OUT" });
    s.terminal ("OUT", "OUT", Side::above);

    // The resonant feedback: n5 to Q1's base through L1 (with R7 across it) and R6.
    parallelRows (s, "LR", 160, 290, 340, 380, L, "L1", R, "R7");
    s.wire ({ "n5", "LR.2" });
    s.part (R, "R6", "n2", "LR.1", Side::left);

    // The pedal: the pot from the output to ground, its wiper driving Q2.
    s.pot ("R_pedal", "n7", "n7b", "n8");
    s.ground ("n7b");
    s.part (C, "C5", "n8", "n9");
    s.wire ({ "n9", "Q2.b" });
    toSupply (s, R, "R10", "c2", 40, "+9V");
    s.wire ({ "c2", "Q2.c" });
    toGround (s, R, "R9", "Q2.e", 320);

    // Q2's emitter back to the feedback node through C3.
    s.wire ({ "LR.3", "C3l", "C3a" });
    s.part (C, "C3", "C3a", "C3b");
    s.wire ({ "C3b", "C3r", "E2", "Q2.e" });
    return s;
}

/** Dedozid Ozore: a non-inverting stage whose feedback is the optical cell beside R5 and the drive pot, into a diode clipper. */
Sheet expandora()
{
    Sheet s (580, 320);
    s.opAmp ("U1", 260, 115);
    s.point ("IN", 20, 100);
    s.point ("A", 120, 100);
    s.point ("N", 160, 130);
    s.point ("L2", 195, 130);
    s.point ("FB", 230, 130);
    s.point ("F1", 230, 185);
    s.point ("F2", 230, 235);
    s.point ("F2m", 290, 235);
    s.point ("F3", 230, 285);
    s.point ("O", 350, 115);
    s.point ("O1", 350, 185);
    s.point ("O2", 350, 235);
    s.point ("O3", 350, 285);
    s.point ("M", 420, 115);
    s.point ("K", 480, 115);
    s.point ("OUT", 545, 115);

    s.terminal ("IN", "IN", Side::above);
    s.part (R, "R4", "IN", "A");
    s.wire ({ "A", "U1.+" });
    toGround (s, C, "C5", "A", 170, Side::left);

    s.wire ({ "U1.-", "FB", "L2", "N" });
    seriesToGround (s, R, "R7", C, "C8", "N", 190, 250, Side::left);
    seriesToGround (s, R, "R6", C, "C9", "L2", 190, 250, Side::right);

    s.wire ({ "FB", "F1", "F2", "F3" });
    s.wire ({ "U1.out", "O", "O1", "O2", "O3" });
    s.part (Symbol::lightDependentResistor, "R_cell", "F1", "O1");
    s.part (R, "R5", "F2", "F2m");
    s.part (VR, "R_drive", "F2m", "O2");
    s.part (C, "C6", "F3", "O3");

    s.part (R, "R8", "O", "M");
    s.part (C, "C10", "M", "K");
    toGround (s, D, "D1/D2", "K", 195, Side::left);
    s.wire ({ "K", "OUT" });
    s.terminal ("OUT", "OUT", Side::above);
    return s;
}

/**
    Vavezud: the input high-pass; the gain stage U1 fed by the pre-amplifier
    network and set by the gain pot; the diode clipper; the feed-forward
    network with the pot's second gang; and the summing stage U2, which adds
    the currents arriving at its input (the net "SUM").
*/
Sheet centaur()
{
    Sheet s (880, 560);

    // Input stage and the pre-amplifier network.
    s.point ("IN", 20, 70);
    s.point ("a1", 90, 70);
    s.point ("B", 140, 70);
    s.point ("B2", 180, 70);
    s.point ("P2a", 240, 70);
    s.point ("P2", 330, 70);
    s.point ("Q", 240, 130);
    s.point ("Q2", 285, 130);
    s.point ("Qs", 240, 200);
    s.terminal ("IN", "IN", Side::above);
    s.part (R, "R1", "IN", "a1");
    s.part (C, "C1", "a1", "B");
    toGround (s, R, "R2", "B", 140);
    s.wire ({ "B", "B2" });
    s.part (C, "C3", "B2", "P2a");
    s.wire ({ "P2a", "P2" });
    s.part (R, "R7", "P2a", "Q", Side::left);
    s.part (R, "R19", "Q", "Qs", Side::left);
    s.netLabel ("Qs", "SUM", Side::below);
    s.wire ({ "Q", "Q2" });
    toGround (s, C, "C16", "Q2", 195);
    parallelColumns (s, "PA", 330, 360, 100, 160, R, "R6", C, "C5");
    s.wire ({ "P2", "PA.1" });
    toGround (s, VR, "R_gainA", "PA.3", 230);

    // The gain stage.
    s.opAmp ("U1", 520, 85);
    s.point ("N1", 420, 100);
    s.point ("FBj", 480, 100);
    s.point ("F1", 480, 165);
    s.point ("F2", 480, 210);
    s.point ("O1", 610, 85);
    s.point ("O1a", 610, 165);
    s.point ("O1b", 610, 210);
    s.wire ({ "P2", "U1.+" });
    s.wire ({ "U1.-", "FBj", "N1" });
    parallelColumns (s, "AL", 420, 445, 120, 180, R, "R11", C, "C7");
    s.wire ({ "N1", "AL.1" });
    seriesToGround (s, R, "R10", VR, "R_gainB", "AL.3", 240, 305, Side::left);
    s.wire ({ "FBj", "F1", "F2" });
    s.part (R, "R12", "F1", "O1a");
    s.part (C, "C8", "F2", "O1b");
    s.wire ({ "U1.out", "O1", "O1a", "O1b" });

    // The clipper, whose current reaches the summing node through C10 and R16.
    s.point ("c9", 660, 85);
    s.point ("Dn", 720, 85);
    s.point ("Dn2", 760, 85);
    s.point ("c10", 760, 150);
    s.point ("J", 760, 340);
    s.point ("Js", 760, 410);
    s.part (C, "C9", "O1", "c9");
    s.part (R, "R13", "c9", "Dn");
    toGround (s, D, "D1/D2", "Dn", 170, Side::left);
    s.wire ({ "Dn", "Dn2" });
    s.part (C, "C10", "Dn2", "c10");
    s.wire ({ "c10", "J" });
    s.part (R, "R16", "J", "Js");
    s.netLabel ("Js", "SUM", Side::below);

    // The feed-forward network, from the input stage's output to the same junction.
    s.point ("X1", 290, 290);
    s.point ("X2", 320, 290);
    s.point ("X3", 390, 290);
    s.point ("X3b", 390, 390);
    s.point ("Y", 430, 340);
    s.point ("Y1", 470, 340);
    s.point ("Y2", 510, 340);
    s.point ("Y3", 550, 340);
    s.point ("Y4", 610, 340);
    s.point ("Y5", 700, 340);
    parallelRows (s, "FA", 180, 250, 290, 330, R, "R5", C, "C4");
    s.wire ({ "B2", "FA.1" });
    s.wire ({ "FA.2", "X1", "X2", "X3" });
    toGround (s, R, "R8", "X1", 360, Side::left);
    seriesToGround (s, R, "R9", C, "C6", "X2", 350, 410);
    s.pot ("R_gainC", "X3", "X3b", "Y");
    s.ground ("X3b");
    s.wire ({ "Y", "Y1", "Y2", "Y3" });
    toGround (s, R, "R17", "Y1", 410);
    seriesToGround (s, R, "R18", C, "C12", "Y2", 395, 450);
    s.part (R, "R15", "Y3", "Y4");
    s.part (C, "C11", "Y4", "Y5");
    s.wire ({ "Y5", "J" });

    // The summing stage.
    s.opAmp ("U2", 640, 515, true);
    s.point ("S", 560, 500);
    s.point ("FBs", 600, 500);
    s.point ("G1", 600, 470);
    s.point ("G2", 600, 430);
    s.point ("O2", 730, 515);
    s.point ("O2a", 730, 470);
    s.point ("O2b", 730, 430);
    s.point ("PP", 610, 530);
    s.point ("OUT", 800, 515);
    s.netLabel ("S", "SUM", Side::left);
    s.wire ({ "S", "FBs", "U2.-" });
    s.wire ({ "FBs", "G1", "G2" });
    s.part (R, "R20", "G1", "O2a");
    s.part (C, "C13", "G2", "O2b");
    s.wire ({ "U2.out", "O2", "O2a", "O2b" });
    s.wire ({ "U2.+", "PP" });
    s.ground ("PP");
    s.wire ({ "O2", "OUT" });
    s.terminal ("OUT", "OUT", Side::above);
    return s;
}
} // namespace

const std::vector<SchematicSource>& getSchematicSources()
{
    static const std::vector<SchematicSource> sources {
        { "bass_cleaner_schematic.svg", "Bass Cleaner", &bassCleaner },
        { "bassman_tone_schematic.svg", "Bassman Tone", &bassmanTone },
        { "baxandall_eq_schematic.svg", "Baxandall EQ", &baxandallEq },
        { "centaur_schematic.svg", "Vavezud", &centaur },
        { "cry_baby_schematic.svg", "Crying Child", &cryBaby },
        { "expandora_schematic.svg", "Dedozid Ozore", &expandora },
        { "hot_cake_schematic.svg", "Flapjack", &hotCake },
        { "king_of_tone_schematic.svg", "Tone King", &kingOfTone },
        { "muff_tone_schematic.svg", "Muff Tone", &muffTone },
        { "mxr_distortion_schematic.svg", "Distortion Plus", &mxrDistortion },
        { "phase90_schematic.svg", "Phaser4", &phase90 },
        { "proco_rat_schematic.svg", "Mouse Drive", &procoRat },
        { "treble_booster_schematic.svg", "Treble Booster", &trebleBooster },
        { "tube_screamer_drive_schematic.svg", "Tube Screamer", &tubeScreamerDrive },
        { "tube_screamer_tone_schematic.svg", "TS-Tone", &tubeScreamerTone },
        { "zen_drive_schematic.svg", "Yen Drive", &zenDrive },
    };
    return sources;
}
} // namespace schematic
