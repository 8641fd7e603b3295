/*
 * Implements three pages of the element sheet: hyperlink and element name, the state history, and
 * a read-only XML view. Each constructor only builds the controls, and OnInitDialog fills them.
 * The pages differ in when they act: the hyperlink page writes its values into the sheet in OnOK,
 * the state page adds entries to the element as soon as Add is clicked, and the XML page only
 * shows, copies or saves text.
 */
#include "markup/ui/EntityPages.h"

#include "app/Settings.h"
#include "util/controls/QXCFileDialog.h"
#include "markup/Annotate.h"
#include "markup/AnnotateElement.h"
#include "util/SystemHelpers.h"
#include "util/controls/BrowseEdit.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTime>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qx::markupui {

namespace {

// The name part of a destination typed as a Windows path, a Unix path or an address.
QString DestinationName(const QString& destination)
{
    // The rightmost separator of the three kinds wins. In "C:\docs\plan.pdf" the colon is at 1 and
    // the last backslash at 7, so the name starts at 8: "plan.pdf". Without a separator all three
    // searches give -1 and the whole text is returned; a text that ends in a separator gives an
    // empty name.
    const qsizetype cut =
        std::max({destination.lastIndexOf(QLatin1Char('\\')), destination.lastIndexOf(QLatin1Char('/')),
                  destination.lastIndexOf(QLatin1Char(':'))});
    return destination.mid(cut + 1);
}

// The position in this array is the state code: it fills the combo box in this order and turns
// stored codes into text. The bound 4 in StateText and OnAdd has to follow when an entry is added.
constexpr const char* kStates[] = {"None", "Accepted", "Completed", "Rejected", "Question"};

QString StateText(int state)
{
    // A stored code outside 1 to 4, such as -1 or 7, is shown as "None" and never reads past the
    // array.
    return QString::fromLatin1(kStates[state >= 1 && state <= 4 ? state : 0]);
}

// The stored time as it was recorded (UTC, not turned into local time), in the user's formats.
QString HistoryTime(const SYSTEMTIME& time)
{
    const QLocale locale = QLocale::system();
    const QDate date(time.wYear, time.wMonth, time.wDay);
    const QTime clock(time.wHour, time.wMinute, time.wSecond);
    // The long time format without its zone: the entry's zone is UTC whatever the desk's is.
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Drops a standalone run of t, the zone specifier, together with the blanks before it:
    // "HH:mm:ss t" becomes "HH:mm:ss". The word boundaries spare a t inside a longer word, and
    // trimmed() below removes the blank left behind when the zone came first.
    format.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));
    return locale.toString(date, QLocale::ShortFormat).left(200) + QStringLiteral(" - ") +
           locale.toString(clock, format.trimmed()).left(200);
}

// Plotter units per shown unit of the XML page's unit list.
double XmlUnitFactor(int index)
{
    // 1016 is 40 × 25.4, so the factors for entries 1 and 2 differ by the number of millimetres in
    // an inch. Any other index, including -1 for no selection, gives 1 and leaves the numbers in
    // plotter units.
    switch (index) {
    case 1:
        return 40.0;
    case 2:
        return 1016.0;
    default:
        return 1.0;
    }
}

} // namespace

// ---- Metadata ------------------------------------------------------------------------------------

CEntityPageHyperlink::CEntityPageHyperlink(const qx::docview::ELEMENTSHEET& sheet, QWidget* parent)
    : CElementPage("241", QStringLiteral("Metadata"), QStringLiteral("generalentityprop.htm#hyperlink"),
                   parent),
      m_values(sheet)
{
    auto* column = new QVBoxLayout(this);
    auto* linkGroup = new QGroupBox(QStringLiteral("Hyperlink Settings"), this);
    auto* link = new QVBoxLayout(linkGroup);
    const char* types[] = {"This Element has no Hyperlink", "Open the Hyperlink in the default Browser",
                           "Open the Hyperlink as new Document in Quorvex"};
    const char* ids[] = {"1284", "1285", "1286"};
    // Button i stands for linkMode i, both when the page is filled and when it is read, so the
    // order of the texts and ids is fixed. Radio buttons under one parent exclude each other,
    // which is why no button group is needed.
    for (int i = 0; i < 3; ++i) {
        m_pLinkTypes[i] = Named(new QRadioButton(QString::fromLatin1(types[i]), linkGroup), ids[i]);
        link->addWidget(m_pLinkTypes[i]);
    }
    link->addWidget(new QLabel(QStringLiteral("Hyperlink Destination:"), linkGroup));
    m_pDestination = Named(new CBCGPMyEdit(linkGroup), "1116");
    link->addWidget(m_pDestination);
    link->addWidget(new QLabel(QStringLiteral("Description of Hyperlink shown as Tooltip:"), linkGroup));
    m_pDescription = Named(new QLineEdit(linkGroup), "1117");
    link->addWidget(m_pDescription);
    column->addWidget(linkGroup);

    auto* nameGroup = new QGroupBox(QStringLiteral("Unique Element Name"), this);
    auto* name = new QVBoxLayout(nameGroup);
    name->addWidget(new QLabel(QStringLiteral("Unqiue Name Used to Identify this Element:"), nameGroup));
    m_pName = Named(new QLineEdit(nameGroup), "1118");
    name->addWidget(m_pName);
    column->addWidget(nameGroup);
    column->addStretch(1);
}

void CEntityPageHyperlink::OnInitDialog()
{
    m_pDescription->setText(m_values.description);
    m_pName->setText(m_values.name);
    // Flags 0x1 and 0x2 together name no link type: then no button is set.
    for (int i = 0; i < 3; ++i)
        m_pLinkTypes[i]->setChecked(m_values.linkMode == i);
    m_pDestination->EnableFileBrowseButton(QString(), QStringLiteral("All Files (*.*)|*.*||"));
    m_pDestination->SetDialogTitle(theSettings.GetUIText(48));
    m_pDestination->SetOpenFileDialog(TRUE);
    m_pDestination->setText(m_values.hyperlink);
    // Only what the user puts into the destination afterwards guesses the other fields.
    connect(m_pDestination, &QLineEdit::textChanged, this, &CEntityPageHyperlink::OnDestinationChanged);
}

// Runs on each change of the destination once the page is filled. Clearing the destination leaves
// the link type and the description as they are, and a description that already has text is not
// replaced. Browsing to "C:\docs\plan.pdf" with an empty description puts "plan.pdf" there.
void CEntityPageHyperlink::OnDestinationChanged(const QString& destination)
{
    if (destination.isEmpty())
        return;
    // Checking this button also unchecks the other two, since they share a parent.
    m_pLinkTypes[2]->setChecked(true);
    if (m_pDescription->text().isEmpty())
        m_pDescription->setText(DestinationName(destination));
}

void CEntityPageHyperlink::OnOK(qx::docview::ELEMENTSHEET& sheet)
{
    // Stays -1 when no button is checked, so a page opened with a mode that no button stands for
    // does not turn into one of the three modes by itself.
    sheet.linkMode = -1;
    for (int i = 0; i < 3; ++i)
        if (m_pLinkTypes[i]->isChecked())
            sheet.linkMode = i;
    sheet.hyperlink = m_pDestination->text();
    sheet.description = m_pDescription->text();
    sheet.name = m_pName->text();
}

// ---- State ---------------------------------------------------------------------------------------

CEntityPageState::CEntityPageState(const qx::docview::ELEMENTSHEET& sheet, QWidget* parent)
    : CElementPage("250", QStringLiteral("State"), QStringLiteral("generalentityprop.htm#state"), parent),
      m_pElement(sheet.element), m_szUserName(sheet.userName)
{
    auto* column = new QVBoxLayout(this);
    auto* change = new QGroupBox(QStringLiteral("Change Element State"), this);
    auto* grid = new QGridLayout(change);
    m_pState = Named(new QComboBox(change), "1336");
    m_pComment = Named(new QLineEdit(change), "1150");
    auto* add = Named(new QPushButton(QStringLiteral("&Add"), change), "1353");
    grid->addWidget(new QLabel(QStringLiteral("State:"), change), 0, 0);
    grid->addWidget(m_pState, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Comment:"), change), 1, 0);
    grid->addWidget(m_pComment, 1, 1);
    grid->addWidget(add, 1, 2);
    grid->setColumnStretch(1, 1);
    column->addWidget(change);

    auto* history = new QGroupBox(QStringLiteral("History"), this);
    m_pHistory = Named(new QTreeWidget(history), "1363");
    m_pHistory->setRootIsDecorated(false);
    m_pHistory->setMinimumWidth(440);
    (new QVBoxLayout(history))->addWidget(m_pHistory);
    column->addWidget(history, 1);
    connect(add, &QPushButton::clicked, this, &CEntityPageState::OnAdd);
}

void CEntityPageState::OnInitDialog()
{
    // Item order equals state code, which lets OnAdd use the combo index as the state.
    for (const char* state : kStates)
        m_pState->addItem(QString::fromLatin1(state));
    m_pState->setCurrentIndex(0);
    m_pHistory->setHeaderLabels(
        {QStringLiteral("User"), QStringLiteral("State"), QStringLiteral("Comment"), QStringLiteral("Time")});
    // The list may not have its final size when the page is first filled, so the minimum width
    // serves as the floor. At 440 there are 426 pixels to share out, and the columns get 63, 85,
    // 213 and 63; truncation keeps their sum, 424, within the width.
    const int width = std::max(m_pHistory->width(), m_pHistory->minimumWidth()) - 14;
    const double shares[] = {0.15, 0.2, 0.5, 0.15};
    for (int i = 0; i < 4; ++i)
        m_pHistory->setColumnWidth(i, static_cast<int>(width * shares[i]));
    m_pHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pHistory->header()->setSectionsMovable(true);
    FillList();
}

// Appends one row per history entry and removes nothing, so the list has to be empty beforehand:
// OnInitDialog calls it on a new list, OnAdd clears first.
void CEntityPageState::FillList()
{
    if (!m_pElement || m_pElement->GetHistoryCount() == 0)
        return;
    // The position works as a cursor: each step asks the element for the one after it, and 0 ends
    // the walk.
    for (POSITION position = m_pElement->GetFirstHistoryPosition(); position != 0;
         position = m_pElement->GetNextHistoryPosition(position)) {
        QString user, comment;
        int state = 0;
        SYSTEMTIME time;
        m_pElement->GetHistoryEntry(position, &user, &comment, &state, &time);
        new QTreeWidgetItem(m_pHistory, {user, StateText(state), comment, HistoryTime(time)});
    }
}

// Writes the entry to the element at once instead of waiting for the sheet's OK, stamped with the
// current UTC time and the user name the page was given.
void CEntityPageState::OnAdd()
{
    if (!m_pElement)
        return;
    const int selected = m_pState->currentIndex();
    // No selection gives index -1, which is recorded as state 0, "None".
    const int state = selected >= 1 && selected <= 4 ? selected : 0;
    const SYSTEMTIME now = qx::markup::UtcTimeNow();
    // The comment's UTF-16 pointer belongs to the temporary string returned by text(), which lives
    // until this statement ends; it must not be stored in a variable for later use.
    m_pElement->AddHistoryEntry(reinterpret_cast<const char16_t*>(m_szUserName.utf16()),
                                reinterpret_cast<const char16_t*>(m_pComment->text().utf16()), state, &now);
    // clear() removes the rows but keeps the header labels. The list is then read back from the
    // element, so it shows what was stored there.
    m_pHistory->clear();
    FillList();
}

// ---- XML Definition ------------------------------------------------------------------------------

CEntityPageXML::CEntityPageXML(const qx::docview::ELEMENTSHEET& sheet, QWidget* parent)
    : CElementPage("314", QStringLiteral("XML Definition"), QString(), parent), m_pMarkup(sheet.markup),
      m_pElement(sheet.element)
{
    auto* column = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Element XML Definition"), this);
    auto* grid = new QGridLayout(group);
    m_pXml = Named(new QPlainTextEdit(group), "1150");
    m_pXml->setReadOnly(true);
    m_pXml->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pXml->setMinimumSize(380, 260);
    m_pUnits = Named(new QComboBox(group), "1149");
    m_pUnits->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* copy = Named(new QPushButton(QStringLiteral("&Copy"), group), "1301");
    auto* save = Named(new QPushButton(QStringLiteral("Save..."), group), "4");
    grid->addWidget(m_pXml, 0, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Units:"), group), 1, 0);
    grid->addWidget(m_pUnits, 1, 1);
    grid->addWidget(copy, 1, 2);
    grid->addWidget(save, 1, 3);
    grid->setColumnStretch(1, 1);
    column->addWidget(group);
    // Copies m_szXml and not the edit's text, so the clipboard gets the CR LF line ends. The
    // member is read at the click and therefore matches the unit shown last.
    connect(copy, &QPushButton::clicked, this, [this] { qx::util::CopyTextToClipboard(this, m_szXml); });
    connect(save, &QPushButton::clicked, this, &CEntityPageXML::OnSave);
}

void CEntityPageXML::OnInitDialog()
{
    // The order of these entries has to match the indexes in XmlUnitFactor; the index itself also
    // goes to SaveElementXmlFile.
    for (int text : {65, 66, 67})
        m_pUnits->addItem(theSettings.GetUIText(text));
    m_pUnits->setCurrentIndex(0);
    // Shown once by hand and connected only afterwards, because adding the first item to an empty
    // combo box already changes its index and would build the XML too early.
    ShowXml();
    connect(m_pUnits, &QComboBox::currentIndexChanged, this, &CEntityPageXML::ShowXml);
}

// Rebuilds the text for the selected unit. Without a markup or an element both the edit and the
// text to copy become empty.
void CEntityPageXML::ShowXml()
{
    QString xml;
    if (m_pMarkup && m_pElement)
        m_pMarkup->GetElementXml(m_pElement, &xml, XmlUnitFactor(m_pUnits->currentIndex()));
    // The markup hands the text with CR LF line ends, as it is copied; the edit shows bare lines.
    m_szXml = xml;
    // replace() changes xml in place, so the copy in m_szXml has to be taken before this line.
    m_pXml->setPlainText(xml.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void CEntityPageXML::OnSave()
{
    const int unit = m_pUnits->currentIndex();
    QXCFileDialog dialog(false, QStringLiteral("xml"), QStringLiteral("entity.xml"),
                         QXCFileDialog::kHideReadOnly | QXCFileDialog::kOverwritePrompt,
                         theSettings.GetUIText(68), this);
    if (dialog.DoModal() != QDialog::Accepted || !m_pMarkup || !m_pElement)
        return;
    // The file is written by the markup from the element, not from the text on the page. It takes
    // the combo index as its unit, whereas GetElementXml takes the factor.
    m_pMarkup->SaveElementXmlFile(dialog.GetPathName(), m_pElement, unit);
}

} // namespace qx::markupui
