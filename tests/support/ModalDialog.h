// Answering a modal dialog in a test: the dialog's own event loop runs the answer once it shows.
// For test programs with widgets only.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace qx::test {

// Runs `act` on the dialog of type D once it is shown modally; it must end the dialog.
template <class D> void WhenShown(std::function<void(D&)> act)
{
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no dialog shown";
            if (QWidget* other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        act(*dialog);
    });
}

// Saves a picture of a dialog into the folder QX_SCREENSHOT_DIR names, when it names one.
inline void ScreenshotDialog(QWidget* dialog, const QString& name)
{
    if (const QByteArray folder = qgetenv("QX_SCREENSHOT_DIR"); !folder.isEmpty())
        dialog->grab().save(QString::fromLocal8Bit(folder) + u'/' + name);
}

} // namespace qx::test
