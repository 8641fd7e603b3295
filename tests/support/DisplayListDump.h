// One text line per display-list record, for tests that check what a reader or a crop left in a
// model. Numbers in the C locale. Primitives start with their name, colour (0xRRGGBB as stored,
// i.e. red in the low byte), pen, line type and width, then their coordinates:
//   "line 0x0000ff p1 t9 w0 10 20 30 40"
//   "rect ...", "fillrect ...", "circle ... cx cy r"
//   "polyline ... n [minx miny maxx maxy] x,y x,y ..."; "polygon" the same
//   "polypolygon ... k n [box] [c1 c2 ...] x,y ..."
//   "arc ... cx cy r start sweep"       (angles %.6g)
// Other records:
//   "bitmap rop=0xcc0020 tr=0 x1 y1 x2 y2 #index"     "cbitmap ... #index size=N"
//   "pageend", "filltype t o1 o2", "rop2 c", "anchor x y", "textbegin "text" x y angle w h origin",
//   "textend", "fillpattern index bpp w h hexbytes", "lineattr cap join miter", "ulreset",
//   "userlinetype index m e1 e2 ...", "linetype t length", "fillmode m"
// Unknown opcodes are skipped to the end of their block, as every walker of the list does.
#pragma once

#include <string>
#include <vector>

class CZuvezed;

namespace qx::test {

// The records of one page, from its first block to its page-end record.
std::vector<std::string> DumpPage(const CZuvezed& model, int page);
// Every page built, each introduced by a line "page N".
std::vector<std::string> DumpDisplayList(const CZuvezed& model);
// Lines joined with '\n'.
std::string JoinLines(const std::vector<std::string>& lines);

} // namespace qx::test
