/*
 * Keeps a bounded stack of undo records and plays the top one back into the markup. Pushing adds a
 * record above the last and gives up the oldest once the stack is full; popping removes the top
 * one only if its kind is the one asked for. CAnnotate::Undo peeks at the kind, pops that record
 * and, for an element still in the markup, finds it by id. Moves and resizes store coordinates,
 * while deletions and changes store a packed record from which the element is rebuilt.
 */
#include "markup/AnnotateUndo.h"

#include "markup/Annotate.h"

#include <algorithm>

void CAnnotateUndo::DropOldest()
{
    if (m_nCount < kMaxRecords)
        return;
    // Shifts the records down one slot, so that order still means age. If the limit were 3, A B C
    // would become B C with a count of 2 and an empty third slot for the next push.
    std::move(m_items.begin() + 1, m_items.begin() + m_nCount, m_items.begin());
    --m_nCount;
    m_items[static_cast<std::size_t>(m_nCount)].reset();
}

MARKUPUNDOITEM& CAnnotateUndo::Push(int kind, int id)
{
    DropOldest();
    // The item is built before the count goes up, so a failed allocation cannot leave a counted
    // slot that is empty; GetTopKind and Pop read the top slot without testing it.
    auto item = std::make_unique<MARKUPUNDOITEM>();
    item->kind = kind;
    item->id = id;
    auto& slot = m_items[static_cast<std::size_t>(m_nCount++)];
    slot = std::move(item);
    return *slot;
}

int CAnnotateUndo::PushMove(int id, double x, double y)
{
    MARKUPUNDOITEM& item = Push(MARKUPUNDOITEM::kMove, id);
    item.x = x;
    item.y = y;
    return 1;
}

int CAnnotateUndo::PushResize(int id, double x1, double y1, double x2, double y2)
{
    MARKUPUNDOITEM& item = Push(MARKUPUNDOITEM::kResize, id);
    // The first corner is stored in x and y too, though PopResize reads only the four corner
    // fields.
    item.x = item.x1 = x1;
    item.y = item.y1 = y1;
    item.x2 = x2;
    item.y2 = y2;
    return 1;
}

int CAnnotateUndo::PushDelete(int id, MarkupRecordPtr record, const char16_t* user, const SYSTEMTIME* created,
                              const char16_t* name)
{
    MARKUPUNDOITEM& item = Push(MARKUPUNDOITEM::kDelete, id);
    // The stack takes over the packed record, while the user and name are copied, so the caller's
    // buffers need not outlive the call.
    item.record = std::move(record);
    item.user = user ? QString::fromUtf16(user) : QString();
    if (created)
        item.created = *created;
    item.name = name ? QString::fromUtf16(name) : QString();
    return 1;
}

int CAnnotateUndo::PushChange(int id, MarkupRecordPtr record)
{
    Push(MARKUPUNDOITEM::kChange, id).record = std::move(record);
    return 1;
}

BOOL CAnnotateUndo::GetTopKind(int* kind) const
{
    if (m_nCount == 0)
        return FALSE;
    if (kind)
        *kind = m_items[static_cast<std::size_t>(m_nCount - 1)]->kind;
    return TRUE;
}

std::unique_ptr<MARKUPUNDOITEM> CAnnotateUndo::Pop(int kind)
{
    // An empty stack or another kind on top gives null and changes nothing.
    if (m_nCount == 0 || m_items[static_cast<std::size_t>(m_nCount - 1)]->kind != kind)
        return nullptr;
    // The count drops before it is used as an index: with 3 records, slot 2 is moved out and left
    // empty.
    return std::move(m_items[static_cast<std::size_t>(--m_nCount)]);
}

int CAnnotateUndo::PopMove(int* id, double* x, double* y)
{
    const auto item = Pop(MARKUPUNDOITEM::kMove);
    if (!item)
        return 0;
    *id = item->id;
    *x = item->x;
    *y = item->y;
    return 1;
}

int CAnnotateUndo::PopResize(int* id, double* x1, double* y1, double* x2, double* y2)
{
    const auto item = Pop(MARKUPUNDOITEM::kResize);
    if (!item)
        return 0;
    *id = item->id;
    *x1 = item->x1;
    *y1 = item->y1;
    *x2 = item->x2;
    *y2 = item->y2;
    return 1;
}

int CAnnotateUndo::PopDelete(int* id, MarkupRecordPtr* record, QString* user, SYSTEMTIME* created,
                             QString* name)
{
    const auto item = Pop(MARKUPUNDOITEM::kDelete);
    if (!item)
        return 0;
    *id = item->id;
    *record = std::move(item->record);
    *user = item->user;
    *created = item->created;
    *name = item->name;
    // A record without packed data counts as a failure, although it has already left the stack and
    // the other outputs are filled.
    return *record ? 1 : 0;
}

int CAnnotateUndo::PopChange(int* id, MarkupRecordPtr* record)
{
    const auto item = Pop(MARKUPUNDOITEM::kChange);
    if (!item)
        return 0;
    *id = item->id;
    *record = std::move(item->record);
    return *record ? 1 : 0;
}

void CAnnotateUndo::Empty()
{
    for (auto& item : m_items)
        item.reset();
    m_nCount = 0;
}

// ---- the container's side ------------------------------------------------------------------

// Whatever an undo takes back differs from the markup as last saved, so it counts as a change: a
// drawing closed after an undo still offers to save it.
int CAnnotate::Undo()
{
    int kind = 0;
    if (!m_undo.GetTopKind(&kind))
        return 0;
    int id = 0;
    int index = -1;
    // A move, resize or change of the selected element ends its selection: its tracker
    // rectangle no longer fits.
    auto deselect = [&](const CAnnotateElement* e) {
        if (e != m_pSelection)
            return;
        DropSelection();
        if (m_pView)
            m_pView->Invalidate();
    };
    switch (kind) {
    case MARKUPUNDOITEM::kMove: {
        double x = 0.0, y = 0.0;
        // The pop comes before the lookup, so the record is used up even when its element no
        // longer exists; older records then become reachable.
        if (m_undo.PopMove(&id, &x, &y) && SUCCEEDED(FindElementIndex(id, &index))) {
            CAnnotateElement* e = m_elements[static_cast<std::size_t>(index)].get();
            e->MoveTo(x, y);
            deselect(e);
            m_bModified = TRUE;
        }
        break;
    }
    case MARKUPUNDOITEM::kResize: {
        double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
        if (m_undo.PopResize(&id, &x1, &y1, &x2, &y2) && SUCCEEDED(FindElementIndex(id, &index))) {
            CAnnotateElement* e = m_elements[static_cast<std::size_t>(index)].get();
            e->SetBoundary(x1, y1, x2, y2);
            deselect(e);
            m_bModified = TRUE;
        }
        break;
    }
    case MARKUPUNDOITEM::kDelete: {
        MarkupRecordPtr record;
        QString user, name;
        SYSTEMTIME created;
        std::unique_ptr<CAnnotateElement> element;
        if (!m_undo.PopDelete(&id, &record, &user, &created, &name) ||
            FAILED(CreateElementFromRecord(record.get(), &element)))
            break;
        element->SetCreated(&created);
        element->SetElementName(reinterpret_cast<const char16_t*>(name.utf16()));
        // Keeps hold of the element after ownership moves to the markup; it may be used only if
        // the addition succeeds.
        CAnnotateElement* e = element.get();
        if (SUCCEEDED(AddElement(std::move(element), FALSE, TRUE))) {
            // Back as it was: its own id and author, not the ones an addition gives.
            e->SetId(id);
            e->SetUser(reinterpret_cast<const char16_t*>(user.utf16()));
        }
        break;
    }
    case MARKUPUNDOITEM::kChange: {
        MarkupRecordPtr record;
        std::unique_ptr<CAnnotateElement> element;
        // The replacement is built and the slot found before anything is altered, so a failure
        // leaves the current element in place.
        if (!m_undo.PopChange(&id, &record) || FAILED(CreateElementFromRecord(record.get(), &element)) ||
            FAILED(FindElementIndex(id, &index)))
            break;
        auto& slot = m_elements[static_cast<std::size_t>(index)];
        // These are copies because the assignment to the slot destroys the element they come from.
        const QString user = qx::markup::FieldText(slot->m_szUser);
        const QString name = qx::markup::FieldText(slot->m_szName);
        const SYSTEMTIME created = slot->m_stCreated;
        // Selection and hover must let go of the old element before it is destroyed, or they would
        // point at freed memory.
        deselect(slot.get());
        if (m_pHovered == slot.get())
            m_pHovered = nullptr;
        // The slot keeps the element's place in the drawing order.
        slot = std::move(element);
        // The rebuilt element takes over the identity of the one it replaces. The id matters most,
        // since older undo records find their element by it.
        slot->SetId(id);
        slot->SetUser(reinterpret_cast<const char16_t*>(user.utf16()));
        slot->SetCreated(&created);
        slot->SetElementName(reinterpret_cast<const char16_t*>(name.utf16()));
        m_bModified = TRUE;
        break;
    }
    default:
        break;
    }
    // 1 means that the stack was not empty, even if the record could not be applied; 0 means there
    // was nothing to undo.
    return 1;
}
