// The program-wide defaults of new markup elements and of the markup tools, kept in the
// profile section "Markup (Unicode)": read once when the main window is made, written once
// when it goes. Their users read and change the fields directly.
#pragma once

#include "app/SettingsTypes.h"
#include "platform/Types.h"
#include "util/Scramble.h"

#include <QString>

class CAnnotate;

struct MARKUPDEFAULTS {
    COLORREF Color = 255;
    COLORREF FillColor = 255;
    int LineWidth = 5; // plotter units
    int LineStyle = 0;
    int FillType = 1;
    int Transp = 1;
    int Ortho = 0;
    int ArrowType = 2;
    double ArrowSizeD = 200.0;
    int EraserSize = 400;
    int TextHeight = 400;
    int Aspect = 1;
    int HQ = 0;
    int MeasureTextHeight = 200;
    QString Extension = QStringLiteral("qxm");
    QString DefaultFile;
    QString InsertDir;
    int Type = 0;
    double DimExt = 50.0;
    double DimOffset = 50.0;
    double TerminatorSize = 200.0;
    int TerminatorType = 3;
    int MeasureUnit = 5;
    int PathWidth = 100;
    COLORREF PathColor = 0x5BADFF;
    int PathTolerance = 40;
    int PathCombine = 1;
    int PathDefaults = 0;
    int saveformat = 10;
    LOGFONTW tf;
    LOGFONTW mf;
    // Kept only while the program runs.
    int Decimals = 2;
    double DimTextOffset = 0.0; // plotter units, the current dimension text offset

    // The XOR masks of scrambled counted strings and of layer passwords in markup files (the
    // password masks for UTF-16 and for Windows-1252 layer records). Files written with them
    // must stay readable, so the defaults never change; a site that needs other values sets
    // "StringMaskA", "StringMaskW", "PasswordMask" and "PasswordMaskA" in the section.
    BYTE StringMaskA = 0x6B;
    WORD StringMaskW = 0x6B3D;
    WORD PasswordMask = 0x4E2D;
    BYTE PasswordMaskA = qx::util::kScrambleByteMask;
};

extern MARKUPDEFAULTS theMarkupDefaults;

inline const QString kMarkupSection = QStringLiteral("Markup (Unicode)");

// The standard markup line widths in millimetres, as the menus and galleries offer them.
inline constexpr double LineWidthTable[] = {0.125, 0.25, 0.3, 0.35, 0.5, 0.6, 0.8, 1.0, 1.2, 1.4, 2.0};

namespace qx::markup {
// Entry k of the table in plotter units (1/1016 inch), truncated: 0.8 mm is 32, not 31.
inline int PresetLineWidth(int k)
{
    return static_cast<int>(LineWidthTable[k] / 25.4 * 1016);
}
} // namespace qx::markup

// Both return 1.
int LoadMarkupSettings();
int SaveMarkupSettings();

// Loads the markup file of a drawing into the markup; when that fails, the default markup file
// ("DefaultFile") when one is named. A drawing without either opens without markup, silently.
HRESULT LoadMarkupOrDefault(CAnnotate& markup, const QString& markupPath);

// Whether opening the drawing would bring markup from a file: its own markup file (under the
// extension the profile names, or the usual one) or the profile's default markup file. Reads only
// those two values from the profile, so that it can be asked before the settings are loaded.
bool MarkupFileWouldLoad(const QString& drawingPath);
