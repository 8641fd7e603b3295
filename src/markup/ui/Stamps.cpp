/*
 * Builds a stamp from a list of texts, a custom line and two colour buttons. Showing the dialog
 * runs OnInitDialog, which refills the controls; OnSelChangeList and OnScheme then keep the
 * controls in step with the current row and radio, and accept copies the outcome into the members
 * behind the getters. Row 0 of the list stands for the custom text, the rows after it for
 * predefined ones. The colour buttons are what accept reads, so a scheme's colours have to be set
 * on them to take effect.
 */
#include "markup/ui/Stamps.h"

#include "app/Settings.h"
#include "util/StandardColors.h"
#include "markup/ui/MarkupDialogSupport.h"
#include "util/controls/ColorButton.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <utility>

namespace {

// Group of the translated predefined stamp texts, ids 0 to 19.
constexpr int kStampTextGroup = 100;
constexpr int kStampTextCount = 20;

// Takes 0 to 2, the order in which the array holds the schemes. kSchemeOther is 3 and has no
// entry, so callers must keep it out, as OnScheme does.
const qx::markupui::STAMPSCHEME& SchemeColors(int scheme)
{
    static constexpr qx::markupui::STAMPSCHEME schemes[] = {
        qx::markupui::kStampRed, qx::markupui::kStampGreen, qx::markupui::kStampBlue};
    return schemes[scheme];
}

} // namespace

CStamps::CStamps(QWidget* parent)
    : QDialog(parent), m_listPredefined(new QListWidget(this)),
      m_btnFillColor(new qx::util::CColorButton(this)), m_btnTextColor(new qx::util::CColorButton(this)),
      m_pCustomText(new QLineEdit(this)),
      m_pUppercase(new QCheckBox(QStringLiteral("&Uppecase Characters"), this))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Rubber Stamps"));
    m_listPredefined->setObjectName(QString::number(kListId));
    m_listPredefined->setMinimumSize(200, 180);
    m_pCustomText->setObjectName(QString::number(kCustomTextId));
    m_pUppercase->setObjectName(QString::number(kUppercaseId));
    for (auto [button, id] :
         {std::pair{m_btnTextColor, kTextColorId}, std::pair{m_btnFillColor, kFillColorId}}) {
        button->setObjectName(QString::number(id));
        button->SetColors(qx::STANDARDCOLORS, 8);
        button->EnableOtherButton(QStringLiteral("More Colors..."));
        button->setMinimumWidth(140);
    }

    auto* schemes = new QGroupBox(QStringLiteral("Color Scheme"), this);
    auto* schemeBox = new QVBoxLayout(schemes);
    const std::pair<int, const char*> radios[] = {
        {kRedId, "&Red"}, {kGreenId, "&Green"}, {kBlueId, "&Blue"}, {kOtherId, "&Other"}};
    // The position in radios doubles as the Scheme value: i = 2 is both "&Blue" and kSchemeBlue.
    // Reordering one without the other would give a radio another scheme's colours.
    for (int i = 0; i < 4; ++i) {
        m_pSchemes[i] = new QRadioButton(QString::fromLatin1(radios[i].second), schemes);
        m_pSchemes[i]->setObjectName(QString::number(radios[i].first));
        schemeBox->addWidget(m_pSchemes[i]);
        // clicked follows a user's click but not setChecked, so preselecting a radio in
        // OnInitDialog does not run OnScheme.
        connect(m_pSchemes[i], &QRadioButton::clicked, this, [this, i] { OnScheme(i); });
    }

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Predefined Stamp Texts"), this));
    left->addWidget(m_listPredefined, 1);

    auto* colors = new QGridLayout;
    colors->addWidget(new QLabel(QStringLiteral("Text Color:"), this), 0, 0);
    colors->addWidget(m_btnTextColor, 0, 1);
    colors->addWidget(new QLabel(QStringLiteral("Fill Color:"), this), 1, 0);
    colors->addWidget(m_btnFillColor, 1, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(schemes);
    right->addLayout(colors);
    right->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QStringLiteral("Custom Text:"), this));
    layout->addWidget(m_pCustomText);
    layout->addWidget(m_pUppercase);
    qx::markupui::AddOkCancel(this, layout, QStringLiteral("OK"), QStringLiteral("Cancel"));

    connect(m_listPredefined, &QListWidget::currentRowChanged, this, [this] { OnSelChangeList(); });
}

void CStamps::showEvent(QShowEvent* event)
{
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window. Initialising on those would throw away what the user has already entered.
    if (!event->spontaneous())
        OnInitDialog();
    QDialog::showEvent(event);
}

// The custom text and the uppercase box come back from the members, so a dialog object shown again
// offers what its last OK stored; colours and list selection start afresh.
void CStamps::OnInitDialog()
{
    // Every opening starts from the red colours with the free choice selected.
    m_nColorScheme = kSchemeOther;
    m_crTextColor = SchemeColors(kSchemeRed).text;
    m_crFillColor = SchemeColors(kSchemeRed).fill;
    m_pSchemes[m_nColorScheme]->setChecked(true);
    m_pCustomText->setText(m_strCustomText);
    m_pUppercase->setChecked(m_bUppercase != FALSE);

    m_listPredefined->clear();
    m_listPredefined->addItem(QStringLiteral("--- ") + QStringLiteral("Custom Text") +
                              QStringLiteral(" ---"));
    // Texts without a translation are left out, so a row does not give back its id: if id 3 is
    // empty, id 4 lands on row 4 instead of 5. That is why accept takes the item's text and not an
    // id.
    for (int id = 0; id < kStampTextCount; ++id)
        if (const QString& text = theSettings.GetTranslatedString(kStampTextGroup, id); !text.isEmpty())
            m_listPredefined->addItem(text);
    m_listPredefined->setCurrentRow(0);
    OnSelChangeList();

    m_btnTextColor->SetColor(m_crTextColor);
    m_btnFillColor->SetColor(m_crFillColor);
    m_btnTextColor->setEnabled(true);
    m_btnFillColor->setEnabled(true);
}

void CStamps::OnSelChangeList()
{
    m_pCustomText->setEnabled(m_listPredefined->currentRow() == 0);
}

// Scheme 1 sets both buttons to the green pair and locks them; choosing 3 afterwards unlocks them
// with the green pair still showing, as a starting point for free choice.
void CStamps::OnScheme(int scheme)
{
    m_nColorScheme = scheme;
    // "Other" frees the buttons and keeps whatever colours they show.
    const bool free = scheme == kSchemeOther;
    if (!free) {
        m_crTextColor = SchemeColors(scheme).text;
        m_crFillColor = SchemeColors(scheme).fill;
        m_btnTextColor->SetColor(m_crTextColor);
        m_btnFillColor->SetColor(m_crFillColor);
    }
    m_btnTextColor->setEnabled(free);
    m_btnFillColor->setEnabled(free);
}

void CStamps::accept()
{
    m_strCustomText = m_pCustomText->text();
    m_bUppercase = m_pUppercase->isChecked() ? TRUE : FALSE;
    const int row = m_listPredefined->currentRow();
    // Row 0 is the custom entry, and a row of -1 (no current item) falls back to the custom text
    // as well.
    m_strStampText = row >= 1 ? m_listPredefined->item(row)->text() : m_strCustomText;
    // Read from the buttons because a colour picked there under "Other" is not copied to the
    // members before this point.
    m_crFillColor = m_btnFillColor->GetColor();
    m_crTextColor = m_btnTextColor->GetColor();
    QDialog::accept();
}
