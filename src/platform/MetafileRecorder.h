// Recording of drawing calls as Windows metafile records: an enhanced metafile (EMF) or a
// standard Windows metafile (WMF), built in memory from the public record layouts. The calls are
// those of a device context: pens, solid and null brushes, moves and lines, polylines, polygons,
// ellipses, rectangles, raster operation and fill mode, stretched DIBs, and (EMF only) a blit that
// leaves one colour transparent. Object handles are small numbers the recorder hands out; a
// deleted handle's slot is used again, as a metafile player expects.
#pragma once

#include "platform/PackedDib.h"
#include "platform/Types.h"

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace qx {

class MetafileRecorder {
public:
    virtual ~MetafileRecorder() = default;

    // Object handles; 0 when the object could not be made.
    virtual std::uint32_t CreatePen(int style, int width, COLORREF colour) = 0;
    virtual std::uint32_t CreateSolidBrush(COLORREF colour) = 0;
    // The brush that fills nothing.
    virtual std::uint32_t NullBrush() = 0;
    virtual void SelectObject(std::uint32_t handle) = 0;
    virtual void DeleteObject(std::uint32_t handle) = 0;
    // Selects what a fresh device context had before the caller's own pen and brush.
    virtual void SelectDefaultObjects() = 0;

    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    virtual void Polyline(const POINT* points, int count) = 0;
    virtual void Polygon(const POINT* points, int count) = 0;
    virtual void PolyPolygon(const POINT* points, const int* counts, int polygonCount) = 0;
    virtual void Ellipse(int left, int top, int right, int bottom) = 0;
    virtual void Rectangle(int left, int top, int right, int bottom) = 0;
    virtual void SetROP2(int rop2) = 0;
    virtual void SetPolyFillMode(int mode) = 0;
    virtual void SetStretchBltMode(int mode) = 0;
    // The whole picture stretched to (x, y, width, height).
    virtual void StretchDIBits(int x, int y, int width, int height, const DibView& picture, DWORD rop) = 0;
    // The picture at (x, y, width, height) with the key colour left out; false where the format has
    // no such record.
    virtual bool TransparentBlt(int x, int y, int width, int height, const DibView& picture,
                                COLORREF key) = 0;

    // The finished metafile's bytes (header counts filled in); the recorder takes no more calls.
    virtual std::vector<std::uint8_t> Finish() = 0;
};

// An enhanced metafile: frame in 0.01 mm, the reference device's size in pixels and millimetres,
// and the description (UTF-16, its NULs included).
class EmfRecorder : public MetafileRecorder {
public:
    EmfRecorder(RECT frame, SIZE devicePixels, SIZE deviceMillimetres, const std::u16string& description);

    void SetMapMode(int mode);
    void SetWindowExt(int width, int height);
    void SetViewportExt(int width, int height);

    std::uint32_t CreatePen(int style, int width, COLORREF colour) override;
    std::uint32_t CreateSolidBrush(COLORREF colour) override;
    std::uint32_t NullBrush() override;
    void SelectObject(std::uint32_t handle) override;
    void DeleteObject(std::uint32_t handle) override;
    void SelectDefaultObjects() override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Polyline(const POINT* points, int count) override;
    void Polygon(const POINT* points, int count) override;
    void PolyPolygon(const POINT* points, const int* counts, int polygonCount) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void SetROP2(int rop2) override;
    void SetPolyFillMode(int mode) override;
    void SetStretchBltMode(int mode) override;
    void StretchDIBits(int x, int y, int width, int height, const DibView& picture, DWORD rop) override;
    bool TransparentBlt(int x, int y, int width, int height, const DibView& picture, COLORREF key) override;
    std::vector<std::uint8_t> Finish() override;

private:
    void Record(std::uint32_t type, const std::vector<std::uint32_t>& words);
    // The size of the header record, description included: Finish writes it into room kept
    // at the start.
    std::uint32_t HeaderRecordSize() const;
    std::uint32_t NewHandle();
    void Points(std::uint32_t type, const POINT* points, int count, const int* counts, int polygonCount);

    std::vector<std::uint8_t> m_Bytes;
    std::uint32_t m_nRecords = 0;
    std::vector<bool> m_Handles; // slot 0 is the metafile's own
    RECT m_Frame;
    SIZE m_DevicePixels;
    SIZE m_DeviceMillimetres;
    std::u16string m_Description;
};

// A standard Windows metafile (the part after a placeable header): 16-bit coordinates, objects in
// an object table without stock objects.
class WmfRecorder : public MetafileRecorder {
public:
    WmfRecorder();

    std::uint32_t CreatePen(int style, int width, COLORREF colour) override;
    std::uint32_t CreateSolidBrush(COLORREF colour) override;
    std::uint32_t NullBrush() override;
    void SelectObject(std::uint32_t handle) override;
    void DeleteObject(std::uint32_t handle) override;
    void SelectDefaultObjects() override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Polyline(const POINT* points, int count) override;
    void Polygon(const POINT* points, int count) override;
    void PolyPolygon(const POINT* points, const int* counts, int polygonCount) override;
    void Ellipse(int left, int top, int right, int bottom) override;
    void Rectangle(int left, int top, int right, int bottom) override;
    void SetROP2(int rop2) override;
    void SetPolyFillMode(int mode) override;
    void SetStretchBltMode(int mode) override;
    void StretchDIBits(int x, int y, int width, int height, const DibView& picture, DWORD rop) override;
    bool TransparentBlt(int x, int y, int width, int height, const DibView& picture, COLORREF key) override;
    std::vector<std::uint8_t> Finish() override;

private:
    // A record of 16-bit parameters (and the raw bytes that follow them, for a DIB: its header
    // and its rows, which need not lie together).
    void Record(std::uint16_t function, const std::vector<std::uint16_t>& words,
                std::initializer_list<std::span<const std::uint8_t>> extra = {});
    std::uint32_t NewObject();

    std::vector<std::uint8_t> m_Bytes;
    std::uint32_t m_nMaxRecord = 0;
    std::vector<bool> m_Objects;
};

} // namespace qx
