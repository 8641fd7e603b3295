// The binary markup file: 33 magic bytes, a 68-byte header, the element entries, the layer
// records and, from version 7, the saved views. Versions 0 to 10 are read, 10 and 9 written.
// A file is read and checked whole before the markup takes any of it, so a damaged or foreign
// file never costs the user the markup that is open.
#include "markup/Annotate.h"

#include "export/OutputFile.h"
#include "markup/MarkupDefaults.h"
#include "markup/XmlNode.h"
#include "platform/CodePage.h"
#include "util/Scramble.h"
#include "util/TextFileLines.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

using qx::markup::CMarkupReader;
using qx::markup::CMarkupWriter;
using qx::markup::FieldLength;
using qx::markup::FieldText;
using qx::markup::StoreField;
using ElementPtr = std::unique_ptr<CAnnotateElement>;

namespace {

constexpr char kMagic[] = "Oltrane Systemworks Markup Format";
constexpr std::size_t kMagicSize = sizeof(kMagic) - 1;
static_assert(kMagicSize == 33);

constexpr int kNewestVersion = 10;
// Texts are UTF-16 from this version on, Windows-1252 bytes before it.
constexpr int kWideVersion = 10;
// The narrow layout we write.
constexpr int kNarrowVersion = 9;
// Layer records carry passwords from this version on, their colour from the next.
constexpr int kPasswordVersion = 4;
constexpr int kLayerColorVersion = 5;
constexpr int kFirstViewVersion = 7;
constexpr std::int32_t kPlotterUnitsPerInch = 1016;
// A loaded markup keeps this many free element slots beyond the file's count.
constexpr int kSpareSlots = 50;
// No markup file comes near this size; a larger one is refused before it is read into memory.
constexpr qint64 kMaxFileSize = qint64{1} << 30;
// Windows-1252 records of layers (before version 10) and views (versions 7 to 9).
constexpr std::size_t kNarrowNameSize = 64;
constexpr std::size_t kNarrowPasswordSize = 24;
constexpr std::size_t kNarrowUserSize = 128;

struct FileHeader {
    int version = 0;
    std::int32_t saveCount = 0;
    SYSTEMTIME created;
    std::int32_t currentLayer = 0;
    std::int32_t elementCount = 0;
    std::int32_t layerCount = 0;
};

std::size_t CommonRecordSize(int version)
{
    if (version >= kWideVersion)
        return CAnnotateElement::kCommonSizeV10;
    if (version >= 4)
        return CAnnotateElement::kCommonSizeV4;
    return version == 1 ? CAnnotateElement::kCommonSizeV1 : CAnnotateElement::kCommonSizeV2;
}

bool HasMagic(std::span<const BYTE> data)
{
    return data.size() >= kMagicSize && std::memcmp(data.data(), kMagic, kMagicSize) == 0;
}

int Following(int id)
{
    return id < std::numeric_limits<int>::max() ? id + 1 : id;
}

// ---- fixed text fields ------------------------------------------------------------------

// A UTF-16 field taken unit for unit, as the version-10 records hold the in-memory tables. The
// last unit becomes a NUL: every text field in memory ends inside its array.
void ReadUnits(CMarkupReader& r, char16_t* field, std::size_t units)
{
    const auto bytes = r.Take(2 * units);
    if (bytes.size() != 2 * units)
        return;
    for (std::size_t i = 0; i < units; ++i)
        field[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    field[units - 1] = 0;
}

void WriteUnits(CMarkupWriter& w, const char16_t* field, std::size_t units)
{
    for (std::size_t i = 0; i < units; ++i)
        w.WriteU16(field[i]);
}

// The bytes of a narrow field up to its NUL.
QByteArray ReadNarrowBytes(CMarkupReader& r, std::size_t size)
{
    const auto bytes = r.Take(size);
    const auto end = std::find(bytes.begin(), bytes.end(), BYTE{0});
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), end - bytes.begin());
}

QString ReadNarrow(CMarkupReader& r, std::size_t size)
{
    return qx::AnsiToUnicode(ReadNarrowBytes(r, size));
}

// A text too long for the field keeps the bytes that fit with the NUL.
void WriteNarrow(CMarkupWriter& w, const QString& text, std::size_t size)
{
    const QByteArray bytes = qx::UnicodeToAnsi(text);
    w.WriteFixedA(std::span<const char>(bytes.constData(), static_cast<std::size_t>(bytes.size())), size);
}

// ---- layer passwords ----------------------------------------------------------------------
// Only the characters before the NUL are scrambled, so an empty password stays all zero.

void ScramblePassword(char16_t (&password)[MARKUPLAYER::kPasswordSize])
{
    qx::util::XorScrambleW(password, theMarkupDefaults.PasswordMask,
                           FieldLength(password, MARKUPLAYER::kPasswordSize));
}

QString ReadNarrowPassword(CMarkupReader& r)
{
    QByteArray bytes = ReadNarrowBytes(r, kNarrowPasswordSize);
    qx::util::XorScrambleBytes(std::span<char>(bytes.data(), static_cast<std::size_t>(bytes.size())),
                               theMarkupDefaults.PasswordMaskA, static_cast<std::size_t>(bytes.size()));
    return qx::AnsiToUnicode(bytes);
}

void WriteNarrowPassword(CMarkupWriter& w, const char16_t (&password)[MARKUPLAYER::kPasswordSize])
{
    QByteArray bytes = qx::UnicodeToAnsi(FieldText(password));
    bytes.truncate(static_cast<qsizetype>(kNarrowPasswordSize - 1));
    const auto n = static_cast<std::size_t>(bytes.size());
    qx::util::XorScrambleBytes(std::span<char>(bytes.data(), n), theMarkupDefaults.PasswordMaskA, n);
    w.WriteBytes(bytes.constData(), n);
    w.WriteZeros(kNarrowPasswordSize - n);
}

// ---- layer and view records ---------------------------------------------------------------

void WriteLayer(CMarkupWriter& w, const MARKUPLAYER& layer, bool wide)
{
    if (wide) {
        // A copy: the layer in memory keeps its plain passwords.
        MARKUPLAYER stored = layer;
        ScramblePassword(stored.viewPassword);
        ScramblePassword(stored.modifyPassword);
        WriteUnits(w, stored.name, MARKUPLAYER::kNameSize);
        w.WriteI32(stored.enabled);
        WriteUnits(w, stored.viewPassword, MARKUPLAYER::kPasswordSize);
        WriteUnits(w, stored.modifyPassword, MARKUPLAYER::kPasswordSize);
    } else {
        WriteNarrow(w, FieldText(layer.name), kNarrowNameSize);
        w.WriteI32(layer.enabled);
        WriteNarrowPassword(w, layer.viewPassword);
        WriteNarrowPassword(w, layer.modifyPassword);
    }
    w.WriteI32(layer.viewUnlocked);
    w.WriteI32(layer.modifyUnlocked);
    w.WriteU32(layer.color);
    w.WriteI32(layer.colorChangeable);
    w.WriteI32(layer.reserved);
}

// Reads a layer record over what its slot holds: what an old record lacks (the colour before
// version 4, the reserved field before version 10) stays as the slot has it.
void ReadLayer(CMarkupReader& r, int version, MARKUPLAYER* layer)
{
    if (version >= kWideVersion) {
        ReadUnits(r, layer->name, MARKUPLAYER::kNameSize);
        layer->enabled = r.ReadI32();
        ReadUnits(r, layer->viewPassword, MARKUPLAYER::kPasswordSize);
        ReadUnits(r, layer->modifyPassword, MARKUPLAYER::kPasswordSize);
        r.Skip(8); // the unlocked flags follow from the passwords
        layer->color = r.ReadU32();
        layer->colorChangeable = r.ReadI32();
        layer->reserved = r.ReadI32();
        ScramblePassword(layer->viewPassword);
        ScramblePassword(layer->modifyPassword);
    } else {
        StoreField(layer->name, ReadNarrow(r, kNarrowNameSize));
        layer->enabled = r.ReadI32();
        if (version < kPasswordVersion) {
            StoreField(layer->viewPassword, u"");
            StoreField(layer->modifyPassword, u"");
            layer->viewUnlocked = 1;
            layer->modifyUnlocked = 1;
            layer->colorChangeable = 1;
            return;
        }
        StoreField(layer->viewPassword, ReadNarrowPassword(r));
        StoreField(layer->modifyPassword, ReadNarrowPassword(r));
        r.Skip(8);
        if (version < kLayerColorVersion) {
            layer->color = 0x0000FF;
            layer->colorChangeable = 1;
        } else {
            layer->color = r.ReadU32();
            layer->colorChangeable = r.ReadI32();
            r.Skip(4);
        }
    }
    // A password locks its layer until the user gives it; a layer one may not see is hidden.
    layer->viewUnlocked = layer->viewPassword[0] == 0;
    layer->modifyUnlocked = layer->modifyPassword[0] == 0;
    if (!layer->viewUnlocked)
        layer->enabled = 0;
}

void WriteView(CMarkupWriter& w, const MARKUPVIEW& view, bool wide)
{
    if (wide) {
        WriteUnits(w, view.name, MARKUPVIEW::kNameSize);
        WriteUnits(w, view.user, MARKUPVIEW::kUserSize);
    } else {
        WriteNarrow(w, FieldText(view.name), kNarrowNameSize);
        WriteNarrow(w, FieldText(view.user), kNarrowUserSize);
    }
    w.WriteTime(view.created);
    w.WriteI32(view.page);
    w.WriteDouble(view.rotation);
    for (std::int32_t v : {view.left, view.bottom, view.width, view.height, view.reserved})
        w.WriteI32(v);
}

void ReadView(CMarkupReader& r, int version, MARKUPVIEW* view)
{
    if (version >= kWideVersion) {
        ReadUnits(r, view->name, MARKUPVIEW::kNameSize);
        ReadUnits(r, view->user, MARKUPVIEW::kUserSize);
    } else {
        StoreField(view->name, ReadNarrow(r, kNarrowNameSize));
        StoreField(view->user, ReadNarrow(r, kNarrowUserSize));
    }
    view->created = r.ReadTime();
    view->page = r.ReadI32();
    view->rotation = r.ReadDouble();
    for (std::int32_t* v : {&view->left, &view->bottom, &view->width, &view->height, &view->reserved})
        *v = r.ReadI32();
}

bool ReadHeader(CMarkupReader& r, FileHeader* h)
{
    r.Skip(4); // always 1
    const std::uint32_t version = r.ReadU32();
    r.Skip(4);
    h->saveCount = r.ReadI32();
    r.Skip(4);
    h->created = r.ReadTime();
    r.ReadTime(); // the time of that save
    r.Skip(4);    // plotter units per inch, always 1016
    h->currentLayer = r.ReadI32();
    h->elementCount = r.ReadI32();
    h->layerCount = r.ReadI32();
    if (r.Failed() || version > kNewestVersion)
        return false;
    h->version = static_cast<int>(version);
    return true;
}

// Whether a file without the binary magic holds no XML element at all. The XML reader takes such
// text without a word and changes nothing; an empty file is an empty markup.
bool HoldsNoXml(const QByteArray& data)
{
    if (data.isEmpty())
        return false;
    XMLPARSEINFO options;
    options.escape = 0;
    CXmlDocument doc;
    return !doc.Load(QString::fromUtf8(data), &options) || !doc.GetRoot();
}

} // namespace

// ---- saving -------------------------------------------------------------------------------

HRESULT CAnnotate::SaveMarkupFile(const QString& path, int version)
{
    const int layout = version >= kWideVersion ? kWideVersion : kNarrowVersion;
    const bool wide = layout == kWideVersion;
    const std::int32_t saveCount = Following(m_nSaveCount);
    std::vector<BYTE> bytes;
    try {
        CMarkupWriter w(bytes);
        w.WriteBytes(kMagic, kMagicSize);
        w.WriteI32(1);
        w.WriteI32(layout);
        w.WriteI32(0);
        w.WriteI32(saveCount);
        w.WriteI32(0);
        // A markup that never came from a file has no creation time of its own yet.
        const SYSTEMTIME now = qx::markup::LocalTimeNow();
        w.WriteTime(m_bCreatedKnown ? m_stCreated : now);
        w.WriteTime(now);
        w.WriteI32(kPlotterUnitsPerInch);
        w.WriteI32(m_nCurrentLayer);
        w.WriteI32(static_cast<std::int32_t>(m_elements.size()));
        w.WriteI32(m_nLayerCount);
        for (const auto& e : m_elements) {
            w.WriteI32(e->GetType());
            e->Save(w, layout);
        }
        for (int i = 0; i < m_nLayerCount; ++i)
            WriteLayer(w, m_layers[static_cast<std::size_t>(i)], wide);
        w.WriteI32(m_nViewCount);
        for (int i = 0; i < m_nViewCount; ++i)
            WriteView(w, m_views[static_cast<std::size_t>(i)], wide);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }

    COutputFile out;
    if (FAILED(out.Open(path)) || !out.Write(bytes.data(), bytes.size()) || FAILED(out.Commit()))
        return E_FAIL;
    m_nSaveCount = saveCount;
    m_bModified = FALSE;
    if (m_strFailedPath == path)
        m_strFailedPath.clear();
    return S_OK;
}

// ---- loading and importing ----------------------------------------------------------------

HRESULT CAnnotate::LoadMarkupFile(const QString& path)
{
    return ReadMarkupFile(path, FALSE);
}

HRESULT CAnnotate::ImportMarkupFile(const QString& path)
{
    return ReadMarkupFile(path, TRUE);
}

HRESULT CAnnotate::ReadMarkupFile(const QString& path, BOOL import)
{
    const QFileInfo info(path);
    QFile file(path);
    QByteArray data;
    // Only a regular file is read: a FIFO or a device could block or never end.
    const bool read = info.isFile() && info.size() <= kMaxFileSize && file.open(QIODevice::ReadOnly);
    if (read)
        data = qx::util::ReadAtMost(file, kMaxFileSize);
    if (!read || file.error() != QFileDevice::NoError || data.size() > kMaxFileSize) {
        if (info.exists())
            m_strFailedPath = path;
        return E_FAIL;
    }
    file.close();

    const std::span<const BYTE> bytes(reinterpret_cast<const BYTE*>(data.constData()),
                                      static_cast<std::size_t>(data.size()));
    if (!HasMagic(bytes) && HoldsNoXml(data)) {
        // Neither kind of markup: the markup stays, answering as the XML reader does, but the
        // file is not one to save over.
        m_strFailedPath = path;
        return S_OK;
    }
    const HRESULT hr = HasMagic(bytes) ? ReadMarkupData(bytes, import) : ReadXmlMarkupFile(path, import);
    if (FAILED(hr))
        m_strFailedPath = path;
    else if (!import && m_strFailedPath == path)
        m_strFailedPath.clear();
    return hr;
}

HRESULT CAnnotate::ReadXmlMarkupFile(const QString& path, BOOL import)
{
    if (import) {
        const HRESULT hr = LoadXmlFile(path);
        if (SUCCEEDED(hr)) {
            EmptyUndo();
            m_bModified = TRUE;
        }
        return hr;
    }
    // The XML reader adds to what the markup holds, so a load gives it no elements; the old
    // ones come back when it refuses the file.
    std::vector<ElementPtr> old;
    try {
        old.reserve(static_cast<std::size_t>(kSpareSlots));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    old.swap(m_elements);
    CAnnotateElement* const selection = m_pSelection;
    CAnnotateElement* const hovered = m_pHovered;
    const int capacity = m_nCapacity;
    m_pSelection = nullptr;
    m_pHovered = nullptr;
    m_nCapacity = kSpareSlots;
    const HRESULT hr = LoadXmlFile(path);
    if (FAILED(hr)) {
        m_elements.swap(old);
        m_pSelection = selection;
        m_pHovered = hovered;
        m_nCapacity = capacity;
        return hr;
    }
    EmptyUndo();
    return hr;
}

HRESULT CAnnotate::ReadElements(CMarkupReader& file, std::vector<ElementPtr>* elements, int count,
                                BOOL import, int version, int* nextId)
{
    for (int i = 0; i < count; ++i) {
        const std::int32_t type = file.ReadI32();
        if (file.Failed())
            return E_FAIL;
        // An unknown kind has a record of unknown length: nothing after it can be found.
        ElementPtr e;
        HRESULT hr = CreateEmptyElement(type, &e);
        if (FAILED(hr))
            return hr;
        try {
            hr = e->Load(file, version);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        if (file.Failed())
            return E_FAIL;
        if (FAILED(hr))
            return hr == E_OUTOFMEMORY ? hr : E_FAIL;
        // Imported elements may carry ids this markup already uses; loaded ones keep theirs, and
        // new ids start beyond them.
        const int stored = e->GetId();
        if (import || stored == 0) {
            e->SetId(*nextId);
            *nextId = Following(*nextId);
        } else if (stored >= *nextId) {
            *nextId = Following(stored);
        }
        try {
            elements->push_back(std::move(e));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

HRESULT CAnnotate::ReadMarkupData(std::span<const BYTE> data, BOOL import)
{
    if (!HasMagic(data))
        return E_FAIL;
    CMarkupReader r(data);
    r.Skip(kMagicSize);
    FileHeader h;
    if (!ReadHeader(r, &h))
        return E_FAIL;
    const int version = h.version;
    // Every entry takes at least its type code and common record: a larger count cannot be in
    // the file, and nothing is sized by it before that is known.
    if (h.elementCount < 0 || h.elementCount > std::numeric_limits<int>::max() - kSpareSlots ||
        static_cast<std::size_t>(h.elementCount) > r.Left() / (4 + CommonRecordSize(version)))
        return E_FAIL;
    if (h.layerCount < 1 || h.layerCount > kLayerSlots)
        return E_FAIL;

    std::vector<ElementPtr> elements;
    std::vector<MARKUPLAYER> layers;
    std::vector<MARKUPVIEW> views;
    int nextId = m_nNextId;
    const bool hasViews = version >= kFirstViewVersion;
    try {
        const std::size_t count = static_cast<std::size_t>(h.elementCount);
        elements.reserve(import ? count : count + kSpareSlots);
        const HRESULT hr = ReadElements(r, &elements, h.elementCount, import, version, &nextId);
        if (FAILED(hr))
            return hr;
        // Each record is read over a copy of the slot it goes to.
        layers.assign(m_layers.begin(), m_layers.begin() + h.layerCount);
        for (MARKUPLAYER& layer : layers)
            ReadLayer(r, version, &layer);
        if (hasViews) {
            const std::int32_t viewCount = r.ReadI32();
            if (r.Failed() || viewCount < 0 || viewCount > kViewSlots)
                return E_FAIL;
            views.resize(static_cast<std::size_t>(viewCount));
            for (MARKUPVIEW& view : views)
                ReadView(r, version, &view);
        }
        if (r.Failed())
            return E_FAIL;
        if (import && m_nCapacity > std::numeric_limits<int>::max() - h.elementCount)
            return E_OUTOFMEMORY;
        if (import)
            m_elements.reserve(m_elements.size() + count);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }

    // The file is whole: from here on nothing can fail.
    EmptyUndo();
    if (import) {
        if (elements.empty())
            return S_OK;
        const int layerCount = std::max(m_nLayerCount, h.layerCount);
        for (auto& e : elements) {
            // As with a pasted element, a layer the markup does not have becomes the current one.
            if (e->m_nLayer < 0 || e->m_nLayer >= layerCount)
                e->m_nLayer = m_nCurrentLayer;
            m_elements.push_back(std::move(e));
        }
        for (int i = m_nLayerCount; i < layerCount; ++i)
            m_layers[static_cast<std::size_t>(i)] = layers[static_cast<std::size_t>(i)];
        m_nLayerCount = layerCount;
        m_nCapacity += h.elementCount;
        m_nNextId = nextId;
        m_bModified = TRUE;
        return S_OK;
    }

    const int current = h.currentLayer >= 0 && h.currentLayer < h.layerCount ? h.currentLayer : 0;
    for (auto& e : elements) {
        if (e->m_nLayer < 0 || e->m_nLayer >= h.layerCount)
            e->m_nLayer = current;
    }
    DestroyAll();
    m_elements.swap(elements);
    m_nCapacity = h.elementCount + kSpareSlots;
    m_nNextId = nextId;
    std::copy(layers.begin(), layers.end(), m_layers.begin());
    m_nLayerCount = h.layerCount;
    m_nCurrentLayer = current;
    if (hasViews) {
        std::copy(views.begin(), views.end(), m_views.begin());
        m_nViewCount = static_cast<int>(views.size());
    }
    m_stCreated = h.created;
    m_bCreatedKnown = TRUE;
    m_nSaveCount = h.saveCount;
    m_bModified = FALSE;
    return S_OK;
}
