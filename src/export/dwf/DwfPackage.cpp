/*
 * Builds the package in three stages. Open reserves the output and starts a scratch ZIP, AddPage
 * stores one page's resources and descriptor and remembers its section, and Finish writes the
 * manifest from the remembered sections, closes the archive and copies it behind the text header
 * into the output. The ZIP writer comes from a module looked up at run time. A failed AddPage
 * marks the whole package as failed, so that Finish discards it rather than deliver a broken page.
 * Abandon cleans up after success as well as failure and leaves the object ready for another Open.
 */
#include "export/dwf/DwfPackage.h"

#include "platform/ByteReader.h"
#include "platform/Format.h"
#include "platform/LazyModule.h"
#include "platform/TempFile.h"

#include <QFile>
#include <QUuid>
#include <cstdint>
#include <cstring>

namespace {

constexpr char kHeader[] = "(DWF V06.00)";
// The terminating zero is not counted: 12 bytes go in front of the archive, and ShiftOffsets adds
// the same 12.
constexpr std::size_t kHeaderSize = sizeof(kHeader) - 1;
// The manifest's objectId is this constant in each package, while sections and resources get fresh
// ids from NewObjectId.
constexpr const char* kDocumentId = "715941D4-1AC2-4545-8185-BC40E053B551";
constexpr const char* kVendor = "Oltrane Systemworks.";
constexpr const char* kProduct = "Quorvex";
constexpr const char* kVersion = "7.00";
constexpr const char* kGlobalName = "Quorvex";
constexpr const char* kPlotInterfaceId = "0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F1";

// Escapes the angle brackets, the ampersand and the double quote but not the apostrophe, so
// attributes built with it must stay in double quotes.
QString Esc(const QString& text)
{
    return text.toHtmlEscaped();
}

// Reals of the descriptors, locale-independent and short: 279.4, 0.0254, 11.
QString Real(double v)
{
    return QString::fromStdString(qx::CFormat("%.10g", v));
}

qx::ByteReader Bytes(const QByteArray& b)
{
    // The span points into b's own buffer without copying it, so b has to outlive the reader.
    return qx::ByteReader(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(b.constData()),
                                                        std::size_t(b.size())));
}

std::uint32_t Le32(const QByteArray& b, qsizetype at)
{
    return Bytes(b).U32(std::uint64_t(at));
}

unsigned Le16(const QByteArray& b, qsizetype at)
{
    return Bytes(b).U16(std::uint64_t(at));
}

void SetLe32(QByteArray& b, qsizetype at, std::uint32_t v)
{
    // Lowest byte first, as ZIP stores its numbers: 12 becomes 0C 00 00 00.
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// The archive follows the package header, so every offset the ZIP directory holds grows by the
// header's size; readers then find the entries without guessing.
bool ShiftOffsets(QByteArray& zipBytes)
{
    const qsizetype n = zipBytes.size();
    qsizetype eocd = -1;
    // The end record is 22 bytes plus a comment of up to 65535, so it is searched for backwards
    // from the last place it can start. With fewer than 22 bytes the loop never runs and the
    // function fails.
    for (qsizetype at = n - 22; at >= 0 && at >= n - 22 - 65535; --at) {
        if (Le32(zipBytes, at) == 0x06054b50u) {
            eocd = at;
            break;
        }
    }
    if (eocd < 0)
        return false;
    const unsigned entries = Le16(zipBytes, eocd + 10);
    const std::uint32_t cdSize = Le32(zipBytes, eocd + 12);
    const std::uint32_t cdOffset = Le32(zipBytes, eocd + 16);
    // All ones marks a ZIP64 archive, which keeps the real offset elsewhere and is refused here.
    // The sum is taken in 64 bits so that it cannot wrap.
    if (cdOffset == 0xFFFFFFFFu || std::uint64_t(cdOffset) + cdSize > std::uint64_t(eocd))
        return false;
    qsizetype at = cdOffset;
    for (unsigned i = 0; i < entries; ++i) {
        if (at + 46 > eocd || Le32(zipBytes, at) != 0x02014b50u)
            return false;
        const unsigned nameLen = Le16(zipBytes, at + 28);
        const unsigned extraLen = Le16(zipBytes, at + 30);
        const unsigned commentLen = Le16(zipBytes, at + 32);
        const std::uint32_t local = Le32(zipBytes, at + 42);
        // Keeps the shifted offset below 0xFFFFFFFF, the ZIP64 marker, and so rules out overflow
        // too.
        if (local >= 0xFFFFFFFFu - kHeaderSize)
            return false;
        // An entry at offset 0 moves to 12. Local headers hold no offsets, so patching the
        // directory is enough.
        SetLe32(zipBytes, at + 42, local + std::uint32_t(kHeaderSize));
        // A directory record is 46 fixed bytes followed by name, extra field and comment, whose
        // lengths were read above.
        at += 46 + nameLen + extraLen + commentLen;
    }
    SetLe32(zipBytes, eocd + 16, cdOffset + std::uint32_t(kHeaderSize));
    return true;
}

} // namespace

CDwfPackage::CDwfPackage() = default;

CDwfPackage::~CDwfPackage()
{
    Abandon();
}

QString CDwfPackage::NewObjectId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

HRESULT CDwfPackage::Open(const QString& path, const QByteArray& password, bool compressGraphics)
{
    // Drops whatever an earlier, unfinished package left, so the object can be reused.
    Abandon();
    if (FAILED(m_Output.Open(path)))
        return E_FAIL;
    qx::TempFile scratch = qx::TempFile::Create(QStringLiteral("qxz"), QStringLiteral(".zip"));
    if (scratch.isNull()) {
        m_Output.Discard();
        return E_FAIL;
    }
    // From here on the path is held in m_strZipPath, which lets Abandon delete the scratch file on
    // any later failure.
    m_strZipPath = scratch.Keep();
    using qx::exporter::OpenZipWriterFn;
    const auto open =
        qx::LazyModuleFunction<OpenZipWriterFn>(qx::exporter::kZipModule, qx::exporter::kOpenZipWriterExport);
    // A module or function that cannot be found ends the same way as an archive that cannot be
    // created.
    m_pZip.reset(open ? open(QFile::encodeName(m_strZipPath)) : nullptr);
    if (!m_pZip) {
        Abandon();
        return E_FAIL;
    }
    m_Password = password;
    m_bCompressGraphics = compressGraphics;
    m_bFailed = false;
    m_Sections.clear();
    m_strBookmarkTitle.clear();
    m_strBookmarkSection.clear();
    return S_OK;
}

void CDwfPackage::Abandon()
{
    // The writer goes before its file is removed, since an open file cannot be deleted on every
    // platform.
    m_pZip.reset();
    if (!m_strZipPath.isEmpty()) {
        QFile::remove(m_strZipPath);
        m_strZipPath.clear();
    }
    m_Output.Discard();
    m_Password.fill('\0');
    m_Password.clear();
}

HRESULT CDwfPackage::AddEntry(const QString& name, const QByteArray& bytes, bool compress)
{
    if (!m_pZip)
        return E_FAIL;
    return m_pZip->Add(name.toUtf8(), bytes, compress, m_Password) ? S_OK : E_FAIL;
}

HRESULT CDwfPackage::AddPage(const DwfPage& page, QString& sectionName)
{
    // One id serves both as the page's objectId and in its section name, which is also the folder
    // of its entries in the archive.
    const QString objectId = NewObjectId();
    sectionName = QStringLiteral("dwf.ePlot_") + objectId;
    QString resources;
    for (const DwfResource& r : page.resources) {
        const QString id = NewObjectId();
        const QString href = sectionName + QLatin1Char('/') + id + r.extension;
        const bool graphic = r.graphic;
        // The compression setting applies to graphics alone; other resources, such as the PNG
        // thumbnail, are stored as they are.
        if (FAILED(AddEntry(href, r.bytes, graphic ? m_bCompressGraphics : false))) {
            // Entries already added stay in the archive, so the failure is remembered and Finish
            // will refuse the package.
            m_bFailed = true;
            return E_FAIL;
        }
        resources += QStringLiteral("<ePlot:%1 role=\"%2\" mime=\"%3\" href=\"%4\" objectId=\"%5\"")
                         .arg(graphic ? QStringLiteral("GraphicResource") : QStringLiteral("ImageResource"),
                              Esc(r.role), Esc(r.mime), Esc(href), id);
        // The extents are in paper units, and the 4 by 4 matrix scales x and y from stream units
        // to paper. For millimetres and 1000 units per inch the scale is 0.0254, so 11000 units
        // become 279.4.
        if (graphic) {
            const QString s = Real(page.scale);
            resources +=
                QStringLiteral(
                    " show=\"true\" extents=\"0 0 %1 %2\" transform=\"%3 0 0 0 0 %3 0 0 0 0 1 0 0 0 0 1\"")
                    .arg(Real(page.width), Real(page.height), s);
        }
        resources += QStringLiteral("/>");
    }
    // All values go into a single arg call, which substitutes in one pass, so a title containing
    // %1 is not expanded again.
    QString d = QStringLiteral(
                    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
                    "<ePlot:Page xmlns:ePlot=\"DWF-ePlot:1.2\" version=\"1.2\" name=\"%1\" objectId=\"%2\">"
                    "<ePlot:Source name=\"%3\"/>"
                    "<ePlot:Paper units=\"%4\" width=\"%5\" height=\"%6\" show=\"false\" clip=\"0 0 %5 %6\"/>"
                    "<ePlot:Resources>%7</ePlot:Resources></ePlot:Page>\n")
                    .arg(Esc(page.title), objectId, Esc(page.sourceName), page.units, Real(page.width),
                         Real(page.height), resources);
    const QString descriptor = sectionName + QStringLiteral("/descriptor.xml");
    if (FAILED(AddEntry(descriptor, d.toUtf8(), true))) {
        m_bFailed = true;
        return E_FAIL;
    }
    // Recorded once the descriptor is stored, so the manifest lists complete pages, in the order
    // they were added.
    m_Sections.push_back({sectionName, page.title, objectId, descriptor});
    return S_OK;
}

void CDwfPackage::SetBookmark(const QString& title, const QString& sectionName)
{
    // Texts are kept unescaped until Finish; a second call replaces the first, and an empty
    // section name means no bookmark.
    m_strBookmarkTitle = title;
    m_strBookmarkSection = sectionName;
}

HRESULT CDwfPackage::Finish()
{
    // Without a successful Open, or after an earlier Finish, there is no writer and the call
    // fails.
    if (!m_pZip || m_bFailed) {
        Abandon();
        return E_FAIL;
    }
    const QString globalId = NewObjectId();
    const QString globalDescriptor = QStringLiteral("%1/descriptor.xml").arg(kGlobalName);
    QString bookmarks;
    // The page's bookmark sits inside an unnamed outer one. Esc turns the ampersand of the address
    // into an entity, which XML requires.
    if (!m_strBookmarkSection.isEmpty())
        bookmarks =
            QStringLiteral(
                "<ePlot:Bookmark name=\"\"><ePlot:Bookmark name=\"%1\" href=\"%2\"/></ePlot:Bookmark>")
                .arg(Esc(m_strBookmarkTitle),
                     Esc(QStringLiteral("?docType=ePlot&page=") + m_strBookmarkSection));
    const QString global =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
                       "<ePlot:Global xmlns:ePlot=\"DWF-ePlot:1.2\" version=\"1.2\" name=\"%1\" "
                       "objectId=\"%2\">%3</ePlot:Global>\n")
            .arg(kGlobalName, globalId, bookmarks);
    QString sections =
        QStringLiteral("<dwf:Section type=\"dwf.eplotGlobal\" name=\"%1\" title=\"\" objectId=\"%2\" "
                       "version=\"1.2\"><dwf:Resource role=\"descriptor\" mime=\"text/xml\" href=\"%3\"/>"
                       "</dwf:Section>")
            .arg(kGlobalName, globalId, globalDescriptor);
    for (const SectionEntry& s : m_Sections)
        sections +=
            QStringLiteral("<dwf:Section type=\"dwf.ePlot\" name=\"%1\" title=\"%2\" objectId=\"%3\" "
                           "version=\"1.2\"><dwf:Resource role=\"descriptor\" mime=\"text/xml\" href=\"%4\"/>"
                           "</dwf:Section>")
                .arg(Esc(s.name), Esc(s.title), s.objectId, Esc(s.descriptor));
    const QString manifest =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
            "<dwf:Manifest xmlns:dwf=\"DWF-Manifest:6.0\" version=\"6.0\" objectId=\"%1\">"
            "<dwf:Interfaces><dwf:Interface name=\"ePlot\" href=\"about:blank\" objectId=\"%2\"/></dwf:Interfaces>"
            "<dwf:Source productVendor=\"%3\" productName=\"%4\" productVersion=\"%5\"/>"
            "<dwf:Toolkit productVendor=\"%3\" productVersion=\"%5\"/>"
            "<dwf:Properties><dwf:Property name=\"publisher\" value=\"Oltrane Systemworks\"/>"
            "<dwf:Property name=\"comments\" value=\"Conversion\"/></dwf:Properties>"
            "<dwf:Sections>%6</dwf:Sections></dwf:Manifest>\n")
            .arg(kDocumentId, kPlotInterfaceId, Esc(QString::fromUtf8(kVendor)), kProduct, kVersion,
                 sections);
    // The manifest comes last because it names the sections of all pages, and both entries must be
    // in before Close.
    if (FAILED(AddEntry(globalDescriptor, global.toUtf8(), true)) ||
        FAILED(AddEntry(QStringLiteral("manifest.xml"), manifest.toUtf8(), true))) {
        Abandon();
        return E_FAIL;
    }
    if (!m_pZip->Close()) {
        Abandon();
        return E_FAIL;
    }
    // The writer is released before the scratch file is read back.
    m_pZip.reset();
    QFile f(m_strZipPath);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    f.close();
    // An empty array covers a file that could not be opened or read. The shift must precede the
    // write, and a half-patched array is simply dropped.
    if (bytes.isEmpty() || !ShiftOffsets(bytes) || !m_Output.Write(kHeader, kHeaderSize) ||
        !m_Output.Write(bytes.constData(), std::size_t(bytes.size()))) {
        Abandon();
        return E_FAIL;
    }
    const HRESULT hr = m_Output.Commit();
    // Removes the scratch archive and clears the password; the result of Commit was saved first
    // and is what the caller gets.
    Abandon();
    return hr;
}
