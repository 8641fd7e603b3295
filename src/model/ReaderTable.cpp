// The rows through which the load reaches the built-in readers. A reader joins the program by
// one row here; a type without a row accepts no file.
#include "app/Settings.h"
#include "model/FileTypes.h"
#include "model/ReaderEntryPoints.h"
#include "model/Zuvezed.h"

#include <array>

// Readers that live in other folders join when they are built; until then their type has no row.
#ifndef QX_HAVE_HPGL_READER
#define QX_HAVE_HPGL_READER 0
#endif
#ifndef QX_HAVE_CALS_READER
#define QX_HAVE_CALS_READER 0
#endif

namespace qx::model {

namespace {

using namespace qx::readers;

READERENTRIES BmpRow()
{
    READERENTRIES r;
    r.probe = [](const QString& path, int) { return IsBmpLoadable(path); };
    r.open = OpenBmpReader;
    r.read = [](CReaderContext* c, const QString& path, int) { return ReadBmpFile(c, path); };
    // The page count comes from the path alone. The context is not used and the last two outputs
    // keep whatever the caller put in them.
    r.info = [](CReaderContext*, const QString& path, int& pages, int&, int&) {
        return GetBmpInfo(path, pages);
    };
    r.close = CloseBmpReader;
    return r;
}

#if QX_HAVE_HPGL_READER
READERENTRIES HpglRow()
{
    READERENTRIES r;
    r.probe = [](const QString& path, int strict) { return IsHpglLoadable(path, strict != 0); };
    r.open = OpenHpglReader;
    r.configure = [](CReaderContext* c, const CZuvezed&) {
        SetHpglHonourInputWindow(c, theSettings.AllowClipping);
        SetHpglLoadRasterImages(c, theSettings.LoadRTLImages);
        SetHpglFixedSpaceFont(c, theSettings.FixedSpaceDefaultFont);
        // With the setting off, no page size is passed on and the context keeps the one it has.
        if (theSettings.UseDefaultPaper) {
            // Paper entries are in millimetres or inches; the custom size is kept in plotter units.
            double w = 297.0, h = 210.0;
            PAPERINFO paper;
            // The setting counts from 1, so 1 asks for entry 0; zero or less selects the custom
            // size. If the lookup fails, the 297 by 210 mm set above stays.
            if (theSettings.DefaultPaper > 0) {
                if (CSettings::GetPaperSize(theSettings.DefaultPaper - 1, paper)) {
                    // Any nonzero unit is taken as inches: 8.5 by 11 becomes 215.9 by 279.4 mm.
                    const double toMm = paper.unit != 0 ? 25.4 : 1.0;
                    w = paper.width * toMm;
                    h = paper.height * toMm;
                }
            } else {
                // 1016 plotter units make an inch, so 4064 units are 4 inches, or 101.6 mm.
                w = theSettings.CustomPaperWidth / 1016.0 * 25.4;
                h = theSettings.CustomPaperHeight / 1016.0 * 25.4;
            }
            SetHpglPageSize(c, w, h);
        }
        SetHpglDefaultPenWidth(c, theSettings.HpglDefaultPenWidth);
    };
    r.read = [](CReaderContext* c, const QString& path, int) { return ReadHpglFile(c, path); };
    r.finish = [](CReaderContext* c, CZuvezed& model) {
        // Starts at 0 so that the model gets a defined rotation even if the call leaves the
        // variable alone.
        int rotation = 0;
        GetHpglRotation(c, rotation);
        model.SetRotation(rotation);
    };
    r.close = CloseHpglReader;
    return r;
}
#endif

#if QX_HAVE_CALS_READER
READERENTRIES CalsRow()
{
    READERENTRIES r;
    r.probe = [](const QString& path, int) { return IsCalsLoadable(path); };
    r.open = OpenCalsReader;
    r.read = [](CReaderContext* c, const QString& path, int) { return ReadCalsFile(c, path); };
    // Unlike the BMP row, this one answers from the context and ignores the path.
    r.info = [](CReaderContext* c, const QString&, int& pages, int& x, int& y) {
        return GetCalsInfo(c, pages, x, y);
    };
    r.close = CloseCalsReader;
    return r;
}
#endif

// The table is built on the first call, so a registration made while static objects are still
// being constructed finds it ready. Type t sits at index t - 1.
std::array<READERENTRIES, kFileTypeCount>& Rows()
{
    static std::array<READERENTRIES, kFileTypeCount> rows = [] {
        std::array<READERENTRIES, kFileTypeCount> r;
        r[FT_BMP - 1] = BmpRow();
#if QX_HAVE_HPGL_READER
        r[FT_HPGL - 1] = HpglRow();
#endif
#if QX_HAVE_CALS_READER
        r[FT_CALS - 1] = CalsRow();
#endif
        return r;
    }();
    return rows;
}

} // namespace

// Replaces the whole row, a built-in one included; a type out of range is ignored without notice.
void RegisterReader(int type, READERENTRIES entries)
{
    if (type >= 1 && type <= kFileTypeCount)
        Rows()[type - 1] = std::move(entries);
}

const READERENTRIES* FindReader(int type)
{
    if (type < 1 || type > kFileTypeCount)
        return nullptr;
    const READERENTRIES& r = Rows()[type - 1];
    // A row counts only when it can open, read and close. The other entries may be empty, so test
    // them before calling. The pointer refers to the table itself: registering the same type again
    // changes what it shows.
    return r.open && r.read && r.close ? &r : nullptr;
}

} // namespace qx::model
