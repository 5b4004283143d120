#!/usr/bin/env python3
"""An independent reader of the device's archive images, written the way the
PC-side result store reads them: it decodes an RSX data packet carrying a
sample result and an answer envelope carrying audit log entries, field by
field, and checks every value against what the device's writer put in.

Usage: envelope_reader.py <rsx sample packet image> <answer envelope image>
Exits 0 when both images decode to the expected values and nothing is left
over, 1 otherwise."""
import struct
import sys


class ImageError(Exception):
    pass


class Reader:
    """The archive's element forms: little-endian scalars, strings with the
    Unicode marker, counts, date-times and object tags."""

    def __init__(self, data):
        self.data = data
        self.pos = 0
        # One index counter for classes and objects, from 1.
        self.classes = {}
        self.next_index = 1

    def take(self, size):
        if self.pos + size > len(self.data):
            raise ImageError(f"image ends at byte {len(self.data)}, {size} more needed at {self.pos}")
        chunk = self.data[self.pos:self.pos + size]
        self.pos += size
        return chunk

    def unpack(self, fmt):
        return struct.unpack("<" + fmt, self.take(struct.calcsize("<" + fmt)))[0]

    def i32(self):
        return self.unpack("i")

    def u16(self):
        return self.unpack("H")

    def f64(self):
        return self.unpack("d")

    def string(self):
        wide = False
        while True:
            length = self.unpack("B")
            if length < 0xFF:
                break
            length = self.u16()
            if length == 0xFFFE:
                wide = True
                continue
            if length == 0xFFFF:
                length = self.unpack("I")
            break
        if wide:
            return self.take(2 * length).decode("utf-16-le")
        return self.take(length).decode("latin-1")

    def date(self):
        status = self.i32()
        value = self.f64()
        if status not in (0, 1, 2):
            raise ImageError(f"date-time status {status}")
        return status, value

    def count(self):
        count = self.u16()
        if count == 0xFFFF:
            count = self.unpack("I")
        return count

    def object_class(self):
        """The class name of the next object, or None for a null reference."""
        tag = self.u16()
        big = tag
        if tag == 0x7FFF:
            big = self.unpack("I")
        if tag == 0:
            return None
        if tag == 0xFFFF:
            schema = self.u16()
            name = self.take(self.u16()).decode("ascii")
            if schema != 1:
                raise ImageError(f"class {name} has schema {schema}")
            self.classes[self.next_index] = name
            self.next_index += 1
        else:
            is_class = (big & 0x80000000) if tag == 0x7FFF else (tag & 0x8000)
            if not is_class:
                raise ImageError(f"reference to an earlier object {big}")
            index = (big & 0x7FFFFFFF) if tag == 0x7FFF else (tag & 0x7FFF)
            if index not in self.classes:
                raise ImageError(f"unknown class index {index}")
            name = self.classes[index]
        self.next_index += 1  # the object itself
        return name

    def records(self, expected, read_one):
        items = []
        for _ in range(self.count()):
            name = self.object_class()
            if name != expected:
                raise ImageError(f"list element of class {name}, expected {expected}")
            items.append(read_one())
        return items

    def finish(self):
        if self.pos != len(self.data):
            raise ImageError(f"{len(self.data) - self.pos} bytes left over")


def fields(reader, layout):
    """Reads (name, kind) pairs in order into a dict."""
    kinds = {"int": reader.i32, "str": reader.string, "double": reader.f64, "date": reader.date}
    return {name: kinds[kind]() for name, kind in layout}


def sample_result_detail(r):
    version = r.i32()
    detail = fields(r, [("text1", "str"), ("text2", "str"), ("text3", "str"), ("kind", "int"),
                        ("avg_area", "double"), ("avg_mass", "double"), ("avg_conc", "double"),
                        ("carbon", "double"), ("std_dev", "double"), ("rel_std_dev", "double"),
                        ("notes", "int")])
    if version >= 63:
        detail["percent_som"] = r.f64()
    if version >= 78:
        detail["sniff"] = r.i32()
        detail["pulse"] = r.i32()
        if detail["sniff"] or detail["pulse"]:
            raise ImageError("CRDS results are not expected in this sample")
    detail["som_flag"] = r.i32() if version >= 82 else 1
    return detail


def sample_result_header(r):
    version = r.i32()
    header = fields(r, [("instrument", "str"), ("result_name", "str"), ("sample_name", "str"),
                        ("header_value", "int"), ("run_order", "int"), ("replicates", "int"),
                        ("sampled", "date"), ("volume", "double"), ("sample_type", "str"),
                        ("sample_intro", "int"), ("vial", "int"), ("dilution", "double"),
                        ("customer", "str"), ("comments", "str"), ("method", "str"),
                        ("analysis_mode", "int"), ("qc_number", "int"), ("calibrated", "date"),
                        ("user", "str"), ("replicates_requested", "int")])
    if version >= 66:
        header["solid"] = r.i32()
    header["som_flag"] = r.i32() if version >= 82 else 1
    header["details"] = r.records("CTOCSmplResultsDetail", lambda: sample_result_detail(r))
    return header


def rsx_request_packet(r):
    version = r.i32()
    packet = fields(r, [("type", "str"), ("subtype", "str"), ("instrument", "str"), ("oxidation", "int"),
                        ("stamp", "date"), ("data_type", "int"), ("arg1", "str"), ("arg2", "str")])
    for name, since in (("arg3", 54), ("arg4", 54), ("arg5", 54), ("arg6", 57), ("arg7", 82)):
        packet[name] = r.string() if version >= since else ""
    packet["present"] = r.i32()
    if packet["present"]:
        if packet["data_type"] != 2:
            raise ImageError(f"data type {packet['data_type']}, expected a sample result (2)")
        packet["data"] = sample_result_header(r)
    return packet


def audit_log(r):
    r.i32()  # the format version; every entry holds all fields
    return fields(r, [("log_id", "int"), ("instrument", "str"), ("when", "date"), ("user", "str"),
                      ("description", "str")])


def response_envelope(r):
    response = fields(r, [("instrument", "str"), ("oxidation", "int"), ("payload_type", "int"),
                          ("result1", "str"), ("result2", "str"), ("result3", "str"), ("result4", "str"),
                          ("result5", "str"), ("error", "str"), ("code", "int"), ("present", "int")])
    if response["present"]:
        if response["payload_type"] != 67:
            raise ImageError(f"payload type {response['payload_type']}, expected audit log entries (67)")
        # The audit log list has no format version of its own.
        response["entries"] = r.records("CTOCAuditLog", lambda: audit_log(r))
    return response


EXPECTED_PACKET = {
    "type": "DATA", "subtype": "", "instrument": "Q750-0001", "oxidation": 1, "stamp": (0, 45000.5),
    "data_type": 2, "arg1": "", "arg2": "", "arg3": "", "arg4": "", "arg5": "", "arg6": "", "arg7": "seventh",
    "present": 1,
    "data": {
        "instrument": "Q750-0001", "result_name": "Result-1", "sample_name": "Sample \u00b5 1", "header_value": 0,
        "run_order": 3, "replicates": 2, "sampled": (0, 45000.25), "volume": 1500.0, "sample_type": "Sample",
        "sample_intro": 2, "vial": 7, "dilution": 1.0, "customer": "00000000", "comments": " ", "method": "NPOC",
        "analysis_mode": 3, "qc_number": 0, "calibrated": (0, 44900.0), "user": "admin",
        "replicates_requested": 2, "solid": 0, "som_flag": 1,
        "details": [{
            "text1": "a", "text2": "b", "text3": "c", "kind": 2, "avg_area": 1234.5, "avg_mass": 2.5,
            "avg_conc": 5000.0, "carbon": -1.0, "std_dev": 0.5, "rel_std_dev": 0.04, "notes": 0,
            "percent_som": -1.0, "sniff": 0, "pulse": 0, "som_flag": 1,
        }],
    },
}

EXPECTED_RESPONSE = {
    "instrument": "Q750-0001", "oxidation": 2, "payload_type": 67, "result1": "2", "result2": "", "result3": "",
    "result4": "", "result5": "", "error": "", "code": 0, "present": 1,
    "entries": [
        {"log_id": 41, "instrument": "Q750-0001", "when": (0, 45001.75), "user": "admin",
         "description": "Method NPOC modified"},
        {"log_id": 42, "instrument": "Q750-0001", "when": (0, 45001.75), "user": "admin",
         "description": "Run started"},
    ],
}


def differences(got, expected, where=""):
    if isinstance(expected, dict):
        found = []
        for key in expected.keys() | got.keys():
            if key not in got or key not in expected:
                found.append(f"{where}.{key}: present on one side only")
            else:
                found += differences(got[key], expected[key], f"{where}.{key}")
        return found
    if isinstance(expected, list):
        if len(got) != len(expected):
            return [f"{where}: {len(got)} elements, expected {len(expected)}"]
        return [d for i, (g, e) in enumerate(zip(got, expected)) for d in differences(g, e, f"{where}[{i}]")]
    return [] if got == expected else [f"{where}: {got!r}, expected {expected!r}"]


def decode(path, read, expected):
    with open(path, "rb") as image:
        reader = Reader(image.read())
    try:
        got = read(reader)
        reader.finish()
    except ImageError as error:
        return [f"{path}: {error}"]
    return [f"{path}{d}" for d in differences(got, expected)]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    problems = decode(sys.argv[1], rsx_request_packet, EXPECTED_PACKET)
    problems += decode(sys.argv[2], response_envelope, EXPECTED_RESPONSE)
    for problem in problems:
        print(problem)
    print("decoded both images" if not problems else f"{len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
