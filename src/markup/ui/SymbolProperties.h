// "Symbol Properties": one symbol's name, description and deletion mark, its size and preview;
// "&Previous" and "&Next" step through the library's symbols, applying what was typed first.
#pragma once

#include "platform/Types.h"

#include <QDialog>
#include <QPushButton>
#include <QString>

class QCheckBox;
class QLineEdit;

// Paints the symbol's preview at its own size in the middle of the button.
class CSymbolPreviewButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    void SetSymbol(int library, int symbol);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_nLibrary = -1;
    int m_nSymbol = -1;
};

class CSymbolProperties : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 291;
    static constexpr int kNameId = 1150;
    static constexpr int kDescriptionId = 1151;
    static constexpr int kDeletedId = 1427;
    static constexpr int kDimensionsId = 1432;
    static constexpr int kPreviewId = 1426;
    static constexpr int kPreviousId = 1424;
    static constexpr int kNextId = 1425;

    explicit CSymbolProperties(QWidget* parent = nullptr);

    void SetLibrary(int library) { m_nLibrary = library; }
    void SetSymbol(int symbol) { m_nSymbol = symbol; }
    int GetSymbol() const { return m_nSymbol; }
    // After OK: 1 when a symbol was applied with "Mark as &Deleted" ticked.
    BOOL GetMarkedDeleted() const { return m_bMarkedDeleted; }
    // After OK: whether any symbol's name, description or mark was changed.
    BOOL GetChanged() const { return m_bChanged; }

    void ShowSymbol();
    BOOL ApplySymbol();

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnStep(int delta);

    QString m_strDescription;
    QString m_strName;
    int m_bDeleted = 0;
    QString m_strDimensions;
    int m_nLibrary = 0;
    int m_nSymbol = 0;
    BOOL m_bMarkedDeleted = FALSE;
    BOOL m_bChanged = FALSE;

    QLineEdit* m_pName;
    QLineEdit* m_pDescription;
    QLineEdit* m_pDimensions;
    QCheckBox* m_pDeleted;
    CSymbolPreviewButton* m_pPreview;
};
