#include "model/ConversionLog.h"

#include "model/Zuvezed.h"
#include "platform/Format.h"
#include "platform/RunInputs.h"
#include "platform/UnnamedFile.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr double kMillimetresPerInch = 25.4;

} // namespace

CConversionLog::CConversionLog(bool inches) : m_bInches(inches) {}

CConversionLog::CConversionLog(std::FILE* borrowed, bool inches) : m_pFile(borrowed), m_bInches(inches) {}

CConversionLog::~CConversionLog()
{
    Close();
}

bool CConversionLog::Open(const QString& outputPath)
{
    Discard();
    // A log name that is an input or a FIFO or device is left alone: the conversion goes on
    // without a log.
    if (qx::CheckOutputPath(outputPath + QStringLiteral(".log")).Refused())
        return false;
    m_Name = QFile::encodeName(outputPath + QStringLiteral(".log"));
    // Like the output, the log has no name until it is complete: a run killed midway leaves
    // neither.
    if (const int fd = qx::OpenUnnamedFile(m_Name); fd >= 0) {
        ::fchmod(fd, qx::NewFileMode());
        m_pFile = ::fdopen(fd, "wb");
        if (!m_pFile)
            ::close(fd);
        m_bUnnamed = m_pFile != nullptr;
    }
    if (!m_pFile)
        m_pFile = std::fopen(m_Name.constData(), "wb");
    m_bOwned = m_pFile != nullptr;
    return m_pFile != nullptr;
}

void CConversionLog::Close()
{
    if (m_pFile && m_bOwned) {
        const bool complete = std::fflush(m_pFile) == 0;
        // A worker that names its outputs together names the log with them, after the output.
        if (m_bUnnamed && complete && qx::HoldingFinishedFiles()) {
            qx::HoldFinishedFile(m_pFile, m_Name);
        } else {
            if (m_bUnnamed && complete)
                qx::NameUnnamedFile(::fileno(m_pFile), m_Name);
            std::fclose(m_pFile);
        }
    }
    m_pFile = nullptr;
    m_bOwned = false;
    m_bUnnamed = false;
}

void CConversionLog::Discard()
{
    if (m_pFile && m_bOwned) {
        std::fclose(m_pFile);
        if (!m_bUnnamed)
            ::unlink(m_Name.constData());
    }
    m_pFile = nullptr;
    m_bOwned = false;
    m_bUnnamed = false;
}

void CConversionLog::Put(const std::string& text)
{
    // A log that cannot be written is only a missing log: the conversion does not depend on it.
    if (m_pFile)
        std::fwrite(text.data(), 1, text.size(), m_pFile);
}

void CConversionLog::WriteCommon(int pages, const CZuvezed& model)
{
    Put(qx::CFormat("[common]\r\npages=%d\r\nunits=%s\r\n", pages, m_bInches ? "inch" : "mm"));
    // A page the reader refused is blank in the output; the log says why, once per file.
    if (model.GetLoadFailure().Failed())
        Put(qx::CFormat("failure=%s\r\n",
                        qx::model::DescribeReadFailure(model.GetLoadFailure()).toUtf8().constData()));
    WriteSeparator();
}

void CConversionLog::WriteNote(const std::string& text)
{
    Put("Note=" + text + "\r\n");
}

void CConversionLog::WriteSeparator()
{
    Put("\r\n");
}

void CConversionLog::WritePage(int number, const QString& fileName, const CZuvezed& model,
                               double inputWidthInches, double inputHeightInches, double outputWidthInches,
                               double outputHeightInches, bool perFile)
{
    const double f = m_bInches ? 1.0 : kMillimetresPerInch;
    // Paths go out as the file system spells them (UTF-8 here).
    Put(qx::CFormat("[page_%d]\r\nFilename=%s\r\n", number, QFile::encodeName(fileName).constData()));
    if (model.IsRaster()) {
        Put(qx::CFormat("BitsPerPixel=%d\r\n", model.GetBitsPerPixel()));
        Put(qx::CFormat("Resolution=%d\r\n", model.GetResolution()));
    }
    Put(qx::CFormat("Width_input=%2.4f\r\nHeight_input=%2.4f\r\n", inputWidthInches * f,
                    inputHeightInches * f));
    Put(qx::CFormat("Width_output=%2.4f\r\nHeight_output=%2.4f\r\n", outputWidthInches * f,
                    outputHeightInches * f));
    if (perFile)
        WriteSeparator();
}

namespace qx::model {

QString PageFileName(const QString& outputPath, int pageNumber)
{
    const int slash = int(outputPath.lastIndexOf(QLatin1Char('/')));
    const int dot = int(outputPath.lastIndexOf(QLatin1Char('.')));
    const QString number = QString::fromStdString(qx::CFormat("_%03d", pageNumber));
    QString name = outputPath;
    if (dot > slash + 1)
        name.insert(dot, number);
    else
        name += number;
    return name;
}

void WritePerFileLogCommon(std::FILE* log, const CZuvezed& model, int pageCount, bool inches)
{
    CConversionLog writer(log, inches);
    writer.WriteCommon(pageCount, model);
}

void WritePerFileLogPage(std::FILE* log, const CZuvezed& model, int page, const QString& outputPath,
                         double deviceWidth, double deviceHeight, int unitsPerInch, bool inches)
{
    CConversionLog writer(log, inches);
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    model.GetPageExtents(page, minX, minY, maxX, maxY);
    const double upi = model.GetUnitsPerInch() > 0 ? model.GetUnitsPerInch() : 1016.0;
    const double out = unitsPerInch > 0 ? unitsPerInch : 1.0;
    writer.WritePage(page + 1, PageFileName(outputPath, page + 1), model, (double(maxX) + 1.0) / upi,
                     (double(maxY) + 1.0) / upi, deviceWidth / out, deviceHeight / out, true);
}

} // namespace qx::model
