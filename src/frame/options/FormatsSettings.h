// "Format Settings" of the export pages: the PDF standard, TIFF compressions and byte order,
// JPEG and JPEG 2000 quality.
#pragma once

#include "frame/options/OptionPage.h"

#include <span>

class QComboBox;

namespace qx::options {

class CFormatsSettings : public COptionPage {
    Q_OBJECT
public:
    explicit CFormatsSettings(QWidget* parent = nullptr);

    // 0 none, 1 PDF/A-2B.
    void SetPdfStandard(int v) { m_nPdfStandard = v; }
    int GetPdfStandard() const { return m_nPdfStandard; }
    // TIFF compression codes: 1 none, 3 and 4 CCITT Group 3 and 4, 5 LZW, 32773 PackBits.
    void SetTiffMonoCompression(int v) { m_nTiffMono = v; }
    int GetTiffMonoCompression() const { return m_nTiffMono; }
    void SetTiffColorCompression(int v) { m_nTiffColor = v; }
    int GetTiffColorCompression() const { return m_nTiffColor; }
    void SetIntelTiff(BOOL v) { m_bIntelTiff = v; }
    BOOL GetIntelTiff() const { return m_bIntelTiff; }
    void SetJpegQuality(int v) { m_nJpegQuality = v; }
    int GetJpegQuality() const { return m_nJpegQuality; }
    void SetJpeg2000Level(int v) { m_nJpeg2000Level = v; }
    int GetJpeg2000Level() const { return m_nJpeg2000Level; }

    void OnOK() override;

protected:
    void OnInitDialog() override;
    std::vector<qx::util::OPTIONBINDING> Bindings() override;

private:
    int m_nPdfStandard = 0;
    int m_nTiffMono = 0;
    int m_nTiffColor = 0;
    int m_bIntelTiff = 0;
    int m_nJpegQuality = 0;
    int m_nJpeg2000Level = 0;

    QComboBox* m_pPdf = nullptr;
    QComboBox* m_pMono = nullptr;
    QComboBox* m_pColor = nullptr;
};

} // namespace qx::options
