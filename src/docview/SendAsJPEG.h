// The "Send As JPEG" dialog: how large the picture sent by e-mail is, by a scale factor, a paper
// size or a size in pixels, and its resolution.
#pragma once

#include <QDialog>

class QButtonGroup;
class QComboBox;
class QLineEdit;

class CSendAsJPEG : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 284;
    static constexpr int kResolutionId = 1410;
    static constexpr int kWidthId = 1150;
    static constexpr int kHeightId = 1151;
    static constexpr int kScaleFactorId = 1176;
    static constexpr int kPaperSizeId = 1177;
    static constexpr int kScreenSizeId = 1178;
    static constexpr int kScaleId = 1149;
    static constexpr int kPaperId = 1152;

    explicit CSendAsJPEG(QWidget* parent = nullptr);

    // Filled by the caller before exec(); read after "Send".
    int m_nResolution = 96;
    int m_nWidth = 1024;
    int m_nHeight = 768;
    int m_nSizeMode = 2; // 0 scale factor, 1 paper size, 2 screen size
    double m_dScale = 1.0;
    int m_nPaperIndex = 7; // "ISO A4 (210 x 297 mm)"; not kept between runs

    int exec() override;
    void UpdateControls();

private:
    void OnSizeMode(int mode);
    void Load();
    bool Save();
    void OnSend();

    QLineEdit* m_pResolution;
    QLineEdit* m_pWidth;
    QLineEdit* m_pHeight;
    QButtonGroup* m_pModes;
    QComboBox* m_pScale;
    QComboBox* m_pPaper;
};
