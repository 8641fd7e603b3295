// The selected element's attributes, texts, links and flags as the property sheet and the
// attribute commands read and write them, and the per-index accessors of the markup list.
#include "markup/Annotate.h"

#include "markup/elements/AnnotateElementArrowText.h"
#include "markup/elements/AnnotateElementMeasure.h"
#include "markup/elements/AnnotateElementNote.h"
#include "markup/elements/AnnotateElementPicture.h"
#include "markup/elements/AnnotateElementStamp.h"
#include "markup/elements/AnnotateElementText.h"

#include <cmath>

namespace {

// This test guards the unchecked casts to CAnnotateElementText below, so a kind may be added here
// only if its class derives from that one.
bool IsTextKind(int type)
{
    return type == qx::markup::kText || type == qx::markup::kArrowText;
}

// The result points into the string's own buffer and is not a copy. It holds only while the string
// lives unchanged, so pass it straight to a call.
const char16_t* Utf16(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// The text an element shows: its text, a note's note; nothing for other kinds.
bool ElementText(const CAnnotateElement& e, QString* text)
{
    // The type code alone justifies these casts, as nothing checks them at run time. For other
    // kinds the output stays untouched and false tells GetElementNoteText to look at the link
    // instead.
    switch (e.GetType()) {
    case qx::markup::kText:
    case qx::markup::kArrowText:
        static_cast<const CAnnotateElementText&>(e).GetText(text);
        return true;
    case qx::markup::kDimensionLine:
    case qx::markup::kArea:
        static_cast<const CAnnotateElementMeasure&>(e).GetText(text);
        return true;
    case qx::markup::kNote:
        static_cast<const CAnnotateElementNote&>(e).GetText(text);
        return true;
    default:
        return false;
    }
}

} // namespace

// Setters call this last, so that a receiver reading the element back sees the new values. A
// selection is required: the pointer is used without a test whenever a receiver is set, and the
// setters return early when nothing is selected.
void CAnnotate::SelectedChanged()
{
    m_bModified = TRUE;
    if (m_pEvents)
        m_pEvents->OnElementChanged(m_pSelection->GetId());
}

HRESULT CAnnotate::GetSelectedIndex(int* index) const
{
    if (!index)
        return E_POINTER;
    const int i = m_pSelection ? IndexOf(m_pSelection) : -1;
    // One test covers both no selection and a selected element that is not in the list. The output
    // is written only on success.
    if (i < 0)
        return E_FAIL;
    *index = i;
    return S_OK;
}

// The setters in this part record no undo step themselves, so a command that should be undoable
// calls this first, while the element still has its old values.
void CAnnotate::RecordUndoSelected()
{
    if (m_pSelection)
        RecordUndo(m_pSelection);
}

HRESULT CAnnotate::GetSelectedType(int* type) const
{
    if (!m_pSelection || !type)
        return E_FAIL;
    *type = m_pSelection->GetType();
    return S_OK;
}

HRESULT CAnnotate::GetSelectedFillable(int* fillable) const
{
    if (!m_pSelection || !fillable)
        return E_FAIL;
    *fillable = m_pSelection->IsFillable() ? 1 : 0;
    return S_OK;
}

HRESULT CAnnotate::GetSelectedHasLineStyle(int* hasLineStyle) const
{
    if (!m_pSelection || !hasLineStyle)
        return E_FAIL;
    *hasLineStyle = m_pSelection->HasLineStyle() ? 1 : 0;
    return S_OK;
}

void CAnnotate::GetSelectedAttributes(int* color, int* fillColor, int* fillStyle, int* lineWidth,
                                      int* lineStyle, int* transparent, int* layer, int* page,
                                      LOGFONTW* font) const
{
    // With nothing selected no output is written, so callers should preset their variables.
    if (!m_pSelection)
        return;
    // The element fills COLORREF and BOOL variables while the caller passes ints, hence the
    // locals. The color, fill color and transparent pointers are written without a test and must
    // not be null; the font pointer may be.
    COLORREF c = 0, f = 0;
    BOOL t = FALSE;
    m_pSelection->GetAttributes(&c, &f, fillStyle, lineWidth, lineStyle, &t, layer, page);
    *color = static_cast<int>(c);
    *fillColor = static_cast<int>(f);
    *transparent = t;
    if (!font)
        return;
    // Only text kinds and stamps supply a font. For other kinds the caller's structure keeps what
    // it held.
    if (IsTextKind(m_pSelection->GetType()))
        static_cast<CAnnotateElementText*>(m_pSelection)->GetFont(font);
    else if (m_pSelection->GetType() == qx::markup::kStamp)
        *font = static_cast<const CAnnotateElementStamp*>(m_pSelection)->GetFont();
}

void CAnnotate::SetSelectedAttributes(int color, int fillColor, int fillStyle, int lineWidth, int lineStyle,
                                      int transparent, int layer, int page, const LOGFONTW* font)
{
    if (!m_pSelection)
        return;
    m_pSelection->SetAttributes(static_cast<COLORREF>(color), static_cast<COLORREF>(fillColor), fillStyle,
                                lineWidth, lineStyle, transparent, layer, page);
    // A null font leaves the element's font alone, and kinds without one ignore it. All attributes
    // go in before the single notification at the end, so the receiver hears of one change, not
    // several.
    if (font) {
        if (IsTextKind(m_pSelection->GetType()))
            static_cast<CAnnotateElementText*>(m_pSelection)->SetFont(font);
        else if (m_pSelection->GetType() == qx::markup::kStamp)
            static_cast<CAnnotateElementStamp*>(m_pSelection)->SetFont(font);
    }
    SelectedChanged();
}

void CAnnotate::GetSelectedText(QString& text) const
{
    if (m_pSelection)
        ElementText(*m_pSelection, &text);
}

void CAnnotate::SetSelectedText(const QString& text)
{
    if (!m_pSelection)
        return;
    // Fewer kinds are written than read: the texts of dimension lines and areas come back from
    // GetSelectedText but cannot be set here.
    if (IsTextKind(m_pSelection->GetType()))
        static_cast<CAnnotateElementText*>(m_pSelection)->SetText(text);
    else if (m_pSelection->GetType() == qx::markup::kNote)
        static_cast<CAnnotateElementNote*>(m_pSelection)->SetText(Utf16(text));
    SelectedChanged();
}

void CAnnotate::GetSelectedLinkType(int* type) const
{
    if (m_pSelection && type)
        *type = static_cast<int>(m_pSelection->GetFlags() & qx::markup::kFlagLinkMask);
}

void CAnnotate::SetSelectedLinkType(int type)
{
    if (!m_pSelection)
        return;
    // The old link bits are cleared first, because going from type 1 to type 2 by OR alone would
    // leave 1 | 2 = 3. Types other than 1 and 2 add nothing back, so passing 0 removes the link
    // type while the other flags survive.
    std::uint32_t flags = m_pSelection->GetFlags() & ~std::uint32_t(qx::markup::kFlagLinkMask);
    if (type == 1 || type == 2)
        flags |= static_cast<std::uint32_t>(type);
    m_pSelection->SetFlags(flags);
    SelectedChanged();
}

void CAnnotate::GetSelectedHyperlink(QString& link) const
{
    // Without link bits the caller's string is left as it was, unlike the description and name
    // getters, which clear it.
    if (m_pSelection && (m_pSelection->GetFlags() & qx::markup::kFlagLinkMask))
        link = QString::fromUtf16(m_pSelection->GetHyperlink());
}

void CAnnotate::SetSelectedHyperlink(const QString& link)
{
    if (!m_pSelection)
        return;
    // Only the target is passed on here; the link type is chosen separately through
    // SetSelectedLinkType, and GetSelectedHyperlink needs that type to be set.
    m_pSelection->SetHyperlink(Utf16(link));
    SelectedChanged();
}

namespace {

// Sets or clears a flag bit by whether the text says something.
void FlagFor(CAnnotateElement& e, std::uint32_t bit, bool set)
{
    // With flags 5 and bit 4, clearing gives 1 and setting gives 5 again; the other bits are kept
    // either way.
    e.SetFlags(set ? e.GetFlags() | bit : e.GetFlags() & ~bit);
}

} // namespace

void CAnnotate::GetSelectedDescription(QString& text) const
{
    if (!m_pSelection)
        return;
    // Clearing first makes an element without a description read as empty, instead of leaving the
    // previous element's text in the caller's string.
    text.clear();
    if (m_pSelection->GetFlags() & qx::markup::kFlagDescription)
        text = QString::fromUtf16(m_pSelection->GetDescription());
}

void CAnnotate::SetSelectedDescription(const QString& text)
{
    if (!m_pSelection)
        return;
    // The getter trusts the flag and not the text, so both must change together. An empty text
    // drops the flag.
    FlagFor(*m_pSelection, qx::markup::kFlagDescription, !text.isEmpty());
    m_pSelection->SetDescription(Utf16(text));
    SelectedChanged();
}

void CAnnotate::GetSelectedElementName(QString& name) const
{
    if (!m_pSelection)
        return;
    name.clear();
    if (m_pSelection->GetFlags() & qx::markup::kFlagName)
        name = QString::fromUtf16(m_pSelection->GetElementName());
}

void CAnnotate::SetSelectedElementName(const QString& name)
{
    if (!m_pSelection)
        return;
    // The name follows the same rule as the description: its flag is set exactly when the text is
    // not empty.
    FlagFor(*m_pSelection, qx::markup::kFlagName, !name.isEmpty());
    m_pSelection->SetElementName(Utf16(name));
    SelectedChanged();
}

void CAnnotate::GetSelectedHatchSpacing(double* spacing) const
{
    if (m_pSelection && spacing)
        *spacing = m_pSelection->GetHatchSpacing();
}

void CAnnotate::SetSelectedHatchSpacing(double spacing)
{
    if (!m_pSelection)
        return;
    // The comparison is exact, so only the default constant itself clears the flag; a value that
    // differs by a rounding error counts as a custom spacing.
    FlagFor(*m_pSelection, qx::markup::kFlagHatchSpacing, spacing != CAnnotateElement::kDefaultHatchSpacing);
    m_pSelection->SetHatchSpacing(spacing);
    SelectedChanged();
}

void CAnnotate::GetSelectedTransparentBackground(int* transparent) const
{
    // The flag stores the opposite of what is asked: a set bit means an opaque background and
    // reads as 0. The setter inverts it in the same way.
    if (!m_pSelection || !transparent)
        return;
    *transparent = (m_pSelection->GetFlags() & qx::markup::kFlagOpaqueText) ? 0 : 1;
}

void CAnnotate::SetSelectedTransparentBackground(int transparent)
{
    if (!m_pSelection)
        return;
    FlagFor(*m_pSelection, qx::markup::kFlagOpaqueText, transparent == 0);
    SelectedChanged();
}

void CAnnotate::GetSelectedRotation(int* degrees) const
{
    if (!m_pSelection || !degrees)
        return;
    // The cast to int drops a fraction, so 45.9 would read as 45. Kinds that cannot turn leave the
    // output alone.
    if (IsTextKind(m_pSelection->GetType()))
        *degrees = static_cast<int>(static_cast<const CAnnotateElementText*>(m_pSelection)->GetRotation());
    else if (m_pSelection->GetType() == qx::markup::kStamp)
        *degrees = static_cast<int>(static_cast<const CAnnotateElementStamp*>(m_pSelection)->GetRotation());
}

void CAnnotate::SetSelectedRotation(int degrees)
{
    if (!m_pSelection)
        return;
    // Stays true only for text kinds and stamps. For the rest the tracker rectangle is not
    // recomputed, since their shape has not moved.
    bool turned = true;
    if (IsTextKind(m_pSelection->GetType()))
        static_cast<CAnnotateElementText*>(m_pSelection)->SetRotation(degrees);
    else if (m_pSelection->GetType() == qx::markup::kStamp)
        static_cast<CAnnotateElementStamp*>(m_pSelection)->SetRotation(degrees);
    else
        turned = false;
    // The tracker frames the turned element where the window shows it now.
    if (turned)
        m_tracker.rect = ElementClientRect(*m_pSelection, false);
    SelectedChanged();
}

void CAnnotate::GetSelectedKeepAspect(int* keep) const
{
    if (!m_pSelection || !keep)
        return;
    *keep = 1;
    // Pictures and symbols share this setting through the picture class. Other kinds report the
    // preset 1.
    const int type = m_pSelection->GetType();
    if (type == qx::markup::kPicture || type == qx::markup::kSymbol)
        *keep = static_cast<const CAnnotateElementPicture*>(m_pSelection)->GetKeepAspect() ? 1 : 0;
}

void CAnnotate::SetSelectedKeepAspect(int keep)
{
    if (!m_pSelection)
        return;
    const int type = m_pSelection->GetType();
    if (type == qx::markup::kPicture || type == qx::markup::kSymbol)
        static_cast<CAnnotateElementPicture*>(m_pSelection)->SetKeepAspect(keep ? TRUE : FALSE);
    SelectedChanged();
}

// Unlike the other setters this neither marks the markup modified nor tells the receiver.
void CAnnotate::SetSelectedModifiedBy(const char16_t* user)
{
    if (m_pSelection)
        m_pSelection->SetModifiedBy(user);
}

void CAnnotate::SetSelectedFillStyle(int style)
{
    if (!m_pSelection)
        return;
    m_pSelection->SetFillStyle(style);
    SelectedChanged();
}

void CAnnotate::SetSelectedTransparent(BOOL transparent)
{
    if (!m_pSelection)
        return;
    m_pSelection->SetTransparent(transparent);
    SelectedChanged();
}

// ---- by index ------------------------------------------------------------------------------

void CAnnotate::SetElementStatus(int index, const char16_t* comment, int status, const SYSTEMTIME* time)
{
    CAnnotateElement* e = nullptr;
    if (FAILED(GetElementAt(index, &e)))
        return;
    // The entry is written under the current user's name, and a null comment becomes an empty
    // text.
    e->AddHistoryEntry(m_szUserName, comment ? comment : u"", status, time);
    // SelectedChanged cannot be used here, because the element at this index need not be the
    // selected one.
    m_bModified = TRUE;
    if (m_pEvents)
        m_pEvents->OnElementChanged(e->GetId());
}

HRESULT CAnnotate::GetElementBoundary(int index, double* x1, double* y1, double* x2, double* y2) const
{
    CAnnotateElement* e = nullptr;
    if (FAILED(GetElementAt(index, &e)))
        return E_FAIL;
    e->GetBoundary(x1, y1, x2, y2);
    return S_OK;
}

HRESULT CAnnotate::GetElementPage(int index, int* page) const
{
    CAnnotateElement* e = nullptr;
    if (FAILED(GetElementAt(index, &e)) || !page)
        return E_FAIL;
    *page = e->GetPage();
    return S_OK;
}

HRESULT CAnnotate::GetElementNoteText(int index, QString* text) const
{
    CAnnotateElement* e = nullptr;
    if (FAILED(GetElementAt(index, &e)) || !text)
        return E_FAIL;
    // The element's own text comes first. Failing that, a linked element gives its description, or
    // its hyperlink when the description is empty. An unlinked rectangle still returns S_OK with
    // the output untouched, so pass in an empty string.
    if (ElementText(*e, text))
        return S_OK;
    if (e->GetFlags() & qx::markup::kFlagLinkMask) {
        *text = QString::fromUtf16(e->GetDescription());
        if (text->isEmpty())
            *text = QString::fromUtf16(e->GetHyperlink());
    }
    return S_OK;
}

HRESULT CAnnotate::GetSoundData(int index, QByteArray* wave) const
{
    CAnnotateElement* e = nullptr;
    // The type test comes after the lookup because the element pointer is valid only once that has
    // succeeded, and it justifies the cast below. The byte array then copies the samples, so the
    // result outlives the element.
    if (FAILED(GetElementAt(index, &e)) || !wave || e->GetType() != qx::markup::kSound)
        return E_FAIL;
    const std::vector<BYTE>& data = static_cast<const CAnnotateElementSound*>(e)->GetData();
    *wave = QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
    return S_OK;
}
