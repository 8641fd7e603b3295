// The About box: the product title, the maker, the version, a translator's note when a translation
// supplies one, a link to the maker's web page and the product picture.
#pragma once

#include <QDialog>
#include <QString>

class CTransparentImage;

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDialogId = 100;
    static constexpr int kTitleId = 1123;
    static constexpr int kMakerId = 1122;
    static constexpr int kVersionId = 1054;
    static constexpr int kNoteId = 1459;
    static constexpr int kLinkId = 1219;
    static constexpr int kPictureId = 1469;
    // The product picture, installed beside the program; its magenta ground is left transparent.
    static constexpr char kPictureFile[] = "quorvexabout.png";

    explicit CAboutDlg(QWidget* parent = nullptr);

    // "Version 7.01 - 64-bit" for a release, "Version 7.01B (build 345) BETA" with a beta letter.
    static QString VersionText(int major, int minor, char letter, int build);
    // The address the link opens.
    static QString LinkAddress();

    CTransparentImage* GetPicture() const { return m_pPicture; }

private:
    void OnInitDialog();

    CTransparentImage* m_pPicture;
};
