// The program's printer: which queue it prints to and the settings it prints with (paper,
// orientation, resolution, copies, colour). The records are our own, versioned, so the printer
// chosen in one run can be stored in the profile ("Printer Defaults") and restored in the next.
#pragma once

#include <QByteArray>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QPrinter;

namespace qx::print {

// The settings part of a printer ("DevMode").
struct PRINTERMODE {
    int orientation = 1; // 1 portrait, 2 landscape
    QPageSize::PageSizeId pageSize = QPageSize::A4;
    double paperWidthMm = 0; // a custom paper when pageSize is Custom
    double paperHeightMm = 0;
    int resolution = 0; // dots per inch; 0 keeps the printer's
    int copies = 1;
    int color = 1; // 1 colour, 0 greys

    QByteArray Serialize() const;
    static std::optional<PRINTERMODE> Parse(const QByteArray& data);
    friend bool operator==(const PRINTERMODE&, const PRINTERMODE&) = default;
};

// The names part ("DevNames"): a print queue, or a PDF file when the printer writes PDF.
struct PRINTERNAMES {
    QString printerName;
    QString outputFile;

    QByteArray Serialize() const;
    static std::optional<PRINTERNAMES> Parse(const QByteArray& data);
    friend bool operator==(const PRINTERNAMES&, const PRINTERNAMES&) = default;
};

// The paper the profile gives the default printer: orientation (1 portrait, 2 landscape) and a
// paper code (-1 keeps the printer's own).
struct PRINTERPAPER {
    int orientation = 1;
    int paperCode = -1;
};

// The application's printer records; none until a printer was chosen or restored. Until then
// the default printer prints on the paper the profile gave it.
struct APPPRINTER {
    std::optional<PRINTERMODE> mode;
    std::optional<PRINTERNAMES> names;
    std::optional<PRINTERPAPER> paper;
};
APPPRINTER& AppPrinter();

// The stored orientation and paper code go to the default printer when the window is made,
// and come back from the application's printer when it goes: a printer chosen since gives its
// own, else they stay as they were.
void GivePaperToAppPrinter(int orientation, int paperCode);
void TakePaperFromAppPrinter(int& orientation, int& paperCode);

// A paper bin (input slot) of a printer: the key the print system takes and the name it shows.
struct PAPERBIN {
    QString key;
    QString name;
};
// The bins of printers and the choice of one. The print system answers unless a test puts a
// printer of its own in its place.
class CPaperBins {
public:
    virtual ~CPaperBins() = default;
    virtual std::vector<PAPERBIN> Bins(const QPrinter& printer) = 0;
    virtual void Select(QPrinter& printer, const PAPERBIN& bin) = 0;
};
// Null gives the print system back.
void SetPaperBins(CPaperBins* bins);
// Feeds the printer from the first of its bins whose name is `name` (case counts). A printer
// without such a bin keeps its own; false then.
bool SelectPaperBin(QPrinter& printer, const QString& name);
// The next job printed on `printer` goes to the CUPS queue `queue` (a name or an ipp:// address),
// fed from its bin `key`.
void FeedFromQueueBin(const QPrinter& printer, const QString& queue, const QString& key);
// Prints a job with `draw`. When a bin of the print system was selected for this printer, the
// pages are drawn into a PDF file of the printer's page layout and resolution, which goes to the
// queue as its own job with the bin as the source of its media, copy by copy; otherwise `draw` prints
// straight to the printer. True when the pages were drawn and every copy was handed over.
bool PrintFromChosenBin(QPrinter& printer, const std::function<bool(QPrinter&)>& draw);

// The PDF file tests print to instead of the system's default queue (QUORVEX_TEST_PRINTER).
// A "%d" in it stands for the job's number, so that a run of many jobs keeps each one.
QString TestPrinterPath();
// A job is starting on the printer: a PDF file name holding "%d" gets the next job number there
// (1 for the first job of the run). The number is put in as text: the name is no format.
void NumberJobFile(QPrinter& printer);

// The PDF file of a job printed without the print dialog: the printer's file name while no file
// has it, else the first free one of name_2.pdf, name_3.pdf, ... A batch, a hot folder or a
// print without the dialog thus keeps every job, and never writes over a file from before that
// nobody chose for this job. The name is taken by making the file, empty, so that two jobs
// running at once never share one; a job that ends without writing it leaves no empty file.
class CJobFile {
public:
    CJobFile() = default;
    CJobFile(const CJobFile&) = delete;
    CJobFile& operator=(const CJobFile&) = delete;
    ~CJobFile();
    // Points a printer that writes a PDF file at a name of its own. False when every numbered
    // name is taken; a folder that takes no new file is left for the writer to report.
    bool Claim(QPrinter& printer);

private:
    QByteArray m_claimed;
    unsigned long long m_device = 0;
    unsigned long long m_inode = 0;
};

// Sets the printer up as the application's printer: its records when there are, else the
// default queue (or the test printer's PDF file). FALSE when there is no printer at all.
bool SetupAppPrinter(QPrinter& printer);
// What a print is told when there is no printer at all.
inline const QString kTextNoPrinter = QStringLiteral("There is no printer installed.");
// Points the printer at a named queue; a name that is a path ending in ".pdf", or any name when
// no queue of that name exists but the test printer is set, writes PDF there. FALSE when the
// name names nothing.
bool SelectPrinter(QPrinter& printer, const QString& name);
// The records that describe the printer's present state.
PRINTERMODE ModeOf(const QPrinter& printer);
PRINTERNAMES NamesOf(const QPrinter& printer);
void ApplyMode(QPrinter& printer, const PRINTERMODE& mode);
// Stores the printer as the application's printer (after an interactive print).
void RememberPrinter(const QPrinter& printer);

} // namespace qx::print
