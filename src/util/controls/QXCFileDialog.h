// The program's file dialogs: open or save, a default extension and file name, a filter in the
// "Name|pattern|...||" form the settings build, and the framework's flags. Always the program's
// own (not the desktop's native) dialog, so that extra controls can be added. Tests install a
// runner that plays the person in front of it.
#pragma once

#include <QFileDialog>

#include <functional>

class QXCFileDialog : public QFileDialog {
    Q_OBJECT
public:
    static constexpr unsigned kHideReadOnly = 0x4;
    static constexpr unsigned kOverwritePrompt = 0x2;

    QXCFileDialog(bool open, const QString& defaultExtension, const QString& fileName, unsigned flags,
                  const QString& filter, QWidget* parent = nullptr);

    // QDialog::Accepted after OK, else QDialog::Rejected.
    int DoModal();
    // The chosen file's full path.
    QString GetPathName() const;
    // The display text of the chosen filter entry ("Adobe PDF  (*.pdf)").
    QString GetSelectedFilterText() const { return selectedNameFilter(); }
    // Selects the filter entry of that (0-based) index.
    void SetFilterIndex(int index);

    using Runner = std::function<int(QXCFileDialog&)>;
    // Replaces the modal run of every dialog (null: the dialog is shown).
    static void SetModalRunner(Runner runner);

    // The display texts of a "Name|pattern|...||" filter, in order.
    static QStringList FilterEntries(const QString& filter);

private:
    // The default extension of a save dialog follows the chosen entry's single extension, else
    // falls back to the one the dialog was made with.
    void FollowType(const QString& entry);

    QString m_strDefaultExtension; // a save dialog's own default extension
};
