// Pictures of windows for a person to look at: saved only when QX_SCREENSHOT_DIR names a folder.
#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

namespace qx::test {

inline void SaveScreenshot(QWidget& widget, const QString& name)
{
    const QByteArray folder = qgetenv("QX_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QApplication::processEvents();
    widget.grab().save(QString::fromLocal8Bit(folder) + u'/' + name);
}

} // namespace qx::test
