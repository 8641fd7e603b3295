/*
 * Edits the size settings of a JPEG picture, held in public members that serve as both input and
 * output. exec() fills the lists and Load() copies members into the widgets; Send runs OnSend(),
 * where Save() checks and reads the widgets back before the dialog accepts. m_nSizeMode ties the
 * parts together: UpdateControls() enables only the inputs that belong to it. OnSizeMode() writes
 * to the members at once, so they count as the user's answer only after an accepted exec().
 */
#include "docview/SendAsJPEG.h"

#include "app/Settings.h"
#include "platform/Format.h"
#include "util/controls/DataExchange.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QLineEdit* NumberEdit(int id, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setMaximumWidth(80);
    return edit;
}

} // namespace

CSendAsJPEG::CSendAsJPEG(QWidget* parent)
    : QDialog(parent), m_pResolution(NumberEdit(kResolutionId, this)), m_pWidth(NumberEdit(kWidthId, this)),
      m_pHeight(NumberEdit(kHeightId, this)), m_pModes(new QButtonGroup(this)), m_pScale(new QComboBox(this)),
      m_pPaper(new QComboBox(this))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Send As JPEG"));

    auto* group = new QGroupBox(QStringLiteral("JPEG Image Size"), this);
    auto* grid = new QGridLayout(group);
    const struct {
        int id;
        const char* text;
    } modes[] = {
        {kScaleFactorId, "Scale Factor"}, {kPaperSizeId, "Paper Size"}, {kScreenSizeId, "Screen Size"}};
    for (int mode = 0; mode < 3; ++mode) {
        auto* radio = new QRadioButton(QString::fromLatin1(modes[mode].text), group);
        radio->setObjectName(QString::number(modes[mode].id));
        // The loop index becomes the button id, so checkedId() and idClicked() give the same 0, 1
        // or 2 as m_nSizeMode.
        m_pModes->addButton(radio, mode);
        grid->addWidget(radio, mode, 0);
    }
    connect(m_pModes, &QButtonGroup::idClicked, this, &CSendAsJPEG::OnSizeMode);

    m_pScale->setObjectName(QString::number(kScaleId));
    m_pScale->setEditable(true);
    auto* scaleRow = new QHBoxLayout;
    scaleRow->addWidget(m_pScale);
    scaleRow->addWidget(new QLabel(QStringLiteral("%"), group));
    scaleRow->addStretch();
    // The row has no parent until it joins the grid; this call also moves its combo box from the
    // dialog into the group.
    grid->addLayout(scaleRow, 0, 1);

    m_pPaper->setObjectName(QString::number(kPaperId));
    grid->addWidget(m_pPaper, 1, 1);

    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("W:"), group));
    sizeRow->addWidget(m_pWidth);
    sizeRow->addWidget(new QLabel(QStringLiteral("H:"), group));
    sizeRow->addWidget(m_pHeight);
    sizeRow->addWidget(new QLabel(QStringLiteral("(pixels)"), group));
    sizeRow->addStretch();
    grid->addLayout(sizeRow, 2, 1);

    auto* resolutionRow = new QHBoxLayout;
    resolutionRow->addWidget(new QLabel(QStringLiteral("Resolution:"), group));
    resolutionRow->addWidget(m_pResolution);
    resolutionRow->addStretch();
    grid->addLayout(resolutionRow, 3, 0, 1, 2);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* send = buttons->addButton(QStringLiteral("Send"), QDialogButtonBox::AcceptRole);
    send->setObjectName(QStringLiteral("1"));
    send->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CSendAsJPEG::OnSend);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

// Fills both lists anew for each run, so opening the dialog with show() or open() would leave them
// empty.
int CSendAsJPEG::exec()
{
    m_pScale->clear();
    for (const char* preset : {"10", "25", "50", "75", "100"})
        m_pScale->addItem(QString::fromLatin1(preset));
    // A scale of 1.0 becomes "100" and finds the preset at index 4; 0.33 becomes "33", which no
    // preset matches, and is appended at index 5.
    const QString current = qx::CFormatQ("%2.0f", m_dScale * 100.0);
    int at = m_pScale->findText(current);
    if (at < 0) {
        m_pScale->addItem(current);
        at = m_pScale->count() - 1;
    }
    m_pScale->setCurrentIndex(at);

    m_pPaper->clear();
    for (int i = 0; i < CSettings::GetPaperSizeCount(); ++i) {
        PAPERINFO paper;
        CSettings::GetPaperSize(i, paper);
        m_pPaper->addItem(QString::fromLatin1(paper.longName));
    }
    m_pPaper->setCurrentIndex(m_nPaperIndex);
    Load();
    UpdateControls();
    return QDialog::exec();
}

void CSendAsJPEG::UpdateControls()
{
    m_pScale->setEnabled(m_nSizeMode == 0);
    m_pPaper->setEnabled(m_nSizeMode == 1);
    m_pWidth->setEnabled(m_nSizeMode == 2);
    m_pHeight->setEnabled(m_nSizeMode == 2);
}

void CSendAsJPEG::OnSizeMode(int mode)
{
    // Set first, since UpdateControls() and Load() both read it. Modes 0 and 1 lead to 300 and
    // mode 2 to 96, also when the mode already chosen is clicked again.
    m_nSizeMode = mode;
    UpdateControls();
    // A printed size wants a printer's resolution, a screen size the screen's; what was typed
    // since goes.
    m_nResolution = mode == 2 ? 96 : 300;
    Load();
}

void CSendAsJPEG::Load()
{
    m_pResolution->setText(QString::number(m_nResolution));
    m_pWidth->setText(QString::number(m_nWidth));
    m_pHeight->setText(QString::number(m_nHeight));
    // setChecked() does not emit idClicked(), so loading does not run OnSizeMode() again.
    if (QAbstractButton* radio = m_pModes->button(m_nSizeMode))
        radio->setChecked(true);
}

bool CSendAsJPEG::Save()
{
    // Checked before anything is stored: a refused resolution leaves the members as they were, and
    // OnSend() keeps the dialog open.
    if (!qx::util::CheckIntegerRange(m_pResolution, 72, 1200))
        return false;
    m_nResolution = qx::util::ReadDecimalSaturated(m_pResolution->text());
    m_nWidth = qx::util::ReadDecimalSaturated(m_pWidth->text());
    m_nHeight = qx::util::ReadDecimalSaturated(m_pHeight->text());
    // checkedId() is -1 while no radio button is checked; the mode already set then stays.
    if (const int mode = m_pModes->checkedId(); mode >= 0)
        m_nSizeMode = mode;
    return true;
}

// Scale and paper are stored whatever the mode, so the caller has to go by m_nSizeMode. Dividing
// by 100.0 keeps the fraction: 50 gives 0.5.
void CSendAsJPEG::OnSend()
{
    if (!Save())
        return;
    // An empty paper list gives -1, which must not replace the stored index.
    if (m_pPaper->currentIndex() >= 0)
        m_nPaperIndex = m_pPaper->currentIndex();
    // The whole percent typed: "33.5" is 33 %.
    m_dScale = qx::util::ReadDecimalSaturated(m_pScale->currentText()) / 100.0;
    accept();
}
