"""Writes the neural model documents the plug-ins read, from plain weight arrays.

Three document shapes, each built by a function that takes weights and returns
the document as nested dicts and lists (key order as written):

- lstm_model_document: a PyTorch-style LSTM-and-dense model, a "model_data"
  header and a "state_dict" of the modules "rec" (the LSTM) and "lin" (the
  dense layer). Gate blocks in PyTorch's order: input, forget, cell, output.
- gru_layer_list: a GRU-and-dense layer list ("in_shape", "layers"), in the
  Keras layout: kernels input-major, column blocks update, reset, candidate.
- dense_layer_list: a layer list of dense layers with their activations,
  optionally after the "unknown" input placeholder that exports begin with.

lstm_document_from_torch, gru_from_torch and dense_from_torch take a PyTorch
model's parameters (LSTM gate rows input, forget, cell, output; GRU gate rows
reset, update, new; Linear weights output-major) to these layouts.

dumps() turns a document into text with one fixed layout, every weight written
as the shortest decimal that reads back as its nearest 32-bit float (the
precision the readers keep), so that the same weights give the same bytes on
every machine. Weights may be given as lists, tuples or anything with tolist()
(numpy arrays, torch tensors).

Only the standard library is used.
"""
import json
import math
import struct

LSTM_GATES = ("input", "forget", "cell", "output")  # PyTorch's row blocks
GRU_GATES = ("update", "reset", "candidate")          # the layer list's column blocks


def _finite(x):
    x = float(x)
    if not math.isfinite(x):
        raise ValueError("weights must be finite, got %r" % x)
    return x


def to_float32(x):
    """x rounded to the nearest 32-bit float (as a Python float)."""
    x = _finite(x)
    try:
        return struct.unpack("<f", struct.pack("<f", x))[0]
    except OverflowError:
        raise ValueError("%r is outside the 32-bit float range" % x) from None


def format_float(x):
    """The shortest decimal text that reads back as the same 32-bit float as x."""
    value = to_float32(x)
    if value == 0.0:
        return "0.0"  # also for -0.0: the readers make no difference
    for digits in range(1, 10):
        text = "%.*g" % (digits, value)
        if to_float32(float(text)) == value:
            return repr(float(text))
    raise AssertionError("nine digits always name a float")  # pragma: no cover


def _plain(array):
    return array.tolist() if hasattr(array, "tolist") else array


def vector(values, size, what):
    """A list of `size` floats; ValueError for another shape or a value that is not finite."""
    values = [_finite(v) for v in _plain(values)]
    if len(values) != size:
        raise ValueError("%s: expected %d values, got %d" % (what, size, len(values)))
    return values


def matrix(rows, num_rows, num_columns, what):
    """A list of num_rows lists of num_columns floats; ValueError for another shape."""
    rows = _plain(rows)
    if len(rows) != num_rows:
        raise ValueError("%s: expected %d rows, got %d" % (what, num_rows, len(rows)))
    return [vector(row, num_columns, "%s row %d" % (what, r)) for r, row in enumerate(rows)]


def stack_gate_blocks(blocks, gate_names):
    """Row blocks of equal height, given by gate name, stacked in gate_names' order."""
    missing = [g for g in gate_names if g not in blocks]
    if missing or len(blocks) != len(gate_names):
        raise ValueError("expected the gate blocks %s, got %s" % (list(gate_names), sorted(blocks)))
    rows = []
    for gate in gate_names:
        rows.extend(_plain(blocks[gate]))
    return rows


def model_header(input_size, hidden_size, skip, sample_rate=None):
    """The "model_data" header of an LSTM model file; sample_rate is written only when given."""
    header = {"model": "SimpleRNN", "input_size": input_size, "skip": skip, "output_size": 1,
              "unit_type": "LSTM", "num_layers": 1, "hidden_size": hidden_size, "bias_fl": True}
    if sample_rate is not None:
        header["sample_rate"] = float(sample_rate)
    return header


def lstm_model_document(weight_ih, weight_hh, bias_ih, bias_hh, lin_weight, lin_bias, model_data):
    """
    An LSTM-and-dense model document in PyTorch's layout for I inputs and H units:
    weight_ih 4H x I, weight_hh 4H x H, bias_ih and bias_hh 4H (row blocks input,
    forget, cell, output gate), lin_weight 1 x H and lin_bias 1. model_data is the
    header, written as given (see model_header); its sizes must match the arrays.
    """
    units = model_data["hidden_size"]
    inputs = model_data["input_size"]
    rows = 4 * units
    return {
        "model_data": dict(model_data),
        "state_dict": {
            "rec.weight_ih_l0": matrix(weight_ih, rows, inputs, "rec.weight_ih_l0"),
            "rec.weight_hh_l0": matrix(weight_hh, rows, units, "rec.weight_hh_l0"),
            "rec.bias_ih_l0": vector(bias_ih, rows, "rec.bias_ih_l0"),
            "rec.bias_hh_l0": vector(bias_hh, rows, "rec.bias_hh_l0"),
            "lin.weight": matrix(lin_weight, 1, units, "lin.weight"),
            "lin.bias": vector(lin_bias, 1, "lin.bias"),
        },
    }


def lstm_document_from_torch(state_dict, model_data):
    """
    lstm_model_document from a PyTorch state dict of an LSTM module named "rec" and
    a Linear module named "lin" (tensors or lists under PyTorch's own keys).
    """
    return lstm_model_document(
        weight_ih=state_dict["rec.weight_ih_l0"], weight_hh=state_dict["rec.weight_hh_l0"],
        bias_ih=state_dict["rec.bias_ih_l0"], bias_hh=state_dict["rec.bias_hh_l0"],
        lin_weight=state_dict["lin.weight"], lin_bias=state_dict["lin.bias"], model_data=model_data)


def gru_layer(kernel, recurrent_kernel, bias, inputs, units, activation=None):
    """
    A "gru" layer entry: kernel I x 3U, recurrent_kernel U x 3U, bias 2 x 3U (row 0
    input side, row 1 recurrent side), columns in blocks update, reset, candidate.
    "activation" is written only when given.
    """
    entry = {"type": "gru"}
    if activation is not None:
        entry["activation"] = activation
    entry["shape"] = [None, None, units]
    entry["weights"] = [matrix(kernel, inputs, 3 * units, "gru kernel"),
                        matrix(recurrent_kernel, units, 3 * units, "gru recurrent kernel"),
                        matrix(bias, 2, 3 * units, "gru bias")]
    return entry


def dense_layer(kernel, bias, inputs, outputs, shape, activation=None):
    """A "dense" layer entry: kernel I x O (input-major), bias O; "activation" only when given."""
    entry = {"type": "dense"}
    if activation is not None:
        entry["activation"] = activation
    entry["shape"] = shape
    entry["weights"] = [matrix(kernel, inputs, outputs, "dense kernel"), vector(bias, outputs, "dense bias")]
    return entry


def gru_layer_list(kernel, recurrent_kernel, bias, dense_kernel, dense_bias, inputs, units, gru_activation=None):
    """A GRU-and-dense layer list: the GRU (see gru_layer), then a dense layer of U x 1 and one bias."""
    return {"in_shape": [None, None, inputs],
            "layers": [gru_layer(kernel, recurrent_kernel, bias, inputs, units, gru_activation),
                       dense_layer(dense_kernel, dense_bias, units, 1, [None, None, 1])]}


def dense_layer_list(layers, inputs, hidden_activation="elu", leading_unknown=True):
    """
    A layer list of dense layers for a network of `inputs` inputs: layers is a list
    of (kernel, bias) pairs, kernel input-major. Every layer but the last carries
    hidden_activation, the last an empty one. With leading_unknown the list
    begins with the "unknown" input placeholder (no weights, shape [[null, inputs]]).
    """
    entries = []
    if leading_unknown:
        entries.append({"type": "unknown", "activation": "", "shape": [[None, inputs]], "weights": []})
    width = inputs
    for index, (kernel, bias) in enumerate(layers):
        outputs = len(_plain(bias))
        last = index + 1 == len(layers)
        entries.append(dense_layer(kernel, bias, width, outputs, [None, outputs], "" if last else hidden_activation))
        width = outputs
    return {"in_shape": [None, inputs], "layers": entries}


def gru_from_torch(weight_ih, weight_hh, bias_ih, bias_hh):
    """
    A PyTorch GRU's parameters (weight_ih 3U x I, weight_hh 3U x U, biases 3U, row
    blocks reset, update, new) in the layer list's layout: (kernel I x 3U,
    recurrent kernel U x 3U, bias 2 x 3U), column blocks update, reset, candidate.
    Both use n = tanh(W_n x + b_in + r (U_n h + b_hn)) and h' = (1 - z) n + z h.
    """
    weight_ih, weight_hh = _plain(weight_ih), _plain(weight_hh)
    bias_ih, bias_hh = _plain(bias_ih), _plain(bias_hh)
    units = len(weight_hh[0])

    def reorder(rows):
        reset, update, new = rows[:units], rows[units:2 * units], rows[2 * units:3 * units]
        return list(update) + list(reset) + list(new)

    def transpose(rows):
        return [list(column) for column in zip(*rows)]

    return (transpose(reorder(weight_ih)), transpose(reorder(weight_hh)), [reorder(bias_ih), reorder(bias_hh)])


def dense_from_torch(weight, bias):
    """A PyTorch Linear layer's (weight O x I, bias O) as a layer list's (kernel I x O, bias O)."""
    return [list(column) for column in zip(*_plain(weight))], list(_plain(bias))


def _is_number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def _is_flat(values):
    return all(_is_number(v) or v is None for v in values)


def _has_null(values):
    return any(v is None or (isinstance(v, list) and _has_null(v)) for v in values)


def _scalar(value):
    if isinstance(value, float):
        return format_float(value)
    return json.dumps(value)


def _dump(value, indent, out):
    pad = "  " * indent
    if isinstance(value, dict):
        if not value:
            out.append("{}")
            return
        out.append("{\n")
        for i, (key, item) in enumerate(value.items()):
            out.append("%s  %s: " % (pad, json.dumps(key)))
            _dump(item, indent + 1, out)
            out.append(",\n" if i + 1 < len(value) else "\n")
        out.append(pad + "}")
    elif isinstance(value, list):
        if _is_flat(value) or (all(isinstance(v, list) and _is_flat(v) for v in value) and _has_null(value)):
            # Numbers and shapes (which hold nulls) on one line.
            out.append(json.dumps(value) if _has_null(value) else "[" + ", ".join(_scalar(v) for v in value) + "]")
        elif all(isinstance(v, list) and _is_flat(v) for v in value):
            # A matrix: one row a line.
            rows = ["[" + ", ".join(_scalar(x) for x in row) + "]" for row in value]
            out.append("[\n" + ",\n".join(pad + "  " + row for row in rows) + "\n" + pad + "]")
        else:
            out.append("[\n")
            for i, item in enumerate(value):
                out.append(pad + "  ")
                _dump(item, indent + 1, out)
                out.append(",\n" if i + 1 < len(value) else "\n")
            out.append(pad + "]")
    else:
        out.append(_scalar(value))


def dumps(document):
    """The document as text: two-space indentation, number arrays on one line, a matrix one row a line."""
    out = []
    _dump(document, 0, out)
    out.append("\n")
    return "".join(out)


def write_document(path, document):
    """Writes dumps(document) to path as UTF-8 with Unix line ends."""
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(dumps(document))
