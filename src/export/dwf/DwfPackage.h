// A DWF 6 package: the text "(DWF V06.00)" followed by a ZIP archive of manifest.xml, the
// global section's descriptor and, per page, its descriptor and resources. The archive is built
// in a private temporary file and the package only takes its final name in Finish, complete.
#pragma once

#include "export/OutputFile.h"
#include "export/dwf/ZipWriter.h"
#include "platform/Types.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

struct DwfResource {
    QString role;
    QString mime;
    QString extension;
    QByteArray bytes;
    bool graphic = false; // carries extents and transform
};

struct DwfPage {
    QString title;
    QString sourceName;
    double width = 0;
    double height = 0;
    QString units;
    double scale = 0; // paper units per stream unit
    std::vector<DwfResource> resources;
};

class CDwfPackage {
public:
    CDwfPackage();
    ~CDwfPackage();
    CDwfPackage(const CDwfPackage&) = delete;
    CDwfPackage& operator=(const CDwfPackage&) = delete;

    // E_FAIL when the output or the archive cannot be created. password (UTF-8) empty: entries
    // unencrypted; else every entry gets the traditional ZIP encryption.
    HRESULT Open(const QString& path, const QByteArray& password, bool compressGraphics);
    // Stores a finished page; its section name is returned (for bookmark addresses).
    HRESULT AddPage(const DwfPage& page, QString& sectionName);
    // The global section's bookmark to a page.
    void SetBookmark(const QString& title, const QString& sectionName);
    // Writes manifest and global descriptor, closes the archive and gives the package its name.
    HRESULT Finish();
    // Leaves nothing behind.
    void Abandon();

    static QString NewObjectId();

private:
    HRESULT AddEntry(const QString& name, const QByteArray& bytes, bool compress);

    std::unique_ptr<qx::exporter::CZipWriter> m_pZip;
    QString m_strZipPath;
    COutputFile m_Output;
    QByteArray m_Password;
    bool m_bCompressGraphics = true;
    bool m_bFailed = false;
    struct SectionEntry {
        QString name, title, objectId, descriptor;
    };
    std::vector<SectionEntry> m_Sections;
    QString m_strBookmarkTitle, m_strBookmarkSection;
};
