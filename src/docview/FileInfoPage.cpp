#include "docview/FileInfoPage.h"

#include "app/Settings.h"
#include "docview/InfoList.h"
#include "docview/QuorvexDoc.h"
#include "model/FileTypes.h"
#include "platform/Format.h"
#include "util/PathHelpers.h"
#include "util/controls/SortListCtrl.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTimeZone>
#include <QTreeWidget>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

constexpr double kMmPerInch = 25.4;

// What the file system keeps about the document's file. Only a regular file is opened (and
// without waiting, so a FIFO put in its place cannot hold the sheet); anything else counts as a
// file that cannot be opened.
struct FILEFACTS {
    bool opened = false;
    // The facts could be read from the open file.
    bool read = false;
    std::int64_t size = 0;
    // Invalid where the file system keeps no birth time.
    QDateTime created;
    QDateTime modified;
};

QDateTime UtcTime(const struct statx_timestamp& t)
{
    return QDateTime::fromSecsSinceEpoch(t.tv_sec, QTimeZone::utc());
}

FILEFACTS ReadFileFacts(const QString& path)
{
    FILEFACTS facts;
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return facts;
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return facts;
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_BTIME, &sx) != 0) {
        facts.opened = true;
    } else if (S_ISREG(sx.stx_mode)) {
        facts.opened = true;
        facts.read = true;
        facts.size = static_cast<std::int64_t>(sx.stx_size);
        facts.modified = UtcTime(sx.stx_mtime);
        if (sx.stx_mask & STATX_BTIME)
            facts.created = UtcTime(sx.stx_btime);
    }
    ::close(fd);
    return facts;
}

// The locale's long date and its time, two blanks apart; the time as the file system keeps it.
QString TimeText(const QDateTime& time)
{
    if (!time.isValid())
        return {};
    const QLocale locale;
    return locale.toString(time.date(), QLocale::LongFormat) + QStringLiteral("  ") +
           locale.toString(time, locale.timeFormat(QLocale::LongFormat));
}

} // namespace

CFileInfoPage::CFileInfoPage(CQuorvexDoc* document)
    : CTreePropertyPage("157", QStringLiteral("File Properties"), QStringLiteral("fileinfo.htm")),
      m_pDocument(document)
{
}

QString CFileInfoPage::FileSizeText(std::int64_t size)
{
    const long long bytes = size;
    if (size < 1024)
        return qx::CFormatQ("%lld bytes", bytes);
    if (size < 1048576)
        return qx::CFormatQ("%4.2f KB (%lld bytes)", static_cast<double>(size) / 1024.0, bytes);
    return qx::CFormatQ("%4.2f MB (%lld bytes)", static_cast<double>(size) / 1024.0 / 1024.0, bytes);
}

QString CFileInfoPage::PageSizeText(double widthInches, double heightInches)
{
    const bool metric = theSettings.Metric != 0;
    const double f = metric ? kMmPerInch : 1.0;
    const double w = widthInches * f;
    const double h = heightInches * f;
    if (theSettings.UseUserUnits) {
        const double scale = theSettings.UserUnitScale;
        return qx::CFormatQ("%4.2f x %4.2f ", w * scale, h * scale) + theSettings.UserUnitName;
    }
    QString text = qx::CFormatQ(metric ? "%4.2f x %4.2f mm" : "%4.2f x %4.2f inches", w, h);
    QString paper;
    if (CSettings::GetPaperSizeName(widthInches * kMmPerInch, heightInches * kMmPerInch, paper))
        text += QStringLiteral("  -  ") + paper;
    return text;
}

void CFileInfoPage::OnInitDialog()
{
    // The shared sortable list: a click on a heading sorts the rows by that column's text.
    auto* list = new CSortListCtrl(this);
    m_pList = qx::docview::PlaceInfoList(this, list, kListId);
    list->SetColumnCount(2);
    const RECT rect{0, 0, qx::docview::kInfoListWidth, qx::docview::kInfoListHeight};
    COLUMNINFO column;
    column.widthDenominator = 30;
    column.sortType = 2;
    const std::pair<QString, int> columns[] = {{QStringLiteral("Property"), 10},
                                               {QStringLiteral("Value"), 16}};
    for (const auto& [heading, share] : columns) {
        column.heading = heading;
        column.widthNumerator = share;
        ++column.subItem;
        list->AddColumn(&column, &rect);
    }
    if (!m_pDocument)
        return;
    const auto text = [](int id) { return theSettings.GetUIText(id); };
    const auto row = [this](const QString& label, const QString& value) {
        qx::docview::AddInfoRow(m_pList, {label, value});
    };
    const QString path = m_pDocument->GetPathName();
    row(text(35), m_pDocument->GetFormatName());
    row(text(36), qx::util::FindFileName(path));
    if (!theSettings.HideLocation)
        row(text(37), qx::util::GetFolderPart(path));

    const FILEFACTS facts = ReadFileFacts(path);
    if (facts.opened) {
        row(text(38), facts.read ? FileSizeText(facts.size) : QString());
        row(QString(), QString());
        row(text(39), TimeText(facts.created));
        row(text(40), TimeText(facts.modified));
        row(QString(), QString());
    }

    // The page reaches from its first to its last unit: a 210 mm scan is 210 mm, not one unit more.
    const RECT page = m_pDocument->GetPageRect();
    const double upi = m_pDocument->GetResolution() > 0 ? m_pDocument->GetResolution() : 1.0;
    row(text(41), PageSizeText((page.right - page.left) / upi, (page.bottom - page.top) / upi));
    row(text(42), qx::CFormatQ("%d", m_pDocument->GetPageCount()));
    const int type = m_pDocument->GetFileType();
    if (type != qx::model::FT_HPGL && type != qx::model::FT_DXF && type != qx::model::FT_CGM)
        row(text(43), qx::CFormatQ("%d", m_pDocument->GetRasterResolution()));
    QString description;
    m_pDocument->GetPageDescription(description);
    if (!description.isEmpty())
        row(text(44), description);
    qx::docview::FitInfoColumns(m_pList);
}
