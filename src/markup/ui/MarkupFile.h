// The markup Options page "File": the markup file extension, the default markup file and the
// version of the binary markup file written on save. Its owner fills it before the sheet runs
// and copies the values back after OK.
#pragma once

#include "util/controls/TreePropertySheet.h"

#include <QString>

class CBCGPMyEdit;
class QComboBox;
class QLineEdit;

class CMarkupFile : public qx::util::CTreePropertyPage {
    Q_OBJECT
public:
    static constexpr int kExtensionId = 1245;
    static constexpr int kDefaultFileId = 1252;
    static constexpr int kSaveFormatId = 1149;

    explicit CMarkupFile(QWidget* parent = nullptr);

    void SetExtension(const QString& extension) { m_strExtension = extension; }
    void SetDefaultFile(const QString& file) { m_strDefaultFile = file; }
    void SetSaveFormat(int format) { m_nSaveFormat = format; }
    const QString& GetExtension() const { return m_strExtension; }
    const QString& GetDefaultFile() const { return m_strDefaultFile; }
    void GetSaveFormat(int* format) const { *format = m_nSaveFormat; }

    // The sheet ended with OK: the shown values become the page's values.
    void OnOK();

protected:
    void OnInitDialog() override;

private:
    QString m_strDefaultFile;
    QString m_strExtension;
    CBCGPMyEdit* m_wndBrowse = nullptr;
    QComboBox* m_wndFormat = nullptr;
    QLineEdit* m_pExtension = nullptr;
    int m_nSaveFormat = 10;
};
