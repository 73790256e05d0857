"""The model exporter: its number text, its shape checks, the PyTorch layouts it
converts and the document layout it writes."""
import json
import math
import os
import random
import struct
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tools", "models"))
import model_export  # noqa: E402


def float32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def sigmoid(x):
    return 1.0 / (1.0 + math.exp(-x))


class FloatText(unittest.TestCase):
    def test_known_values(self):
        cases = [
            (0.1, "0.1"),
            (1.0 / 3.0, "0.33333334"),
            (20.0, "20.0"),
            (-2.5, "-2.5"),
            (1.0e-5, "1e-05"),
            (3.4e38, "3.4e+38"),
            (16777217.0, "16777216.0"),  # not a float: its nearest float
            (-0.0, "0.0"),
            (1.0e-45, "1e-45"),           # the smallest subnormal
        ]
        for value, text in cases:
            self.assertEqual(model_export.format_float(value), text, value)

    def test_every_text_is_the_shortest_that_reads_back_as_the_same_float(self):
        rng = random.Random(7)
        values = [rng.uniform(-1.0, 1.0) * 10.0 ** rng.randint(-44, 38) for _ in range(3000)]
        for value in values:
            expected = float32(value)
            text = model_export.format_float(value)
            self.assertEqual(float32(float(text)), expected, (value, text))
            digits = len(text.split("e")[0].replace("-", "").replace(".", "").strip("0"))
            if digits > 1:
                shorter = "%.*g" % (digits - 1, expected)
                self.assertNotEqual(float32(float(shorter)), expected, (value, text, shorter))

    def test_rejects_numbers_a_float_cannot_hold(self):
        for value in (float("nan"), float("inf"), -float("inf"), 1.0e39):
            with self.assertRaises(ValueError):
                model_export.format_float(value)


def lstm_arrays(inputs, units, seed):
    rng = random.Random(seed)
    rows = 4 * units

    def m(r, c):
        return [[rng.uniform(-1, 1) for _ in range(c)] for _ in range(r)]

    return {"rec.weight_ih_l0": m(rows, inputs), "rec.weight_hh_l0": m(rows, units),
            "rec.bias_ih_l0": m(1, rows)[0], "rec.bias_hh_l0": m(1, rows)[0],
            "lin.weight": m(1, units), "lin.bias": [0.25]}


class LstmDocuments(unittest.TestCase):
    def test_torch_state_dict_keeps_its_keys_and_header(self):
        arrays = lstm_arrays(2, 3, 1)
        header = model_export.model_header(2, 3, skip=1)
        document = model_export.lstm_document_from_torch(arrays, header)
        self.assertEqual(list(document), ["model_data", "state_dict"])
        self.assertEqual(document["model_data"], header)
        self.assertEqual(document["state_dict"], arrays)
        self.assertEqual(list(header), ["model", "input_size", "skip", "output_size", "unit_type",
                                        "num_layers", "hidden_size", "bias_fl"])
        self.assertNotIn("sample_rate", header)
        self.assertEqual(model_export.model_header(1, 40, 1, sample_rate=48000)["sample_rate"], 48000.0)

    def test_wrong_shapes_are_refused_with_the_key(self):
        header = model_export.model_header(2, 3, skip=1)
        broken = [
            ("rec.weight_ih_l0", lambda a: a.pop()),            # 11 rows instead of 12
            ("rec.weight_hh_l0", lambda a: a[5].append(0.0)),   # a row of 4
            ("rec.bias_hh_l0", lambda a: a.append(0.0)),        # 13 values
            ("lin.weight", lambda a: a.append(list(a[0]))),     # a second row
            ("lin.bias", lambda a: a.clear()),
        ]
        for key, damage in broken:
            arrays = lstm_arrays(2, 3, 2)
            damage(arrays[key])
            with self.assertRaisesRegex(ValueError, key.replace(".", r"\.")):
                model_export.lstm_document_from_torch(arrays, header)

        arrays = lstm_arrays(2, 3, 3)
        arrays["rec.bias_ih_l0"][4] = float("nan")
        with self.assertRaises(ValueError):
            model_export.lstm_document_from_torch(arrays, header)

    def test_gate_blocks_stack_in_the_order_given(self):
        blocks = {"input": [[1]], "forget": [[2]], "cell": [[3]], "output": [[4]]}
        self.assertEqual(model_export.stack_gate_blocks(blocks, model_export.LSTM_GATES), [[1], [2], [3], [4]])
        del blocks["cell"]
        with self.assertRaises(ValueError):
            model_export.stack_gate_blocks(blocks, model_export.LSTM_GATES)


class TorchLayouts(unittest.TestCase):
    def test_gru_parameters_give_the_same_network_in_the_layer_list_layout(self):
        inputs, units = 2, 3
        rng = random.Random(4)

        def m(r, c):
            return [[rng.uniform(-1, 1) for _ in range(c)] for _ in range(r)]

        w_ih, w_hh, b_ih, b_hh = m(3 * units, inputs), m(3 * units, units), m(1, 3 * units)[0], m(1, 3 * units)[0]

        def torch_step(x, h):
            def row(w, b, r, v):
                return b[r] + sum(wi * vi for wi, vi in zip(w[r], v))
            out = []
            for u in range(units):
                r = sigmoid(row(w_ih, b_ih, u, x) + row(w_hh, b_hh, u, h))
                z = sigmoid(row(w_ih, b_ih, units + u, x) + row(w_hh, b_hh, units + u, h))
                n = math.tanh(row(w_ih, b_ih, 2 * units + u, x) + r * row(w_hh, b_hh, 2 * units + u, h))
                out.append((1 - z) * n + z * h[u])
            return out

        kernel, recurrent, bias = model_export.gru_from_torch(w_ih, w_hh, b_ih, b_hh)
        self.assertEqual((len(kernel), len(kernel[0])), (inputs, 3 * units))
        self.assertEqual((len(recurrent), len(recurrent[0])), (units, 3 * units))
        self.assertEqual((len(bias), len(bias[0])), (2, 3 * units))

        def layer_list_step(x, h):
            def column(c):
                pre = bias[0][c] + sum(kernel[i][c] * x[i] for i in range(inputs))
                rec = bias[1][c] + sum(recurrent[j][c] * h[j] for j in range(units))
                return pre, rec
            out = []
            for u in range(units):
                z = sigmoid(sum(column(u)))
                r = sigmoid(sum(column(units + u)))
                pre, rec = column(2 * units + u)
                out.append((1 - z) * math.tanh(pre + r * rec) + z * h[u])
            return out

        h_torch = h_list = [0.0] * units
        for t in range(20):
            x = [math.sin(0.3 * t), math.cos(0.7 * t)]
            h_torch, h_list = torch_step(x, h_torch), layer_list_step(x, h_list)
            for a, b in zip(h_torch, h_list):
                self.assertAlmostEqual(a, b, places=12)

    def test_linear_weights_become_an_input_major_kernel(self):
        kernel, bias = model_export.dense_from_torch([[1, 2, 3], [4, 5, 6]], [7, 8])
        self.assertEqual(kernel, [[1, 4], [2, 5], [3, 6]])
        self.assertEqual(bias, [7, 8])


class Layout(unittest.TestCase):
    def test_a_layer_list_is_written_in_the_fixed_layout(self):
        document = model_export.dense_layer_list([([[0.5], [-1.0 / 3.0]], [0.1])], inputs=2)
        expected = "\n".join([
            "{",
            '  "in_shape": [null, 2],',
            '  "layers": [',
            "    {",
            '      "type": "unknown",',
            '      "activation": "",',
            '      "shape": [[null, 2]],',
            '      "weights": []',
            "    },",
            "    {",
            '      "type": "dense",',
            '      "activation": "",',
            '      "shape": [null, 1],',
            '      "weights": [',
            "        [",
            "          [0.5],",
            "          [-0.33333334]",
            "        ],",
            "        [0.1]",
            "      ]",
            "    }",
            "  ]",
            "}",
            ""])
        self.assertEqual(model_export.dumps(document), expected)

    def test_written_text_reads_back_as_the_weights_in_single_precision(self):
        arrays = lstm_arrays(1, 4, 5)
        document = model_export.lstm_document_from_torch(arrays, model_export.model_header(1, 4, skip=0))
        text = model_export.dumps(document)
        self.assertEqual(text, model_export.dumps(json.loads(text)))
        read = json.loads(text)["state_dict"]
        for key, values in arrays.items():
            rows = values if isinstance(values[0], list) else [values]
            read_rows = read[key] if isinstance(values[0], list) else [read[key]]
            for row, read_row in zip(rows, read_rows):
                self.assertEqual([float32(v) for v in row], [float32(v) for v in read_row], key)


if __name__ == "__main__":
    unittest.main()
