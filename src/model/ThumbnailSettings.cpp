/*
 * Moves the page thumbnail values between one shared in-memory instance and the user's profile:
 * loading overwrites that instance, and saving writes out what it then holds.
 */
#include "model/ThumbnailSettings.h"

#include "platform/ProfileStore.h"

namespace qx::model {

namespace {
const QString kSection = QStringLiteral("Graphics");
const QString kEnabled = QStringLiteral("thumbs");
const QString kSize = QStringLiteral("thumbsize");
} // namespace

THUMBNAILSETTINGS& PageThumbnails()
{
    static THUMBNAILSETTINGS values;
    return values;
}

void LoadThumbnailSettings()
{
    THUMBNAILSETTINGS& t = PageThumbnails();
    // These fallbacks, 1 and 320, repeat the struct's initial values, so change both together.
    t.enabled = qx::Profile().GetProfileInt(kSection, kEnabled, 1);
    t.size = qx::Profile().GetProfileInt(kSection, kSize, 320);
}

void SaveThumbnailSettings()
{
    const THUMBNAILSETTINGS& t = PageThumbnails();
    qx::Profile().WriteProfileInt(kSection, kEnabled, t.enabled);
    qx::Profile().WriteProfileInt(kSection, kSize, t.size);
}

} // namespace qx::model
