// The "Pen Visibility Control" dialog: the pens a page uses, each on or off, and the pen control
// files ("qpc") that keep such a choice.
#pragma once

#include "platform/Types.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>
#include <span>

class QTreeWidget;

struct PENVISENTRY {
    std::int32_t pen;
    std::int32_t visible;
};

namespace qx::docview {

// Writes the rows as a version 2.0 pen control file (LF line ends); false, with an older file left
// as it was, when it cannot be written completely.
bool WritePenControlFile(const QString& path, std::span<const PENVISENTRY> rows);
// Applies a pen control file to the rows: each entry sets the first row of its pen. Lines without
// both a pen and a value are skipped. False, with nothing changed, when the file cannot be read or
// is not a version 2.0 pen control file.
bool ReadPenControlRows(const QString& path, std::span<PENVISENTRY> rows);

} // namespace qx::docview

class CPenVisControl : public QDialog {
    Q_OBJECT
public:
    explicit CPenVisControl(QWidget* parent = nullptr);
    ~CPenVisControl() override;

    HRESULT SetPens(int count, const PENVISENTRY* rows);
    void GetPens(int count, PENVISENTRY* rows);

    void OnInitDialog();
    int DoModal();
    void FillPenList();

    void OnAllOn() { SetAll(1); }
    void OnAllOff() { SetAll(0); }
    void OnOn() { SetSelected(1); }
    void OnOff() { SetSelected(0); }
    void OnToggle() { SetSelected(-1); }
    void OnLoad();
    void OnSave();

private:
    void SetAll(int visible);
    // -1 inverts.
    void SetSelected(int visible);

    int m_nCount = 0;
    std::unique_ptr<PENVISENTRY[]> m_pRows;
    QTreeWidget* m_pList = nullptr;
};
