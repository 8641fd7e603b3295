/*
 * Moves the markup defaults between the global theMarkupDefaults and the profile, and settles
 * which markup file a drawing gets. Loading sets the few values that depend on other settings or
 * need building, then lets each stored value replace the field's present one, so a key that is
 * absent changes nothing. LoadMarkupOrDefault relies on the loaded global, while
 * MarkupFileWouldLoad asks the profile itself and can run earlier.
 */
#include "markup/MarkupDefaults.h"

#include "app/Settings.h"
#include "markup/Annotate.h"
#include "platform/ProfileStore.h"
#include "util/PathHelpers.h"

#include <QFileInfo>

// Holds the initial values of the struct until LoadMarkupSettings runs; it is shared by the whole
// program.
MARKUPDEFAULTS theMarkupDefaults;

namespace {

// The field is both the fallback and the destination, so whatever it holds before the call
// survives when the key is absent. The other readers work the same way.
void ReadInt(qx::ProfileStore& p, const char* name, int& field)
{
    field = p.GetProfileInt(kMarkupSection, QLatin1String(name), field);
}

// The profile holds integers as signed int, so the colour is cast there and back; its 32 bits stay
// the same.
void ReadColor(qx::ProfileStore& p, const char* name, COLORREF& field)
{
    field =
        static_cast<COLORREF>(p.GetProfileInt(kMarkupSection, QLatin1String(name), static_cast<int>(field)));
}

void ReadDouble(qx::ProfileStore& p, const char* name, double& field)
{
    field = p.GetProfileDouble(kMarkupSection, QLatin1String(name), field);
}

void ReadString(qx::ProfileStore& p, const char* name, QString& field)
{
    field = p.GetProfileString(kMarkupSection, QLatin1String(name), field);
}

void ReadFont(qx::ProfileStore& p, const char* name, LOGFONTW& font)
{
    // A longer stored value gives its first 92 bytes; a shorter one overwrites only its part.
    QByteArray bytes;
    if (p.GetProfileBinary(kMarkupSection, QLatin1String(name), bytes))
        font.OverwriteFromBytes(bytes);
}

} // namespace

int LoadMarkupSettings()
{
    qx::ProfileStore& p = qx::Profile();
    MARKUPDEFAULTS& d = theMarkupDefaults;
    // These come before the reads because they are the fallbacks for them. A negative height in a
    // LOGFONT means the character height without the internal leading.
    d.tf.lfHeight = -20;
    d.tf.SetFaceName(QStringLiteral("Arial"));
    d.mf.lfHeight = -15;
    d.mf.SetFaceName(QStringLiteral("Arial"));
    // Has no key in the profile, so each load sets it back to 2.
    d.Decimals = 2;
    // Depends on theSettings, which must hold its final Metric value by now. A stored
    // "MeasureUnit" still takes precedence further down.
    d.MeasureUnit = theSettings.Metric ? 0 : 5;

    ReadColor(p, "Color", d.Color);
    ReadColor(p, "FillColor", d.FillColor);
    ReadInt(p, "LineWidth", d.LineWidth);
    ReadInt(p, "LineStyle", d.LineStyle);
    ReadInt(p, "FillType", d.FillType);
    ReadInt(p, "Transp", d.Transp);
    ReadInt(p, "Ortho", d.Ortho);
    ReadInt(p, "ArrowType", d.ArrowType);
    ReadDouble(p, "ArrowSizeD", d.ArrowSizeD);
    ReadInt(p, "EraserSize", d.EraserSize);
    ReadInt(p, "TextHeight", d.TextHeight);
    ReadInt(p, "Aspect", d.Aspect);
    ReadInt(p, "HQ", d.HQ);
    ReadInt(p, "MeasureTextHeight", d.MeasureTextHeight);
    ReadString(p, "Extension", d.Extension);
    ReadString(p, "DefaultFile", d.DefaultFile);
    ReadString(p, "InsertDir", d.InsertDir);
    ReadInt(p, "Type", d.Type);
    ReadDouble(p, "DimExt", d.DimExt);
    ReadDouble(p, "DimOffset", d.DimOffset);
    ReadDouble(p, "TerminatorSize", d.TerminatorSize);
    ReadInt(p, "TerminatorType", d.TerminatorType);
    ReadInt(p, "MeasureUnit", d.MeasureUnit);
    ReadInt(p, "PathWidth", d.PathWidth);
    ReadColor(p, "PathColor", d.PathColor);
    ReadInt(p, "PathTolerance", d.PathTolerance);
    ReadInt(p, "PathCombine", d.PathCombine);
    ReadInt(p, "PathDefaults", d.PathDefaults);
    ReadInt(p, "saveformat", d.saveformat);
    ReadFont(p, "mf", d.mf);
    ReadFont(p, "tf", d.tf);

    // Read only: the defaults are never written, so files stay readable everywhere.
    int mask = p.GetProfileInt(kMarkupSection, QStringLiteral("StringMaskA"), d.StringMaskA);
    // The profile gives an int, of which only the low 8 bits are kept here (16 for the WORD
    // masks): a stored 0x16B would give 0x6B.
    d.StringMaskA = static_cast<BYTE>(mask);
    mask = p.GetProfileInt(kMarkupSection, QStringLiteral("StringMaskW"), d.StringMaskW);
    d.StringMaskW = static_cast<WORD>(mask);
    mask = p.GetProfileInt(kMarkupSection, QStringLiteral("PasswordMask"), d.PasswordMask);
    d.PasswordMask = static_cast<WORD>(mask);
    mask = p.GetProfileInt(kMarkupSection, QStringLiteral("PasswordMaskA"), d.PasswordMaskA);
    d.PasswordMaskA = static_cast<BYTE>(mask);
    return 1;
}

// Writes the fields back under the keys LoadMarkupSettings reads. The two lists are kept by hand,
// so a new setting needs a line in both, with the same name and kind. Decimals, DimTextOffset and
// the masks are left out on purpose: the first two last only while the program runs, and the masks
// are a matter for the site.
int SaveMarkupSettings()
{
    qx::ProfileStore& p = qx::Profile();
    const MARKUPDEFAULTS& d = theMarkupDefaults;
    // Takes a long long so that int and COLORREF fields both fit; a colour above the int range is
    // read back unchanged by ReadColor's cast.
    auto writeInt = [&](const char* name, long long v) {
        p.WriteProfileInt(kMarkupSection, QLatin1String(name), static_cast<int>(v));
    };
    auto writeDouble = [&](const char* name, double v) {
        p.WriteProfileDouble(kMarkupSection, QLatin1String(name), v);
    };
    auto writeString = [&](const char* name, const QString& v) {
        p.WriteProfileString(kMarkupSection, QLatin1String(name), v);
    };
    writeInt("Color", d.Color);
    writeInt("FillColor", d.FillColor);
    writeInt("LineWidth", d.LineWidth);
    writeInt("LineStyle", d.LineStyle);
    writeInt("FillType", d.FillType);
    writeInt("Transp", d.Transp);
    writeInt("Ortho", d.Ortho);
    writeInt("ArrowType", d.ArrowType);
    writeDouble("ArrowSizeD", d.ArrowSizeD);
    writeInt("EraserSize", d.EraserSize);
    writeInt("TextHeight", d.TextHeight);
    writeInt("Aspect", d.Aspect);
    writeInt("MeasureTextHeight", d.MeasureTextHeight);
    writeInt("HQ", d.HQ);
    writeString("Extension", d.Extension);
    writeString("InsertDir", d.InsertDir);
    writeInt("Type", d.Type);
    writeString("DefaultFile", d.DefaultFile);
    writeDouble("DimExt", d.DimExt);
    writeDouble("DimOffset", d.DimOffset);
    writeDouble("TerminatorSize", d.TerminatorSize);
    writeInt("TerminatorType", d.TerminatorType);
    writeInt("MeasureUnit", d.MeasureUnit);
    writeInt("PathWidth", d.PathWidth);
    writeInt("PathColor", d.PathColor);
    writeInt("PathTolerance", d.PathTolerance);
    writeInt("PathCombine", d.PathCombine);
    writeInt("PathDefaults", d.PathDefaults);
    writeInt("saveformat", d.saveformat);
    // The fonts are stored as raw bytes, the form ReadFont copies back over the structure.
    p.WriteProfileBinary(kMarkupSection, QStringLiteral("tf"), d.tf.ToBytes());
    p.WriteProfileBinary(kMarkupSection, QStringLiteral("mf"), d.mf.ToBytes());
    return 1;
}

bool MarkupFileWouldLoad(const QString& drawingPath)
{
    qx::ProfileStore& p = qx::Profile();
    // A named default file is enough for true; whether it exists is not looked at. The global's
    // value is only the fallback when the profile has no such key.
    if (!p.GetProfileString(kMarkupSection, QStringLiteral("DefaultFile"), theMarkupDefaults.DefaultFile)
             .isEmpty())
        return true;
    // Taken from a fresh structure, since the global's extension may already have been replaced by
    // the profile's.
    const QString usual = MARKUPDEFAULTS{}.Extension;
    const QString extension = p.GetProfileString(kMarkupSection, QStringLiteral("Extension"), usual);
    // An empty stored extension counts as the usual one. With "abc" stored, plan.dwg is checked
    // for plan.abc first and then for plan.qxm.
    return QFileInfo::exists(
               qx::util::ReplaceExtension(drawingPath, extension.isEmpty() ? usual : extension)) ||
           QFileInfo::exists(qx::util::ReplaceExtension(drawingPath, usual));
}

HRESULT LoadMarkupOrDefault(CAnnotate& markup, const QString& markupPath)
{
    HRESULT hr = markup.LoadMarkupFile(markupPath);
    // The default file is tried only after a failure and only when one is named, and its result
    // then replaces the first. Without one the caller gets the code of the drawing's own markup
    // file. The name comes from the global, so LoadMarkupSettings has to have run for a stored one
    // to count.
    if (FAILED(hr) && !theMarkupDefaults.DefaultFile.isEmpty())
        hr = markup.LoadMarkupFile(theMarkupDefaults.DefaultFile);
    return hr;
}
