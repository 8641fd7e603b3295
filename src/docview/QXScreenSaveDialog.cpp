#include "docview/QXScreenSaveDialog.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>

QXScreenSaveDialog::QXScreenSaveDialog(bool open, const QString& defaultExtension, const QString& fileName,
                                       unsigned flags, const QString& filter, QWidget* parent)
    : QXCFileDialog(open, defaultExtension, fileName, flags, filter, parent)
{
    connect(this, &QFileDialog::filterSelected, this, [this](const QString&) { OnTypeChange(); });
}

void QXScreenSaveDialog::OnTypeChange()
{
    // The name typed so far: the edit's text while the dialog shows one, else the name chosen.
    const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QString name = edit ? edit->text() : QString();
    if (name.isEmpty())
        name = QFileInfo(GetPathName()).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString title = dot >= 0 ? name.left(dot) : name;
    if (title.isEmpty())
        return;
    // The first pattern of the chosen entry: "*.pdf" gives ".pdf".
    const QRegularExpressionMatch pattern =
        QRegularExpression(QStringLiteral("\\*(\\.[^ );]+)")).match(selectedNameFilter());
    if (!pattern.hasMatch())
        return;
    selectFile(title + pattern.captured(1));
}
