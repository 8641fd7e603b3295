// The line-width list of the element pages: the eleven standard widths, each drawn as a bar of its
// thickness with its width in millimetres, and a last entry for a width typed in millimetres.
#pragma once

#include <QComboBox>

namespace qx::markupui {

class CLengthEdit;

class CLineWidthBox : public QComboBox {
    Q_OBJECT
public:
    explicit CLineWidthBox(QWidget* parent = nullptr);

    // Items "0" to "10" and the custom entry; selects `width` (plotter units) or, when no standard
    // width matches, the custom entry with the width in the custom edit, which is enabled exactly
    // while the custom entry is selected.
    void Fill(int width, CLengthEdit* custom, const QString& customText = QStringLiteral("Custom"));
    // The chosen width in plotter units, truncated.
    int Width() const;

    // The bar thickness in pixels (at 120 pixels per inch) and the label of standard item n.
    static int BarPixels(int n);
    static QString ItemLabel(int n);

    static constexpr int kCustomItem = 11;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    CLengthEdit* m_pCustom = nullptr;
};

} // namespace qx::markupui
