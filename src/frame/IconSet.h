// The program's icons: one per command with an image, the images of the ribbon's strips, the
// application icon, and the light or dark set they are drawn from.
#pragma once

#include <QIcon>

namespace qx::frame {

// The icon of a command; a null icon for a command without an image.
QIcon CommandIcon(unsigned commandId);
// Image `index` of a ribbon image strip; a null icon for an unused image or an unknown strip.
QIcon StripIcon(int stripId, int index);
// The application's own icon (the frame, document windows, the desktop entry).
QIcon AppIcon();
// The icon theme's name for a command ("document-open", "qx-draw-line"), empty when it has none.
QString CommandIconName(unsigned commandId);
// Draws every icon from the dark set (light ink) or the light set. Icons handed out before follow.
void SetDarkIcons(bool dark);
// A run that shows no window asks for no icons: every function here then hands out null icons
// without looking through the icon themes.
void SetIconsWanted(bool wanted);
bool IconsWanted();

} // namespace qx::frame
