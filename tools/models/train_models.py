#!/usr/bin/python3
"""Trains Thrum's neural models against our own processors and writes their files.

For every model that `render_training_data list` names, the trainer

1. renders the training data with `render_training_data render` (seeded
   synthetic playing through the model's target processors, at the model's
   rate; the network's input columns, then the target columns),
2. trains a torch module that computes exactly what the product's inference
   computes for that file format (an LSTM or GRU and a dense layer, plus the
   audio input where the processor adds it; the triode's dense layers with the
   product's cheap ELU), with truncated back-propagation on random windows
   whose first frames only warm the state up, Adam, and as the loss the
   error-to-signal ratio (ESR) after a first-order pre-emphasis, taken per
   window and averaged, so that the treble the ear hears and the quiet
   passages and knob positions count beside the loud bass,
3. whenever the weights reach a new best on the held-back tenth of the
   training render (at most every --check-minutes), writes them into a
   candidate file through model_export.py, keeping every other field of the
   committed file as it is, and measures it with `render_training_data
   evaluate` (the product's own reader and inference) on the held-out seed,
4. publishes a candidate that beats the committed file on that held-out
   render: writes it in place, records it in
   thrum/resources/models/training_record.json and in the "Neural models"
   section of thrum/resources/PROVENANCE.md, and, with --gate, keeps it only
   if the model's tests pass (else puts the committed file back); with
   --commit it commits the file and the record at once, so that a run cut off
   at any moment loses no improvement.

A model starts from the committed file's weights when they do better on the
held-back tenth than torch's seeded initialisation under the model's training
seed (the triode's map always starts fresh). Every process runs torch on one
thread with deterministic algorithms; --jobs runs several models at once,
each in its own process. A run stops a model's training after --minutes of
wall time (or --steps steps), so the number of steps, and with it the
weights, depends on the machine's speed; the record keeps what was done.

Run with Debian's python3 (python3-torch, python3-numpy):
  /usr/bin/python3 tools/models/train_models.py --render build/assets/tools/training/render_training_data --jobs 6
"""
import os

# One thread per process: set before numpy and torch load their libraries.
for _variable in ("OPENBLAS_NUM_THREADS", "OMP_NUM_THREADS", "MKL_NUM_THREADS"):
    os.environ[_variable] = "1"

import argparse  # noqa: E402
import fcntl  # noqa: E402
import json  # noqa: E402
import math  # noqa: E402
import subprocess  # noqa: E402
import sys  # noqa: E402
import time  # noqa: E402
import zlib  # noqa: E402

sys.dont_write_bytecode = True  # nothing written beside the sources
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
import model_export  # noqa: E402

RECORD = "thrum/resources/models/training_record.json"
PROVENANCE = "thrum/resources/PROVENANCE.md"
DEFAULT_RENDER = "build/assets/tools/training/render_training_data"

# What `evaluate` leaves out of its error: the first frames, where a
# recurrent model's zero state settles.
EVALUATE_WARM_UP = 4096


def seeds_of(model):
    """The model's training and held-out seeds: fixed by its name, so a model keeps them when the list grows."""
    base = zlib.crc32(model.encode("utf-8")) % 90000 + 10000
    return base, base + 100000


def esr_bound(esr):
    """The bound the shipped file's held-out error must stay below: a margin above what was measured."""
    return max(1.25 * esr, esr + 0.002)


# ---------------------------------------------------------------------------
# The render tool


def run_tool(render, *args):
    result = subprocess.run([render] + [str(a) for a in args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            universal_newlines=True)
    if result.returncode != 0:
        raise RuntimeError("%s %s failed (%d): %s" % (render, " ".join(str(a) for a in args), result.returncode,
                                                     result.stderr.strip()))
    return result.stdout


def list_models(render):
    models = json.loads(run_tool(render, "list"))
    for entry in models:
        for key in ("model", "file", "format", "sample_rate", "inputs", "outputs", "hidden", "residual", "target",
                    "conditioning", "output_gain"):
            if key not in entry:
                raise RuntimeError("render list: model %r has no %r" % (entry.get("model"), key))
    return models


def render_data(render, model, seed, seconds, path):
    import numpy as np
    run_tool(render, "render", model, "--seed", seed, "--seconds", seconds, "--out", path)
    return np.load(path)


def evaluate_file(render, model, path, seed, seconds):
    output = run_tool(render, "evaluate", model, "--model", path, "--seed", seed, "--seconds", seconds)
    for line in output.splitlines():
        words = line.split()
        if len(words) == 2 and words[0] == "esr":
            return float(words[1])
    raise RuntimeError("render evaluate %s printed no esr line: %r" % (model, output))


# ---------------------------------------------------------------------------
# The networks, as the product runs them


def make_module(entry):
    """The torch module of a model's format (see the classes below)."""
    import torch

    class Recurrent(torch.nn.Module):
        """
        One LSTM or GRU layer and a dense layer to one output, one time step a
        frame; plus the audio input (column 0) when the processor adds it, and
        times the gain the processor puts on the result. Module names "rec"
        and "lin" are the state dict's.
        """

        def __init__(self, cell, inputs, hidden, residual, output_gain):
            super().__init__()
            self.rec = cell(inputs, hidden, batch_first=True)
            self.lin = torch.nn.Linear(hidden, 1)
            self.residual = residual
            self.output_gain = output_gain

        def forward(self, x, state=None):
            """The output for the frames x (batch, frames, inputs) and the state after them."""
            h, state = self.rec(x, state)
            y = self.lin(h)
            y = y + x[..., :1] if self.residual else y
            return (y * self.output_gain if self.output_gain != 1.0 else y), state

    class Triode(torch.nn.Module):
        """
        The triode's stateless map: dense layers with the product's ELU between
        them and a plain dense layer to the two reflected waves. The waves are
        volts, so the module works on standardised values; export() folds that
        scaling into the first and last layers, which leaves the same map.
        """

        def __init__(self, inputs, widths, outputs):
            super().__init__()
            sizes = [inputs] + list(widths) + [outputs]
            self.layers = torch.nn.ModuleList(torch.nn.Linear(a, b) for a, b in zip(sizes[:-1], sizes[1:]))
            self.register_buffer("in_mean", torch.zeros(inputs))
            self.register_buffer("in_scale", torch.ones(inputs))
            self.register_buffer("out_mean", torch.zeros(outputs))
            self.register_buffer("out_scale", torch.ones(outputs))

        def forward(self, x):
            z = (x - self.in_mean) / self.in_scale
            for index, layer in enumerate(self.layers):
                z = layer(z)
                if index + 1 < len(self.layers):
                    z = elu_approx(z)
            return z * self.out_scale + self.out_mean

        def export(self):
            """(kernel input-major, bias) per layer, the scaling folded in, in double precision."""
            weights = [(layer.weight.detach().double(), layer.bias.detach().double()) for layer in self.layers]
            in_mean, in_scale = self.in_mean.double(), self.in_scale.double()
            out_mean, out_scale = self.out_mean.double(), self.out_scale.double()
            w, b = weights[0]
            weights[0] = (w / in_scale, b - (w / in_scale) @ in_mean)
            w, b = weights[-1]
            weights[-1] = (w * out_scale[:, None], b * out_scale + out_mean)
            return [model_export.dense_from_torch(w.numpy(), b.numpy()) for w, b in weights]

    def elu_approx(x):
        """The product's ELU: x above 0, else 2^v - 1 through its cubic of the fraction of v = x log2 e."""
        negative = torch.clamp(x, max=0.0)  # the other branch stays finite, and so do its gradients
        v = torch.clamp(negative * 1.442695, min=-126.0)
        n = torch.floor(v).detach()
        f = v - n
        p = 1.0 + f * (0.69314718 + f * (0.227411285 + 0.0794415399 * f))
        return torch.where(x > 0.0, x, p * torch.pow(2.0, n) - 1.0)

    fmt = entry["format"]
    if fmt in ("lstm_state_dict", "brindle_lstm"):
        return Recurrent(torch.nn.LSTM, entry["inputs"], entry["hidden"], entry["residual"], entry["output_gain"])
    if fmt == "gru_layer_list":
        return Recurrent(torch.nn.GRU, entry["inputs"], entry["hidden"], entry["residual"], entry["output_gain"])
    if fmt == "triode_layer_list":
        return Triode(entry["inputs"], entry["hidden"], entry["outputs"])
    raise RuntimeError("unknown model format %r" % fmt)


def export_document(entry, module, committed):
    """The file's document with the module's weights and every other field of the committed document."""
    fmt = entry["format"]
    if fmt in ("lstm_state_dict", "brindle_lstm"):
        state = {k: v.detach().numpy() for k, v in module.state_dict().items()}
        document = model_export.lstm_document_from_torch(state, committed["model_data"])
    elif fmt == "gru_layer_list":
        rec = module.rec
        kernel, recurrent, bias = model_export.gru_from_torch(rec.weight_ih_l0.detach().numpy(),
                                                              rec.weight_hh_l0.detach().numpy(),
                                                              rec.bias_ih_l0.detach().numpy(),
                                                              rec.bias_hh_l0.detach().numpy())
        dense_kernel, dense_bias = model_export.dense_from_torch(module.lin.weight.detach().numpy(),
                                                                 module.lin.bias.detach().numpy())
        gru = committed["layers"][0]
        document = model_export.gru_layer_list(kernel, recurrent, bias, dense_kernel, dense_bias, entry["inputs"],
                                               entry["hidden"], gru.get("activation"))
    else:
        layers = committed["layers"]
        hidden = [layer.get("activation") for layer in layers if layer["type"] == "dense"][:-1]
        document = model_export.dense_layer_list(module.export(), entry["inputs"], hidden_activation=hidden[0],
                                                 leading_unknown=layers[0]["type"] == "unknown")
    check_same_fields(committed, document)
    return document


def without_weights(value):
    """The document with every weight array replaced by its shape: what must not change."""
    if isinstance(value, dict):
        return {k: (shape_of(v) if k in ("weights", "state_dict") else without_weights(v)) for k, v in value.items()}
    if isinstance(value, list):
        return [without_weights(v) for v in value]
    return value


def shape_of(value):
    if isinstance(value, dict):
        return {k: shape_of(v) for k, v in value.items()}
    if isinstance(value, list):
        return ["list", len(value), [shape_of(v) for v in value[:1]]] if value else ["list", 0]
    return "number" if isinstance(value, (int, float)) else value


def check_same_fields(committed, document):
    if json.dumps(without_weights(committed)) != json.dumps(without_weights(document)):
        raise RuntimeError("the trained document differs from the committed one in more than its weights")


# ---------------------------------------------------------------------------
# Training


def esr(y, t, eps=1.0e-10):
    return ((y - t) ** 2).sum() / ((t ** 2).sum() + eps)


# The first-order pre-emphasis of the loss, 1 - 0.85 z^-1: it lifts the
# treble by up to 11 dB and takes the bass down to -16 dB at DC.
PRE_EMPHASIS = 0.85


def pre_emphasised(x):
    """x (batch, frames, channels) through the pre-emphasis along the frames."""
    return x[:, 1:] - PRE_EMPHASIS * x[:, :-1]


def emphasised_loss(y, t, floor):
    """
    The loss on pre-emphasised output y and target t (batch, frames, 1): half
    the ESR over the whole batch, half the ESR of each window on its own,
    averaged, so that quieter windows (a knob position where the target is
    quiet, soft playing) count beside the loud ones that rule the first. A
    window below the energy floor counts its error against the floor, so
    near-silence, where any error is a large fraction, does not rule it instead.
    """
    error = ((y - t) ** 2).sum(dim=(1, 2))
    energy = (t ** 2).sum(dim=(1, 2))
    return 0.5 * error.sum() / (energy.sum() + 1.0e-10) + 0.5 * (error / (energy + floor)).mean()


class Budget:
    def __init__(self, minutes, steps):
        self.start = time.monotonic()
        self.seconds = minutes * 60.0
        self.steps = steps

    def fraction(self, step):
        by_time = (time.monotonic() - self.start) / self.seconds
        return max(by_time, step / self.steps) if self.steps else by_time

    def done(self, step):
        return self.fraction(step) >= 1.0


# Steps over which the learning rate rises to its full value: Adam's first
# steps are as large as the rate whatever the gradient, and would throw away
# much of what committed weights already do.
LEARNING_RATE_WARM_UP = 200


def learning_rate(base, fraction, step=LEARNING_RATE_WARM_UP):
    """Cosine decay from base to a tenth of it over the budget, after a linear rise over the first steps."""
    fraction = min(1.0, fraction)
    rise = min(1.0, (step + 1) / LEARNING_RATE_WARM_UP)
    return rise * base * (0.1 + 0.9 * 0.5 * (1.0 + math.cos(math.pi * fraction)))


def train_recurrent(module, data, entry, args, rng, log, committed_state=None, on_best=None):
    """
    Truncated back-propagation: each batch of random windows first runs
    --warm-up frames without gradients, to settle the state, then --segments
    consecutive stretches of --window frames, one update each, with the state
    carried from one to the next (detached). So the network learns from states
    it reaches on long runs, as in the product, not only from a fresh zero
    state. The loss is the pre-emphasised ESR, half over the batch and half
    window by window (see emphasised_loss); validation reports the
    pre-emphasised ESR beside the plain one and keeps the weights of the best
    pre-emphasised one. committed_state, when given, is
    the committed file's weights: training starts from them if they validate
    better than the fresh start. on_best(module, plain, emphasised) is called
    with each new best. Returns (steps, frames in the loss).
    """
    import torch
    inputs = entry["inputs"]
    frames = data.shape[0]
    split = int(frames * 0.9)
    train = torch.from_numpy(data[:split])
    valid = torch.from_numpy(data[split:])
    warm, window, segments = args.warm_up, args.window, args.segments
    span = warm + window * segments

    # Validation: the held-back tenth in parallel segments, each after a warm-up as evaluate leaves out.
    length = min(32768, valid.shape[0])
    count = max(1, min(8, valid.shape[0] // length))
    valid = valid[:count * length].reshape(count, length, -1)

    def validate():
        """(plain ESR, pre-emphasised ESR) on the held-back tenth, after the warm-up evaluate leaves out."""
        with torch.no_grad():
            y = module(valid[..., :inputs])[0][:, EVALUATE_WARM_UP:]
            t = valid[:, EVALUATE_WARM_UP:, inputs:]
            return float(esr(y, t)), float(esr(pre_emphasised(y), pre_emphasised(t)))

    def detached(state):
        return tuple(s.detach() for s in state) if isinstance(state, tuple) else state.detach()

    # Windows 20 dB below the render's average pre-emphasised energy count their error against that floor.
    floor = 1.0e-2 * float((pre_emphasised(train[None, :, inputs:]) ** 2).mean()) * (window - 1)

    fresh = validate()
    log("fresh start: validation esr %.5f, pre-emphasised %.5f" % fresh)
    learning_rate_base = args.learning_rate
    if committed_state is not None:
        fresh_state = {k: v.clone() for k, v in module.state_dict().items()}
        module.load_state_dict(committed_state)
        kept = validate()
        log("committed weights: validation esr %.5f, pre-emphasised %.5f" % kept)
        if math.isfinite(kept[1]) and kept[1] < fresh[1]:
            log("starting from the committed weights")
            learning_rate_base = args.continue_learning_rate
        else:
            module.load_state_dict(fresh_state)

    optimiser = torch.optim.Adam(module.parameters(), lr=learning_rate_base)
    budget = Budget(args.minutes, args.steps)
    score = validate()
    best = (score[1], {k: v.clone() for k, v in module.state_dict().items()})
    step = 0
    offsets = torch.arange(span)
    while not budget.done(step):
        starts = torch.from_numpy(rng.integers(0, split - span, size=args.batch))
        batch = train[starts[:, None] + offsets]
        with torch.no_grad():
            state = module(batch[:, :warm, :inputs])[1]
        for k in range(segments):
            for group in optimiser.param_groups:
                group["lr"] = learning_rate(learning_rate_base, budget.fraction(step), step)
            part = batch[:, warm + k * window:warm + (k + 1) * window]
            y, state = module(part[..., :inputs], state)
            loss = emphasised_loss(pre_emphasised(y), pre_emphasised(part[..., inputs:]), floor)
            optimiser.zero_grad()
            loss.backward()
            torch.nn.utils.clip_grad_norm_(module.parameters(), 1.0)
            optimiser.step()
            state = detached(state)
            step += 1
            if step % args.validate_every == 0 or budget.done(step):
                score = validate()
                improved = math.isfinite(score[1]) and score[1] < best[0]
                if improved:
                    best = (score[1], {k: v.clone() for k, v in module.state_dict().items()})
                log("step %d: loss %.5f, validation esr %.5f, pre-emphasised %.5f (best %.5f)"
                    % (step, float(loss), score[0], score[1], best[0]))
                if improved and on_best is not None:
                    on_best(module, step * args.batch * window, final=budget.done(step))
            if budget.done(step):
                break
    module.load_state_dict(best[1])
    return step, step * args.batch * window


def train_map(module, data, entry, args, rng, log):
    """Minibatches of independent points of the map; the loss weighs both outputs alike (an ESR each)."""
    import torch
    inputs = entry["inputs"]
    points = torch.from_numpy(data)
    split = int(points.shape[0] * 0.9)
    train, valid = points[:split], points[split:]
    module.in_mean.copy_(train[:, :inputs].mean(0))
    module.in_scale.copy_(train[:, :inputs].std(0).clamp(min=1.0e-6))
    module.out_mean.copy_(train[:, inputs:].mean(0))
    module.out_scale.copy_(train[:, inputs:].std(0).clamp(min=1.0e-6))

    def loss_of(x):
        y = module(x[:, :inputs])
        t = x[:, inputs:]
        return sum(esr(y[:, k], t[:, k]) for k in range(t.shape[1])) / t.shape[1]

    def validate():
        with torch.no_grad():
            y = module(valid[:, :inputs])
            return float(esr(y, valid[:, inputs:]))

    optimiser = torch.optim.Adam(module.parameters(), lr=args.learning_rate)
    budget = Budget(args.minutes, args.steps)
    best = (validate(), {k: v.clone() for k, v in module.state_dict().items()})
    step = 0
    batch = args.map_batch
    while not budget.done(step):
        for group in optimiser.param_groups:
            group["lr"] = learning_rate(args.learning_rate, budget.fraction(step))
        chosen = torch.from_numpy(rng.integers(0, split, size=batch))
        loss = loss_of(train[chosen])
        optimiser.zero_grad()
        loss.backward()
        optimiser.step()
        step += 1
        if step % (args.validate_every * 8) == 0 or budget.done(step):
            score = validate()
            if math.isfinite(score) and score < best[0]:
                best = (score, {k: v.clone() for k, v in module.state_dict().items()})
            log("step %d: loss %.6f, validation esr %.6f (best %.6f)" % (step, float(loss), score, best[0]))
    module.load_state_dict(best[1])
    return step, step * batch


def committed_state_of(entry, committed):
    """The committed document's weights as the torch module's state dict (the recurrent formats), or None."""
    import numpy as np
    import torch

    def tensor(values):
        return torch.from_numpy(np.asarray(values, dtype=np.float32))

    fmt = entry["format"]
    if fmt in ("lstm_state_dict", "brindle_lstm"):
        weights = committed["state_dict"]
        state = {k: tensor(weights[k]) for k in ("rec.weight_ih_l0", "rec.weight_hh_l0", "rec.bias_ih_l0",
                                                  "rec.bias_hh_l0", "lin.weight")}
        state["lin.bias"] = tensor(weights["lin.bias"][:1])  # the reader takes the first value
        return state
    if fmt == "gru_layer_list":
        kernel, recurrent, bias = (np.asarray(w, dtype=np.float32) for w in committed["layers"][0]["weights"])
        dense_kernel, dense_bias = committed["layers"][1]["weights"]
        units = recurrent.shape[0]

        def torch_rows(columns):
            """Columns in blocks update, reset, candidate as torch's rows reset, update, new."""
            update, reset, new = columns[..., :units], columns[..., units:2 * units], columns[..., 2 * units:]
            return np.concatenate([reset, update, new], axis=-1).T

        return {"rec.weight_ih_l0": tensor(torch_rows(kernel)), "rec.weight_hh_l0": tensor(torch_rows(recurrent)),
                "rec.bias_ih_l0": tensor(torch_rows(bias[0])), "rec.bias_hh_l0": tensor(torch_rows(bias[1])),
                "lin.weight": tensor(np.asarray(dense_kernel, dtype=np.float32).T), "lin.bias": tensor(dense_bias)}
    return None


class Publisher:
    """
    Measures candidates of one model with the product's evaluate on the
    held-out render and publishes one that beats the file in place: the
    file, its record entry and the provenance table, kept only if the gate
    tests pass, and committed at once with --commit. Publishing holds a lock
    on the record, so several workers take turns.
    """

    def __init__(self, entry, args, models, log, train_seed, heldout_seed, frames):
        self.entry, self.args, self.models, self.log = entry, args, models, log
        self.train_seed, self.heldout_seed, self.frames = train_seed, heldout_seed, frames
        self.path = os.path.join(ROOT, entry["file"])
        self.candidate = os.path.join(args.work, entry["model"], "candidate.json")
        self.start = time.monotonic()
        self.last_check = None
        self.baseline = self.measure(self.path)
        log("committed file: held-out esr %.6g (%g s, seed %d)" % (self.baseline, args.heldout_seconds, heldout_seed))

    def measure(self, path):
        try:
            return evaluate_file(self.args.render, self.entry["model"], path, self.heldout_seed, self.args.heldout_seconds)
        except RuntimeError as e:
            self.log("evaluate failed: %s" % e)
            return math.inf

    def offer(self, module, seen, torch_heldout, final=False):
        """Called with a new best; measures it at most every --check-minutes (always when final)."""
        now = time.monotonic()
        if not final and self.last_check is not None and now - self.last_check < 60.0 * self.args.check_minutes:
            return
        self.last_check = now
        with open(self.path, encoding="utf-8") as f:
            committed = json.load(f)
        model_export.write_document(self.candidate, export_document(self.entry, module, committed))
        measured = self.measure(self.candidate)
        self.log("candidate: held-out esr %.6g (committed %.6g)" % (measured, self.baseline))
        if not measured < self.baseline:
            return
        if self.args.out is not None:
            os.makedirs(self.args.out, exist_ok=True)
            model_export.write_document(os.path.join(self.args.out, os.path.basename(self.entry["file"])),
                                        export_document(self.entry, module, committed))
            self.baseline = measured
            return
        import torch
        record = {
            "model": self.entry["model"],
            "target": self.entry["target"],
            "train_seed": self.train_seed,
            "train_seconds": self.args.train_seconds,
            "heldout_seed": self.heldout_seed,
            "heldout_seconds": self.args.heldout_seconds,
            "heldout_esr": measured,
            "esr_bound": esr_bound(measured),
            "heldout_esr_pre_emphasised": torch_heldout(module),
            "epochs": round(seen / (self.frames * 0.9), 3),
            "training_minutes": round((now - self.start) / 60.0, 1),
            "torch_version": torch.__version__,
        }
        if self.publish(record, module, committed):
            self.baseline = measured

    def publish(self, record, module, committed):
        model = self.entry["model"]
        with open(os.path.join(self.args.work, "publish.lock"), "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            with open(self.path, encoding="utf-8") as f:
                previous_file = f.read()
            with open(os.path.join(ROOT, RECORD), encoding="utf-8") as f:
                previous_record = f.read()
            with open(os.path.join(ROOT, PROVENANCE), encoding="utf-8") as f:
                previous_provenance = f.read()
            model_export.write_document(self.path, export_document(self.entry, module, committed))
            # Committing, the other entries are the committed ones: never those of a file left on trial.
            committed_record = None
            if self.args.commit:
                committed_record = subprocess.run(["git", "show", "HEAD:" + RECORD], cwd=ROOT, check=True,
                                                  stdout=subprocess.PIPE, universal_newlines=True).stdout
            write_record(self.models, {model: record}, committed_record)
            write_provenance(self.models)
            if self.args.gate and not self.gate_passes():
                self.log("the gate tests fail: the committed file stays")
                for path, text in ((self.path, previous_file), (os.path.join(ROOT, RECORD), previous_record),
                                   (os.path.join(ROOT, PROVENANCE), previous_provenance)):
                    with open(path, "w", encoding="utf-8", newline="\n") as f:
                        f.write(text)
                return False
            self.log("published: held-out esr %.6g (was %.6g)" % (record["heldout_esr"], self.baseline))
            if self.args.commit:
                self.commit(record)
            return True

    def gate_passes(self):
        command = self.args.gate.replace("{model}", self.entry["model"])
        result = subprocess.run(command, shell=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                universal_newlines=True, cwd=ROOT)
        if result.returncode != 0:
            self.log("gate output:\n" + result.stdout[-4000:])
        return result.returncode == 0

    def commit(self, record):
        paths = [self.entry["file"], RECORD, PROVENANCE]
        message = ("Trained models: %s retrained, held-out ESR %.4g (was %.4g on the same %g s render)\n\n"
                   "%.1f minutes of this run, %g epochs of %g s of playing (seed %d); the torch module's "
                   "pre-emphasised held-out ESR %.4g.\n"
                   % (self.entry["model"], record["heldout_esr"], self.baseline, record["heldout_seconds"],
                      record["training_minutes"], record["epochs"], record["train_seconds"], record["train_seed"],
                      record["heldout_esr_pre_emphasised"]))
        for command in (["git", "add"] + paths, ["git", "commit", "-q", "-m", message, "--"] + paths):
            result = subprocess.run(command, cwd=ROOT, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                    universal_newlines=True)
            if result.returncode != 0:
                self.log("%s failed: %s" % (" ".join(command[:2]), result.stdout.strip()))
                return


def train_one(entry, args, models):
    """Trains one model, publishing every candidate that beats the committed file; returns a summary."""
    import numpy as np
    import torch

    model = entry["model"]
    train_seed, heldout_seed = seeds_of(model)
    work = os.path.join(args.work, model)
    os.makedirs(work, exist_ok=True)
    log_file = open(os.path.join(work, "train.log"), "a")

    def log(text):
        line = "[%s %s] %s" % (time.strftime("%H:%M:%S"), model, text)
        print(line, file=log_file, flush=True)
        if args.verbose:
            print(line, flush=True)

    torch.set_num_threads(1)
    torch.use_deterministic_algorithms(True)
    torch.manual_seed(train_seed)
    rng = np.random.default_rng(train_seed)

    data = render_data(args.render, model, train_seed, args.train_seconds, os.path.join(work, "train.npy"))
    expected = entry["inputs"] + entry["outputs"]
    if data.ndim != 2 or data.shape[1] != expected or data.dtype != np.float32:
        raise RuntimeError("%s: the render has shape %s (%s), expected (frames, %d) float32"
                           % (model, data.shape, data.dtype, expected))
    if not np.all(np.isfinite(data)):
        raise RuntimeError("%s: the render holds values that are not finite" % model)
    log("training data: %d frames x %d columns, seed %d" % (data.shape[0], data.shape[1], train_seed))

    heldout = torch.from_numpy(render_data(args.render, model, heldout_seed, args.heldout_seconds,
                                           os.path.join(work, "heldout.npy")))
    inputs = entry["inputs"]

    def torch_heldout(module):
        """The torch module's pre-emphasised ESR on the held-out render (the map: its plain ESR)."""
        with torch.no_grad():
            if entry["format"] == "triode_layer_list":
                return float(esr(module(heldout[:, :inputs]), heldout[:, inputs:]))
            # In stretches with the state carried on: the same output, without the whole render's gates in memory at once.
            x, state, parts = heldout[None, :, :inputs], None, []
            for start in range(0, x.shape[1], 65536):
                y, state = module(x[:, start:start + 65536], state)
                parts.append(y)
            y = torch.cat(parts, dim=1)[:, EVALUATE_WARM_UP:]
            t = heldout[None, EVALUATE_WARM_UP:, inputs:]
            return float(esr(pre_emphasised(y), pre_emphasised(t)))

    publisher = Publisher(entry, args, models, log, train_seed, heldout_seed, data.shape[0])
    module = make_module(entry)
    with open(os.path.join(ROOT, entry["file"]), encoding="utf-8") as f:
        committed = json.load(f)
    seen_so_far = [0]

    def on_best(m, seen, final=False):
        seen_so_far[0] = seen
        publisher.offer(m, seen, torch_heldout, final)

    if entry["format"] == "triode_layer_list":
        steps, seen = train_map(module, data, entry, args, rng, log)
    else:
        start = committed_state_of(entry, committed) if args.start == "best" else None
        steps, seen = train_recurrent(module, data, entry, args, rng, log, start, on_best)
    # The best weights, measured whatever the time since the last check.
    publisher.offer(module, seen, torch_heldout, final=True)
    log("done: %d steps, held-out esr of the file %.6g" % (steps, publisher.baseline))
    log_file.close()
    return {"model": model, "heldout_esr": publisher.baseline, "steps": steps}


# ---------------------------------------------------------------------------
# The run: one process per model, --jobs at a time


def worker_main(args):
    entry = json.loads(args.worker)
    result = train_one(entry, args, list_models(args.render))
    with open(os.path.join(args.work, entry["model"], "result.json"), "w") as f:
        json.dump(result, f)


def forwarded_options(args):
    options = ["--render", args.render, "--work", args.work, "--minutes", args.minutes, "--train-seconds",
               args.train_seconds, "--heldout-seconds", args.heldout_seconds, "--window", args.window, "--warm-up",
               args.warm_up, "--segments", args.segments, "--batch", args.batch, "--map-batch", args.map_batch,
               "--learning-rate", args.learning_rate, "--continue-learning-rate", args.continue_learning_rate,
               "--validate-every", args.validate_every, "--steps", args.steps, "--start", args.start,
               "--check-minutes", args.check_minutes]
    if args.out is not None:
        options += ["--out", args.out]
    if args.gate:
        options += ["--gate", args.gate]
    if args.commit:
        options += ["--commit"]
    return [str(o) for o in options]


def run_all(args):
    models = list_models(args.render)
    chosen = models
    if args.models:
        wanted = args.models.split(",")
        unknown = [m for m in wanted if m not in [e["model"] for e in models]]
        if unknown:
            raise SystemExit("unknown models: %s" % ", ".join(unknown))
        chosen = [e for name in wanted for e in models if e["model"] == name]  # in the order asked
    os.makedirs(args.work, exist_ok=True)
    if args.commit:
        restore_committed_files(args)

    pending = list(chosen)
    running = {}
    failed = []
    while pending or running:
        while pending and len(running) < args.jobs:
            entry = pending.pop(0)
            result_path = os.path.join(args.work, entry["model"], "result.json")
            if os.path.exists(result_path):
                os.remove(result_path)
            command = [sys.executable, os.path.abspath(__file__), "--worker", json.dumps(entry)]
            command += forwarded_options(args)
            print("training %s (%s, %s)" % (entry["model"], entry["format"], entry["target"]), flush=True)
            running[entry["model"]] = subprocess.Popen(command, cwd=ROOT)
        time.sleep(1.0)
        for model, process in list(running.items()):
            if process.poll() is None:
                continue
            del running[model]
            result_path = os.path.join(args.work, model, "result.json")
            if process.returncode != 0 or not os.path.exists(result_path):
                failed.append(model)
                print("FAILED: %s (exit %d; see %s)" % (model, process.returncode,
                                                       os.path.join(args.work, model, "train.log")), flush=True)
                continue
            with open(result_path) as f:
                r = json.load(f)
            print("done %s: held-out esr of the file %.6g, %d steps" % (model, r["heldout_esr"], r["steps"]), flush=True)
    if failed:
        raise SystemExit("models that failed: %s" % ", ".join(failed))


def restore_committed_files(args):
    """
    Puts the model files, the record and the provenance back as committed: a
    run cut off while a file was on trial (written in place for the gate)
    leaves it there, and neither its measure nor its record entry may be
    taken for the committed one. Only the trainer writes these files, and
    under the publishing lock, so nothing else is lost.
    """
    with open(os.path.join(args.work, "publish.lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        subprocess.run(["git", "checkout", "HEAD", "--", os.path.dirname(RECORD), PROVENANCE], cwd=ROOT, check=True)


def write_record(models, results, earlier_text=None):
    """
    Writes the record in list order; models not in results keep their earlier
    entries, from earlier_text when given (the committed record), else from
    the file.
    """
    path = os.path.join(ROOT, RECORD)
    earlier = {}
    if earlier_text is None and os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            earlier_text = f.read()
    if earlier_text is not None:
        earlier = {r["model"]: r for r in json.loads(earlier_text)["models"]}
    entries = []
    for entry in models:
        model = entry["model"]
        if model in results:
            entries.append({k: v for k, v in results[model].items() if not k.startswith("_")})
        elif model in earlier:
            entries.append(earlier[model])
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        json.dump({"models": entries}, f, indent=2)
        f.write("\n")


PROVENANCE_INTRO = """\
Every neural model Thrum ships is trained here, against our own processors: `tools/models/train_models.py` (Debian's `python3-torch` on the CPU, one thread a model, deterministic algorithms, the seeds below) renders each model's training data with `render_training_data` (`tools/training`: five minutes of seeded synthetic guitar and bass playing, single notes across the neck, chords, palm mutes, bends, bass lines, sweeps, noise bursts and silences, each phrase at its own level between -40 and 0 dBFS, the conditioning held at many values and swept between them, through the target processors at the model's rate), trains a torch module that computes what the product's inference computes for the file's format (the audio input added and the output scaled where the processor does so), and writes the weights through the exporter `tools/models/model_export.py` into the file, whose other fields stay as they were. Training starts from the committed weights when they do better than a seeded fresh start; it is truncated back-propagation on random windows (the first frames of each only warm the state up) with Adam and, as the loss, the error-to-signal ratio (ESR) after a first-order pre-emphasis (1 - 0.85/z), half over each batch and half window by window; the triode's map is fitted on independent points. Each new best is measured with `render_training_data evaluate`, the product's own reader and inference, on a held-out render of 30 s with a seed of its own, and written in place as soon as it beats the committed file there: that plain ESR is recorded in `thrum/resources/models/training_record.json` with a bound a margin above it (beside the torch module's pre-emphasised held-out ESR), which `tests/tools/training/TrainedModelsTest.cpp` checks for every shipped file. Entries whose training data says 90 s are files trained earlier on the shorter playing and measured again on the 30 s held-out render. Training stops after a time budget (`--minutes`), so a rerun on another machine gives other weights of about the same error; it is a developer step that CI never runs.

`scripts/assets/models.sh` installs `python3-torch`, `python3-numpy` and OpenBLAS (`libopenblas0-pthread`, run on one thread) when missing, builds `render_training_data` into `build/assets` and trains the files in place, with `/usr/bin/python3 tools/models/train_models.py --render build/assets/tools/training/render_training_data --jobs 6`; `--models` trains some of them, `--gate` runs a check before a file is kept and `--commit` commits each kept file with the record.

| asset | resource name | generator | target | training data: seed, seconds, epochs | held-out seed, seconds | held-out ESR (bound) | command |
|---|---|---|---|---|---|---|---|
"""


def write_provenance(models):
    """Rewrites the "Neural models" section of the provenance file from the record."""
    path = os.path.join(ROOT, PROVENANCE)
    with open(os.path.join(ROOT, RECORD), encoding="utf-8") as f:
        records = {r["model"]: r for r in json.load(f)["models"]}
    rows = []
    for entry in models:
        r = records.get(entry["model"])
        if r is None:
            continue
        asset = entry["file"]
        resource = "BinaryData::" + os.path.basename(asset).replace(".", "_").replace(" ", "_")
        target = r["target"] + ("; conditioning: %s" % entry["conditioning"] if entry["conditioning"] else "")
        rows.append("| `%s` | `%s` | `tools/models/train_models.py` (%s, %s) | %s | %d, %g s, %g | %d, %g s | %.4g (%.4g) | "
                    "`scripts/assets/models.sh` |\n"
                    % (asset, resource, entry["format"], torch_shape(entry), target, r["train_seed"],
                       r["train_seconds"], r["epochs"], r["heldout_seed"], r["heldout_seconds"], r["heldout_esr"],
                       r["esr_bound"]))
    section = "## Neural models\n\n" + PROVENANCE_INTRO + "".join(rows)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    start = text.index("## Neural models")
    end = text.find("\n## ", start + 1)
    text = text[:start] + section + (text[end:] if end >= 0 else "")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def torch_shape(entry):
    if entry["format"] == "triode_layer_list":
        return "dense %s, %g Hz" % ("-".join(str(w) for w in entry["hidden"]), entry["sample_rate"])
    kind = "GRU" if entry["format"] == "gru_layer_list" else "LSTM"
    return "%s %d, %d input%s%s, %g Hz" % (kind, entry["hidden"], entry["inputs"], "" if entry["inputs"] == 1 else "s",
                                            ", residual" if entry["residual"] else "", entry["sample_rate"])


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--render", default=os.path.join(ROOT, DEFAULT_RENDER), help="the render_training_data tool")
    parser.add_argument("--models", default="", help="comma-separated model ids, trained in this order (default: all)")
    parser.add_argument("--jobs", type=int, default=1, help="models trained at once, one process each")
    parser.add_argument("--minutes", type=float, default=5.0, help="training time per model")
    parser.add_argument("--steps", type=int, default=0, help="stop after this many steps, if sooner (0: no limit)")
    parser.add_argument("--train-seconds", type=float, default=300.0, help="seconds of training data per model")
    parser.add_argument("--heldout-seconds", type=float, default=30.0, help="seconds of the held-out render")
    parser.add_argument("--warm-up", type=int, default=1024, help="frames that settle the state before the first update")
    parser.add_argument("--window", type=int, default=1024, help="frames per update")
    parser.add_argument("--segments", type=int, default=8, help="consecutive updates per batch of windows")
    parser.add_argument("--batch", type=int, default=32, help="windows per step")
    parser.add_argument("--map-batch", type=int, default=4096, help="points per step of the triode's map")
    parser.add_argument("--learning-rate", type=float, default=5.0e-3, help="from a fresh start")
    parser.add_argument("--continue-learning-rate", type=float, default=1.0e-3, help="from the committed weights")
    parser.add_argument("--start", choices=("best", "fresh"), default="best",
                        help="best: from the committed weights when they validate better than a fresh start")
    parser.add_argument("--check-minutes", type=float, default=5.0,
                        help="least time between measurements of new bests with the product")
    parser.add_argument("--gate", default="",
                        help="a shell command that must pass before a published file stays ({model}: the model id)")
    parser.add_argument("--commit", action="store_true", help="commit each published file with the record")
    parser.add_argument("--validate-every", type=int, default=100, help="steps between validations")
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "training"), help="folder for renders and logs")
    parser.add_argument("--out", default=None,
                        help="write improved files into this folder instead, and no record (default: in place)")
    parser.add_argument("--verbose", action="store_true", help="print each model's progress")
    parser.add_argument("--worker", help=argparse.SUPPRESS)
    args = parser.parse_args(argv)
    if min(args.warm_up, args.window, args.segments) < 1:
        parser.error("--warm-up, --window and --segments must be positive")
    if args.worker:
        worker_main(args)
    else:
        run_all(args)


if __name__ == "__main__":
    main()
