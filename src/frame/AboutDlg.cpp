/*
 * Builds the whole About box in its constructor, so a caller only has to show it. Names, version
 * numbers, dialog font and picture folder come from the application object and the global
 * settings, read once; a dialog already open does not follow later changes. The text helpers are
 * static and need no dialog, which lets the link's click handler fetch its address without
 * touching the window.
 */
#include "frame/AboutDlg.h"

#include "app/Settings.h"
#include "frame/SplashWnd.h"
#include "frame/TransparentImage.h"
#include "util/SystemHelpers.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The program's own texts of the About box.
const QString kAboutCaption = QStringLiteral("About");                                     // 1357
const QString kTranslationNote = QStringLiteral("#Translation Note");                      // 1174
const QString kMakerAddress = QStringLiteral("quorvex.example");                           // 32994
const QString kLinkTooltip = QStringLiteral("Open the Quorvex home page in your browser"); // 32976
const QString kLinkText = QStringLiteral("Visit the Quorvex home page");                   // 32995
const QString kMaker = QStringLiteral("Oltrane Systemworks");

// Returns an empty label owned by the parent; the caller sets its text. With no dialog font
// configured the label keeps its inherited family, and only size and weight change. The size is in
// pixels, so it does not follow the font's point size.
QLabel* Text(QWidget* parent, int id, int pixelHeight, QFont::Weight weight)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::number(id));
    QFont font = label->font();
    if (!theSettings.DialogFontName.isEmpty())
        font.setFamily(theSettings.DialogFontName);
    font.setPixelSize(pixelHeight);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

} // namespace

// The picture widget must exist before OnInitDialog runs, since that fills it and places it in the
// layout.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent), m_pPicture(new CTransparentImage(this))
{
    setObjectName(QString::number(kDialogId));
    m_pPicture->setObjectName(QString::number(kPictureId));
    OnInitDialog();
}

QString CAboutDlg::VersionText(int major, int minor, char letter, int build)
{
    // A zero letter means a release, and the build number is then ignored. The minor number is
    // padded to two digits: 1 gives "01", 12 stays "12".
    if (letter == 0)
        return QStringLiteral("Version %1.%2 - %3-bit")
            .arg(major)
            .arg(minor, 2, 10, QLatin1Char('0'))
            .arg(64);
    return QStringLiteral("Version %1.%2%3 (build %4) BETA")
        .arg(major)
        .arg(minor, 2, 10, QLatin1Char('0'))
        .arg(QChar(QLatin1Char(letter)))
        .arg(build);
}

QString CAboutDlg::LinkAddress()
{
    // Always the secure scheme: the link goes to a page of ours.
    return QStringLiteral("https://") + kMakerAddress;
}

void CAboutDlg::OnInitDialog()
{
    const QString product = QCoreApplication::applicationName();
    setWindowTitle(kAboutCaption + QLatin1Char(' ') + product);

    QLabel* title = Text(this, kTitleId, 15, QFont::ExtraBold);
    title->setText(product);
    QLabel* maker = Text(this, kMakerId, 12, QFont::Bold);
    maker->setText(kMaker);
    QLabel* version = Text(this, kVersionId, 12, QFont::Bold);
    version->setText(VersionText(theSettings.VersionMajor, theSettings.VersionMinor,
                                 theSettings.VersionLetter, theSettings.VersionBuild));
    // A translation replaces the note; the program's own text is a placeholder marked with "#".
    auto* note = new QLabel(this);
    note->setObjectName(QString::number(kNoteId));
    note->setWordWrap(true);
    // While the text still starts with "#" the label stays empty, though it keeps its place in the
    // layout.
    if (!kTranslationNote.startsWith(QLatin1Char('#')))
        note->setText(kTranslationNote);

    auto* link = new QPushButton(kLinkText, this);
    link->setObjectName(QString::number(kLinkId));
    link->setToolTip(kLinkTooltip);
    link->setFlat(true);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(
        QStringLiteral("QPushButton { color: palette(link); text-decoration: underline; border: none; "
                       "padding: 0; text-align: left; }"));
    link->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    link->adjustSize();
    connect(link, &QPushButton::clicked, this, [] { qx::util::OpenInBrowser(LinkAddress(), 1); });

    // Folder and file name are joined as they are, so ProgramFolder must end with a separator.
    m_pPicture->SetBitmap(CSplashWnd::ReadPicture(theSettings.ProgramFolder + QLatin1String(kPictureFile)));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("1"));
    ok->setText(QStringLiteral("OK"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(title);
    texts->addWidget(maker);
    texts->addWidget(version);
    texts->addSpacing(8);
    texts->addWidget(note);
    texts->addWidget(link, 0, Qt::AlignLeft);
    // Takes up spare height when the picture is taller than the texts, keeping them at the top.
    texts->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(m_pPicture, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // Holds the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
