#!/usr/bin/env python3
"""Designs the weights of Thrum's built-in neural models and writes their files.

The networks are not trained: their weights are worked out so that each one is
a known, bounded nonlinearity, and model_export.py writes them in the document
shape its processor reads.

- The LSTM models are soft clippers. Every unit's forget gate is shut and its
  input gate open, so its cell holds tanh of the candidate and the unit gives
  o * tanh(tanh(D x + beta)): a clipping curve of drive D. A conditioned model
  has K such curves of rising drive, D_0 < ... < D_(K-1), and sums
  T_0 + sum over k of s_k (T_k - T_(k-1)), each difference made by two units
  that share an output gate s_k = sigmoid(a (c - theta_k)) on the conditioning
  value c. The s_k fall with k, so the sum is a blend of the curves that moves
  from T_0 (c = 0) towards T_(K-1) (c = 1): the gain at small signals rises
  with c, and the output stays within the largest curve's peak. A model whose
  processor adds the input to the network's output (a residual model) has one
  more unit, nearly linear (drive 0.01), whose output weight cancels that input.
- The GRU models are soft clippers of one fixed drive each, with some of the
  clean signal blended in, as the pedal they stand for does: the update gate
  is shut and the reset gate open, so each unit gives tanh(D x + beta).
- The triode network maps the two waves arriving at a triode's ports to the
  two it reflects, for a triode whose plate current follows a 3/2-power law
  and whose grid conducts above 0 V, in the stage it is made for (see
  TriodeStage).

The recurrent weights of the candidate gates get a small seeded random part:
a weak coupling between the units, so that the files use every array of their
format, too weak to change the curves audibly (the networks stay contractions,
so they settle on silence).

Usage: design_models.py --out FOLDER writes every model file into FOLDER.
Only the standard library is used, so the output is the same on every machine.
"""
import argparse
import math
import os
import sys

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import model_export  # noqa: E402

TANH_ONE = math.tanh(1.0)
GATE_OPEN = 20.0   # a gate bias whose logistic is 1 in single precision (and 2e-9 for -20: shut)
MASK64 = (1 << 64) - 1


class SeededUniform:
    """splitmix64: a small generator whose numbers depend on the seed alone (integer arithmetic only)."""

    def __init__(self, seed):
        self.state = seed & MASK64

    def next_u64(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK64
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
        return z ^ (z >> 31)

    def uniform(self, scale):
        """A number in [-scale, scale), exactly (53 random bits)."""
        return scale * ((self.next_u64() >> 11) * 2.0 ** -52 - 1.0)


def geometric(first, last, count):
    """count values from first to last with a constant ratio."""
    if count == 1:
        return [first]
    return [first * (last / first) ** (k / (count - 1)) for k in range(count)]


# ---------------------------------------------------------------------------
# LSTM soft clippers


class ClipperUnit:
    """One LSTM unit of a clipper: candidate D x + beta; output gate open or on the conditioning."""

    def __init__(self, drive, beta, out_weight, gate=None, coupled=True):
        self.drive = drive
        self.beta = beta
        self.out_weight = out_weight
        self.gate = gate          # None: open; (slope, threshold): sigmoid (slope (c - threshold))
        self.coupled = coupled    # takes part in the random recurrent coupling


def clip_curve_scale(peak, beta):
    """
    The output weight that makes tanh(tanh(D x + beta)) - tanh(tanh(beta)) peak at
    `peak` on its larger side, and the curve's offset at x = 0, tanh(tanh(beta)).
    """
    offset = math.tanh(math.tanh(beta))
    return peak / (TANH_ONE + abs(offset)), offset


def clip_curve_slope(beta):
    """The small-signal slope of tanh(tanh(D x + beta)) per unit of drive D."""
    return (1.0 - math.tanh(beta) ** 2) * (1.0 - math.tanh(math.tanh(beta)) ** 2)


def conditioned_clipper_units(gains, peak, beta, residual):
    """
    The units of a conditioned clipper whose small-signal gain runs through `gains`
    (lowest at conditioning 0, highest at 1) with peaks of `peak`, and the dense bias
    that takes out the curves' offset at silence.
    """
    weight, offset = clip_curve_scale(peak, beta)
    slope = clip_curve_slope(beta)
    drives = [g / (weight * slope) for g in gains]
    transitions = len(drives) - 1
    gate_slope = 4.0 * transitions

    units = [ClipperUnit(drives[0], beta, weight)]
    for k in range(1, len(drives)):
        gate = (gate_slope, (k - 0.5) / transitions)
        units.append(ClipperUnit(drives[k], beta, weight, gate))
        units.append(ClipperUnit(drives[k - 1], beta, -weight, gate))
    if residual:
        units.append(cancelling_unit())
    # The pairs cancel at silence; the first curve's offset is left.
    return units, -weight * offset


def cancelling_unit():
    """A nearly linear unit (drive 0.01, so tanh(tanh(u)) = u within 7e-5 of u for |x| <= 1) giving -x."""
    drive = 0.01
    return ClipperUnit(drive, 0.0, -1.0 / drive, coupled=False)


def fixed_clipper_units(gain, peak, beta, count):
    """
    An unconditioned clipper of small-signal gain `gain`: `count` curves whose drives
    spread over a factor of nine around the middle one, weighted by a smooth bump,
    which gives a rounder knee than a single curve.
    """
    weight, offset = clip_curve_scale(peak, beta)
    slope = clip_curve_slope(beta)
    spread = geometric(1.0 / 3.0, 3.0, count)
    bumps = [math.sin(math.pi * (k + 0.5) / count) ** 2 for k in range(count)]
    total = sum(bumps)
    shares = [b / total for b in bumps]
    # sum of share * drive * slope * weight = gain
    mean_spread = sum(s * f for s, f in zip(shares, spread))
    base = gain / (weight * slope * mean_spread)
    units = [ClipperUnit(base * f, beta, weight * s) for f, s in zip(spread, shares)]
    return units, -weight * offset


def lstm_clipper_document(units, lin_bias, inputs, hidden, skip, seed, coupling):
    """The model document of an LSTM clipper of `hidden` units (spare units stay silent)."""
    if len(units) > hidden:
        raise ValueError("%d units do not fit into %d" % (len(units), hidden))
    units = list(units) + [ClipperUnit(0.0, 0.0, 0.0, coupled=False)] * (hidden - len(units))
    rng = SeededUniform(seed)
    scale = coupling / hidden

    blocks_ih = {g: [] for g in model_export.LSTM_GATES}
    blocks_hh = {g: [] for g in model_export.LSTM_GATES}
    bias = {g: [] for g in model_export.LSTM_GATES}
    zero_row = [0.0] * hidden
    for unit in units:
        conditioning = [0.0] * (inputs - 1)
        blocks_ih["input"].append([0.0] * inputs)
        blocks_ih["forget"].append([0.0] * inputs)
        blocks_ih["cell"].append([unit.drive] + conditioning)
        bias["input"].append(GATE_OPEN)
        bias["forget"].append(-GATE_OPEN)
        bias["cell"].append(unit.beta)
        if unit.gate is None:
            blocks_ih["output"].append([0.0] * inputs)
            bias["output"].append(GATE_OPEN)
        else:
            slope, threshold = unit.gate
            blocks_ih["output"].append([0.0, slope])
            bias["output"].append(-slope * threshold)
        for gate in ("input", "forget", "output"):
            blocks_hh[gate].append(zero_row)

    # The coupling is drawn for every pair of units in turn, so each seed gives one matrix.
    coupling_rows = [[rng.uniform(scale) for _ in range(hidden)] for _ in range(hidden)]
    for row, unit in zip(coupling_rows, units):
        blocks_hh["cell"].append([w if unit.coupled and other.coupled else 0.0 for w, other in zip(row, units)])

    def halves(values):
        # Split between the two bias arrays as training leaves them; halving is exact.
        return [v * 0.5 for v in values]

    bias_rows = model_export.stack_gate_blocks({g: halves(bias[g]) for g in bias}, model_export.LSTM_GATES)
    return model_export.lstm_model_document(
        weight_ih=model_export.stack_gate_blocks(blocks_ih, model_export.LSTM_GATES),
        weight_hh=model_export.stack_gate_blocks(blocks_hh, model_export.LSTM_GATES),
        bias_ih=bias_rows,
        bias_hh=bias_rows,
        lin_weight=[[u.out_weight for u in units]],
        lin_bias=[lin_bias],
        model_data=model_export.model_header(inputs, hidden, skip))


def conditioned_lstm(hidden, low_gain, high_gain, peak, beta, residual, seed, coupling=0.1, skip=None):
    """
    A two-input LSTM clipper of `hidden` units with as many drive steps as fit. The
    header's "skip" (which no reader reads) says whether the model is residual,
    unless given.
    """
    steps = (hidden - (1 if residual else 0) - 1) // 2 + 1
    units, lin_bias = conditioned_clipper_units(geometric(low_gain, high_gain, steps), peak, beta, residual)
    if skip is None:
        skip = 1 if residual else 0
    return lstm_clipper_document(units, lin_bias, 2, hidden, skip, seed, coupling)


def unconditioned_lstm(hidden, gain, peak, beta, seed, coupling=0.1):
    units, lin_bias = fixed_clipper_units(gain, peak, beta, hidden)
    return lstm_clipper_document(units, lin_bias, 1, hidden, 0, seed, coupling)


# ---------------------------------------------------------------------------
# GRU clippers


def gru_clipper(gain, clean, peak, beta, seed, units=8, coupling=0.1):
    """
    A GRU-and-dense clipper: one nearly linear unit carries the clean share `clean`
    of the input, the others a clipped share of small-signal gain `gain` and peak
    `peak` (drives spread over a factor of four), less their offset at silence.
    """
    clip_units = units - 1
    spread = geometric(0.5, 2.0, clip_units)
    slope = 1.0 - math.tanh(beta) ** 2
    offset = math.tanh(beta)
    weight = (1.0 - clean) * peak / (1.0 + abs(offset)) / clip_units
    base = gain / (weight * slope * sum(spread))
    linear_drive = 0.02

    drives = [linear_drive] + [base * f for f in spread]
    betas = [0.0] + [beta] * clip_units
    out_weights = [clean / linear_drive] + [weight] * clip_units
    lin_bias = -weight * offset * clip_units

    rng = SeededUniform(seed)
    scale = coupling / units
    draws = [[rng.uniform(scale) for _ in range(units)] for _ in range(units)]
    # Candidate rows of the clipping units only (the linear unit stays exact).
    recurrent_candidate = [[0.0] * units] + [[0.0] + row[1:] for row in draws[1:]]

    def columns(update, reset, candidate):
        return list(update) + list(reset) + list(candidate)

    kernel = [columns([0.0] * units, [0.0] * units, drives)]
    recurrent = [columns([0.0] * units, [0.0] * units, [recurrent_candidate[u][j] for u in range(units)])
                 for j in range(units)]
    half_update = [-GATE_OPEN * 0.5] * units
    half_reset = [GATE_OPEN * 0.5] * units
    bias = [columns(half_update, half_reset, betas), columns(half_update, half_reset, [0.0] * units)]
    dense_kernel = [[w] for w in out_weights]
    return model_export.gru_layer_list(kernel, recurrent, bias, dense_kernel, [lin_bias], 1, units)


# ---------------------------------------------------------------------------
# The neural triode


TRIODE_MU = 100.0            # amplification factor
TRIODE_PERVEANCE = 2.0e-6    # plate current K (mu Vgk + Vpk)^1.5, in A / V^1.5
GRID_PERVEANCE = 1.5e-3      # grid current Kg Vgk^1.5 above 0 V, in A / V^1.5

# The stage the network works in, at the rate it is made for.
TRIODE_RATE = 96000.0
TRIODE_PORT_RESISTANCE = 1000.0  # the triode ports' resistance at that rate


def capacitor_resistance(farads, rate):
    return 1.0 / (2.0 * rate * farads)


def parallel(*resistances):
    return 1.0 / sum(1.0 / r for r in resistances)


def grid_network_resistance(rate):
    """The grid network's port: source 1k parallel to 220 pF, then 10k, all parallel to 1M."""
    return parallel(parallel(1.0e3, capacitor_resistance(220.0e-12, rate)) + 10.0e3, 1.0e6)


def plate_network_resistance(rate):
    """The plate network's port: the supply's 125k parallel to 22 nF, 470k || 22 pF and 22k in series."""
    load = capacitor_resistance(22.0e-9, rate) + parallel(470.0e3, capacitor_resistance(22.0e-12, rate)) + 22.0e3
    return parallel(125.0e3, load)


# Offsets that keep carried values on the identity side of the ELU (powers of
# two, so adding and removing them is exact up to the carried value's rounding).
CARRY_WAVE, CARRY_Y0, CARRY_Y1, CARRY_S = 64.0, 512.0, 1024.0, 256.0

# Knots of the grid's excess (on the grid's source voltage) and of the plate's
# (on mu Vgk plus the plate's source voltage), in volts.
GRID_KNOTS = [0.0, 0.3, 1.0, 3.0, 8.0, 20.0]
PLATE_KNOTS = [0.0, 2.0, 5.0, 10.0, 17.0, 26.0, 37.0, 50.0, 66.0, 85.0,
               107.0, 132.0, 160.0, 192.0, 228.0, 270.0, 318.0, 372.0, 435.0, 510.0]


def elu_approx(x):
    """The triode network's ELU, with its cheap exponential, in double precision."""
    if x > 0.0:
        return x
    v = max(-126.0, x * 1.442695)
    n = math.floor(v)
    f = v - n
    return (1.0 + f * (0.69314718 + f * (0.227411285 + 0.0794415399 * f))) * math.ldexp(1.0, int(n)) - 1.0


def soft_ramp(x, sharpness):
    """(ELU(sharpness x) + 1) / sharpness: 0 far below 0, x + 1/sharpness far above, smooth between."""
    return (elu_approx(sharpness * x) + 1.0) / sharpness


def excess_of_three_halves_law(total, coefficient):
    """For u + coefficient u^1.5 = total: total - u, the part the port's resistance takes (0 for total <= 0)."""
    if total <= 0.0:
        return 0.0
    low, high = 0.0, total
    for _ in range(200):
        middle = 0.5 * (low + high)
        if middle + coefficient * middle * math.sqrt(middle) > total:
            high = middle
        else:
            low = middle
    return total - 0.5 * (low + high)


def solve_linear(matrix, rhs):
    """Gaussian elimination with partial pivoting, in double precision."""
    n = len(rhs)
    a = [list(row) + [b] for row, b in zip(matrix, rhs)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(a[r][col]))
        a[col], a[pivot] = a[pivot], a[col]
        for r in range(col + 1, n):
            factor = a[r][col] / a[col][col]
            for c in range(col, n + 1):
                a[r][c] -= factor * a[col][c]
    x = [0.0] * n
    for r in range(n - 1, -1, -1):
        x[r] = (a[r][n] - sum(a[r][c] * x[c] for c in range(r + 1, n))) / a[r][r]
    return x


def ramp_fit(function, knots, far_point):
    """
    Ramps (sharpness, weight) per knot whose sum of weight * soft_ramp(x - knot)
    meets `function` at every knot but the first and at far_point: a smooth
    piecewise-linear interpolation, extended past the last knot with its slope.
    """
    # Each ramp bends within a sixth of the step to the knot below it, so that its
    # tail below that knot is under e^-6 of its weight.
    spacings = [knots[1] - knots[0]] + [knots[k] - knots[k - 1] for k in range(1, len(knots))]
    sharpness = [6.0 / d for d in spacings]
    points = knots[1:] + [far_point]
    matrix = [[soft_ramp(p - t, s) for t, s in zip(knots, sharpness)] for p in points]
    weights = solve_linear(matrix, [function(p) for p in points])
    return list(zip(sharpness, weights))


class Affine:
    """A value as bias + sum of coefficient * previous layer output."""

    def __init__(self, terms=None, bias=0.0):
        self.terms = dict(terms or {})
        self.bias = bias

    def plus(self, other, scale=1.0):
        terms = dict(self.terms)
        for index, c in other.terms.items():
            terms[index] = terms.get(index, 0.0) + scale * c
        return Affine(terms, self.bias + scale * other.bias)


class DenseBuilder:
    """Collects the neurons of one dense layer: each an Affine of the layer's inputs."""

    def __init__(self, inputs):
        self.inputs = inputs
        self.neurons = []

    def carry(self, value, offset):
        """A neuron whose ELU output is value + offset (kept positive): returns the value as an Affine of it."""
        self.neurons.append(value.plus(Affine({}, offset)))
        return Affine({len(self.neurons) - 1: 1.0}, -offset)

    def ramp(self, value, knot, sharpness):
        """A neuron whose ELU output gives soft_ramp(value - knot): returns that ramp as an Affine of it."""
        self.neurons.append(Affine({i: sharpness * c for i, c in value.terms.items()},
                                   sharpness * (value.bias - knot)))
        return Affine({len(self.neurons) - 1: 1.0 / sharpness}, 1.0 / sharpness)

    def output(self, value):
        self.neurons.append(value)

    def weights(self):
        kernel = [[n.terms.get(i, 0.0) for n in self.neurons] for i in range(self.inputs)]
        return kernel, [n.bias for n in self.neurons]


class TriodeStage:
    """
    What the triode network computes. The stage's adaptor gives the triode the
    waves of the grid and plate networks alone: it leaves out the reflection of
    the triode's own waves at its ports (that block of its scattering matrix is
    taken as zero), so the network stands for the triode together with that
    reflection. For a network port of resistance R the incoming wave is then
    a = 2 Rt / (R + Rt) E, with E the network's open-circuit voltage (grid or
    plate to cathode), and the triode must answer as if driven from E through R:

    - grid: the grid voltage V0 solves V0 + Rg Kg V0^1.5 = Eg, the grid current
      is Ig = (Eg - V0) / Rg, and the reflected wave y0 = V0 - Rt Ig;
    - plate: with s = mu V0 + Ep, u = mu V0 + Vpk solves u + Rp K u^1.5 = s, the
      plate current is Ip = (s - u) / Rp, and y1 = Vpk - Rt Ip = Ep - (Rp + Rt) Ip.

    The cathode's port (its 47 uF bypass) is a fraction of an ohm, so the two
    ports hardly couple through it and are taken apart.
    """

    def __init__(self, rate=TRIODE_RATE):
        self.rt = TRIODE_PORT_RESISTANCE
        self.rg = grid_network_resistance(rate)
        self.rp = plate_network_resistance(rate)
        self.grid_scale = (self.rg + self.rt) / (2.0 * self.rt)    # Eg per unit of the grid wave
        self.plate_scale = (self.rp + self.rt) / (2.0 * self.rt)   # Ep per unit of the plate wave

    def grid_excess(self, eg):
        """Eg - V0, the source's drop through Rg (0 without grid current)."""
        return excess_of_three_halves_law(eg, self.rg * GRID_PERVEANCE)

    def plate_excess(self, s):
        """Rp Ip as a function of s = mu V0 + Ep."""
        return excess_of_three_halves_law(s, self.rp * TRIODE_PERVEANCE)


def design_triode():
    """
    The six dense layers (kernel input-major, bias) of the triode network: inputs
    the grid and plate waves from the adaptor, outputs the reflected waves y0, y1
    (see TriodeStage).

    Layer 1 carries both waves and forms six ramps of Eg (the grid's conduction);
    layer 2 carries y0, s = mu V0 + Ep and Ep (on its way to y1), and forms five
    ramps of s; layers 3 to 5 carry y0 and s, take the ramps of the layer before
    off y1, and form five more ramps each; the last layer takes the remaining
    ramps off and gives y0 and y1. Twenty ramps in all follow the plate's curve.
    """
    stage = TriodeStage()
    grid_ramps = ramp_fit(stage.grid_excess, GRID_KNOTS, 100.0)
    plate_ramps = ramp_fit(stage.plate_excess, PLATE_KNOTS, 900.0)
    per_layer = 5

    layer = DenseBuilder(2)
    grid_wave = layer.carry(Affine({0: 1.0}), CARRY_WAVE)
    plate_wave = layer.carry(Affine({1: 1.0}), CARRY_WAVE)
    eg = Affine({0: stage.grid_scale})
    grid_excess = Affine()
    for knot, (sharpness, weight) in zip(GRID_KNOTS, grid_ramps):
        grid_excess = grid_excess.plus(layer.ramp(eg, knot, sharpness), weight)
    layers = [layer.weights()]

    eg = Affine().plus(grid_wave, stage.grid_scale)
    ep = Affine().plus(plate_wave, stage.plate_scale)
    v0 = eg.plus(grid_excess, -1.0)
    y0 = v0.plus(grid_excess, -stage.rt / stage.rg)
    s = ep.plus(v0, TRIODE_MU)
    y1 = ep
    plate_weight = -(stage.rp + stage.rt) / stage.rp
    knots = list(zip(PLATE_KNOTS, plate_ramps))
    while True:
        layer = DenseBuilder(8)
        y0 = layer.carry(y0, CARRY_Y0)
        s_carried = layer.carry(s, CARRY_S)
        y1 = layer.carry(y1, CARRY_Y1)
        for knot, (sharpness, weight) in knots[:per_layer]:
            y1 = y1.plus(layer.ramp(s, knot, sharpness), plate_weight * weight)
        knots = knots[per_layer:]
        layers.append(layer.weights())
        s = s_carried
        if not knots:
            break

    layer = DenseBuilder(8)
    layer.output(y0)
    layer.output(y1)
    layers.append(layer.weights())
    if len(layers) != 6:
        raise AssertionError("the triode network has six dense layers, not %d" % len(layers))
    return layers


# ---------------------------------------------------------------------------
# The files


def brindle(low_gain, high_gain, peak, beta, seed):
    return conditioned_lstm(40, low_gain, high_gain, peak, beta, residual=True, seed=seed)


MODELS = [
    # file name, seed, design
    ("BluesJrAmp_VolKnob.json", 101, lambda seed: brindle(1.0, 12.0, 0.9, 0.06, seed)),
    ("MesaRecMini_ModernChannel_GainKnob.json", 102, lambda seed: brindle(8.0, 150.0, 0.95, 0.1, seed)),
    ("TS9_DriveKnob.json", 103, lambda seed: brindle(3.0, 40.0, 0.8, 0.0, seed)),
    ("ridir_ozod_model.json", 201, lambda seed: unconditioned_lstm(28, 60.0, 0.9, 0.05, seed)),
    ("junior_1_stage.json", None, lambda seed: model_export.dense_layer_list(design_triode(), 2)),
    ("zuro_vova_model_88_2k.json", 301, lambda seed: conditioned_lstm(24, 4.0, 120.0, 0.9, 0.05, False, seed)),
    ("zuro_vova_model_96k.json", 302, lambda seed: conditioned_lstm(24, 4.0, 120.0, 0.9, 0.05, False, seed)),
    ("fuzz_15.json", 401, lambda seed: conditioned_lstm(24, 5.0, 80.0, 0.85, 0.15, True, seed)),
    ("fuzz_2.json", 402, lambda seed: conditioned_lstm(24, 10.0, 200.0, 0.9, 0.25, True, seed)),
    ("fuzz_15_88.json", 403, lambda seed: conditioned_lstm(24, 5.0, 80.0, 0.85, 0.15, True, seed)),
    ("fuzz_2_88.json", 404, lambda seed: conditioned_lstm(24, 10.0, 200.0, 0.9, 0.25, True, seed)),
    # Gain setting 0 to 100 %: drive from 2 to 80, the clean share from 0.6 to 0.15.
    ("centaur_0.json", 601, lambda seed: gru_clipper(2.0, 0.6, 0.9, 0.05, seed)),
    ("centaur_25.json", 602, lambda seed: gru_clipper(5.0, 0.49, 0.9, 0.05, seed)),
    ("centaur_50.json", 603, lambda seed: gru_clipper(12.6, 0.38, 0.9, 0.05, seed)),
    ("centaur_75.json", 604, lambda seed: gru_clipper(31.8, 0.26, 0.9, 0.05, seed)),
    ("centaur_100.json", 605, lambda seed: gru_clipper(80.0, 0.15, 0.9, 0.05, seed)),
    # The bass amplifier's processor uses the network's output alone, though its files say "skip" 1.
    ("boutique_bass_model_88_2k.json", 501, lambda seed: conditioned_lstm(24, 1.0, 20.0, 0.85, 0.08, False, seed, skip=1)),
    ("boutique_bass_model_96k.json", 502, lambda seed: conditioned_lstm(24, 1.0, 20.0, 0.85, 0.08, False, seed, skip=1)),
]


def write_all(folder):
    os.makedirs(folder, exist_ok=True)
    for name, seed, design in MODELS:
        model_export.write_document(os.path.join(folder, name), design(seed))


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", required=True, help="folder to write the model files into")
    write_all(parser.parse_args(argv).out)


if __name__ == "__main__":
    main()
