"""Reads a DXF file with ezdxf and prints what a CAD reader sees as JSON.

Usage: read_dxf.py FILE. Exit status 3 when ezdxf is missing, 4 when the file cannot be read.
"""

import json
import sys

try:
    import ezdxf
except ImportError as error:
    print(f"ezdxf is not installed for {sys.executable}: {error}", file=sys.stderr)
    sys.exit(3)


def point(vector):
    return [vector.x, vector.y, vector.z]


def main():
    try:
        doc = ezdxf.readfile(sys.argv[1])
    except (IOError, ezdxf.DXFError) as error:
        print(f"cannot read {sys.argv[1]}: {error}", file=sys.stderr)
        sys.exit(4)

    # Entities are listed after the audit, so anything it dropped shows as missing.
    auditor = doc.audit()
    entities = []
    for entity in doc.modelspace():
        kind = entity.dxftype()
        found = {"type": kind, "layer": entity.dxf.layer}
        if kind == "POLYLINE":
            found["closed"] = bool(entity.is_closed)
            found["vertices"] = [point(v.dxf.location) for v in entity.vertices]
        elif kind == "TEXT":
            found["text"] = entity.dxf.text
            found["insert"] = point(entity.dxf.insert)
            found["align"] = point(entity.dxf.align_point)
            found["height"] = entity.dxf.height
            found["halign"] = entity.dxf.halign
            found["style"] = entity.dxf.style
        entities.append(found)

    print(json.dumps({
        "version": doc.dxfversion,
        "auditErrors": len(auditor.errors),
        "auditMessages": [str(e.message) for e in auditor.errors],
        "auditFixes": len(auditor.fixes),
        "entities": entities,
    }))


main()
