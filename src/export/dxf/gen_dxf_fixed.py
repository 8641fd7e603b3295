#!/usr/bin/env python3
"""Writes DXFFixedText.cpp: the constant parts of the DXF 2000 file that the writer emits around
the page's own header variables and entities.

The text describes an empty AC1015 drawing: the remaining header variables, the classes, the
symbol tables, the three block definitions and the objects section. It is kept as a list of
groups here and turned into literal text once, so that the writer only copies bytes.

Run:  python3 gen_dxf_fixed.py > DXFFixedText.cpp
"""
import sys

EOL = "\r\n"


def is_six_column(code):
    return 60 <= code <= 79 or 170 <= code <= 179 or 270 <= code <= 299 or 370 <= code <= 389


def group(code, value):
    """One group: the code right-aligned in three columns; integer values of the 16-bit integer
    codes right-aligned in six columns and those of code 90 in nine; all else at the margin."""
    if isinstance(value, int):
        if is_six_column(code):
            text = "%6d" % value
        elif code == 90:
            text = "%9d" % value
        else:
            text = "%d" % value
    else:
        text = value
    return "%3d%s%s%s" % (code, EOL, text, EOL)


def groups(pairs):
    return "".join(group(c, v) for c, v in pairs)


# ---- header variables after $LIMMAX ------------------------------------------------------------

Z3 = [(10, "0.0"), (20, "0.0"), (30, "0.0")]
X3 = [(10, "1.0"), (20, "0.0"), (30, "0.0")]
Y3 = [(10, "0.0"), (20, "1.0"), (30, "0.0")]

HEADER_VARIABLES = [
    ("$ORTHOMODE", [(70, 0)]), ("$REGENMODE", [(70, 1)]), ("$FILLMODE", [(70, 1)]),
    ("$QTEXTMODE", [(70, 0)]), ("$MIRRTEXT", [(70, 0)]), ("$LTSCALE", [(40, "1.0")]),
    ("$ATTMODE", [(70, 1)]), ("$TEXTSIZE", [(40, "0.2")]), ("$TRACEWID", [(40, "0.05")]),
    ("$TEXTSTYLE", [(7, "Standard")]), ("$CLAYER", [(8, "0")]), ("$CELTYPE", [(6, "ByLayer")]),
    ("$CECOLOR", [(62, 256)]), ("$CELTSCALE", [(40, "1.0")]), ("$DISPSILH", [(70, 0)]),
    ("$DIMSCALE", [(40, "1.0")]), ("$DIMASZ", [(40, "0.18")]), ("$DIMEXO", [(40, "0.0625")]),
    ("$DIMDLI", [(40, "0.38")]), ("$DIMRND", [(40, "0.0")]), ("$DIMDLE", [(40, "0.0")]),
    ("$DIMEXE", [(40, "0.18")]), ("$DIMTP", [(40, "0.0")]), ("$DIMTM", [(40, "0.0")]),
    ("$DIMTXT", [(40, "0.18")]), ("$DIMCEN", [(40, "0.09")]), ("$DIMTSZ", [(40, "0.0")]),
    ("$DIMTOL", [(70, 0)]), ("$DIMLIM", [(70, 0)]), ("$DIMTIH", [(70, 1)]), ("$DIMTOH", [(70, 1)]),
    ("$DIMSE1", [(70, 0)]), ("$DIMSE2", [(70, 0)]), ("$DIMTAD", [(70, 0)]), ("$DIMZIN", [(70, 0)]),
    ("$DIMBLK", [(1, "")]), ("$DIMASO", [(70, 1)]), ("$DIMSHO", [(70, 1)]), ("$DIMPOST", [(1, "")]),
    ("$DIMAPOST", [(1, "")]), ("$DIMALT", [(70, 0)]), ("$DIMALTD", [(70, 2)]),
    ("$DIMALTF", [(40, "25.4")]), ("$DIMLFAC", [(40, "1.0")]), ("$DIMTOFL", [(70, 0)]),
    ("$DIMTVP", [(40, "0.0")]), ("$DIMTIX", [(70, 0)]), ("$DIMSOXD", [(70, 0)]), ("$DIMSAH", [(70, 0)]),
    ("$DIMBLK1", [(1, "")]), ("$DIMBLK2", [(1, "")]), ("$DIMSTYLE", [(2, "Standard")]),
    ("$DIMCLRD", [(70, 0)]), ("$DIMCLRE", [(70, 0)]), ("$DIMCLRT", [(70, 0)]),
    ("$DIMTFAC", [(40, "1.0")]), ("$DIMGAP", [(40, "0.09")]), ("$DIMJUST", [(70, 0)]),
    ("$DIMSD1", [(70, 0)]), ("$DIMSD2", [(70, 0)]), ("$DIMTOLJ", [(70, 1)]), ("$DIMTZIN", [(70, 0)]),
    ("$DIMALTZ", [(70, 0)]), ("$DIMALTTZ", [(70, 0)]), ("$DIMUPT", [(70, 0)]), ("$DIMDEC", [(70, 4)]),
    ("$DIMTDEC", [(70, 4)]), ("$DIMALTU", [(70, 2)]), ("$DIMALTTD", [(70, 2)]),
    ("$DIMTXSTY", [(7, "Standard")]), ("$DIMAUNIT", [(70, 0)]), ("$DIMADEC", [(70, 0)]),
    ("$DIMALTRND", [(40, "0.0")]), ("$DIMAZIN", [(70, 0)]), ("$DIMDSEP", [(70, 46)]),
    ("$DIMATFIT", [(70, 3)]), ("$DIMFRAC", [(70, 0)]), ("$DIMLDRBLK", [(1, "")]),
    ("$DIMLUNIT", [(70, 2)]), ("$DIMLWD", [(70, -2)]), ("$DIMLWE", [(70, -2)]),
    ("$DIMTMOVE", [(70, 0)]), ("$LUNITS", [(70, 2)]), ("$LUPREC", [(70, 4)]),
    ("$SKETCHINC", [(40, "0.1")]), ("$FILLETRAD", [(40, "0.0")]), ("$AUNITS", [(70, 0)]),
    ("$AUPREC", [(70, 0)]), ("$MENU", [(1, ".")]), ("$ELEVATION", [(40, "0.0")]),
    ("$PELEVATION", [(40, "0.0")]), ("$THICKNESS", [(40, "0.0")]), ("$LIMCHECK", [(70, 0)]),
    ("$CHAMFERA", [(40, "0.0")]), ("$CHAMFERB", [(40, "0.0")]), ("$CHAMFERC", [(40, "0.0")]),
    ("$CHAMFERD", [(40, "0.0")]), ("$SKPOLY", [(70, 0)]), ("$TDCREATE", [(40, "2453411.634212141")]),
    ("$TDUCREATE", [(40, "2453411.592545474")]), ("$TDUPDATE", [(40, "2453762.434476216")]),
    ("$TDUUPDATE", [(40, "2453762.392809549")]), ("$TDINDWG", [(40, "0.0136127315")]),
    ("$TDUSRTIMER", [(40, "0.0136120023")]), ("$USRTIMER", [(70, 1)]), ("$ANGBASE", [(50, "0.0")]),
    ("$ANGDIR", [(70, 0)]), ("$PDMODE", [(70, 0)]), ("$PDSIZE", [(40, "0.0")]),
    ("$PLINEWID", [(40, "0.0")]), ("$SPLFRAME", [(70, 0)]), ("$SPLINETYPE", [(70, 6)]),
    ("$SPLINESEGS", [(70, 8)]), ("$HANDSEED", [(5, "1FFF0038")]), ("$SURFTAB1", [(70, 6)]),
    ("$SURFTAB2", [(70, 6)]), ("$SURFTYPE", [(70, 6)]), ("$SURFU", [(70, 6)]), ("$SURFV", [(70, 6)]),
    ("$UCSBASE", [(2, "")]), ("$UCSNAME", [(2, "")]), ("$UCSORG", Z3), ("$UCSXDIR", X3),
    ("$UCSYDIR", Y3), ("$UCSORTHOREF", [(2, "")]), ("$UCSORTHOVIEW", [(70, 0)]),
    ("$UCSORGTOP", Z3), ("$UCSORGBOTTOM", Z3), ("$UCSORGLEFT", Z3), ("$UCSORGRIGHT", Z3),
    ("$UCSORGFRONT", Z3), ("$UCSORGBACK", Z3), ("$PUCSBASE", [(2, "")]), ("$PUCSNAME", [(2, "")]),
    ("$PUCSORG", Z3), ("$PUCSXDIR", X3), ("$PUCSYDIR", Y3), ("$PUCSORTHOREF", [(2, "")]),
    ("$PUCSORTHOVIEW", [(70, 0)]), ("$PUCSORGTOP", Z3), ("$PUCSORGBOTTOM", Z3),
    ("$PUCSORGLEFT", Z3), ("$PUCSORGRIGHT", Z3), ("$PUCSORGFRONT", Z3), ("$PUCSORGBACK", Z3),
    ("$USERI1", [(70, 0)]), ("$USERI2", [(70, 0)]), ("$USERI3", [(70, 0)]), ("$USERI4", [(70, 0)]),
    ("$USERI5", [(70, 0)]), ("$USERR1", [(40, "0.0")]), ("$USERR2", [(40, "0.0")]),
    ("$USERR3", [(40, "0.0")]), ("$USERR4", [(40, "0.0")]), ("$USERR5", [(40, "0.0")]),
    ("$WORLDVIEW", [(70, 1)]), ("$SHADEDGE", [(70, 3)]), ("$SHADEDIF", [(70, 70)]),
    ("$TILEMODE", [(70, 1)]), ("$MAXACTVP", [(70, 64)]), ("$PINSBASE", Z3), ("$PLIMCHECK", [(70, 0)]),
    ("$PEXTMIN", Z3), ("$PEXTMAX", Z3), ("$PLIMMIN", [(10, "0.0"), (20, "0.0")]),
    ("$PLIMMAX", [(10, "12.0"), (20, "9.0")]), ("$UNITMODE", [(70, 0)]), ("$VISRETAIN", [(70, 1)]),
    ("$PLINEGEN", [(70, 0)]), ("$PSLTSCALE", [(70, 1)]), ("$TREEDEPTH", [(70, 3020)]),
    ("$CMLSTYLE", [(2, "Standard")]), ("$CMLJUST", [(70, 0)]), ("$CMLSCALE", [(40, "1.0")]),
    ("$PROXYGRAPHICS", [(70, 1)]), ("$MEASUREMENT", [(70, 0)]), ("$CELWEIGHT", [(370, -1)]),
    ("$ENDCAPS", [(280, 0)]), ("$JOINSTYLE", [(280, 0)]), ("$LWDISPLAY", [(290, 0)]),
    ("$INSUNITS", [(70, 1)]), ("$HYPERLINKBASE", [(1, "")]), ("$STYLESHEET", [(1, "")]),
    ("$XEDIT", [(290, 1)]), ("$CEPSNTYPE", [(380, 0)]), ("$PSTYLEMODE", [(290, 1)]),
    ("$FINGERPRINTGUID", [(2, "{FDEAD576-A652-11D2-9A35-0060089B3A3F}")]),
    ("$VERSIONGUID", [(2, "{572C4CD7-C9A6-45E8-922E-30EFA218C16C}")]), ("$EXTNAMES", [(290, 1)]),
    ("$PSVPSCALE", [(40, "0.0")]), ("$OLESTARTUP", [(290, 0)]),
]


def header_rest():
    out = []
    for name, pairs in HEADER_VARIABLES:
        out.append(group(9, name))
        out.append(groups(pairs))
    out.append(groups([(0, "ENDSEC")]))
    return "".join(out)


def classes():
    rows = [("ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", 0),
            ("ACDBPLACEHOLDER", "AcDbPlaceHolder", 0),
            ("LAYOUT", "AcDbLayout", 0),
            ("DICTIONARYVAR", "AcDbDictionaryVar", 0),
            ("TABLESTYLE", "AcDbTableStyle", 2047)]
    out = [groups([(0, "SECTION"), (2, "CLASSES")])]
    for record, name, flags in rows:
        out.append(groups([(0, "CLASS"), (1, record), (2, name), (3, "ObjectDBX Classes"), (90, flags),
                           (280, 0), (281, 0)]))
    out.append(groups([(0, "ENDSEC")]))
    return "".join(out)


def table_head(name, handle, count, extra=()):
    return groups([(0, "TABLE"), (2, name), (5, handle), (330, "0"), (100, "AcDbSymbolTable"), (70, count)]
                  + list(extra))


def record(kind, handle, table, klass, fields, handle_code=5):
    return groups([(0, kind), (handle_code, handle), (330, table), (100, "AcDbSymbolTableRecord"),
                   (100, klass)] + fields)


ENDTAB = groups([(0, "ENDTAB")])


def vport_table():
    fields = [(2, "*Active"), (70, 0), (10, "0.0"), (20, "0.0"), (11, "1.0"), (21, "1.0"),
              (12, "200.7453373884358"), (22, "139.2151531518496"), (13, "0.0"), (23, "0.0"),
              (14, "0.5"), (24, "0.5"), (15, "0.5"), (25, "0.5"), (16, "0.0"), (26, "0.0"), (36, "1.0"),
              (17, "0.0"), (27, "0.0"), (37, "0.0"), (40, "36.21467441628658"), (41, "1.848534201954397"),
              (42, "50.0"), (43, "0.0"), (44, "0.0"), (50, "0.0"), (51, "0.0"), (71, 0), (72, 1000),
              (73, 1), (74, 3), (75, 0), (76, 0), (77, 0), (78, 0), (281, 0), (65, 1), (110, "0.0"),
              (120, "0.0"), (130, "0.0"), (111, "1.0"), (121, "0.0"), (131, "0.0"), (112, "0.0"),
              (122, "1.0"), (132, "0.0"), (79, 0), (146, "0.0")]
    return (table_head("VPORT", "8", 7) + record("VPORT", "1FFF002F", "8", "AcDbViewportTableRecord", fields)
            + ENDTAB)


LINE_TYPES = [
    ("ByBlock", "14", "", "0.0", []),
    ("ByLayer", "15", "", "0.0", []),
    ("Continuous", "16", "Solid line", "0.0", []),
    ("DOT", "1FFF0009", "ISO dot . . . . . . . . . . . . . . . . . . . .", "3.0", ["0.0", "-3.0"]),
    ("DASH", "1FFF000A", "ISO dash __ __ __ __ __ __ __ __ __ __ __ __ __", "15.0", ["12.0", "-3.0"]),
    ("LONGDASH", "1FFF000B", "Dashed (2x) ____  ____  ____  ____  ____  ___", "1.5", ["1.0", "-0.5"]),
    ("DASHDOT", "1FFF000C", "ISO dash dot __ . __ . __ . __ . __ . __ . __ .", "18.0",
     ["12.0", "-3.0", "0.0", "-3.0"]),
    ("LONGDASHDASH", "1FFF000D", "ISO long-dash short-dash ____ __ ____ __ ____ _", "36.0",
     ["24.0", "-3.0", "6.0", "-3.0"]),
    ("LONGDASHDASHDASH", "1FFF000E", "ISO long-dash double-short-dash ____ __ __ ____", "45.0",
     ["24.0", "-3.0", "6.0", "-3.0", "6.0", "-3.0"]),
    ("DASHDOTDOT", "1FFF000F", "ISO dash double-dot __ . . __ . . __ . . __ . .", "21.0",
     ["12.0", "-3.0", "0.0", "-3.0", "0.0", "-3.0"]),
    ("DASHDOTDASHDOT", "1FFF0012", "ISO double-dash dot __ __ . __ __ . __ __ . __", "33.0",
     ["12.0", "-3.0", "12.0", "-3.0", "0.0", "-3.0"]),
]


def ltype_table():
    out = [table_head("LTYPE", "5", 9)]
    for name, handle, text, length, elements in LINE_TYPES:
        fields = [(2, name), (70, 0), (3, text), (72, 65), (73, len(elements)), (40, length)]
        for e in elements:
            fields += [(49, e), (74, 0)]
        out.append(record("LTYPE", handle, "5", "AcDbLinetypeTableRecord", fields))
    out.append(ENDTAB)
    return "".join(out)


def layer_record(name, handle):
    return record("LAYER", handle, "2", "AcDbLayerTableRecord",
                  [(2, name), (70, 0), (62, 7), (6, "Continuous"), (370, -3), (390, "F")])


def layer_records():
    out = [layer_record("0", "10")]
    for k in range(1, 257):
        out.append(layer_record("Layer%d" % k, "%X" % (0x88 + k)))
    out.append(layer_record("1", "1FFF0002"))
    return "".join(out)


def other_tables():
    out = [table_head("STYLE", "3", 2)]
    out.append(record("STYLE", "11", "3", "AcDbTextStyleTableRecord",
                      [(2, "Standard"), (70, 0), (40, "0.0"), (41, "1.0"), (50, "0.0"), (71, 0), (42, "0.2"),
                       (3, "txt"), (4, "")]))
    out.append(record("STYLE", "1FFF0008", "3", "AcDbTextStyleTableRecord",
                      [(2, ""), (70, 1), (40, "0.0"), (41, "1.0"), (50, "0.0"), (71, 0), (42, "0.2"),
                       (3, "ltypeshp.shx"), (4, "")]))
    out.append(ENDTAB)
    out.append(table_head("VIEW", "6", 0) + ENDTAB)
    out.append(table_head("UCS", "7", 0) + ENDTAB)
    out.append(table_head("APPID", "9", 1))
    out.append(record("APPID", "12", "9", "AcDbRegAppTableRecord", [(2, "ACAD"), (70, 0)]))
    out.append(ENDTAB)
    out.append(table_head("DIMSTYLE", "A", 1, [(100, "AcDbDimStyleTable"), (71, 0)]))
    out.append(record("DIMSTYLE", "27", "A", "AcDbDimStyleTableRecord", [(2, "Standard"), (70, 0), (340, "11")],
                      handle_code=105))
    out.append(ENDTAB)
    out.append(table_head("BLOCK_RECORD", "1", 1))
    for name, handle, layout in BLOCK_RECORDS:
        out.append(record("BLOCK_RECORD", handle, "1", "AcDbBlockTableRecord", [(2, name), (340, layout)]))
    out.append(ENDTAB)
    out.append(groups([(0, "ENDSEC")]))
    return "".join(out)


BLOCK_RECORDS = [("*Model_Space", "1F", "22"), ("*Paper_Space", "58", "59"), ("*Paper_Space0", "5D", "5E")]
BLOCK_HANDLES = {"*Model_Space": ("20", "21"), "*Paper_Space": ("5A", "5B"), "*Paper_Space0": ("5F", "60")}


def blocks():
    out = [groups([(0, "SECTION"), (2, "BLOCKS")])]
    for name, owner, _ in BLOCK_RECORDS:
        begin, end = BLOCK_HANDLES[name]
        paper = [(67, 1)] if name != "*Model_Space" else []
        out.append(groups([(0, "BLOCK"), (5, begin), (330, owner), (100, "AcDbEntity")] + paper
                          + [(8, "0"), (100, "AcDbBlockBegin"), (2, name), (70, 0), (10, "0.0"), (20, "0.0"),
                             (30, "0.0"), (3, name), (1, "")]))
        out.append(groups([(0, "ENDBLK"), (5, end), (330, owner), (100, "AcDbEntity")] + paper
                          + [(8, "0"), (100, "AcDbBlockEnd")]))
    out.append(groups([(0, "ENDSEC"), (0, "SECTION"), (2, "ENTITIES")]))
    return "".join(out)


# ---- objects -----------------------------------------------------------------------------------

def obj(kind, handle, owner, fields, reactors=True, before=()):
    head = [(0, kind), (5, handle)] + list(before)
    if reactors:
        head += [(102, "{ACAD_REACTORS"), (330, owner), (102, "}")]
    return groups(head + [(330, owner)] + fields)


def dictionary(handle, owner, entries, reactors=True):
    fields = [(100, "AcDbDictionary"), (281, 1)]
    for name, target in entries:
        fields += [(3, name), (350, target)]
    return obj("DICTIONARY", handle, owner, fields, reactors)


def layout(handle, xdict, device, paper, margins, scale_den, flags, rotation, plot_type, std_scale,
           factor, name, tab, block):
    fields = [(100, "AcDbPlotSettings"), (1, ""), (2, device), (4, paper), (6, "")]
    fields += [(40 + i, v) for i, v in enumerate(margins)]
    fields += [(140, "0.0"), (141, "0.0"), (142, "1.0"), (143, scale_den), (70, flags), (72, 0), (73, rotation),
               (74, plot_type), (7, ""), (75, std_scale), (147, factor), (148, "0.0"), (149, "0.0"),
               (100, "AcDbLayout"), (1, name), (70, 1), (71, tab), (10, "0.0"), (20, "0.0"), (11, "12.0"),
               (21, "9.0"), (12, "0.0"), (22, "0.0"), (32, "0.0"), (14, "0.0"), (24, "0.0"), (34, "0.0"),
               (15, "0.0"), (25, "0.0"), (35, "0.0"), (146, "0.0"), (13, "0.0"), (23, "0.0"), (33, "0.0"),
               (16, "1.0"), (26, "0.0"), (36, "0.0"), (17, "0.0"), (27, "1.0"), (37, "0.0"), (76, 0),
               (330, block)]
    return obj("LAYOUT", handle, "1A", fields,
               before=[(102, "{ACAD_XDICTIONARY"), (360, xdict), (102, "}")])


def trailer():
    out = ["0" + EOL + "ENDSEC" + EOL, groups([(0, "SECTION"), (2, "OBJECTS")])]
    out.append(dictionary("C", "0", [
        ("ACAD_COLOR", "73"), ("ACAD_GROUP", "D"), ("ACAD_LAYOUT", "1A"), ("ACAD_MATERIAL", "72"),
        ("ACAD_MLINESTYLE", "17"), ("ACAD_PLOTSETTINGS", "19"), ("ACAD_PLOTSTYLENAME", "E"),
        ("ACAD_TABLESTYLE", "1FFF0003"), ("ACDBHEADERROUNDTRIPXREC", "1FFF0031"),
        ("AcDbVariableDictionary", "66"), ("DWGPROPS", "1FFF0030")], reactors=False))
    out.append(dictionary("73", "C", []))
    out.append(dictionary("D", "C", []))
    out.append(dictionary("1A", "C", [("Layout1", "59"), ("Layout2", "5E"), ("Model", "22")]))
    out.append(dictionary("72", "C", []))
    out.append(dictionary("17", "C", [("Standard", "18")]))
    out.append(dictionary("19", "C", []))
    out.append(obj("ACDBDICTIONARYWDFLT", "E", "C",
                   [(100, "AcDbDictionary"), (281, 1), (3, "Normal"), (350, "F"),
                    (100, "AcDbDictionaryWithDefault"), (340, "F")]))
    out.append(dictionary("1FFF0003", "C", [("Standard", "1FFF0004")]))
    out.append(dictionary("1FFF0031", "C", []))
    out.append(dictionary("66", "C", [("CTABLESTYLE", "1FFF0011"), ("DIMASSOC", "67"), ("HIDETEXT", "6B"),
                                      ("PROJECTNAME", "18B")]))
    props = [(100, "AcDbXrecord"), (280, 1), (1, "DWGPROPS COOKIE"), (2, ""), (3, ""), (4, ""), (6, ""),
             (7, ""), (8, "Morle"), (9, "")]
    props += [(300 + i, "=") for i in range(10)]
    props += [(40, "0.0136125462962963"), (41, "2453411.634212141"), (42, "2453762.434476216"), (1, ""),
              (90, 0)]
    out.append(obj("XRECORD", "1FFF0030", "C", props))
    zero10 = ["0.0"] * 10
    out.append(layout("59", "1FFF0034", "None", "", zero10, "1.0", 688, 0, 5, 16, "1.0", "Layout1", 1, "58"))
    out.append(layout("5E", "1FFF0036", "None", "", zero10, "1.0", 688, 0, 5, 16, "1.0", "Layout2", 2, "5D"))
    out.append(layout("22", "1FFF0032", "none_device", "ANSI_A_(8.50_x_11.00_Inches)",
                      ["6.349999904632567", "19.04999923706055", "6.350006103515625", "19.04998779296875",
                       "215.8999938964844", "279.3999938964844", "0.0", "0.0", "0.0", "0.0"],
                      "2.584895464708373", 11952, 1, 0, 0, "0.3868628397755418", "Model", 0, "1F"))
    out.append(obj("MLINESTYLE", "18", "17",
                   [(100, "AcDbMlineStyle"), (2, "STANDARD"), (70, 0), (3, ""), (62, 256), (51, "90.0"),
                    (52, "90.0"), (71, 2), (49, "0.5"), (62, 256), (6, "BYLAYER"), (49, "-0.5"), (62, 256),
                    (6, "BYLAYER")]))
    out.append(obj("ACDBPLACEHOLDER", "F", "E", []))
    style = [(100, "AcDbTableStyle"), (3, "Standard"), (70, 0), (71, 0), (40, "0.06"), (41, "0.06"), (280, 0),
             (281, 0)]
    for height, align in (("0.18", 2), ("0.25", 5), ("0.18", 5)):
        style += [(7, "Standard"), (140, height), (170, align), (62, 0), (63, 7), (283, 0)]
        for i in range(6):
            style += [(274 + i, -2), (284 + i, 1), (64 + i, 0)]
    out.append(obj("TABLESTYLE", "1FFF0004", "1FFF0003", style))
    for handle, value in (("1FFF0011", "STANDARD"), ("67", "2"), ("6B", "1"), ("18B", "")):
        out.append(obj("DICTIONARYVAR", handle, "66", [(100, "DictionaryVariables"), (280, 0), (1, value)]))
    xdicts = [("1FFF0034", "59", "1FFF0035"), ("1FFF0036", "5E", "1FFF0037"), ("1FFF0032", "22", "1FFF0033")]
    for handle, owner, xrec in xdicts:
        out.append(obj("DICTIONARY", handle, owner,
                       [(100, "AcDbDictionary"), (280, 1), (281, 1), (3, "ACAD_XREC_ROUNDTRIP"), (360, xrec)],
                       reactors=False))
    for owner, _, handle in xdicts:
        out.append(obj("XRECORD", handle, owner,
                       [(100, "AcDbXrecord"), (280, 1), (102, "SHADEPLOT"), (70, 0), (102, "SHADEPLOTRESLEVEL"),
                        (70, 2), (102, "SHADEPLOTCUSTOMDPI"), (70, 300)]))
    out.append(groups([(0, "ENDSEC"), (0, "EOF")]))
    return "".join(out)


# ---- output ------------------------------------------------------------------------------------

def literal(name, text):
    """A string_view over a literal, split into lines of the text so the source stays readable."""
    lines = ['constexpr char %sText[] =' % name]
    for line in text.split(EOL)[:-1]:
        escaped = line.replace("\\", "\\\\").replace('"', '\\"')
        lines.append('    "%s\\r\\n"' % escaped)
    lines[-1] += ';'
    lines.append('extern const std::string_view %s{%sText, sizeof(%sText) - 1};' % (name, name, name))
    return "\n".join(lines) + "\n"


def main():
    tables_head = groups([(0, "SECTION"), (2, "TABLES")]) + vport_table() + ltype_table()
    # The layer table's count is written by the writer: layers beyond the fixed ones raise it.
    parts = [
        ("kDxfFixedHead", header_rest() + classes() + tables_head
         + groups([(0, "TABLE"), (2, "LAYER"), (5, "2"), (330, "0"), (100, "AcDbSymbolTable")])),
        ("kDxfFixedLayers", layer_records()),
        ("kDxfFixedTail", ENDTAB + other_tables() + blocks()),
        ("kDxfFixedTrailer", trailer()),
    ]
    out = sys.stdout
    out.write("// Generated by gen_dxf_fixed.py; edit the generator, not this file.\n")
    out.write('#include "export/dxf/DXFFixedText.h"\n\nnamespace qx::exporter {\n\n')
    for name, text in parts:
        out.write(literal(name, text))
        out.write("\n")
    out.write("} // namespace qx::exporter\n")


if __name__ == "__main__":
    main()
