// Driving the pen dialogs in the document and view tests: a plot drawn with pens 1, 2 and 7,
// the person in front of a modal dialog, and the file the file dialogs pick.
#pragma once

#include "util/controls/QXCFileDialog.h"
#include "support/ModalDialog.h"
#include "support/RecordingPrompt.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace qx::test {

// Three horizontal lines on a 4000 x 3000 page: pen 1 at y 500, pen 2 at y 1500, pen 7 at y 2500.
inline QByteArray ThreePenPlot()
{
    return "IN;SP1;PU0,0;PD0,0;PU200,500;PD3800,500;SP2;PU200,1500;PD3800,1500;SP7;PU200,2500;PD3800,2500;"
           "PU3999,2999;PD3999,2999;SP0;";
}

// Every file dialog picks `path` (or is cancelled when it is empty) until the object goes.
class FileAnswer {
public:
    explicit FileAnswer(const QString& path)
    {
        QXCFileDialog::SetModalRunner([path](QXCFileDialog& dialog) {
            if (path.isEmpty())
                return int(QDialog::Rejected);
            dialog.selectFile(path);
            return int(QDialog::Accepted);
        });
    }
    ~FileAnswer() { QXCFileDialog::SetModalRunner(nullptr); }
    FileAnswer(const FileAnswer&) = delete;
    FileAnswer& operator=(const FileAnswer&) = delete;
};

// A file name so long that no temporary name fits beside it: a save there fails (also for root,
// whom no read-only folder stops), and the file written first must survive it.
inline QString UnwritableName(const char* extension)
{
    return QString(250, QLatin1Char('p')) + QLatin1Char('.') + QLatin1String(extension);
}

// Save (button 4) into `path`, which holds "old": reported once, the old file unchanged.
inline void ExpectFailedSaveKeepsOldFile(QWidget& dialog, const QString& path)
{
    qx::test::RecordingPrompt prompt;
    FileAnswer answer(path);
    QPushButton* save = dialog.findChild<QPushButton*>(QStringLiteral("4"));
    ASSERT_NE(save, nullptr);
    save->click();
    EXPECT_EQ(prompt.texts.size(), 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old"));
}

inline QStringList Column(const QTreeWidget* list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

inline void SelectRows(QTreeWidget* list, std::initializer_list<int> rows)
{
    list->clearSelection();
    for (int row : rows)
        list->topLevelItem(row)->setSelected(true);
}

} // namespace qx::test
