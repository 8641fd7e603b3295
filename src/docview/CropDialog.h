// The "Crop" dialog: four margins, in millimetres or inches, against a preview of the current page
// with the parts they cut away shown white. After "Crop" the margins are read in drawing units.
#pragma once

#include <QDialog>
#include <QImage>

class CQuorvexView;
class QLabel;
class QLineEdit;

class CCropDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 283;
    // Control ids: the size text, the margin edits, their up-down buttons and the preview.
    enum : int {
        kSizeText = 1408,
        kTopEdit = 1150,
        kLeftEdit = 1151,
        kRightEdit = 1152,
        kBottomEdit = 1155,
        kTopSpin = 1412,
        kLeftSpin = 1323,
        kRightSpin = 1413,
        kBottomSpin = 1320,
        kPreview = 1407,
    };

    explicit CCropDialog(CQuorvexView* view, QWidget* parent = nullptr);

    // The margins in drawing units, as read when the dialog closed with "Crop".
    double m_dLeft = 0, m_dTop = 0, m_dRight = 0, m_dBottom = 0;
    double GetStep() const { return m_dStep; }
    double GetPreviewScale() const { return m_dScale; }

    // A margin text in drawing units: millimetres or inches as the dialog shows them; a text that
    // is no number counts as 0.
    double MarginUnits(const QString& text) const;
    // One arrow of a margin's up-down buttons: +1 up, -1 down; never below 0.
    void Step(QLineEdit* edit, int direction);
    // Paints the preview: the page, with the margins' bands white.
    void PaintPreview(QWidget* preview);

    void accept() override;

private:
    QLineEdit* m_pTop;
    QLineEdit* m_pLeft;
    QLineEdit* m_pRight;
    QLineEdit* m_pBottom;
    QWidget* m_pPreview;
    bool m_bMetric = true;
    int m_nWidth = 0;
    int m_nHeight = 0;
    double m_dScale = 0;
    double m_dStep = 1.0;
    QImage m_bmpPreview;
};
