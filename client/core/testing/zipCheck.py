"""Reads a ZIP archive with Python's own zipfile module, as a reader independent of ours.

Usage: python3 zipCheck.py ARCHIVE. Prints JSON: {"bad": first entry with a wrong CRC or null,
"entries": [{name, method, flags, size, sha256}, ...]} in directory order.
"""

import hashlib
import json
import sys
import zipfile

with zipfile.ZipFile(sys.argv[1]) as archive:
    bad = archive.testzip()
    entries = [
        {
            "name": info.filename,
            "method": info.compress_type,
            "flags": info.flag_bits,
            "size": info.file_size,
            "sha256": hashlib.sha256(archive.read(info.filename)).hexdigest(),
        }
        for info in archive.infolist()
    ]
json.dump({"bad": bad, "entries": entries}, sys.stdout)
