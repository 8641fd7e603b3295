// The placement of a zoomed page in a scrolled window and the conversions between client pixels
// and drawing units. Plain arithmetic without allocation: the conversions run on every mouse
// move. The renderer applies the same transform when it draws the page (rotation about the
// page's centre, then mirror and flip), so a point converted one way and back lands on itself
// within one pixel.
#pragma once

namespace qx::docview {

struct ViewTransform {
    int pageWidth = 0; // W, H: the current page in drawing units
    int pageHeight = 0;
    double zoom = 0;     // pixels per drawing unit
    double rotation = 0; // degrees
    bool mirror = false;
    bool flip = false;
    int scrollX = 0; // scroll position, pixels
    int scrollY = 0;
    int offsetX = 0; // centring offsets, pixels
    int offsetY = 0;

    friend bool operator==(const ViewTransform&, const ViewTransform&) = default;

    // The page as laid out after rotation, drawing units (Wr, Hr).
    void RotatedPageSize(double& width, double& height) const;
    // The zoomed page in pixels: truncate(Wr x z + 0.9) by truncate(Hr x z + 0.9).
    void ZoomedPageSize(int& cx, int& cy) const;
    // A page narrower (shorter) than the client area is centred in it.
    void UpdateCentring(int clientWidth, int clientHeight);

    // Layout pixel (client point + scroll - centring) to drawing units, untruncated.
    void LayoutToDrawing(double u, double v, double& x, double& y) const;
    // Client pixel to drawing units, truncated.
    void ClientToDrawing(int& x, int& y) const;
    // Drawing units to pixels: window-relative client pixels, or the scrolled coordinates the
    // paint device draws in.
    void DrawingToClient(int& x, int& y, bool windowRelative) const;
};

} // namespace qx::docview
