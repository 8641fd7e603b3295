// "Markup Text": the text of a new Text or Arrowed Text element with its font, height, rotation
// and background. The caller hands in its current text attributes and, after OK, takes them back.
// Heights travel in plotter units and are shown in millimetres or inches by the "Metric" setting.
#pragma once

#include "app/SettingsTypes.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace qx::markupui {

class CUpDownButtons;

class CMarkupText : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 199;
    // The sample is drawn this many pixels high, whatever the markup height.
    static constexpr int kPreviewHeight = 18;

    explicit CMarkupText(QWidget* parent = nullptr);

    void SetFont(const LOGFONTW& font);
    void SetTextHeight(int height);
    void SetRotation(int rotation);
    // 1 selects a transparent background, 0 an opaque one.
    void SetTransparent(int transparent);
    // Arrowed texts follow their arrow: the rotation is not offered.
    void DisableRotation();

    void GetFont(LOGFONTW& font) const { font = m_font; }
    void GetText(QString& text) const { text = m_strText; }
    void GetTextHeight(int* height) const { *height = m_nHeight; }
    void GetRotation(int* rotation) const { *rotation = m_nRotation; }
    void GetTransparent(int* transparent) const { *transparent = m_nBackground == 0 ? 1 : 0; }

    void accept() override;

    // The height arrows and the rotation arrows (+1 upper, -1 lower).
    void OnHeightStep(int direction);
    void OnRotationStep(int direction);
    void OnSelectFont();

protected:
    // The first showing fills the controls from the values handed in.
    void showEvent(QShowEvent* event) override;

private:
    void InitDialog();
    void ShowData();
    void ShowSample();
    // Reads the rotation edit; false (with the standard message) when it is not a whole number
    // from 0 to 360.
    bool TakeRotation(bool complain);

    QPlainTextEdit* m_pText;
    QLabel* m_pUnit;
    QLineEdit* m_pRotation;
    QLineEdit* m_pHeight;
    QRadioButton* m_pTransparent;
    QRadioButton* m_pOpaque;
    QLabel* m_pSample;
    CUpDownButtons* m_pHeightSpin;
    CUpDownButtons* m_pRotationSpin;

    QString m_strText;
    int m_nBackground = 0;
    LOGFONTW m_font;
    int m_nHeight = 200;
    int m_nRotation = 0;
    double m_dSpinStep = 0.1;
    // The unit the height is shown in, fixed when the dialog is first shown.
    bool m_bMetric = true;
    bool m_bRotationDisabled = false;
    bool m_bInitialised = false;
};

} // namespace qx::markupui
