#!/usr/bin/env python3
"""The review set as the game must write it, worked out from the learning record alone.

    review_set.py <progress.json> <names.json>

names.json maps each layer key to the names the map's High level holds. Prints the quiz-set file's
bytes, or nothing with exit status 3 when no term is due (the game then keeps no file).

A term is due when one of its last two results is a miss; the most recently missed come first (a
miss's answer number orders them), forty at most, each layer's names in that order.
"""
import json
import sys

LAYERS = ["polygons", "blue_polygons", "points", "lines", "new_polygons"]
LIMIT = 40

with open(sys.argv[1], encoding="utf-8") as f:
    record = json.load(f)
with open(sys.argv[2], encoding="utf-8") as f:
    held = {layer: set(names) for layer, names in json.load(f).items()}

fields = record["fields"]
due = []
for layer, terms in record["terms"].items():
    for name, values in terms.items():
        term = dict(zip(fields, values))
        if name in held.get(layer, ()) and "-" in term["recent"][-2:]:
            due.append((term["last_miss"], layer, name))
due.sort(key=lambda d: d[0], reverse=True)
due = due[:LIMIT]
if not due:
    sys.exit(3)
items = {layer: [name for _, l, name in due if l == layer] for layer in LAYERS}
sys.stdout.write(json.dumps({"Continent": "Moje chyby", "items": items}))
