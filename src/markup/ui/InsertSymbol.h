// "Insert Symbol": picks a symbol of a library of the catalogue and places it as a Symbol element
// in the middle of the visible part of the view's drawing.
#pragma once

#include "platform/Types.h"

#include <QDialog>

class CQuorvexView;
class QCheckBox;
class QListWidget;

namespace qx::markupui {
class CSymbolListView;
}

class CInsertSymbol : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 292;
    static constexpr int kLibrariesId = 1430;
    static constexpr int kSymbolsId = 1419;
    static constexpr int kInsertId = 1431;
    static constexpr int kCloseOnInsertId = 1460;
    // What a symbol stored without a resolution is taken to have: the markup file readers' own
    // assumption for pictures without one.
    static constexpr int kDefaultResolution = 96;

    explicit CInsertSymbol(QWidget* parent = nullptr);

    void SetView(CQuorvexView* view) { m_pView = view; }
    void FillSymbolList();
    void InsertSelectedSymbol();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnInitDialog();

    QListWidget* m_listLibraries;
    qx::markupui::CSymbolListView* m_listSymbols;
    int m_nSymbolCount = 0;
    int m_nLibrary = 0;
    CQuorvexView* m_pView = nullptr;
    int m_bCloseOnInsert = 1;
    QCheckBox* m_pCloseOnInsert;
};
