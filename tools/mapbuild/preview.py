#!/usr/bin/env python3
"""Draws one detail level of a built maps folder as an SVG (and a PNG when ImageMagick's convert is
present), to look at the result: countries, lakes, rivers and cities, by default over the map's
x -200..200, y -100..100, or over the box given in map units.
Usage: preview.py MAPS_DIR LEVEL_FOLDER OUT.svg [WIDTH [WEST SOUTH EAST NORTH]]"""
import json
import shutil
import subprocess
import sys


def main():
    maps, level, out = sys.argv[1], sys.argv[2], sys.argv[3]
    width = int(sys.argv[4]) if len(sys.argv) > 4 else 2000
    west, south, east, north = map(float, sys.argv[5:9]) if len(sys.argv) > 8 else (-200, -100, 200, 100)
    scale = width / (east - west)
    height = int((north - south) * scale)

    def xy(p):
        return "%.1f,%.1f" % ((p[0] - west) * scale, (north - p[1]) * scale)

    def visible(bbox):
        return bbox[0] <= east and bbox[2] >= west and bbox[1] <= north and bbox[3] >= south

    def load(name):
        with open("%s/%s/%s" % (maps, level, name), encoding="utf-8") as f:
            return json.load(f)

    parts = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d">' % (width, height),
             '<rect width="100%" height="100%" fill="#cfe3f5"/>',
             '<rect x="%.1f" y="%.1f" width="%.1f" height="%.1f" fill="none" stroke="#888"/>'
             % ((-180 - west) * scale, (north - 90) * scale, 360 * scale, 180 * scale)]
    palette = ["#e8d9a8", "#c9e0b0", "#f0c8a0", "#d8c8e8", "#f5e6b8", "#bfd8c8"]
    for i, (name, record) in enumerate(load("polygons.json").items()):
        for part in filter(lambda p: visible(p["bbox"]), record["geometry"]):
            parts.append('<polygon points="%s" fill="%s" stroke="#555" stroke-width="0.4"/>'
                         % (" ".join(xy(p) for p in part["points"]), palette[i % len(palette)]))
    for record in load("lakes.json").values():
        for part in filter(lambda p: visible(p["bbox"]), record["geometry"]):
            parts.append('<polygon points="%s" fill="#6fa8dc"/>' % " ".join(xy(p) for p in part["points"]))
    for record in load("rivers.json").values():
        for part in filter(lambda p: visible(p["bbox"]), record["geometry"]):
            parts.append('<polyline points="%s" fill="none" stroke="#3d85c6" stroke-width="0.6"/>'
                         % " ".join(xy(p) for p in part["points"]))
    for name, record in load("cities.json").items():
        if not visible(record["geometry"] * 2):
            continue
        x, y = xy(record["geometry"]).split(",")
        colour = "#c00" if record["capital"] else "#333"
        parts.append('<circle cx="%s" cy="%s" r="%.1f" fill="%s"/>' % (x, y, 4.0 if record["capital"] else 2.0, colour))
        if len(sys.argv) > 8:
            parts.append('<text x="%s" y="%s" font-size="11" fill="#000">%s</text>'
                         % (x, y, name.replace("&", "&amp;").replace("<", "&lt;")))
    parts.append("</svg>")
    with open(out, "w", encoding="utf-8") as f:
        f.write("\n".join(parts))
    if shutil.which("convert"):
        subprocess.run(["convert", out, out.rsplit(".", 1)[0] + ".png"], check=True)


if __name__ == "__main__":
    main()
