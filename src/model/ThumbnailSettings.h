// Page thumbnails that exporters may ask for: whether to make them and their size. Read once at
// start-up from the profile section "Graphics" and written back when the main frame closes.
#pragma once

namespace qx::model {

struct THUMBNAILSETTINGS {
    int enabled = 1; // "thumbs"
    int size = 320;  // "thumbsize", pixels
};

// The application-wide values.
THUMBNAILSETTINGS& PageThumbnails();
void LoadThumbnailSettings();
void SaveThumbnailSettings();

} // namespace qx::model
