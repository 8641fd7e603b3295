// A paint device that writes what a painter draws on it straight into a PDF file, page by page:
// paths with their pens and brushes, pictures, texture fills and text (as outlines, with the text
// itself kept invisible over them so that it can be searched and copied). The page content is
// compressed on other cores while the painter goes on, and no page is held in memory, so a page of
// millions of strokes costs little more than writing them. The file only takes its name when it
// was finished; a job that is discarded leaves nothing and an older file of the name as it was.
//
// The device has the geometry of a printer with the given paper: its pixels are the resolution's,
// its origin the corner of the printable area (or of the paper with fullPage), so that whatever
// draws a printed page draws it here unchanged.
#pragma once

#include <QPageLayout>
#include <QPaintDevice>
#include <QString>

#include <memory>

class CPdfPaintDevice : public QPaintDevice {
public:
    CPdfPaintDevice(const QPageLayout& layout, int resolution, bool fullPage = false);
    ~CPdfPaintDevice() override;
    CPdfPaintDevice(const CPdfPaintDevice&) = delete;
    CPdfPaintDevice& operator=(const CPdfPaintDevice&) = delete;

    // The document's title in the file's information.
    void SetTitle(const QString& title);
    // Creates the unfinished file; false when the name is refused or the folder takes no file.
    // Call before a painter begins on the device.
    bool Open(const QString& path);
    // Ends the page being drawn and starts the next one.
    bool NewPage();
    // Writes the end of the file and gives it its name; call after the painter has ended.
    // False (and nothing under the name) when any write failed.
    bool Finish();
    // Drops the unfinished file.
    void Discard();

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    class Engine;
    std::unique_ptr<Engine> m_engine;
    QPageLayout m_layout;
    int m_nResolution;
    bool m_bFullPage;
    QString m_strTitle;
};
