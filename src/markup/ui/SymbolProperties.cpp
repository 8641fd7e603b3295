/*
 * Lets the user view and edit one symbol of the shared catalogue and writes the changes straight
 * back to it. The library and symbol indexes are the dialog's link to the catalogue: ShowSymbol
 * reads through them into the fields and the preview, and ApplySymbol stores whatever differs.
 * Both stepping and Close go through ApplySymbol, so a refused name keeps the dialog on the same
 * symbol. Set the indexes before the dialog is shown, because showEvent does the first fill.
 */
#include "markup/ui/SymbolProperties.h"

#include "markup/SymbolLibraries.h"
#include "markup/ui/MarkupDialogSupport.h"
#include "markup/ui/SymbolDialogSupport.h"
#include "platform/CodePage.h"
#include "platform/Format.h"
#include "platform/PackedDib.h"
#include "platform/Prompt.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

using qx::markup::CSymbolLibraries;
using qx::markup::SymbolCatalogue;

// Stores the indexes unchecked; paintEvent tests them each time it draws, and update() only
// schedules that drawing.
void CSymbolPreviewButton::SetSymbol(int library, int symbol)
{
    m_nLibrary = library;
    m_nSymbol = symbol;
    update();
}

void CSymbolPreviewButton::paintEvent(QPaintEvent* event)
{
    // The button face is drawn first so that the image lands on top of it.
    QPushButton::paintEvent(event);
    const CSymbolLibraries& libraries = SymbolCatalogue();
    // Until SetSymbol is called both indexes are -1, which leaves a plain button without an image.
    if (m_nLibrary < 0 || m_nSymbol < 0 || m_nSymbol >= libraries.GetSymbolCount(m_nLibrary))
        return;
    QByteArray block;
    DWORD size = 0;
    if (libraries.GetSymbolPreview(m_nLibrary, m_nSymbol, block, size) != S_OK)
        return;
    const qx::PackedDib dib =
        qx::PackedDib::FromBytes(reinterpret_cast<const BYTE*>(block.constData()), std::size_t(block.size()));
    if (!dib)
        return;
    const QImage image = dib.ToQImage();
    QPainter painter(this);
    // Centres the image: 60 pixels in a 100 pixel button start at 20. A larger image gets a
    // negative offset and is cut on both sides.
    painter.drawImage(QPoint((width() - image.width()) / 2, (height() - image.height()) / 2), image);
}

CSymbolProperties::CSymbolProperties(QWidget* parent)
    : QDialog(parent), m_pName(new QLineEdit(this)), m_pDescription(new QLineEdit(this)),
      m_pDimensions(new QLineEdit(this)), m_pDeleted(new QCheckBox(QStringLiteral("Mark as &Deleted"), this)),
      m_pPreview(new CSymbolPreviewButton(this))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QStringLiteral("Symbol Properties"));
    m_pName->setObjectName(QString::number(kNameId));
    m_pDescription->setObjectName(QString::number(kDescriptionId));
    m_pDimensions->setObjectName(QString::number(kDimensionsId));
    m_pDimensions->setReadOnly(true);
    m_pDeleted->setObjectName(QString::number(kDeletedId));
    m_pPreview->setObjectName(QString::number(kPreviewId));
    // The extra 24 pixels leave 12 on each side of a preview of full size.
    m_pPreview->setFixedSize(qx::markup::kSymbolPreviewSide + 24, qx::markup::kSymbolPreviewSide + 24);
    m_pPreview->setAutoDefault(false);
    m_pPreview->setFocusPolicy(Qt::NoFocus);
    m_pName->setMinimumWidth(240);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Name:"), m_pName);
    form->addRow(QStringLiteral("Description:"), m_pDescription);
    form->addRow(QStringLiteral("Dimensions:"), m_pDimensions);
    form->addRow(QString(), m_pDeleted);
    auto* top = new QHBoxLayout;
    top->addLayout(form, 1);
    top->addWidget(m_pPreview, 0, Qt::AlignTop);

    auto* previous = new QPushButton(QStringLiteral("&Previous"), this);
    previous->setObjectName(QString::number(kPreviousId));
    auto* next = new QPushButton(QStringLiteral("&Next"), this);
    next->setObjectName(QString::number(kNextId));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("1"));
    close->setDefault(true);
    // Without this, a step button holding the focus would answer Enter itself; now Enter goes to
    // Close.
    for (QPushButton* button : {previous, next})
        button->setAutoDefault(false);
    connect(previous, &QPushButton::clicked, this, [this] { OnStep(-1); });
    connect(next, &QPushButton::clicked, this, [this] { OnStep(1); });
    // accept is virtual, so this reaches the override below, which applies the fields before
    // closing.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previous);
    buttons->addWidget(next);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    qx::markupui::BindHelpKey(this, QStringLiteral("symbolproperties.htm"));
}

void CSymbolProperties::showEvent(QShowEvent* event)
{
    // A spontaneous event comes from the window system, for example when a minimised window is
    // restored; filling the fields again then would discard what was typed.
    if (!event->spontaneous())
        ShowSymbol();
    QDialog::showEvent(event);
}

void CSymbolProperties::ShowSymbol()
{
    CSymbolLibraries& libraries = SymbolCatalogue();
    if (m_nSymbol < 0 || m_nSymbol >= libraries.GetSymbolCount(m_nLibrary))
        return;
    m_strName = qx::markupui::SymbolDisplayName(libraries, m_nLibrary, m_nSymbol);
    m_strDescription = libraries.GetSymbolDescription(m_nLibrary, m_nSymbol);
    m_bDeleted = libraries.IsSymbolDeleted(m_nLibrary, m_nSymbol) ? 1 : 0;
    int width = 0, height = 0;
    std::uint16_t resolution = 0;
    m_strDimensions.clear();
    // The size stays blank when it is unknown; the zero test also guards the division by the
    // resolution below.
    if (libraries.GetSymbolInfo(m_nLibrary, m_nSymbol, &width, &height, &resolution, nullptr) == S_OK &&
        width != 0 && height != 0 && resolution != 0) {
        // Pixels divided by resolution give inches: 600 pixels at 300 per inch show as 2.00, or as
        // 50.80 in millimetres.
        const double factor = qx::markupui::IsMetric() ? qx::markupui::kMillimetresPerInch : 1.0;
        m_strDimensions =
            qx::CFormatQ("%2.2f x %2.2f %s", width * factor / resolution, height * factor / resolution,
                         qx::markupui::LengthUnitLabel().toLatin1().constData());
    }
    m_pName->setText(m_strName);
    m_pDescription->setText(m_strDescription);
    m_pDeleted->setChecked(m_bDeleted != 0);
    m_pDimensions->setText(m_strDimensions);
    m_pPreview->SetSymbol(m_nLibrary, m_nSymbol);
}

// Checks the name before writing anything, so a FALSE result leaves the catalogue as it was. An
// index outside the library returns TRUE, since there is nothing to store and the dialog must
// still be able to close.
BOOL CSymbolProperties::ApplySymbol()
{
    CSymbolLibraries& libraries = SymbolCatalogue();
    if (m_nSymbol < 0 || m_nSymbol >= libraries.GetSymbolCount(m_nLibrary))
        return TRUE;
    m_strName = m_pName->text();
    m_strDescription = m_pDescription->text();
    m_bDeleted = m_pDeleted->isChecked() ? 1 : 0;
    // Case is ignored, so "Valve" clashes with "VALVE". The symbol itself is skipped, which lets a
    // user change only the case of its name. Symbols marked as deleted still count as holding
    // their names.
    for (int other = 0; other < libraries.GetSymbolCount(m_nLibrary); ++other) {
        if (other != m_nSymbol && qx::markupui::SymbolDisplayName(libraries, m_nLibrary, other)
                                          .compare(m_strName, Qt::CaseInsensitive) == 0) {
            qx::ShowMessage(QStringLiteral("Symbol name already used. Symbol names have to be unique."),
                            QStringLiteral("Quorvex"), qx::PromptIcon::Warning);
            return FALSE;
        }
    }
    // This comparison respects case, unlike the one above, so "valve" changed to "Valve" is
    // stored. A displayed name that was not edited is not written.
    if (m_strName != qx::markupui::SymbolDisplayName(libraries, m_nLibrary, m_nSymbol)) {
        libraries.SetSymbolName(m_nLibrary, m_nSymbol, m_strName);
        m_bChanged = TRUE;
    }
    if (m_strDescription != libraries.GetSymbolDescription(m_nLibrary, m_nSymbol)) {
        libraries.SetSymbolDescription(m_nLibrary, m_nSymbol, m_strDescription);
        m_bChanged = TRUE;
    }
    // Both sides are reduced to true or false first, so different nonzero values do not count as a
    // change.
    if ((m_bDeleted != 0) != (libraries.IsSymbolDeleted(m_nLibrary, m_nSymbol) != FALSE)) {
        libraries.SetSymbolDeleted(m_nLibrary, m_nSymbol, m_bDeleted);
        m_bChanged = TRUE;
    }
    // Stays set once any applied symbol had the tick, even if that symbol was already marked
    // before or is unticked later.
    if (m_bDeleted)
        m_bMarkedDeleted = TRUE;
    return TRUE;
}

// Applies first, then moves. At either end the symbol stays put but its edits are already stored:
// with five symbols, Next on index 4 gives 5, which is refused.
void CSymbolProperties::OnStep(int delta)
{
    if (!ApplySymbol())
        return;
    const int count = SymbolCatalogue().GetSymbolCount(m_nLibrary);
    const int target = m_nSymbol + delta;
    if (target >= 0 && target < count) {
        m_nSymbol = target;
        ShowSymbol();
    }
}

// Escape does not come through here, so the current fields are dropped, but whatever earlier steps
// applied remains in the catalogue.
void CSymbolProperties::accept()
{
    if (!ApplySymbol())
        return;
    QDialog::accept();
}
