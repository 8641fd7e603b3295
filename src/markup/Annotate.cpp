/*
 * Keeps the markup of a drawing: its elements, layers, saved views, selection and the settings
 * that place the page in the window. m_elements owns the elements in drawing order, the last one
 * on top, while m_pSelection and m_pHovered only point at them and must be cleared before or along
 * with an element's removal. AddElement gives each element an id that stays with it, whereas its
 * index shifts with deletions and reordering. Deletions pack the element into m_undo before
 * destroying it, and m_pEvents, when set, is told of additions, deletions and layer changes.
 */
#include "markup/Annotate.h"

#include "markup/MarkupDefaults.h"
#include "markup/elements/AnnotateElementMeasure.h"
#include "markup/elements/AnnotateElementNote.h"
#include "markup/elements/AnnotateElementStamp.h"
#include "markup/elements/AnnotateElementText.h"
#include "util/Geometry.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

using qx::markup::FieldText;
using qx::markup::StoreField;

namespace {

// Puts the element's "deleted" record on the undo ring before it goes; a kind without a packed
// form gives none.
void RecordDeleted(CAnnotateUndo& undo, const CAnnotateElement& element)
{
    // Stays empty when the kind has no packed form, and then nothing is pushed. The pack must be
    // taken while the element still exists, which is why both delete methods call this first.
    MarkupRecordPtr record;
    element.Pack(&record);
    if (record)
        undo.PushDelete(element.GetId(), std::move(record), element.GetUser(), element.GetCreated(),
                        element.GetElementName());
}

} // namespace

CAnnotate::CAnnotate()
{
    // The first layer is filled here, and DeleteLayer refuses to remove the last remaining one.
    StoreField(m_layers[0].name, u"Layer 1");
    m_layers[0].enabled = 1;
    m_layers[0].viewUnlocked = 1;
    m_layers[0].modifyUnlocked = 1;
    m_layers[0].colorChangeable = 1;
    // Keeps the vector's real capacity in step with m_nCapacity, the count AddElement checks
    // before it grows.
    m_elements.reserve(static_cast<std::size_t>(m_nCapacity));
}

CAnnotate::~CAnnotate()
{
    // The view is not owned but is called here, so while a bubble is shown it must still exist or
    // have been unbound with SetView(nullptr).
    if (m_pView && m_bBubbleShown)
        m_pView->HideBubble();
    DestroyAll();
}

// Clears the two pointers along with the elements they point at. Layers, views and the id counter
// stay, and no event is sent.
void CAnnotate::DestroyAll()
{
    m_pSelection = nullptr;
    m_pHovered = nullptr;
    m_elements.clear();
}

// ---- binding and owner's settings ---------------------------------------------------------

void CAnnotate::SetView(CAnnotateView* view)
{
    m_pView = view;
    if (m_pView)
        m_pView->CreateBubble();
}

// The name is copied into a fixed field and stamped on elements and views added from now on;
// earlier ones keep theirs.
void CAnnotate::SetUserName(const char16_t* name)
{
    StoreField(m_szUserName, name);
}

HRESULT CAnnotate::GetUserName(QString& name) const
{
    name = FieldText(m_szUserName);
    return S_OK;
}

// Takes the size of the unrotated page; DeviceToModel works out the rotated extent itself.
void CAnnotate::SetPageSize(int width, int height)
{
    m_nPageWidth = width;
    m_nPageHeight = height;
}

void CAnnotate::SetDrawingScale(int unit, const char16_t* unitName, double scale)
{
    m_nUnit = unit;
    m_strUnitName = unitName ? QString::fromUtf16(unitName) : QString();
    m_dDrawingScale = scale;
}

void CAnnotate::GetModified(int* modified) const
{
    if (modified)
        *modified = m_bModified;
}

// ---- view state ---------------------------------------------------------------------------

void CAnnotate::DropSelection()
{
    // Only forgets the pointer. The element stays in the list, the tracker rectangle is left alone
    // and no event is sent.
    m_pSelection = nullptr;
}

void CAnnotate::SetZoom(double zoom)
{
    // Compared exactly, so setting the same zoom again, as on a plain refresh, keeps the
    // selection.
    if (zoom != m_dZoom)
        DropSelection();
    m_dZoom = zoom;
}

void CAnnotate::SetRotation(double rotation, BOOL mirrorX, BOOL mirrorY)
{
    if (rotation != m_dRotation || mirrorX != m_bMirrorX || mirrorY != m_bMirrorY)
        DropSelection();
    m_dRotation = rotation;
    m_bMirrorX = mirrorX;
    m_bMirrorY = mirrorY;
}

void CAnnotate::SetOffset(int x, int y)
{
    m_nXOffset = x;
    m_nYOffset = y;
}

void CAnnotate::SetTextAngle(double angle)
{
    // Angles from 360 up become 0 and do not wrap: 370 gives 0, not 10. Negative angles are kept
    // as they are.
    m_dTextAngle = angle >= 360.0 ? 0.0 : angle;
}

// Undoes the zoom, turns the point about the page centre, then flips y, because the model counts y
// upwards from the bottom. The offsets play no part, so the point must be in page pixels, not
// window pixels. With a null pointer or zero zoom the values stay as they were.
void CAnnotate::DeviceToModel(double* x, double* y) const
{
    if (!x || !y || m_dZoom == 0.0)
        return;
    double px = *x / m_dZoom;
    double py = *y / m_dZoom;
    const double w = m_nPageWidth;
    const double h = m_nPageHeight;
    // At zoom 2 on a page of 100 by 200, device (20, 40) becomes (10, 20) and then model (10,
    // 180). Mirrored in x it gives x = 90; mirrored in y, the two flips cancel and y stays 20.
    if (m_dRotation == 0.0) {
        *x = m_bMirrorX ? w - px : px;
        *y = m_bMirrorY ? py : h - py;
        return;
    }
    double rw = w;
    double rh = h;
    qx::util::GetRotatedExtent(m_dRotation, rw, rh);
    const double a = m_dRotation * std::numbers::pi / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    // The point is measured from the centre of the rotated extent and put back from the centre of
    // the unrotated page. The two sizes differ, so using one for both would shift the result; the
    // centre of one always lands on the centre of the other.
    const double g = px - rw / 2.0;
    const double k = py - rh / 2.0;
    px = g * c - k * s + w / 2.0;
    py = g * s + k * c + h / 2.0;
    if (!m_bMirrorY)
        py = h - py;
    if (m_bMirrorX)
        px = w - px;
    *x = px;
    *y = py;
}

DPOINT CAnnotate::ModelToClient(double x, double y) const
{
    // The elements are drawn at the negated view rotation; the offsets move the whole page
    // into the window, so they are taken away here.
    return qx::markup::ModelToDevice(x, y, m_dZoom, -m_nXOffset, -m_nYOffset, -m_dRotation, m_nPageWidth,
                                     m_nPageHeight, m_bMirrorX, m_bMirrorY);
}

// ---- layers -------------------------------------------------------------------------------

HRESULT CAnnotate::GetLayerCount(int* count) const
{
    if (!count)
        return E_POINTER;
    *count = m_nLayerCount;
    return S_OK;
}

HRESULT CAnnotate::GetLayer(int index, char16_t* name, int* enabled, char16_t* viewPassword,
                            char16_t* modifyPassword) const
{
    // The null pointers skip the two lock states, which this shorter form does not give out.
    return GetLayerEx(index, name, enabled, nullptr, nullptr, viewPassword, modifyPassword);
}

// Leaves the layer's colour and lock states as they are; SetLayerColor and SetLayerEx set those.
HRESULT CAnnotate::SetLayer(int index, const char16_t* name, int enabled, const char16_t* viewPassword,
                            const char16_t* modifyPassword)
{
    if (!LayerIndexValid(index))
        return E_POINTER;
    MARKUPLAYER& l = m_layers[static_cast<std::size_t>(index)];
    StoreField(l.name, name);
    l.enabled = enabled;
    StoreField(l.viewPassword, viewPassword);
    StoreField(l.modifyPassword, modifyPassword);
    return S_OK;
}

// Each output may be null and is then skipped. The text buffers carry no length, so the caller
// must provide room for kNameSize characters for the name and kPasswordSize for each password.
HRESULT CAnnotate::GetLayerEx(int index, char16_t* name, int* enabled, int* viewUnlocked, int* modifyUnlocked,
                              char16_t* viewPassword, char16_t* modifyPassword) const
{
    if (!LayerIndexValid(index))
        return E_POINTER;
    const MARKUPLAYER& l = m_layers[static_cast<std::size_t>(index)];
    if (name)
        StoreField(name, MARKUPLAYER::kNameSize, l.name);
    if (enabled)
        *enabled = l.enabled;
    if (viewUnlocked)
        *viewUnlocked = l.viewUnlocked;
    if (modifyUnlocked)
        *modifyUnlocked = l.modifyUnlocked;
    if (viewPassword)
        StoreField(viewPassword, MARKUPLAYER::kPasswordSize, l.viewPassword);
    if (modifyPassword)
        StoreField(modifyPassword, MARKUPLAYER::kPasswordSize, l.modifyPassword);
    return S_OK;
}

HRESULT CAnnotate::SetLayerEx(int index, const char16_t* name, int enabled, int viewUnlocked,
                              int modifyUnlocked, const char16_t* viewPassword,
                              const char16_t* modifyPassword)
{
    // SetLayer also checks the index, so once it succeeds the table can be indexed directly below.
    const HRESULT hr = SetLayer(index, name, enabled, viewPassword, modifyPassword);
    if (FAILED(hr))
        return hr;
    m_layers[static_cast<std::size_t>(index)].viewUnlocked = viewUnlocked;
    m_layers[static_cast<std::size_t>(index)].modifyUnlocked = modifyUnlocked;
    return S_OK;
}

HRESULT CAnnotate::GetLayerName(int index, QString* name) const
{
    if (!LayerIndexValid(index))
        return E_POINTER;
    if (name)
        *name = FieldText(m_layers[static_cast<std::size_t>(index)].name);
    return S_OK;
}

HRESULT CAnnotate::GetLayerColor(int index, COLORREF* color, int* changeable) const
{
    if (!LayerIndexValid(index))
        return E_POINTER;
    const MARKUPLAYER& l = m_layers[static_cast<std::size_t>(index)];
    if (color)
        *color = l.color;
    if (changeable)
        *changeable = l.colorChangeable;
    return S_OK;
}

HRESULT CAnnotate::SetLayerColor(int index, COLORREF color, int changeable)
{
    if (!LayerIndexValid(index))
        return E_POINTER;
    MARKUPLAYER& l = m_layers[static_cast<std::size_t>(index)];
    l.color = color;
    l.colorChangeable = changeable;
    return S_OK;
}

HRESULT CAnnotate::AddLayer(const char16_t* name, const char16_t* viewPassword,
                            const char16_t* modifyPassword)
{
    // The table has a fixed size, so a full one is an error and not a reason to grow. The new
    // layer takes the index equal to the old count.
    if (m_nLayerCount >= kMaxLayers)
        return E_OUTOFMEMORY;
    MARKUPLAYER& l = m_layers[static_cast<std::size_t>(m_nLayerCount)];
    StoreField(l.name, name);
    StoreField(l.viewPassword, viewPassword);
    StoreField(l.modifyPassword, modifyPassword);
    l.enabled = 1;
    l.viewUnlocked = 1;
    l.modifyUnlocked = 1;
    ++m_nLayerCount;
    return S_OK;
}

HRESULT CAnnotate::AddLayerWithColor(const char16_t* name, COLORREF color, int enabled)
{
    if (m_nLayerCount >= kMaxLayers)
        return E_OUTOFMEMORY;
    FillLayer(m_layers[static_cast<std::size_t>(m_nLayerCount)], name, color, enabled);
    ++m_nLayerCount;
    return S_OK;
}

// Sets the passwords, lock states and colour as well as the name, because the slot may have held a
// layer that DeleteLayer dropped, and that method clears only the name.
void CAnnotate::FillLayer(MARKUPLAYER& l, const char16_t* name, COLORREF color, int enabled)
{
    StoreField(l.name, name);
    StoreField(l.viewPassword, u"");
    StoreField(l.modifyPassword, u"");
    l.color = color;
    l.enabled = enabled;
    l.viewUnlocked = 1;
    l.modifyUnlocked = 1;
    l.colorChangeable = 1;
}

// Removes a layer only if it is the last in the table, not the only one, unlocked for viewing and
// changing, and used by no element on any page. With layers 0, 1 and 2, only layer 2 can go. The
// checks come before the first change, so a refusal leaves the table as it was.
HRESULT CAnnotate::DeleteLayer(const char16_t* name)
{
    if (m_nLayerCount <= 1)
        return E_FAIL;
    int index = -1;
    for (int i = 0; i < m_nLayerCount; ++i) {
        if (qx::markup::EqualNoCaseAscii(m_layers[static_cast<std::size_t>(i)].name, name ? name : u"")) {
            index = i;
            break;
        }
    }
    // Only the last layer goes, so the layer indices the elements hold stay valid.
    if (index < 0 || index != m_nLayerCount - 1)
        return E_FAIL;
    MARKUPLAYER& l = m_layers[static_cast<std::size_t>(index)];
    if (!l.viewUnlocked || !l.modifyUnlocked)
        return E_FAIL;
    for (const auto& e : m_elements) {
        if (e->GetLayer() == index)
            return E_FAIL;
    }
    StoreField(l.name, u"");
    --m_nLayerCount;
    // The current index must not point past the shortened table, so it steps back to the layer
    // before.
    if (m_nCurrentLayer == index)
        m_nCurrentLayer = std::max(0, index - 1);
    return S_OK;
}

// Making a layer current also switches it on. Its colour becomes the default line and fill colour,
// which AddElement gives to new elements when asked to apply the current settings.
HRESULT CAnnotate::SetCurrentLayer(int index)
{
    if (!LayerIndexValid(index))
        return E_FAIL;
    MARKUPLAYER& l = m_layers[static_cast<std::size_t>(index)];
    m_nCurrentLayer = index;
    l.enabled = 1;
    theMarkupDefaults.Color = l.color;
    theMarkupDefaults.FillColor = l.color;
    if (m_pEvents)
        m_pEvents->OnColorsChanged(index);
    return S_OK;
}

HRESULT CAnnotate::GetCurrentLayer(int* index) const
{
    if (!index)
        return E_POINTER;
    *index = m_nCurrentLayer;
    return S_OK;
}

// An invalid current index gives 0, so no table entry is read for it.
HRESULT CAnnotate::CanChangeMarkupColor(int* changeable) const
{
    if (!changeable)
        return E_POINTER;
    *changeable = LayerIndexValid(m_nCurrentLayer)
                      ? m_layers[static_cast<std::size_t>(m_nCurrentLayer)].colorChangeable
                      : 0;
    return S_OK;
}

HRESULT CAnnotate::SetElementLayer(int id, int layer)
{
    int index = -1;
    // The id is checked before the layer, so an unknown element gives E_FAIL and a bad layer
    // number E_INVALIDARG.
    if (FAILED(FindElementIndex(id, &index)))
        return E_FAIL;
    // Drawing and the layer list index the layer table by this number.
    if (!LayerIndexValid(layer))
        return E_INVALIDARG;
    m_elements[static_cast<std::size_t>(index)]->SetLayer(layer);
    if (m_pEvents)
        m_pEvents->OnElementChanged(id);
    m_bModified = TRUE;
    return S_OK;
}

// ---- saved views --------------------------------------------------------------------------

HRESULT CAnnotate::GetNumberOfViews(int* count) const
{
    if (!count)
        return E_POINTER;
    *count = m_nViewCount;
    return S_OK;
}

HRESULT CAnnotate::AddView(const char16_t* name, int page, double rotation, int left, int bottom, int width,
                           int height)
{
    if (m_nViewCount >= kMaxViews)
        return E_FAIL;
    // The slot is filled completely before the count goes up. The user name and the time in UTC
    // are taken from the moment of saving.
    MARKUPVIEW& v = m_views[static_cast<std::size_t>(m_nViewCount)];
    StoreField(v.name, name);
    StoreField(v.user, m_szUserName);
    v.created = qx::markup::UtcTimeNow();
    v.page = page;
    v.rotation = rotation;
    v.left = left;
    v.bottom = bottom;
    v.width = width;
    v.height = height;
    ++m_nViewCount;
    m_bModified = TRUE;
    return S_OK;
}

HRESULT CAnnotate::FindView(const char16_t* name, int* page, double* rotation, int* left, int* bottom,
                            int* width, int* height) const
{
    // The search runs in the order of adding, so of two views with the same name the earlier one
    // is found. A null name is treated as an empty one, null outputs are skipped, and without a
    // match the outputs stay untouched.
    for (int i = 0; i < m_nViewCount; ++i) {
        const MARKUPVIEW& v = m_views[static_cast<std::size_t>(i)];
        if (!qx::markup::EqualNoCaseAscii(v.name, name ? name : u""))
            continue;
        if (page)
            *page = v.page;
        if (rotation)
            *rotation = v.rotation;
        if (left)
            *left = v.left;
        if (bottom)
            *bottom = v.bottom;
        if (width)
            *width = v.width;
        if (height)
            *height = v.height;
        return S_OK;
    }
    return E_FAIL;
}

// The user buffer must have room for MARKUPVIEW::kUserSize characters, as no length is passed.
HRESULT CAnnotate::GetViewInfo(int index, char16_t* user, SYSTEMTIME* created) const
{
    if (index < 0 || index >= m_nViewCount)
        return E_FAIL;
    const MARKUPVIEW& v = m_views[static_cast<std::size_t>(index)];
    if (user)
        StoreField(user, MARKUPVIEW::kUserSize, v.user);
    if (created)
        *created = v.created;
    return S_OK;
}

HRESULT CAnnotate::GetViewName(int index, char16_t* name) const
{
    if (index < 0 || index >= m_nViewCount)
        return E_FAIL;
    if (name)
        StoreField(name, MARKUPVIEW::kNameSize, m_views[static_cast<std::size_t>(index)].name);
    return S_OK;
}

// ---- elements -----------------------------------------------------------------------------

int CAnnotate::IndexOf(const CAnnotateElement* element) const
{
    // Only addresses are compared and the pointer is never followed, so callers can use this to
    // check a pointer before touching the element.
    if (!element)
        return -1;
    for (std::size_t i = 0; i < m_elements.size(); ++i) {
        if (m_elements[i].get() == element)
            return static_cast<int>(i);
    }
    return -1;
}

// Takes ownership only on success: the pointer is moved from at push_back, so after an early
// return the caller still holds the element.
HRESULT CAnnotate::AddElement(std::unique_ptr<CAnnotateElement>&& element, BOOL applyCurrent, BOOL notify)
{
    if (!element)
        return E_OUTOFMEMORY;
    // One slot always stays free: the array grows when an addition would fill the last one.
    const int count = static_cast<int>(m_elements.size());
    // With a capacity of 100, an addition to 98 elements fits, while one to 99 grows the array
    // first.
    if (count + 1 >= m_nCapacity) {
        // Checked by subtraction, since the sum itself could overflow.
        if (m_nCapacity > INT32_MAX - kCapacityStep)
            return E_OUTOFMEMORY;
        try {
            // Reserved before the element or any counter is touched, so a failed allocation leaves
            // everything as it was. It also means push_back below finds room and need not
            // allocate.
            m_elements.reserve(static_cast<std::size_t>(m_nCapacity + kCapacityStep));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        m_nCapacity += kCapacityStep;
    }
    element->SetUser(m_szUserName);
    // Without this flag the element keeps its own colours, layer and page; the user name is
    // replaced either way.
    if (applyCurrent) {
        const MARKUPDEFAULTS& d = theMarkupDefaults;
        element->SetAttributes(d.Color, d.FillColor, d.FillType, d.LineWidth, d.LineStyle, d.Transp,
                               m_nCurrentLayer, m_nPage);
    }
    // Ids only count up here and are not taken from deleted elements, so an id in an undo record
    // does not come to mean a later addition.
    const int id = m_nNextId++;
    element->SetId(id);
    m_elements.push_back(std::move(element));
    m_bModified = TRUE;
    // Sent after the element is in the list, so the receiver can already look it up by its id.
    if (notify && m_pEvents)
        m_pEvents->OnElementAdded(id);
    return S_OK;
}

HRESULT CAnnotate::DeleteElement(CAnnotateElement* element)
{
    const int index = IndexOf(element);
    if (index < 0)
        return E_POINTER;
    // Read now because the event is sent after the erase, when the element no longer exists.
    const int id = element->GetId();
    RecordDeleted(m_undo, *element);
    if (m_pHovered == element)
        m_pHovered = nullptr;
    // The selection never outlives its element (the list pane deletes by index, selected or not).
    if (m_pSelection == element) {
        DropSelection();
        m_tracker.rect = RECT{};
    }
    m_elements.erase(m_elements.begin() + index);
    m_bModified = TRUE;
    // At this point the id can no longer be found in the list, unlike in DeleteSelected, where the
    // event comes before the erase.
    if (m_pEvents)
        m_pEvents->OnElementDeleted(id);
    return S_OK;
}

HRESULT CAnnotate::DeleteSelected()
{
    if (!m_pSelection)
        return E_FAIL;
    const int index = IndexOf(m_pSelection);
    if (index < 0)
        return E_POINTER;
    // Undo brings the element back whichever way it went.
    RecordDeleted(m_undo, *m_pSelection);
    // The view looks the element up while it refreshes its list, so it hears first.
    if (m_pEvents)
        m_pEvents->OnElementDeleted(m_pSelection->GetId());
    // Compared before the erase and before m_pSelection is cleared, or the hover pointer would be
    // left on a destroyed element.
    if (m_pHovered == m_pSelection)
        m_pHovered = nullptr;
    m_elements.erase(m_elements.begin() + index);
    m_bModified = TRUE;
    m_pSelection = nullptr;
    return S_OK;
}

// Must be called before the change it is meant to undo, as Pack stores the element's present
// state. A kind without a packed form records nothing and still returns S_OK.
HRESULT CAnnotate::RecordUndo(CAnnotateElement* element)
{
    if (IndexOf(element) < 0)
        return E_POINTER;
    MarkupRecordPtr record;
    element->Pack(&record);
    if (record)
        m_undo.PushChange(element->GetId(), std::move(record));
    return S_OK;
}

// Index 0 is drawn first and so lies at the bottom. Without a selection IndexOf gives -1 and the
// call fails.
HRESULT CAnnotate::SendSelectedToBack()
{
    const int index = IndexOf(m_pSelection);
    if (index < 0)
        return E_FAIL;
    // Moves one element and keeps the order of the rest: with A B C D and C selected, the result
    // is C A B D. Only the owning pointers move, so pointers to the elements stay valid.
    std::rotate(m_elements.begin(), m_elements.begin() + index, m_elements.begin() + index + 1);
    return S_OK;
}

HRESULT CAnnotate::BringSelectedToFront()
{
    const int index = IndexOf(m_pSelection);
    if (index < 0)
        return E_FAIL;
    // The mirror case: with A B C D and B selected, the result is A C D B.
    std::rotate(m_elements.begin() + index, m_elements.begin() + index + 1, m_elements.end());
    return S_OK;
}

CAnnotateElement* CAnnotate::HitTest(double x, double y, int page, int tolerance) const
{
    // An element of the current layer wins over the others, even over those drawn above it;
    // among either group the one drawn last wins. One walk from the top finds both: the first
    // hit on another enabled layer is kept until the walk has seen every current-layer element.
    // It runs on every mouse move, and elements are separate heap blocks, so those a few steps
    // ahead are asked for early.
    constexpr std::size_t kAhead = 8;
    // Locals: the compiler cannot know that the element's hit test leaves the container alone.
    const std::unique_ptr<CAnnotateElement>* elements = m_elements.data();
    const int current = m_nCurrentLayer;
    CAnnotateElement* other = nullptr;
    // The index is unsigned, so it is tested before it is lowered; the loop ends after index 0 and
    // does not run at all on an empty list.
    for (std::size_t i = m_elements.size(); i-- > 0;) {
        // The check keeps the subtraction from wrapping below zero for the first few elements of
        // the list.
        if (i >= kAhead)
            __builtin_prefetch(elements[i - kAhead].get());
        CAnnotateElement* e = elements[i].get();
        if (e->m_nPage != page)
            continue;
        // A hit here ends the walk at once, without asking whether the layer is enabled. If B on
        // another enabled layer lies above A on the current one and both are hit, B is kept first,
        // but A is returned.
        if (e->m_nLayer == current) {
            if (e->HitTest(x, y, tolerance))
                return e;
        } else if (!other && LayerIndexValid(e->m_nLayer) &&
                   m_layers[static_cast<std::size_t>(e->m_nLayer)].enabled && e->HitTest(x, y, tolerance)) {
            other = e;
        }
    }
    return other;
}

BOOL CAnnotate::GetElementTypeAt(int* type, int x, int y, int page) const
{
    const CAnnotateElement* e = HitTest(x, y, page, 10);
    if (!e)
        return FALSE;
    if (type)
        *type = e->GetType();
    return TRUE;
}

// The index holds only until the next deletion or reordering; the id is what may be kept for
// longer. A null index turns the call into a plain test of whether the id exists.
HRESULT CAnnotate::FindElementIndex(int id, int* index) const
{
    for (std::size_t i = 0; i < m_elements.size(); ++i) {
        if (m_elements[i]->GetId() == id) {
            if (index)
                *index = static_cast<int>(i);
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT CAnnotate::GetElementCount(int* count) const
{
    if (!count)
        return E_POINTER;
    *count = static_cast<int>(m_elements.size());
    return S_OK;
}

// The pointer is lent, not handed over: the list still owns the element, and deleting it makes the
// pointer invalid.
HRESULT CAnnotate::GetElementAt(int index, CAnnotateElement** element) const
{
    if (index < 0 || index >= static_cast<int>(m_elements.size()))
        return E_FAIL;
    if (element)
        *element = m_elements[static_cast<std::size_t>(index)].get();
    return S_OK;
}

// Returns S_OK for a bad index as well and then leaves the output untouched, so a caller should
// set it beforehand. GetElementName and GetElementTypeName behave the same way.
HRESULT CAnnotate::GetElementType(int index, int* type) const
{
    CAnnotateElement* e = nullptr;
    if (SUCCEEDED(GetElementAt(index, &e)) && type)
        *type = e->GetType();
    return S_OK;
}

HRESULT CAnnotate::GetElementName(int index, QString* name) const
{
    CAnnotateElement* e = nullptr;
    if (SUCCEEDED(GetElementAt(index, &e)) && name)
        *name = FieldText(e->m_szName);
    return S_OK;
}

HRESULT CAnnotate::GetElementTypeName(int index, QString* name) const
{
    CAnnotateElement* e = nullptr;
    if (SUCCEEDED(GetElementAt(index, &e)) && name)
        *name = FieldText(e->m_szTypeName);
    return S_OK;
}

HRESULT CAnnotate::GetElementStatus(int index, int* state) const
{
    if (!state)
        return S_OK;
    // Here a bad index does write the output: the state becomes 0.
    CAnnotateElement* e = nullptr;
    *state = SUCCEEDED(GetElementAt(index, &e)) ? e->GetState() : 0;
    return S_OK;
}

HRESULT CAnnotate::GetElementListInfo(int index, int* id, int* type, SYSTEMTIME* created, QString* author,
                                      SYSTEMTIME* modified, QString* modifier, int* layer, int* page,
                                      QString* text) const
{
    CAnnotateElement* e = nullptr;
    // An index outside the list still returns S_OK, with none of the outputs written.
    if (FAILED(GetElementAt(index, &e)))
        return S_OK;
    if (id)
        *id = e->m_nId;
    if (type)
        *type = e->m_nType;
    if (created)
        *created = e->m_stCreated;
    if (author)
        *author = FieldText(e->m_szUser);
    if (modified)
        *modified = e->m_stModified;
    if (modifier)
        *modifier = FieldText(e->m_szModifier);
    if (layer)
        *layer = e->m_nLayer;
    if (page)
        *page = e->m_nPage;
    if (!text)
        return S_OK;
    using namespace qx::markup;
    switch (e->m_nType) {
    // These show their own text. The type code alone does not prove the class, so a kind is
    // asked only when the element really is one.
    case kText:
    case kArrowText:
        // If the type code and the class do not agree, the text is left as the caller passed it.
        if (const auto* t = dynamic_cast<const CAnnotateElementText*>(e))
            t->GetText(text);
        break;
    case kDimensionLine:
    case kArea:
        if (const auto* m = dynamic_cast<const CAnnotateElementMeasure*>(e))
            m->GetText(text);
        break;
    case kStamp:
        if (const auto* s = dynamic_cast<const CAnnotateElementStamp*>(e))
            s->GetText(text);
        break;
    case kNote:
        if (const auto* n = dynamic_cast<const CAnnotateElementNote*>(e))
            n->GetText(text);
        break;
    default:
        // Other kinds have a text only when they carry a link: the description, or the link itself
        // when the description is empty.
        if (e->m_dwFlags & kFlagLinkMask) {
            *text = FieldText(e->m_szDescription);
            if (text->isEmpty())
                *text = FieldText(e->m_szHyperlink);
        }
        break;
    }
    return S_OK;
}

int CAnnotate::GetElementInfoText(CAnnotateElement* element, QString* text, BOOL metric, double scale,
                                  const char16_t* unitName) const
{
    if (!element)
        return 0;
    const int result = element->GetInfoText(text, metric, scale, unitName);
    // The layer is named as the markup element list names it, not counted from 0.
    QString name;
    if (text && SUCCEEDED(GetLayerName(element->GetLayer(), &name))) {
        // Rebuilds the line exactly as the element wrote it, to find and replace it. The line
        // break belongs to the search, so that a line ending in layer 1 is not matched inside one
        // ending in layer 12.
        const QString counted = CAnnotateElement::InfoLayerLine(QString::number(element->GetLayer())) + u'\n';
        // If the line is not there, the text stays as it is; likewise an invalid layer keeps its
        // number, because GetLayerName fails before this.
        if (const qsizetype at = text->indexOf(counted); at >= 0)
            text->replace(at, counted.size(), CAnnotateElement::InfoLayerLine(name) + u'\n');
    }
    return result;
}

// ---- selection ----------------------------------------------------------------------------

HRESULT CAnnotate::HasSelection(int* selected) const
{
    if (!selected)
        return E_POINTER;
    *selected = m_pSelection ? 1 : 0;
    return S_OK;
}

// Returns 0 on success and 1 on failure, so the result must not be read as a BOOL. A bad index
// also clears the selection that was there.
int CAnnotate::SelectElementByIndex(int index)
{
    CAnnotateElement* e = nullptr;
    if (FAILED(GetElementAt(index, &e))) {
        DropSelection();
        return 1;
    }
    m_pSelection = e;
    return 0;
}

// Gives null when nothing is selected. The element remains owned by the list, so the pointer must
// not be used after a deletion.
void CAnnotate::GetSelectedElement(CAnnotateElement** element) const
{
    if (!element)
        return;
    *element = nullptr;
    *element = m_pSelection;
}
