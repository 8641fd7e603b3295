// An entry of the classic toolbar's line-width drop-down that draws itself: a bar as thick as the
// width it stands for with the width in millimetres beside it, or "More widths...". The frame makes
// the entries anew each time the drop-down opens, checked as their commands are then.
#pragma once

#include <QWidgetAction>

class QPainter;

namespace qx::frame {

class CLineStyleMenuItem : public QWidgetAction {
    Q_OBJECT
public:
    // Entries 1 to 11 stand for the standard line widths, 12 for "More widths...".
    static constexpr int kMoreWidths = 12;

    CLineStyleMenuItem(int entry, unsigned command, const QString& text, bool checked, QObject* parent);
    explicit CLineStyleMenuItem(QObject* parent);

    int GetEntry() const { return m_nEntry; }
    unsigned GetCommand() const { return m_nCommand; }
    void CopyFrom(const CLineStyleMenuItem& other);

    // The text the entry shows: the width as "%1.3f mm", or "More widths...".
    QString GetDisplayText() const;
    // The bar's thickness in pixels; 0 for "More widths...".
    int GetBarThickness() const;
    // Draws the entry into `rect` (in its own coordinates) with the palette's colours.
    void Draw(QPainter& painter, const QRect& rect, bool highlighted, const QPalette& palette) const;
    // The entry's size in a font.
    QSize GetSize(const QFont& font) const;
    // The row that shows the entry in its open menu; null while none does.
    QWidget* GetWidget() const;

protected:
    QWidget* createWidget(QWidget* parent) override;

private:
    int m_nEntry = 1;
    unsigned m_nCommand = 0;
};

} // namespace qx::frame
