/*
 * Adds push buttons to the file dialog and routes their clicks, by control id, to the matching
 * option dialog while the file dialog stays open.
 */
#include "docview/QXCFileDialogExport.h"

#include "app/Settings.h"
#include "docview/SaveComparisonOptions.h"

#include <QGridLayout>
#include <QPushButton>

QXCFileDialogExport::QXCFileDialogExport(bool open, const QString& defaultExtension, const QString& fileName,
                                         unsigned flags, const QString& filter, QWidget* parent)
    : QXCFileDialog(open, defaultExtension, fileName, flags, filter, parent)
{
}

QPushButton* QXCFileDialogExport::AddPushButton(int id, const QString& label)
{
    auto* button = new QPushButton(label, this);
    button->setObjectName(QString::number(id));
    // In a grid the button takes a new row below the existing ones, across all columns; a dialog
    // without a layout still gets the connected button, but unplaced.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(button, grid->rowCount(), 0, 1, grid->columnCount());
    else if (layout())
        layout()->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, id] { OnButtonClicked(id); });
    return button;
}

void QXCFileDialogExport::OnButtonClicked(int id)
{
    if (id == kOptionsButton)
        theSettings.EditExportOptions(TRUE);
    else if (id == kCompareOptionsButton)
        qx::docview::EditComparisonSaveOptions(this);
}
