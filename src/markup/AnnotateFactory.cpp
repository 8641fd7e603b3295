// The element kinds by type code: which class a packed record, a duplicate or a markup file
// entry becomes.
#include "markup/Annotate.h"
#include "markup/elements/AnnotateElementArrow.h"
#include "markup/elements/AnnotateElementArrowText.h"
#include "markup/elements/AnnotateElementEllipse.h"
#include "markup/elements/AnnotateElementEraser.h"
#include "markup/elements/AnnotateElementFreeHand.h"
#include "markup/elements/AnnotateElementLine.h"
#include "markup/elements/AnnotateElementMeasure.h"
#include "markup/elements/AnnotateElementNote.h"
#include "markup/elements/AnnotateElementPicture.h"
#include "markup/elements/AnnotateElementPolygon.h"
#include "markup/elements/AnnotateElementPolygonEraser.h"
#include "markup/elements/AnnotateElementPolyline.h"
#include "markup/elements/AnnotateElementRectangle.h"
#include "markup/elements/AnnotateElementRectangleEraser.h"
#include "markup/elements/AnnotateElementRevisionCloud.h"
#include "markup/elements/AnnotateElementStamp.h"
#include "markup/elements/AnnotateElementText.h"

#include <new>
#include <type_traits>

namespace {

using ElementPtr = std::unique_ptr<CAnnotateElement>;

// Each row ties a type code to its size check and to three ways of making an element. A null
// function pointer means the kind lacks that route, so callers test the pointer before calling it.
// A dimension line, for example, has only the last one: CreateElementFromRecord and
// DuplicateElement turn it down, while CreateEmptyElement can make it.
struct KindRow {
    int type;
    // Whether the record is long enough for the kind's own part (its counts included).
    bool (*fits)(const MARKUPELEMENTRECORD&);
    // Call this only after the row's size check has accepted the record.
    ElementPtr (*fromRecord)(const MARKUPELEMENTRECORD*);
    // Gives null when the source is not of the row's class.
    ElementPtr (*copy)(const CAnnotateElement*);
    // The empty element a markup file entry is loaded into; null for a kind it cannot make.
    ElementPtr (*empty)();
};

template <class T> ElementPtr FromRecord(const MARKUPELEMENTRECORD* record)
{
    return std::make_unique<T>(record);
}

template <class T> ElementPtr CopyOf(const CAnnotateElement* source)
{
    const T* typed = dynamic_cast<const T*>(source);
    // The row was picked by type code alone, so the cast confirms that the object really is a T
    // before T's copying constructor sees it. A mismatch or a null source gives null, which
    // DuplicateElement passes on as a failed copy.
    return typed ? std::make_unique<T>(typed) : nullptr;
}

bool CornersFit(const MARKUPELEMENTRECORD& r)
{
    return CAnnotateElementCorners::RecordFits(r);
}

bool PointsFit(const MARKUPELEMENTRECORD& r)
{
    return CAnnotateElementPoints::RecordFits(r, MARKUPELEMENTRECORD::kCommonSize);
}

bool ArrowFits(const MARKUPELEMENTRECORD& r)
{
    // An arrow carries kHeadSize bytes of its own besides the common part, so the size handed to
    // the points check grows by that amount. With PointsFit instead, a record too short by up to
    // those bytes could be accepted.
    return CAnnotateElementPoints::RecordFits(r, MARKUPELEMENTRECORD::kCommonSize +
                                                     CAnnotateElementArrow::kHeadSize);
}

// The geometry constructor with zero coordinates and no points gives an element that holds
// nothing yet; the file reader then loads every field.
template <class T> ElementPtr Empty()
{
    using Font = const LOGFONTW*;
    using Text = const char16_t*;
    using Data = const BYTE*;
    // The nulls and zeros need exact types because make_unique forwards them as they are: a plain
    // 0 would arrive as an int, which does not convert to a pointer, and a bare nullptr could fit
    // more than one constructor.
    constexpr Font noFont = nullptr;
    constexpr Text noText = nullptr;
    constexpr Data noData = nullptr;
    constexpr const DPOINT* noPoints = nullptr;
    // The first signature T accepts is used, and the other branches are discarded at compile time,
    // which they must be since they would not compile for T. The test allows implicit conversions,
    // such as int to double, so the order matters when a signature is added. A class that fits
    // none still compiles but yields null, which CreateEmptyElement reports as E_FAIL.
    if constexpr (std::is_constructible_v<T, double, double, double, double>)
        return std::make_unique<T>(0.0, 0.0, 0.0, 0.0);
    else if constexpr (std::is_constructible_v<T, int, const DPOINT*>)
        return std::make_unique<T>(0, noPoints);
    else if constexpr (std::is_constructible_v<T, int, const DPOINT*, int, double>)
        return std::make_unique<T>(0, noPoints, 0, 0.0);
    else if constexpr (std::is_constructible_v<T, double, double, double, double, Font, Text>)
        return std::make_unique<T>(0.0, 0.0, 0.0, 0.0, noFont, noText);
    else if constexpr (std::is_constructible_v<T, double, double, double, double, Font, Text, int,
                                               const DPOINT*, int, double>)
        return std::make_unique<T>(0.0, 0.0, 0.0, 0.0, noFont, noText, 0, noPoints, 0, 0.0);
    else if constexpr (std::is_constructible_v<T, double, double, double, double, double, COLORREF, COLORREF,
                                               Font, Text>)
        return std::make_unique<T>(0.0, 0.0, 0.0, 0.0, 0.0, COLORREF{0}, COLORREF{0}, noFont, noText);
    else if constexpr (std::is_constructible_v<T, double, double, double, double, BOOL, Data, std::size_t>)
        return std::make_unique<T>(0.0, 0.0, 0.0, 0.0, FALSE, noData, std::size_t{0});
    else if constexpr (std::is_constructible_v<T, double, double, double, double, Text>)
        return std::make_unique<T>(0.0, 0.0, 0.0, 0.0, noText);
    else if constexpr (std::is_constructible_v<T, double, double, Data, std::size_t>)
        return std::make_unique<T>(0.0, 0.0, noData, std::size_t{0});
    else if constexpr (std::is_constructible_v<T, double, Font, const DPOINT*, const DPOINT*, int, double,
                                               double, int, int>)
        return std::make_unique<T>(0.0, noFont, noPoints, noPoints, 0, 0.0, 0.0, 0, 0);
    else if constexpr (std::is_constructible_v<T, double, Font, int, const DPOINT*, int, double, int>)
        return std::make_unique<T>(0.0, noFont, 0, noPoints, 0, 0.0, 0);
    else
        return nullptr;
}

template <class T> bool Fits(const MARKUPELEMENTRECORD& r)
{
    return T::RecordFits(r);
}

// The size check is a separate argument because kinds share them: line, rectangle, ellipse,
// revision cloud and rectangle eraser all use CornersFit, and the symbol uses the picture's check.
template <class T> constexpr KindRow Row(int type, bool (*fits)(const MARKUPELEMENTRECORD&))
{
    return {type, fits, &FromRecord<T>, &CopyOf<T>, &Empty<T>};
}

// A kind without a packed form or a copy: only markup files make one.
template <class T> constexpr KindRow FileOnlyRow(int type)
{
    return {type, nullptr, nullptr, nullptr, &Empty<T>};
}

using namespace qx::markup;

// Dimension lines and areas have no packed form and no copy: only markup files make them.
constexpr KindRow kKindRows[] = {
    Row<CAnnotateElementLine>(kLine, CornersFit),
    Row<CAnnotateElementFreeHand>(kFreeHand, PointsFit),
    Row<CAnnotateElementRectangle>(kRectangle, CornersFit),
    Row<CAnnotateElementEllipse>(kEllipse, CornersFit),
    Row<CAnnotateElementPolygon>(kPolygon, PointsFit),
    Row<CAnnotateElementArrow>(kArrow, ArrowFits),
    Row<CAnnotateElementText>(kText, Fits<CAnnotateElementText>),
    Row<CAnnotateElementArrowText>(kArrowText, Fits<CAnnotateElementArrowText>),
    Row<CAnnotateElementStamp>(kStamp, Fits<CAnnotateElementStamp>),
    Row<CAnnotateElementPicture>(kPicture, Fits<CAnnotateElementPicture>),
    Row<CAnnotateElementSymbol>(kSymbol, Fits<CAnnotateElementPicture>),
    Row<CAnnotateElementNote>(kNote, Fits<CAnnotateElementNote>),
    Row<CAnnotateElementSound>(kSound, Fits<CAnnotateElementSound>),
    Row<CAnnotateElementRevisionCloud>(kRevisionCloud, CornersFit),
    Row<CAnnotateElementEraser>(kEraser, PointsFit),
    Row<CAnnotateElementRectangleEraser>(kRectangleEraser, CornersFit),
    Row<CAnnotateElementPolygonEraser>(kPolygonEraser, PointsFit),
    FileOnlyRow<CAnnotateElementDimensionLine>(kDimensionLine),
    FileOnlyRow<CAnnotateElementArea>(kArea),
    Row<CAnnotateElementPolyline>(kPolyline, PointsFit),
};

const KindRow* FindRow(int type)
{
    // The first row with the code wins, so a type code should appear once in the table. An unknown
    // code, such as one read from a damaged record, ends in null rather than a default kind.
    for (const KindRow& row : kKindRows) {
        if (row.type == type)
            return &row;
    }
    return nullptr;
}

} // namespace

HRESULT CAnnotate::CreateElementFromRecord(const MARKUPELEMENTRECORD* record, ElementPtr* element)
{
    if (!element)
        return E_POINTER;
    // Clearing the output first means that a failure below leaves the caller with an empty
    // pointer, not an earlier element.
    element->reset();
    // The type code is read from the common part, so that part must be there in full before the
    // reader seeks to it. From here on each handled failure, a malformed record included, is
    // reported as E_OUTOFMEMORY, so the code does not tell a bad record from a lack of memory.
    if (!record || record->bytes.size() < MARKUPELEMENTRECORD::kCommonSize)
        return E_OUTOFMEMORY;
    qx::markup::CMarkupReader r(record->bytes);
    r.Seek(MARKUPELEMENTRECORD::kTypeOffset);
    const KindRow* row = FindRow(r.ReadI32());
    // The order counts: the pointers are tested before the size check is called through one of
    // them, and that check must pass before a constructor reads the kind's own part. File-only
    // kinds stop here because their check is null.
    if (!row || !row->fits || !row->fromRecord || !row->fits(*record))
        return E_OUTOFMEMORY;
    // Only a failed allocation becomes a result code; other exceptions pass through to the caller.
    try {
        *element = row->fromRecord(record);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

CAnnotateElement* CAnnotate::DuplicateElement(const CAnnotateElement* element)
{
    if (!element)
        return nullptr;
    const KindRow* row = FindRow(element->GetType());
    if (!row || !row->copy)
        return nullptr;
    ElementPtr copy;
    try {
        copy = row->copy(element);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!copy)
        return nullptr;
    // The raw pointer is taken before the move, since the unique pointer is empty afterwards. What
    // the caller gets back is borrowed: the markup owns the added element, so it must not be
    // deleted. If the addition fails, null is returned and the pointer is not handed out.
    CAnnotateElement* added = copy.get();
    return SUCCEEDED(AddElement(std::move(copy), FALSE, TRUE)) ? added : nullptr;
}

HRESULT CAnnotate::CreateEmptyElement(int type, ElementPtr* element)
{
    if (!element)
        return E_POINTER;
    element->reset();
    const KindRow* row = FindRow(type);
    if (!row || !row->empty)
        return E_FAIL;
    try {
        *element = row->empty();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // A row can have a maker that still yields null, when no constructor signature matched, so the
    // result itself decides between S_OK and E_FAIL.
    return *element ? S_OK : E_FAIL;
}
