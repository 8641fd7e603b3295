// An edit with a "..." button that picks a file for it through the program's file dialog.
#pragma once

#include <QLineEdit>

class QToolButton;

class CBCGPMyEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CBCGPMyEdit(QWidget* parent = nullptr);

    // File mode: the file dialog's default extension and "Name|pattern|...||" filter.
    void EnableFileBrowseButton(const QString& defaultExtension, const QString& filter);
    // Folder mode: the button picks a folder, starting at the one the text names.
    void EnableFolderBrowseButton();
    void SetDialogTitle(const QString& title) { m_szTitle = title; }
    // TRUE: an Open dialog (the default); FALSE: Save As.
    void SetOpenFileDialog(int open) { m_bOpen = open; }

    virtual void OnBrowse();

private:
    enum class Mode { None, File, Folder };
    void CreateBrowseButton();
    void TakeBrowsedPath(const QString& path);

    Mode m_mode = Mode::None;
    QString m_szTitle;
    int m_bOpen = 1;
    QString m_szDefaultExtension;
    QString m_szFilter;
    QToolButton* m_pButton = nullptr;
};
