// The conversion log: a small INI-style text beside a converted file (its name with ".log"
// appended) telling, per page, the file written, the input and output sizes and, for raster
// inputs, depth and resolution. Lines end with CR LF; lengths are in the log unit ("mm" or
// "inch"). No part of the program reads it back.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>

class CZuvezed;

class CConversionLog {
public:
    // Lengths in inches, or else millimetres.
    explicit CConversionLog(bool inches);
    // Writes into a log the conversion command opened; Close leaves it open.
    CConversionLog(std::FILE* borrowed, bool inches);
    ~CConversionLog();
    CConversionLog(const CConversionLog&) = delete;
    CConversionLog& operator=(const CConversionLog&) = delete;

    // Creates "<output path>.log" anew; false when it cannot be made (the conversion then goes
    // on without a log). The log takes its name, replacing an older log, at Close. A log still
    // open from before is dropped, not named.
    bool Open(const QString& outputPath);
    bool IsOpen() const { return m_pFile != nullptr; }
    // The open log's stream (null when none is open), for notes written after the replay.
    std::FILE* Stream() const { return m_pFile; }
    void Close();
    // Closes the log without giving it its name: the output it describes was not written. Where
    // the file system has no unnamed files the log had its name from the start, and loses it.
    void Discard();
    void SetInches(bool inches) { m_bInches = inches; }

    // "[common]", the page count and the unit, then the separator. When the reading of the input
    // failed, its cause follows the unit ("failure=truncated: pixel rows end early").
    void WriteCommon(int pages, const CZuvezed& model);
    void WriteSeparator();
    // "[page_n]" with the file written, the raster lines of a raster input, and the sizes given
    // in inches. The per-file form of the conversion commands ends with an empty line.
    void WritePage(int number, const QString& fileName, const CZuvezed& model, double inputWidthInches,
                   double inputHeightInches, double outputWidthInches, double outputHeightInches,
                   bool perFile);

    // "Note=<text>": something of the page was written in a simpler form than the drawing asks.
    void WriteNote(const std::string& text);

private:
    void Put(const std::string& text);

    std::FILE* m_pFile = nullptr;
    QByteArray m_Name;
    bool m_bOwned = false;
    bool m_bUnnamed = false;
    bool m_bInches = false;
};

namespace qx::model {

// The file of page n (1-based) of a one-file-per-page conversion: "_%03d" before the extension
// of the file name, or at its end when it has none.
QString PageFileName(const QString& outputPath, int pageNumber);

// What the conversion commands write into their own open log for a one-file-per-page
// conversion: the common section (once, before the first page) and the section of one page.
// deviceWidth and deviceHeight are the page's extent on the device, in its units.
void WritePerFileLogCommon(std::FILE* log, const CZuvezed& model, int pageCount, bool inches);
void WritePerFileLogPage(std::FILE* log, const CZuvezed& model, int page, const QString& outputPath,
                         double deviceWidth, double deviceHeight, int unitsPerInch, bool inches);

} // namespace qx::model
