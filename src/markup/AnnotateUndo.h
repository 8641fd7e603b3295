// The undo ring of one markup: the last 24 moves, resizes, deletions and announced changes of
// its elements, undone newest first. Deleted and changed elements are kept as packed records.
#pragma once

#include "markup/AnnotateElement.h"

#include <array>
#include <memory>

struct MARKUPUNDOITEM {
    enum : int { kMove = 1, kResize = 2, kDelete = 3, kChange = 4 };

    int kind = 0;
    double x = 0.0;
    double y = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    QString user;
    SYSTEMTIME created;
    QString name;
    MarkupRecordPtr record;
    int id = 0;
};

class CAnnotateUndo {
public:
    static constexpr int kMaxRecords = 24;

    // Each first drops the oldest record when the ring is full, then takes the packed record.
    // All return 1.
    int PushMove(int id, double x, double y);
    int PushResize(int id, double x1, double y1, double x2, double y2);
    int PushDelete(int id, MarkupRecordPtr record, const char16_t* user, const SYSTEMTIME* created,
                   const char16_t* name);
    int PushChange(int id, MarkupRecordPtr record);
    void DropOldest();
    BOOL CanUndo() const { return m_nCount > 0; }
    int GetCount() const { return m_nCount; }
    // The kind of the newest record; FALSE when there is none.
    BOOL GetTopKind(int* kind) const;
    // Hand the newest record's values out and drop it; 0 (nothing changed) when the newest
    // record is not of that kind or there is none. The packed records go to the caller.
    int PopMove(int* id, double* x, double* y);
    int PopResize(int* id, double* x1, double* y1, double* x2, double* y2);
    int PopDelete(int* id, MarkupRecordPtr* record, QString* user, SYSTEMTIME* created, QString* name);
    int PopChange(int* id, MarkupRecordPtr* record);
    // Forgets every record: a markup loaded, reloaded or imported is not the one they describe.
    void Empty();

private:
    MARKUPUNDOITEM& Push(int kind, int id);
    std::unique_ptr<MARKUPUNDOITEM> Pop(int kind);

    std::array<std::unique_ptr<MARKUPUNDOITEM>, kMaxRecords + 1> m_items;
    int m_nCount = 0;
};
