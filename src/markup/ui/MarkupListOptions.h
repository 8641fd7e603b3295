// "Markup List Options": which columns the markup element list shows and which kinds of element
// it leaves out. The caller sets the two bit sets before showing the dialog and reads them after
// OK; the Type column has no box and is always kept.
#pragma once

#include "platform/Types.h"

#include <QDialog>

#include <array>

class QCheckBox;

class CMarkupListOptions : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 244;

    explicit CMarkupListOptions(QWidget* parent = nullptr);

    // Ticks the boxes from the bit sets.
    BOOL OnInitDialog();
    // Rebuilds the bit sets from the boxes, then closes.
    void OnOK();
    int exec() override;
    void accept() override { OnOK(); }

    // Column and filter bit sets ("mlistcols" and "mlisthide").
    int m_nColumns = 0;
    int m_nHide = 0;
    // The check values, in the order of the boxes: seven columns, then the two filters.
    std::array<BOOL, 9> m_bCheck{};

private:
    std::array<QCheckBox*, 9> m_boxes{};
};
