/*
 * Holds the application's printer for the running program, lays it onto QPrinter objects and turns
 * it into bytes and back. RememberPrinter stores a printer's mode and names, and SetupAppPrinter
 * later applies them to a fresh QPrinter, falling back to other printers when the stored one
 * cannot be selected. A paper bin is chosen first and kept in a single slot, which
 * PrintFromChosenBin empties when the job is drawn. For PDF output, NumberJobFile and CJobFile
 * settle the file name before anything is written to it.
 */
#include "docview/print/PrinterRecord.h"

#include "docview/print/PrintDirect.h"
#include "docview/print/PrintQueueModule.h"
#include "platform/LazyModule.h"
#include "platform/UnnamedFile.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <utility>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::print {

namespace {

// Each kind of record starts with its own number, so Parse refuses the bytes of the other kind.
constexpr quint32 kModeMagic = 0x51584D44;  // "QXMD"
constexpr quint32 kNamesMagic = 0x51584E4D; // "QXNM"
constexpr quint16 kVersion = 1;

// Both directions must pass through here: the fixed stream version and byte order keep stored
// records readable whatever Qt version or machine reads them.
QDataStream& Prepare(QDataStream& stream)
{
    stream.setVersion(QDataStream::Qt_6_0);
    stream.setByteOrder(QDataStream::LittleEndian);
    return stream;
}

} // namespace

QByteArray PRINTERMODE::Serialize() const
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // The order and widths must match the reads in Parse. The casts pin each number to 32 bits; a
    // changed layout needs a new kVersion.
    Prepare(out) << kModeMagic << kVersion << qint32(orientation) << qint32(pageSize) << paperWidthMm
                 << paperHeightMm << qint32(resolution) << qint32(copies) << qint32(color);
    return data;
}

std::optional<PRINTERMODE> PRINTERMODE::Parse(const QByteArray& data)
{
    // Reading past the end sets the stream's status and does not throw, so one check after all the
    // reads catches a short record.
    QDataStream in(data);
    Prepare(in);
    quint32 magic = 0;
    quint16 version = 0;
    qint32 orientation = 0, size = 0, resolution = 0, copies = 0, color = 0;
    PRINTERMODE mode;
    in >> magic >> version >> orientation >> size >> mode.paperWidthMm >> mode.paperHeightMm >> resolution >>
        copies >> color;
    // A record from a newer program or a damaged one keeps the printer's own settings.
    if (in.status() != QDataStream::Ok || magic != kModeMagic || version != kVersion)
        return std::nullopt;
    // The paper sizes are tested as "not within range" so that NaN, which fails every comparison,
    // is refused as well. A resolution of 0 is allowed and makes ApplyMode keep the printer's own.
    if ((orientation != 1 && orientation != 2) || size < 0 || size > QPageSize::LastPageSize ||
        resolution < 0 || resolution > 9600 || !(mode.paperWidthMm >= 0 && mode.paperWidthMm < 100000) ||
        !(mode.paperHeightMm >= 0 && mode.paperHeightMm < 100000))
        return std::nullopt;
    mode.orientation = orientation;
    mode.pageSize = static_cast<QPageSize::PageSizeId>(size);
    mode.resolution = resolution;
    // A copy count out of range is corrected, not refused: 0 becomes 1 and 20000 becomes 9999.
    mode.copies = std::clamp<qint32>(copies, 1, 9999);
    mode.color = color ? 1 : 0;
    return mode;
}

QByteArray PRINTERNAMES::Serialize() const
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    Prepare(out) << kNamesMagic << kVersion << printerName << outputFile;
    return data;
}

std::optional<PRINTERNAMES> PRINTERNAMES::Parse(const QByteArray& data)
{
    QDataStream in(data);
    Prepare(in);
    quint32 magic = 0;
    quint16 version = 0;
    PRINTERNAMES names;
    in >> magic >> version >> names.printerName >> names.outputFile;
    if (in.status() != QDataStream::Ok || magic != kNamesMagic || version != kVersion)
        return std::nullopt;
    return names;
}

// One record for the whole process, made on first use. Callers get a reference and change it in
// place.
APPPRINTER& AppPrinter()
{
    static APPPRINTER printer;
    return printer;
}

QString TestPrinterPath()
{
    return qEnvironmentVariable("QUORVEX_TEST_PRINTER");
}

void NumberJobFile(QPrinter& printer)
{
    static int jobs = 0;
    const QString name = printer.outputFileName();
    if (printer.outputFormat() != QPrinter::PdfFormat || !name.contains(QLatin1String("%d")))
        return;
    QString numbered = name;
    // The counter moves only for names that hold the marker: "plan%d.pdf" becomes "plan1.pdf", and
    // the next such job "plan2.pdf". The new name has no marker left, so a second call on the same
    // printer changes nothing.
    printer.setOutputFileName(numbered.replace(QLatin1String("%d"), QString::number(++jobs)));
}

CJobFile::~CJobFile()
{
    if (m_claimed.isEmpty())
        return;
    // The writer puts a finished file in place of the empty one (another file) or fills it: only
    // the empty file made here goes.
    struct stat st {};
    // Device and inode together tell whether the path still leads to the file made by Claim. A
    // file renamed over it has another inode, and a filled one has a size above zero; both stay.
    if (::stat(m_claimed.constData(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode &&
        st.st_size == 0)
        ::unlink(m_claimed.constData());
}

// Reserves a free file name by creating it empty. True also covers the cases with nothing to
// reserve, such as a print queue or an object that already holds a claim; false means that all
// 9999 names are taken.
bool CJobFile::Claim(QPrinter& printer)
{
    const QString chosen = printer.outputFileName();
    if (printer.outputFormat() != QPrinter::PdfFormat || chosen.isEmpty() || !m_claimed.isEmpty())
        return true;
    const qsizetype slash = chosen.lastIndexOf(QLatin1Char('/'));
    qsizetype dot = chosen.lastIndexOf(QLatin1Char('.'));
    // A dot in a folder name, or one that starts the file name, begins no extension: for
    // "/a.b/plan" and "/out/.pdf" the number goes at the end. Otherwise it goes before the
    // extension, as in "/out/plan_2.pdf".
    if (dot <= slash + 1)
        dot = chosen.size();
    constexpr int kMostJobs = 9999;
    for (int job = 1; job <= kMostJobs; ++job) {
        const QString name =
            job == 1 ? chosen : chosen.left(dot) + QLatin1Char('_') + QString::number(job) + chosen.mid(dot);
        const QByteArray path = QFile::encodeName(name);
        // O_EXCL makes the test for an existing file and its creation one step, so two jobs
        // running at once cannot get the same name.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, qx::NewFileMode());
        if (fd < 0) {
            // Only a taken name is worth another number. Any other failure, such as a missing
            // folder, keeps the chosen name and claims nothing, which leaves the error to whoever
            // writes the file.
            if (errno == EEXIST)
                continue;
            return true;
        }
        struct stat st {};
        // Asked of the open descriptor, so the identity is that of the file just made, even if the
        // path changes hands. If this fails, the destructor has no claim and leaves the file
        // alone.
        const bool known = ::fstat(fd, &st) == 0;
        ::close(fd);
        if (known) {
            m_claimed = path;
            m_device = st.st_dev;
            m_inode = st.st_ino;
        }
        printer.setOutputFileName(name);
        return true;
    }
    return false;
}

bool SelectPrinter(QPrinter& printer, const QString& name)
{
    if (name.isEmpty())
        return false;
    // The ending is tested before the queues, so a queue whose name ends in ".pdf" would be taken
    // as a file. When neither fits, the printer is left untouched.
    if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(name);
        return true;
    }
    if (QPrinterInfo::availablePrinterNames().contains(name)) {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(name);
        return true;
    }
    return false;
}

namespace {

void ApplyPaper(QPrinter& printer, const PRINTERPAPER& paper)
{
    // -1 stands for no paper given. The code is a Windows paper number, 9 being A4; one that Qt
    // does not know keeps the printer's paper, but the orientation is still set.
    if (paper.paperCode != -1) {
        const QPageSize::PageSizeId id = QPageSize::id(paper.paperCode);
        if (id != QPageSize::Custom)
            printer.setPageSize(QPageSize(id));
    }
    printer.setPageOrientation(paper.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// The bin chosen for the next job of a queue, until that job is printed.
struct CHOSENBIN {
    // Serves only to recognise the printer by its address and is not followed, so it does no harm
    // if that object is gone.
    const QPrinter* printer = nullptr;
    QString queue;
    QString key;
};

std::optional<CHOSENBIN>& ChosenBin()
{
    static std::optional<CHOSENBIN> chosen;
    return chosen;
}

// The print system's bins: the "media-source" values of a queue, through the print-queue module.
// A PDF file has none.
class CQueueBins : public CPaperBins {
public:
    std::vector<PAPERBIN> Bins(const QPrinter& printer) override
    {
        std::vector<PAPERBIN> bins;
        if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName().isEmpty())
            return bins;
        std::vector<std::pair<QString, QString>> slots;
        // Without the module the list stays empty, and SelectPaperBin then finds no bin.
        if (const auto list =
                qx::LazyModuleFunction<QueueInputSlotsFn>(kPrintQueueModule, kQueueInputSlotsExport))
            list(printer.printerName(), slots);
        for (auto& [key, name] : slots)
            bins.push_back({key, name});
        return bins;
    }
    // Qt's printer offers no way to name a bin of the print system, so the job goes to the queue
    // through the print-queue module, with the bin as the media's source in its job attributes.
    void Select(QPrinter& printer, const PAPERBIN& bin) override
    {
        FeedFromQueueBin(printer, printer.printerName(), bin.key);
    }
};

CPaperBins*& PaperBins()
{
    static CPaperBins* bins = nullptr;
    return bins;
}

} // namespace

void GivePaperToAppPrinter(int orientation, int paperCode)
{
    AppPrinter().paper = PRINTERPAPER{orientation, paperCode};
}

void TakePaperFromAppPrinter(int& orientation, int& paperCode)
{
    // Without a stored mode both arguments keep the values the caller put in.
    const APPPRINTER& app = AppPrinter();
    if (!app.mode)
        return;
    orientation = app.mode->orientation;
    // A paper with no code of its own (a custom size) keeps the stored code.
    if (app.mode->pageSize != QPageSize::Custom)
        if (const int code = QPageSize::windowsId(app.mode->pageSize); code > 0)
            paperCode = code;
}

void SetPaperBins(CPaperBins* bins)
{
    // Not owned: the object must outlive its use here. Null brings back the bins of the print
    // queues.
    PaperBins() = bins;
}

bool SelectPaperBin(QPrinter& printer, const QString& name)
{
    static CQueueBins queues;
    CPaperBins& bins = PaperBins() ? *PaperBins() : queues;
    // Bins are matched by the name shown, exactly, and the first of several equal names wins. When
    // none matches, an earlier choice stays in place.
    for (const PAPERBIN& bin : bins.Bins(printer))
        if (bin.name == name) {
            bins.Select(printer, bin);
            return true;
        }
    return false;
}

void FeedFromQueueBin(const QPrinter& printer, const QString& queue, const QString& key)
{
    ChosenBin() = CHOSENBIN{&printer, queue, key};
}

bool PrintFromChosenBin(QPrinter& printer, const std::function<bool(QPrinter&)>& draw)
{
    // The slot is emptied before anything can fail, so a choice serves one job at most. It is
    // dropped even when this job is on another printer, which then draws directly.
    const std::optional<CHOSENBIN> chosen = std::exchange(ChosenBin(), std::nullopt);
    if (!chosen || chosen->printer != &printer)
        return draw(printer);
    // The pages are drawn as the queue's printer would take them: its paper, margins and resolution.
    QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    const QString file = folder.filePath(QStringLiteral("job.pdf"));
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(file);
    pdf.setResolution(printer.resolution());
    pdf.setFullPage(printer.fullPage());
    pdf.setPageLayout(printer.pageLayout());
    pdf.setColorMode(printer.colorMode());
    pdf.setDocName(printer.docName());
    // The pages go to the PDF printer and not to the caller's, so the callback must draw on the
    // printer it is given. The file lives in the temporary folder, which is removed on return,
    // after the sending is over.
    if (!draw(pdf))
        return false;
    // The source is a member of the job's media collection, "media-col".
    const std::unique_ptr<CRawJobSink> queue =
        OpenQueueJob(chosen->queue, QStringLiteral("application/pdf"),
                     {{QStringLiteral("media-col"), QStringLiteral("{media-source=%1}").arg(chosen->key)}});
    const int copies = std::max(1, printer.copyCount());
    // Copies are sent as separate jobs, since the PDF holds the pages once. Two of three sent
    // counts as failure, as does a queue that cannot be opened.
    return queue && SendFileRaw(*queue, file, copies, printer.docName()) == copies;
}

bool SetupAppPrinter(QPrinter& printer)
{
    const APPPRINTER& app = AppPrinter();
    bool chosen = false;
    // The stored names come first, with the output file ahead of the queue. If that selection
    // fails, say because the queue is gone, the search goes on below.
    if (app.names) {
        if (!app.names->outputFile.isEmpty())
            chosen = SelectPrinter(printer, app.names->outputFile);
        else
            chosen = SelectPrinter(printer, app.names->printerName);
    }
    if (!chosen) {
        const QString test = TestPrinterPath();
        // A test printer that is set but cannot be selected does not fall back to the default one:
        // no printer is chosen then.
        if (!test.isEmpty()) {
            chosen = SelectPrinter(printer, test);
        } else {
            const QPrinterInfo info = QPrinterInfo::defaultPrinter();
            if (!info.isNull())
                chosen = SelectPrinter(printer, info.printerName());
        }
    }
    // A full mode outranks the bare paper given by GivePaperToAppPrinter. With no printer chosen
    // neither is applied, so RunPrintSetup applies the mode itself.
    if (chosen && app.mode)
        ApplyMode(printer, *app.mode);
    else if (chosen && app.paper)
        ApplyPaper(printer, *app.paper);
    return chosen;
}

PRINTERMODE ModeOf(const QPrinter& printer)
{
    PRINTERMODE mode;
    const QPageLayout layout = printer.pageLayout();
    mode.orientation = layout.orientation() == QPageLayout::Landscape ? 2 : 1;
    mode.pageSize = layout.pageSize().id();
    // The millimetres are recorded for every paper, though ApplyMode reads them only for a custom
    // one.
    const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
    mode.paperWidthMm = mm.width();
    mode.paperHeightMm = mm.height();
    mode.resolution = printer.resolution();
    mode.copies = std::max(1, printer.copyCount());
    mode.color = printer.colorMode() == QPrinter::Color ? 1 : 0;
    return mode;
}

PRINTERNAMES NamesOf(const QPrinter& printer)
{
    PRINTERNAMES names;
    // Just one of the two names is filled; SetupAppPrinter tells a file from a queue by outputFile
    // being empty.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        names.outputFile = printer.outputFileName();
    else
        names.printerName = printer.printerName();
    return names;
}

void ApplyMode(QPrinter& printer, const PRINTERMODE& mode)
{
    if (mode.pageSize == QPageSize::Custom) {
        // A custom paper without both measures cannot be built, so the printer keeps the paper it
        // has.
        if (mode.paperWidthMm > 0 && mode.paperHeightMm > 0)
            printer.setPageSize(
                QPageSize(QSizeF(mode.paperWidthMm, mode.paperHeightMm), QPageSize::Millimeter));
    } else {
        printer.setPageSize(QPageSize(mode.pageSize));
    }
    printer.setPageOrientation(mode.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (mode.resolution > 0)
        printer.setResolution(mode.resolution);
    printer.setCopyCount(mode.copies);
    printer.setColorMode(mode.color ? QPrinter::Color : QPrinter::GrayScale);
}

void RememberPrinter(const QPrinter& printer)
{
    // Mode and names are replaced together so that they describe the same printer. From then on
    // SetupAppPrinter passes over any bare paper.
    AppPrinter().mode = ModeOf(printer);
    AppPrinter().names = NamesOf(printer);
}

} // namespace qx::print
