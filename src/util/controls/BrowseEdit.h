// An edit with a button at its right: it picks a file or a folder for the edit, drops down a
// calculator that works on the edit's number, or, in search mode, clears the edit.
#pragma once

#include "util/controls/CalculatorPopup.h"

#include <QLineEdit>
#include <QPointer>
class QToolButton;

class CBCGPMyEdit : public QLineEdit {
    Q_OBJECT
public:
    // What the button does; the numbers are the browse modes the dialogs are described with.
    enum BrowseMode {
        kBrowseNone = 0,
        kBrowseDefault = 1,
        kBrowseCalculator = 2,
        kBrowseFile = 3,
        kBrowseFolder = 4
    };

    explicit CBCGPMyEdit(QWidget* parent = nullptr);

    // File mode: the file dialog's default extension and "Name|pattern|...||" filter.
    void EnableFileBrowseButton(const QString& defaultExtension, const QString& filter);
    // Folder mode: the button picks a folder, starting at the one the text names.
    void EnableFolderBrowseButton();
    // Calculator mode: the button drops down a calculator that starts at the edit's number.
    void EnableCalculatorButton();
    // Search mode: while the edit holds text, the button clears it; the prompt shows while it
    // is empty.
    void EnableSearchMode(bool enable, const QString& prompt);
    void SetDialogTitle(const QString& title) { m_szTitle = title; }
    // TRUE: an Open dialog (the default); FALSE: Save As.
    void SetOpenFileDialog(int open) { m_bOpen = open; }

    BrowseMode GetMode() const { return m_mode; }
    QToolButton* GetBrowseButton() const { return m_pButton; }
    // The calculator while it is open, else null.
    CCalculatorPopup* GetCalculator() const
    {
        // A closed calculator lingers until its deletion comes round.
        return m_pCalculator && m_pCalculator->isVisible() ? m_pCalculator.data() : nullptr;
    }

    virtual void OnBrowse();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void CreateBrowseButton();
    // Gives the focus back to where it was before a press of the button took it to the edit.
    void KeepFocus();
    void UpdateSearchButton();
    void TakeBrowsedPath(const QString& path);

    BrowseMode m_mode = kBrowseNone;
    bool m_bSearchMode = false;
    QString m_szTitle;
    int m_bOpen = 1;
    QString m_szDefaultExtension;
    QString m_szFilter;
    QToolButton* m_pButton = nullptr;
    QPointer<CCalculatorPopup> m_pCalculator;
    // The widget that had the focus before the edit took it, and whether a press that did not
    // reach the edit itself, that is one on the button, gave it.
    QPointer<QWidget> m_pFocusBefore;
    bool m_bFocusFromButton = false;
    QPointer<QWidget> m_pFocusAtOpen;
};
