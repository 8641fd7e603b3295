// Which icon every command shows, and what each image of the ribbon's image strips is: a
// freedesktop standard icon name (or one of the breeze theme the program ships over) where one
// fits the command; "qx-" names are the program's own drawings in src/res/icons.
#pragma once

#include <array>
#include <span>

namespace qx::res {

struct CommandIconRow {
    unsigned id;
    const char* name;
};

// One row per command that has an image; a command missing here shows no image.
inline constexpr CommandIconRow kCommandIcons[] = {
    // files
    {57601, "document-open"},
    {32822, "document-open-remote"},
    {33035, "view-refresh"},
    {32797, "document-properties"},
    {32780, "document-save-as"},
    {57602, "document-close"},
    {32934, "document-close"},
    {32788, "window-close"},
    {32952, "go-previous"},
    {32951, "go-next"},
    {33114, "qx-append-pages"},
    {33107, "qx-page-extract"},
    {33115, "qx-pdf-publish"},
    {33110, "document-sign"},
    {57665, "application-exit"},
    // printing and sending
    {57607, "document-print"},
    {57609, "document-print-preview"},
    {57606, "printer"},
    {57605, "document-properties"},
    {32826, "document-print-direct"},
    {33039, "qx-print-region"},
    {32804, "qx-batch-print"},
    {32805, "qx-batch-convert"},
    {33070, "qx-hot-folder"},
    {57612, "mail-send"},
    {33034, "application-pdf"},
    {33069, "application-zip"},
    {33065, "image-jpeg"},
    // zoom, rotation and colours of the view
    {32774, "zoom-in"},
    {32773, "zoom-out"},
    {32785, "zoom-fit-best"},
    {32777, "zoom-fit-width"},
    {33063, "zoom-fit-height"},
    {32776, "zoom-select"},
    {32828, "zoom-previous"},
    {32775, "zoom-original"},
    {32928, "qx-zoom-realtime"},
    {32820, "qx-pan"},
    {32781, "object-rotate-left"},
    {32827, "object-rotate-right"},
    {32870, "object-flip-horizontal"},
    {32869, "object-flip-vertical"},
    {32779, "qx-sketch"},
    {32825, "qx-monochrome"},
    {33032, "qx-greyscale"},
    {33033, "qx-colour"},
    {33105, "qx-view-mode"},
    {33028, "qx-background"},
    {32787, "view-fullscreen"},
    {32812, "qx-magnifier"},
    {32823, "qx-reference"},
    // pages
    {32798, "go-next-view-page"},
    {32799, "go-previous-view-page"},
    {33072, "go-first-view-page"},
    {33073, "go-last-view-page"},
    {33068, "go-jump"},
    // measuring, snapping, copying
    {32967, "qx-measure-length"},
    {32810, "qx-measure-length"},
    {32824, "qx-measure-area"},
    {33050, "qx-measure-rect"},
    {32809, "qx-query"},
    {32960, "qx-snap-center"},
    {32961, "qx-snap-endpoint"},
    {32997, "qx-snap-midpoint"},
    {33083, "qx-snap"},
    {1277, "qx-snap"},
    {33059, "qx-orthogonal"},
    {33003, "qx-drawing-scale"},
    {57634, "edit-copy"},
    {33045, "edit-copy"},
    {33037, "qx-snapshot"},
    {57636, "edit-find"},
    {32959, "qx-extract-text"},
    // compare, overlay, crop
    {32956, "qx-compare"},
    {33077, "document-save"},
    {33113, "configure"},
    {33076, "qx-compare-close"},
    {32968, "qx-overlay"},
    {32969, "configure"},
    {33085, "qx-overlay-close"},
    {33064, "transform-crop"},
    {33061, "qx-crop-select"},
    {33062, "qx-crop-undo"},
    // pens
    {32806, "qx-pen-table"},
    {32807, "qx-pen-table"},
    {32803, "qx-pen-visibility"},
    // markup files and handling
    {32889, "qx-markup-save"},
    {33101, "document-save-as"},
    {32900, "qx-markup-show"},
    {32977, "qx-markup-next"},
    {33044, "document-revert"},
    {32923, "document-import"},
    {33102, "document-export"},
    {32884, "edit-select"},
    {57643, "edit-undo"},
    {32909, "qx-highlight"},
    {32917, "document-properties"},
    {32954, "object-order-front"},
    {32955, "object-order-back"},
    {33104, "edit-copy"},
    {57637, "edit-paste"},
    {32975, "edit-delete"},
    {32905, "qx-markup-colour"},
    {33098, "qx-markup-colour"},
    {33099, "qx-fill-colour"},
    {32890, "qx-line-width"},
    {33100, "qx-line-width"},
    {32950, "qx-line-style"},
    {32908, "qx-fill-style"},
    {32907, "qx-markup-layers"},
    {33052, "configure"},
    {32993, "configure"},
    // markup drawing tools
    {32903, "qx-draw-freehand"},
    {32888, "qx-draw-line"},
    {32886, "qx-draw-rectangle"},
    {32885, "qx-draw-ellipse"},
    {32904, "qx-draw-polygon"},
    {33087, "qx-draw-polyline"},
    {32887, "qx-draw-text"},
    {32974, "qx-draw-cloud"},
    {32989, "qx-draw-note"},
    {32919, "insert-image"},
    {32920, "edit-paste"},
    {32921, "insert-image"},
    {33108, "qx-symbol"},
    {32902, "qx-draw-arrow"},
    {32953, "qx-draw-arrow-text"},
    {33074, "qx-highlight-path"},
    {33095, "audio-volume-high"},
    {33092, "qx-dimension"},
    {33093, "qx-measure-area"},
    {33096, "bookmark-new"},
    {33097, "bookmarks"},
    {33088, "qx-eraser"},
    {33089, "qx-erase-rectangle"},
    {33090, "qx-erase-polygon"},
    // the frame, options and help
    {110, "window"},
    {57650, "window-duplicate"},
    {32786, "configure"},
    {32808, "download"},
    {32971, "help-contextual"},
    {57667, "help-contents"},
    {57664, "help-about"},
};

// An image of a strip: the icon of a command, or a named icon for an image no command owns (the
// drop-down buttons of the application menu, the panels' own image). Empty: an unused image.
struct StripImage {
    unsigned command = 0;
    const char* name = nullptr;
};

struct StripRow {
    int id;
    int size; // pixels
    std::span<const StripImage> images;
};

// The ribbon's panel images and the tab-row buttons.
inline constexpr StripImage kStrip317[17] = {
    {}, {57667}, {}, {110}, {}, {}, {57664}, {}, {32787}, {0, "view-list-icons"},
};
// The application button.
inline constexpr StripImage kStrip318[1] = {{0, "quorvex"}};
// The application menu, small and large.
inline constexpr StripImage kStrip319[15] = {
    {57605},          {57601}, {},      {32780}, {57607}, {57602}, {57609}, {},
    {0, "mail-send"}, {57664}, {32786}, {57665}, {32822}, {33035}, {32797},
};
inline constexpr StripImage kStrip320[24] = {
    {57605}, {57601},          {},      {32780}, {57607}, {57602}, {57609},
    {},      {0, "mail-send"}, {33035}, {32822}, {32797}, {33110}, {0, "qx-batch-print"},
    {32826}, {32804},          {32805}, {},      {33034}, {33069}, {33065},
    {33070}, {57606},          {33115},
};
// The viewing category, large and small.
inline constexpr StripImage kStrip321[18] = {
    {32774}, {32773}, {},      {32785}, {32776}, {32777}, {33063}, {32820}, {},
    {57601}, {32780}, {57607}, {57609}, {32956}, {32823}, {32812}, {32967}, {57634},
};
inline constexpr StripImage kStrip322[39] = {
    {33037}, {57634}, {57636}, {33076}, {32959}, {},      {33039}, {32826}, {32870}, {32869},
    {32781}, {32827}, {32797}, {32952}, {32951}, {57605}, {57607}, {57609}, {33028}, {32928},
    {32828}, {32775}, {32809}, {32824}, {33050}, {33077}, {32960}, {32961}, {32997}, {32798},
    {32799}, {33068}, {32773}, {32774}, {32776}, {32785}, {32779}, {33105}, {33113},
};
// The markup category, large and small.
inline constexpr StripImage kStrip326[20] = {
    {32884}, {32907}, {32903}, {32888}, {32886}, {32885}, {32889}, {32900}, {32977}, {32904},
    {},      {32887}, {},      {33087}, {},      {33088}, {32974}, {32989}, {32919}, {33052},
};
inline constexpr StripImage kStrip327[31] = {
    {32954}, {32955}, {32917}, {},      {},      {33089}, {33090}, {},      {32923}, {57643}, {32907},
    {},      {32902}, {32953}, {},      {33092}, {33093}, {33095}, {33096}, {33097}, {33099}, {33098},
    {32890}, {32950}, {32908}, {32909}, {33044}, {57637}, {33104}, {33074}, {33102},
};
// The tools category, large and small.
inline constexpr StripImage kStrip328[14] = {
    {32804}, {32805}, {},      {32808}, {32806}, {32803}, {33064},
    {32968}, {32786}, {33070}, {33107}, {33110}, {33114}, {33115},
};
inline constexpr StripImage kStrip329[4] = {{33062}, {33061}, {32969}, {33085}};

// The panes' own images: the markup element list and the toolbox (their window icons), the
// Shortcuts bar's page buttons (Explorer, Project, Pages) and the project tree (the project, an
// image no item uses, a file of it or the line that says it has none).
inline constexpr StripImage kPaneIcon259[1] = {{0, "view-list-details"}};
inline constexpr StripImage kPaneIcon262[1] = {{0, "qx-draw-freehand"}};
inline constexpr StripImage kPaneImages265[3] = {
    {0, "system-file-manager"}, {0, "project-development"}, {0, "view-preview"}};
inline constexpr StripImage kPaneImages323[3] = {
    {0, "project-development"}, {0, "dialog-information"}, {0, "text-x-generic"}};

inline constexpr StripRow kStrips[] = {
    {259, 16, kPaneIcon259}, {262, 16, kPaneIcon262}, {265, 24, kPaneImages265}, {323, 16, kPaneImages323},
    {317, 16, kStrip317},    {318, 26, kStrip318},    {319, 16, kStrip319},      {320, 32, kStrip320},
    {321, 32, kStrip321},    {322, 16, kStrip322},    {326, 32, kStrip326},      {327, 16, kStrip327},
    {328, 32, kStrip328},    {329, 16, kStrip329},
};

// The line-width gallery's row images: one per width of the gallery, drawn, not looked up.
inline constexpr int kLineWidthStrip = 332;
inline constexpr std::array<double, 10> kLineWidthRows = {0.25, 0.3, 0.35, 0.5, 0.6, 0.8, 1.0, 1.2, 1.4, 2.0};

} // namespace qx::res
