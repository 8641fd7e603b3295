// What every page of the element property sheet shares: the page frame (created on first show,
// range checks on leaving, values written back only after OK), length edits in millimetres or
// inches, the colour buttons and the font chooser.
#pragma once

#include "docview/MarkupDialogs.h"
#include "markup/ui/MarkupDialogSupport.h"
#include "markup/ui/UpDownButtons.h"
#include "platform/Types.h"
#include "util/controls/DataExchange.h"
#include "util/controls/TreePropertySheet.h"

#include <QLineEdit>
#include <QWidget>

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace qx::util {
class CColorButton;
}

namespace qx::markupui {

class CLineWidthBox;

class CElementPage : public qx::util::CTreePropertyPage {
    Q_OBJECT
public:
    using CTreePropertyPage::CTreePropertyPage;

    // Reads the controls and writes the page's own part of the sheet's values.
    virtual void OnOK(qx::docview::ELEMENTSHEET& sheet) = 0;
};

// An edit that shows a length of plotter units in millimetres or inches. Text left as it was
// shown reads back as the value handed in, so OK on an untouched page never moves a length by the
// rounding of the display.
class CLengthEdit : public QLineEdit {
    Q_OBJECT
public:
    // decimals < 0 shows the shortest plain number ("%g").
    CLengthEdit(const char* resource, int decimals, bool metric, QWidget* parent);

    void SetUnits(double units);
    // The shown text as plotter units (not truncated).
    double Units() const;
    // The shown text as a number in the display unit.
    double Shown() const { return ReadNumber(text()); }
    void SetShown(double shown);
    bool IsMetric() const { return m_bMetric; }

private:
    int m_nDecimals;
    bool m_bMetric;
    double m_dUnits = 0.0;
    QString m_szShown;
};

// The arrow buttons beside a number edit, named by their resource number.
CUpDownButtons* NewSpinButtons(const char* resource, QWidget* parent);

// The range checks every dialog page shares.
using qx::util::CheckIntegerRange;
using qx::util::CheckNumberRange;

// The terminator kinds of arrows, with `type` selected.
void FillTerminatorTypes(QComboBox* combo, int type);
// The terminators of dimension lines by code ("None" ... "Slash"), with `type` selected.
void FillTerminators(QComboBox* combo, int type);
// The measure units by code ("Millimeter" ... "Mile"), with `unit` selected.
void FillMeasureUnits(QComboBox* combo, int unit);

// A colour button offering the 40 standard colours, 8 to a row, and "More Colors...".
qx::util::CColorButton* NewColorButton(const char* resource, COLORREF color, QWidget* parent);

// The centred "Sample Text" in the face of `font` at 18 pixels.
QLabel* NewFontSample(QWidget* parent);
void ShowFontSample(QLabel* sample, const LOGFONTW& font);

// Controls are named by their resource numbers, by which the sheet's tests find them.
template <class T> T* Named(T* widget, const char* resource)
{
    widget->setObjectName(QString::fromLatin1(resource));
    return widget;
}
QLabel* NewLabel(const QString& text, QWidget* parent, const char* resource = nullptr);
// An edit with its spin buttons beside it, as one widget.
QWidget* WithSpin(QLineEdit* edit, CUpDownButtons* spin, QWidget* parent);

// "&Select Font..." and the sample beside it; a chosen font goes into `font` and the sample.
struct FONTCHOOSER {
    QPushButton* select;
    QLabel* sample;
};
FONTCHOOSER NewFontChooser(QWidget* group, LOGFONTW* font, QWidget* page);

// From `row` on: the font chooser, then "Height" with spin buttons and the unit label.
struct FONTROWS {
    QPushButton* select;
    QLabel* sample;
    CLengthEdit* height;
};
FONTROWS AddFontRows(QGridLayout* grid, int row, QWidget* group, const char* heightLabel, const QString& unit,
                     const char* unitResource, bool metric, LOGFONTW* font, QWidget* page);

// From `row` on: "Color", "Line Width" and "Custom Width:" with its "mm" label.
struct LINEROWS {
    qx::util::CColorButton* color;
    CLineWidthBox* width;
    CLengthEdit* custom;
};
LINEROWS AddLineRows(QGridLayout* grid, int row, QWidget* group, COLORREF color, const char* unitResource);

// The text height spin: a tenth of a millimetre or a hundredth of an inch per step.
void StepTextHeight(CLengthEdit* height, int direction);

} // namespace qx::markupui
