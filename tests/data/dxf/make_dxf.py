"""Writes the DXF fixtures of the DXF reader tests into the folder given, with what ezdxf reads
back from each: the geometry of model space with every INSERT expanded, one item a line:
  L x1 y1 x2 y2    line ends
  C cx cy r        circle
  A cx cy r        arc
  V x y            polyline vertex
  P x y            start or end of an arc or an elliptic arc
Run with Debian's python3, which has ezdxf."""
import math
import sys

import ezdxf


def geometry(version):
    doc = ezdxf.new(version)
    msp = doc.modelspace()
    msp.add_line((0, 0), (100, 50))
    msp.add_line((-20.5, 10), (30, -40.25))
    msp.add_circle((40, 40), 12.5)
    msp.add_arc((80, 20), 10, 30, 200)
    points = [(0, 60), (20, 70, 0.5), (40, 60), (60, 80)]
    if version == "R12":
        msp.add_polyline2d([(x, y) for x, y, *_ in points])
    else:
        msp.add_lwpolyline([(p[0], p[1], 0, 0, p[2] if len(p) > 2 else 0) for p in points], format="xyseb")
    block = doc.blocks.new("PART", base_point=(5, 5))
    block.add_line((5, 5), (15, 5))
    block.add_circle((10, 10), 3)
    block.add_arc((10, 5), 4, 0, 90)
    msp.add_blockref("PART", (150, 50), dxfattribs={"xscale": 2, "yscale": 2, "rotation": 30})
    return doc


def oracle(doc):
    out = []

    def walk(entities):
        for e in entities:
            t = e.dxftype()
            if t == "INSERT":
                for ref in e.multi_insert():
                    walk(ref.virtual_entities())
            elif t == "LINE":
                out.append("L %.6f %.6f %.6f %.6f" % (e.dxf.start.x, e.dxf.start.y, e.dxf.end.x, e.dxf.end.y))
            elif t in ("CIRCLE", "ARC"):
                # Centres lie in the entity's own plane; the plan view shows them in world x and y.
                c = e.ocs().to_wcs(e.dxf.center)
                out.append("%s %.6f %.6f %.6f" % (t[0], c.x, c.y, e.dxf.radius))
                if t == "ARC":
                    out.extend("P %.6f %.6f" % (p.x, p.y) for p in (e.start_point, e.end_point))
            elif t == "ELLIPSE":
                out.extend("P %.6f %.6f" % (p.x, p.y) for p in (e.start_point, e.end_point))
            elif t == "LWPOLYLINE":
                out.extend("V %.6f %.6f" % (p.x, p.y) for p in e.vertices_in_wcs())
            elif t == "POLYLINE":
                ocs = e.ocs()
                out.extend("V %.6f %.6f" % (p.x, p.y) for p in (ocs.to_wcs(v.dxf.location) for v in e.vertices))

    walk(doc.modelspace())
    return out


def save(folder, name, doc, with_oracle=False):
    doc.saveas(f"{folder}/{name}.dxf")
    if with_oracle:
        read = ezdxf.readfile(f"{folder}/{name}.dxf")
        with open(f"{folder}/{name}.txt", "w") as f:
            f.write("\n".join(oracle(read)) + "\n")


def mirrored():
    """Entities as an editor leaves them mirrored: on planes whose extrusion direction is 0, 0, -1,
    where x runs leftwards; and a polyline on a tilted plane, above the ground."""
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    down = {"extrusion": (0, 0, -1)}
    msp.add_arc((-80, 20), 10, 0, 90, dxfattribs=down)
    msp.add_circle((-80, 60), 8, dxfattribs=down)
    msp.add_lwpolyline([(-10, 80, 0.5), (-40, 80, 0), (-40, 90, 0)], format="xyb", dxfattribs=down)
    msp.add_polyline2d([(-50, 10), (-60, 15), (-70, 10)], dxfattribs=down)
    msp.add_ellipse((50, 50), (15, 0), 0.5, 0, 1.5, dxfattribs=down)
    block = doc.blocks.new("FLAG")
    block.add_line((0, 0), (0, 10))
    block.add_arc((0, 5), 5, 0, 90)
    msp.add_blockref("FLAG", (-30, 30), dxfattribs={"extrusion": (0, 0, -1), "rotation": 20})
    msp.add_lwpolyline([(0, 0), (20, 0), (20, 10)], dxfattribs={"extrusion": (0, 1, 1), "elevation": 5})
    return doc


def styles():
    doc = ezdxf.new("R2018")
    doc.layers.add("BLUE", color=5)
    doc.layers.add("COLD", color=3).freeze()
    doc.linetypes.add("DASHED", pattern=[0.75, 0.5, -0.25], description="Dashed __ __ __")
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 0), dxfattribs={"color": 1})
    msp.add_line((0, 10), (10, 10), dxfattribs={"layer": "BLUE"})
    msp.add_line((0, 20), (10, 20), dxfattribs={"layer": "COLD", "color": 2})
    msp.add_line((0, 30), (10, 30), dxfattribs={"color": 7, "lineweight": 50})
    msp.add_line((0, 40), (10, 40), dxfattribs={"true_color": ezdxf.colors.rgb2int((10, 20, 30))})
    msp.add_line((0, 50), (10, 50), dxfattribs={"color": 3, "linetype": "DASHED"})
    block = doc.blocks.new("BYB")
    block.add_line((0, 0), (10, 0), dxfattribs={"color": 0})
    msp.add_blockref("BYB", (0, 60), dxfattribs={"color": 6})
    return doc


def text(version):
    doc = ezdxf.new(version)
    msp = doc.modelspace()
    msp.add_text("Part 12", dxfattribs={"height": 5, "insert": (10, 20)})
    msp.add_mtext("first line\\Psecond {\\fArial;line}", dxfattribs={"char_height": 4, "insert": (10, 80)})
    msp.add_text("caf\u00e9 \u2014 \u00b5", dxfattribs={"height": 2, "insert": (0, 0)})
    msp.add_mtext("rotated", dxfattribs={"char_height": 4, "insert": (60, 20), "rotation": 90})
    return doc


def block_array(draw, columns, rows, column_spacing, row_spacing, at):
    """One INSERT of a block as an array of columns x rows."""
    doc = ezdxf.new("R2000")
    draw(doc.blocks.new("DOT"))
    ref = doc.modelspace().add_blockref("DOT", at)
    ref.dxf.column_count = columns
    ref.dxf.row_count = rows
    ref.dxf.column_spacing = column_spacing
    ref.dxf.row_spacing = row_spacing
    return doc


def self_insert():
    doc = ezdxf.new("R2000")
    block = doc.blocks.new("LOOP")
    block.add_line((0, 0), (1, 0))
    block.add_blockref("LOOP", (1, 1))
    doc.modelspace().add_blockref("LOOP", (0, 0))
    return doc


def layered_inserts():
    """Inserts whose blocks hold entities on a frozen layer, and an insert on that layer: 13 shown."""
    doc = ezdxf.new("R2000")
    doc.layers.add("BLUE", color=5)
    doc.layers.add("COLD", color=3).freeze()
    block = doc.blocks.new("PART")
    block.add_line((0, 0), (1, 0))
    block.add_line((0, 1), (1, 1), dxfattribs={"layer": "COLD"})
    block.add_circle((0, 0), 1)
    msp = doc.modelspace()
    ref = msp.add_blockref("PART", (0, 0), dxfattribs={"layer": "BLUE"})
    ref.dxf.column_count = 2
    ref.dxf.row_count = 3
    ref.dxf.column_spacing = 5
    ref.dxf.row_spacing = 5
    msp.add_blockref("PART", (50, 0), dxfattribs={"layer": "COLD"})
    msp.add_line((0, 40), (10, 40), dxfattribs={"layer": "COLD"})
    msp.add_line((0, 50), (10, 50))
    return doc


def sheets(count):
    """A sheet of 100 x 100 inserted lines (10000 lines), inserted count times in a row."""
    doc = ezdxf.new("R2000")
    doc.blocks.new("DOT").add_line((0, 0), (1, 0))
    ref = doc.blocks.new("SHEET").add_blockref("DOT", (0, 0))
    ref.dxf.column_count = 100
    ref.dxf.row_count = 100
    ref.dxf.column_spacing = 2
    ref.dxf.row_spacing = 2
    ref = doc.modelspace().add_blockref("SHEET", (0, 0))
    ref.dxf.column_count = count
    ref.dxf.row_count = 1
    ref.dxf.column_spacing = 300
    return doc


def many_lines():
    doc = ezdxf.new("R2000")
    msp = doc.modelspace()
    for i in range(300):
        msp.add_line((0, i), (10, i), dxfattribs={"color": 1 + i % 5})
    return doc


if __name__ == "__main__":
    folder = sys.argv[1]
    for version in ("R12", "R2000", "R2018"):
        save(folder, "geometry_" + version, geometry(version), True)
    save(folder, "mirrored", mirrored(), True)
    save(folder, "arrays", block_array(lambda b: b.add_circle((0, 0), 1), 3, 4, 7, 5, (10, 10)), True)
    save(folder, "styles", styles())
    save(folder, "text_R2000", text("R2000"))
    save(folder, "text_R2018", text("R2018"))
    save(folder, "self_insert", self_insert())
    save(folder, "huge_array", block_array(lambda b: b.add_line((0, 0), (1, 0)), 100000, 100000, 2, 2, (0, 0)))
    save(folder, "many_lines", many_lines())
    save(folder, "layered_inserts", layered_inserts())
    # Past the 20,000,000 entities the reader draws: 2001 sheets of 10,000 lines and their inserts.
    save(folder, "over_cap", sheets(2001))
