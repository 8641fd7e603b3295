// The PDF module: documents opened and pages drawn by poppler.
#include "readers/pdfps/PdfModule.h"

#include <poppler-qt6.h>

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QVariant>

#include <memory>
#include <mutex>

namespace {

using qx::readers::CPdfDocument;

// poppler's remarks about damaged files would reach stderr on every page; the reader reports
// what failed itself.
void QuietPoppler()
{
    // The error handler is global to the process, so call_once installs it a single time even when
    // several threads open documents.
    static std::once_flag once;
    std::call_once(
        once, [] { Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant()); });
}

class PopplerDocument : public CPdfDocument {
public:
    explicit PopplerDocument(std::unique_ptr<Poppler::Document> document) : m_document(std::move(document)) {}

    bool IsLocked() const override { return m_document->isLocked(); }
    int NumPages() const override { return m_document->numPages(); }
    // The index counts from zero. A failed selection also drops the previous page, after which
    // PageSize is empty and Render returns a null image.
    bool SelectPage(int page) override
    {
        m_page = m_document->page(page);
        return m_page != nullptr;
    }
    // The size is in points, 72 to the inch: 612 points at 300 dpi need 2550 pixels.
    QSizeF PageSize() const override { return m_page ? m_page->pageSizeF() : QSizeF(); }
    QImage Render(int dpi, int w, int h, bool smooth, const std::function<bool(std::int64_t)>* stop,
                  std::int64_t stepsPerQuery) override
    {
        if (!m_page)
            return QImage();
        // Hints stay set on the document, so both are written on every call, whether on or off.
        m_document->setRenderHint(Poppler::Document::Antialiasing, smooth);
        m_document->setRenderHint(Poppler::Document::TextAntialiasing, smooth);
        if (!stop)
            return m_page->renderToImage(dpi, dpi, 0, 0, w, h);
        // The callback is a plain function pointer and cannot capture, so the query and its step
        // count wait in members and the closure carries this as an integer. Two renders of one
        // document must therefore not overlap.
        m_steps = stepsPerQuery;
        m_stop = stop;
        const auto shouldStop = [](const QVariant& closure) {
            auto* self = reinterpret_cast<const PopplerDocument*>(closure.value<quintptr>());
            return (*self->m_stop)(self->m_steps);
        };
        return m_page->renderToImage(dpi, dpi, 0, 0, w, h, Poppler::Page::Rotate0, nullptr, nullptr,
                                     shouldStop, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    }

private:
    std::unique_ptr<Poppler::Document> m_document;
    // Declared after the document so that it is destroyed first.
    std::unique_ptr<Poppler::Page> m_page;
    const std::function<bool(std::int64_t)>* m_stop = nullptr;
    std::int64_t m_steps = 0;
};

} // namespace

extern "C" __attribute__((visibility("default"))) CPdfDocument*
qxOpenPdf(const QString& path, std::span<const std::uint8_t> bytes, QIODevice* device)
{
    QuietPoppler();
    // A device wins over bytes, and bytes over the path. QByteArray copies the bytes, but a device
    // must outlive the document.
    std::unique_ptr<Poppler::Document> document =
        device ? Poppler::Document::load(device)
        : bytes.empty()
            ? Poppler::Document::load(path)
            : Poppler::Document::loadFromData(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<qsizetype>(bytes.size())));
    // The caller owns the result, which may still be locked.
    return document ? new PopplerDocument(std::move(document)) : nullptr;
}
