// A colour picker button: a grid of named colours, an automatic choice ("keep the drawing's
// colour") and "More Colors..." for the full colour dialog. The pen table and the watermark page
// use it.
#pragma once

#include "util/StandardColors.h"
#include "platform/Types.h"

#include <QColor>
#include <QSize>
#include <QToolButton>
#include <span>

class QMenu;

namespace qx::util {

// A COLORREF (0x00BBGGRR) as Qt's colour.
QColor ColorRefToQColor(COLORREF color);

class CColorButton : public QToolButton {
    Q_OBJECT
public:
    explicit CColorButton(QWidget* parent = nullptr);

    // The offered colours, `columns` to a row.
    void SetColors(std::span<const STANDARDCOLOR> colors, int columns);
    // The automatic entry: its label and the swatch shown for it.
    void EnableAutomatic(const QString& label, COLORREF swatch);
    void EnableOtherButton(const QString& label);
    // A title over the colour grid.
    void SetPaletteTitle(const QString& title);
    // Tooltips name the colours exactly as stored (trailing blanks kept) instead of tidied.
    void SetStoredNames(bool stored);
    // The size of each colour box of the palette (14 x 14 unless set).
    void SetSwatchSize(const QSize& size) { m_swatchSize = size; }
    // The palette can be torn off into a floating window that still picks.
    void EnableTearOff(bool enable);
    QMenu* GetPaletteMenu() const { return m_pMenu; }

    void SetColor(COLORREF color);
    void SetAutomatic();
    bool IsAutomatic() const { return m_bAutomatic; }
    // The chosen colour, or kAutomatic when the automatic entry is chosen.
    COLORREF GetColor() const { return m_bAutomatic ? kAutomatic : m_color; }

    static constexpr COLORREF kAutomatic = 0xFFFFFFFFu;

Q_SIGNALS:
    void ColorChanged();

private:
    void BuildMenu();
    // One palette panel; the menu and a torn-off copy of it each get their own.
    QWidget* CreatePanel(QWidget* parent);
    void Choose(bool automatic, COLORREF color);
    void UpdateIcon();
    void OnMore();

    QMenu* m_pMenu = nullptr;
    std::span<const STANDARDCOLOR> m_colors;
    int m_nColumns = 8;
    QString m_szAutomatic;
    COLORREF m_automaticSwatch = 0xD2D2D2;
    QString m_szOther;
    QString m_szTitle;
    bool m_bStoredNames = false;
    QSize m_swatchSize{14, 14};
    COLORREF m_color = 0;
    bool m_bAutomatic = true;
};

} // namespace qx::util
