#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora (tests/fuzz/corpus/<target>/): small
valid files of each format the plug-ins read, with seeded weights, in the
layouts the project writes and loads. Run from the repository root; the
output is committed, so CI never runs this."""
import json
import os
import random
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "corpus")

# The model documents are laid out by the exporter the built-in models are written with.
sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "models"))
import model_export  # noqa: E402


def write(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def matrix(rng, rows, columns, scale):
    return [[round(rng.uniform(-scale, scale), 6) for _ in range(columns)] for _ in range(rows)]


def vector(rng, size, scale):
    return [round(rng.uniform(-scale, scale), 6) for _ in range(size)]


def lstm_document(seed, inputs, units):
    rng = random.Random(seed)
    rows = 4 * units
    return model_export.lstm_model_document(
        weight_ih=matrix(rng, rows, inputs, 0.5),
        weight_hh=matrix(rng, rows, units, 0.2),
        bias_ih=vector(rng, rows, 0.1),
        bias_hh=vector(rng, rows, 0.1),
        lin_weight=matrix(rng, 1, units, 0.3),
        lin_bias=vector(rng, 1, 0.1),
        model_data=model_export.model_header(inputs, units, skip=1))


def gru_document(seed):
    rng = random.Random(seed)
    return model_export.gru_layer_list(matrix(rng, 1, 24, 0.5), matrix(rng, 8, 24, 0.3), matrix(rng, 2, 24, 0.1),
                                       matrix(rng, 8, 1, 0.5), vector(rng, 1, 0.1), inputs=1, units=8,
                                       gru_activation="")


def triode_document(seed):
    rng = random.Random(seed)
    sizes = [(2, 8)] + [(8, 8)] * 4 + [(8, 2)]
    layers = [(matrix(rng, n_in, n_out, 0.5), vector(rng, n_out, 0.1)) for n_in, n_out in sizes]
    return model_export.dense_layer_list(layers, 2, leading_unknown=False)


def hex_float(x):
    return float(x).hex().replace("0x1.0000000000000p", "0x1p").replace("0x0.0p", "0x0p")


def curve(points):
    # x, y, tension, type: the state text Tallow's curve writes.
    return "".join("%s,%s,%s,%d;" % (float(x).hex(), float(y).hex(), float(t).hex(), k) for x, y, t, k in points)


def juce_binary_xml(text):
    # JUCE's copyXmlToBinary: magic number, text length, the text and a zero.
    data = text.encode("utf-8")
    return struct.pack("<II", 0x21324356, len(data)) + data + b"\0"


def marrow_state(drive, bass, mid, treble, level, fw, cab, model):
    folder = "~/ferrox-fuzz-marrow-state"
    params = "".join('<PARAM id="%s" value="%s"/>' % (k, v) for k, v in
                     (("drive", drive), ("bass", bass), ("mid", mid), ("treble", treble), ("level", level)))
    return juce_binary_xml('<?xml version="1.0" encoding="UTF-8"?>'
                           '<PARAMETER fw_state="%d" folder="%s" saved_model="%s" current_model_index="0" cab_state="%d">'
                           '%s</PARAMETER>' % (fw, folder, model, cab, params))


def main():
    settings = {"plugin_settings": {"default_zoom": 1.0, "show_tips": True, "theme": "dark"}}
    text = json.dumps(settings, indent=4)
    write("settings_file", "utf16le.json", b"\xff\xfe" + text.encode("utf-16-le"))
    write("settings_file", "utf8.json", text)
    write("settings_file", "utf8-bom.json", b"\xef\xbb\xbf" + text.encode("utf-8"))
    write("settings_file", "null-member.json", json.dumps({"plugin_settings": None}))

    write("neural_state_dict", "lstm-1x28.json", json.dumps(lstm_document(1, 1, 28)))
    write("neural_layer_list", "gru-1x8.json", json.dumps(gru_document(2)))
    write("neural_layer_list", "triode.json", json.dumps(triode_document(3)))

    write("marrow_model_file", "lstm-1x40.json", json.dumps(lstm_document(4, 1, 40)))
    write("marrow_model_file", "lstm-2x40.json", json.dumps(lstm_document(5, 2, 40)))

    # The fuzz target writes the 1x40 model file at this path, in the home
    # folder its run was given, before it starts.
    write("marrow_state", "with-model.bin", marrow_state(0.5, 0, 0, 0, 0.5, 1, 1, "~/ferrox-fuzz-marrow-state/model.json"))
    write("marrow_state", "no-model.bin", marrow_state(0.8, -3.5, 2, 8, 0.3, 0, 0, ""))

    # A parameter tree's state as Thrum's plug-in base writes it.
    write("thrum_state_xml", "parameters.bin", juce_binary_xml(
        '<?xml version="1.0" encoding="UTF-8"?><Parameters>'
        '<PARAM id="in_gain" value="-3.5"/><PARAM id="out_gain" value="0.0"/><PARAM id="dry_wet" value="1.0"/>'
        '<PARAM id="mode" value="1.0"/></Parameters>'))
    write("thrum_state_xml", "nested.bin", juce_binary_xml(
        '<?xml version="1.0" encoding="UTF-8"?><Parameters name="caf\u00e9 \u266b"><Child a="1"><Grandchild/></Child>'
        '<!-- comment --><Text>&lt;tag&gt; &amp; &#233;</Text></Parameters>'))

    identity = curve([(0, 0, 0, 0), (1, 1, 0, 0)])
    shaped = curve([(0, 0, 0, 0), (0.25, 0.6, 0.3, 1), (0.5, 0.9, -0.4, 2), (0.75, 0.95, 0.1, 3), (1, 1, 0, 0)])
    write("tallow_curve_string", "identity.txt", identity)
    write("tallow_curve_string", "shaped.txt", shaped)
    # The state input: one byte of parameter choices, then the state text.
    write("tallow_state", "identity.bin", b"\x00" + identity.encode())
    write("tallow_state", "shaped-bipolar.bin", b"\x5b" + shaped.encode())


if __name__ == "__main__":
    main()
