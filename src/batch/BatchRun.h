// What the batch commands share while their loop runs: the batch-active mark, the status text
// and the closing of the documents they opened.
#pragma once

#include "model/RenderOptions.h"

#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>

namespace qx::frame {
class CApplication;
}
class CQuorvexDoc;
class CChildFrame;

namespace qx::batch {

// The status-bar text of the running batch; an empty text shows the idle prompt.
void Status(const QString& text);

// The program is in a batch for the life of the object; however the batch ends, the mark is
// cleared and the status bar shows its idle prompt again. A conversion batch also forgets the
// password and permissions it was given.
class BatchScope {
public:
    explicit BatchScope(bool resetSaveSecurity);
    ~BatchScope();
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;

private:
    bool m_bResetSaveSecurity;
};

// The pens of a batch: the pen table when one was asked for and could be read, and the
// visibility of the 256 pens (all shown unless a pen control file says otherwise).
class BatchPens {
public:
    BatchPens() { m_visible.fill(1); }
    // TRUE when the table is in use; a table that cannot be read leaves the drawing's pens.
    bool ReadTable(bool use, const QString& path);
    void ReadControl(const QString& path);
    const PENTABLEENTRY* Table() const { return m_bTable ? m_table.data() : nullptr; }
    const std::int32_t* Visible() const { return m_visible.data(); }

private:
    std::array<PENTABLEENTRY, kPenTableEntries> m_table{};
    std::array<std::int32_t, kPenTableEntries> m_visible;
    bool m_bTable = false;
};

// Closes the document's window at once.
void CloseDocument(qx::frame::CApplication& app, CQuorvexDoc* doc);

// The drawing the user looked at when the batch began is the one shown after it: a listed file
// that is open already is brought forward to be printed or converted from its window, and the
// batch must not leave the user on it.
class KeepActiveWindow {
public:
    explicit KeepActiveWindow(qx::frame::CApplication& app);
    ~KeepActiveWindow();
    KeepActiveWindow(const KeepActiveWindow&) = delete;
    KeepActiveWindow& operator=(const KeepActiveWindow&) = delete;

private:
    qx::frame::CApplication& m_app;
    QPointer<CChildFrame> m_pWindow;
};

} // namespace qx::batch
