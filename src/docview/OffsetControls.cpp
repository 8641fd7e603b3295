/*
 * Builds the offset rows and the colour button for the dialogs that share them, and writes the
 * unit beside each offset. Each edit, unit label and button is named with its id in decimal, and
 * that name is how a dialog finds an edit again.
 */
#include "docview/OffsetControls.h"

#include "app/Settings.h"
#include "util/controls/ColorButton.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace qx::docview {

qx::util::CColorButton* NewStandardColorButton(QWidget* parent, int id)
{
    auto* button = new qx::util::CColorButton(parent);
    button->setObjectName(QString::number(id));
    button->SetColors(qx::STANDARDCOLORS, 8);
    button->EnableOtherButton(QStringLiteral("More Colors..."));
    return button;
}

OFFSETROWS AddOffsetRows(QWidget* parent, QGridLayout* grid, int row, bool withScale)
{
    // The edit is not handed back: a caller reaches it with findChild and a name such as "1319".
    const auto edit = [parent, grid](int r, const char* label, int id) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), parent), r, 0);
        auto* e = new QLineEdit(parent);
        e->setObjectName(QString::number(id));
        grid->addWidget(e, r, 1);
    };
    const auto unit = [parent, grid](int r, int id) {
        auto* label = new QLabel(parent);
        label->setObjectName(QString::number(id));
        grid->addWidget(label, r, 2);
        return label;
    };
    OFFSETROWS rows;
    edit(row, "Offset X:", 1319);
    rows.unitX = unit(row, 1320);
    edit(row + 1, "Offset Y:", 1321);
    rows.unitY = unit(row + 1, 1322);
    // The scale has no unit label. With row = 1 the grid rows 1, 2 and 3 are taken, so the caller
    // goes on at 4.
    if (withScale)
        edit(row + 2, "Scale:", 1323);
    return rows;
}

QString ShowOffsetUnits(const OFFSETROWS& rows)
{
    const QString text = OffsetUnitText(theSettings.Metric != 0);
    rows.unitX->setText(text);
    rows.unitY->setText(text);
    return text;
}

} // namespace qx::docview
