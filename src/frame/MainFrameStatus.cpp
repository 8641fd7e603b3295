// The frame's services to documents and views: the status bar and its progress display with
// Escape to abort, the coordinate panes, the page, scale and zoom boxes, and the switches of the
// detail magnifier and the reference window.
#include "frame/MainFrame.h"

#include "app/Settings.h"
#include "frame/Application.h"
#include "docview/QuorvexDoc.h"
#include "docview/QuorvexView.h"
#include "docview/ReferenceWindow.h"
#include "frame/FrameCommands.h"
#include "frame/ToolBoxBarEx.h"
#include "markup/ui/MarkupListBar.h"
#include "markup/MarkupDefaults.h"
#include "platform/Format.h"
#include "util/controls/ColorButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QDockWidget>
#include <QFrame>
#include <QLayout>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSlider>
#include <QStatusBar>
#include <QToolBox>
#include <QSizeGrip>
#include <QToolButton>

namespace ids = qx::frame::ids;

namespace {

// Escape is only seen when the input is taken in; a long operation does that this often.
constexpr int kPumpIntervalMs = 50;
// A status bar with less room than this shows no progress bar.
constexpr int kMinProgressWidth = 20;
constexpr int kMaxProgressWidth = 400;
constexpr int kProgressHeight = 22;

} // namespace

void CMainFrame::ConnectZoomBox(QComboBox* zoom)
{
    // A step picked from the list goes by its place in the list; typed text goes as it stands.
    // Enter on text that matches a step is reported by the box as that step being picked.
    zoom->setInsertPolicy(QComboBox::NoInsert);
    connect(zoom, &QComboBox::activated, this, [this, zoom](int index) { OnZoomBoxPick(zoom, index); });
    if (QLineEdit* edit = zoom->lineEdit())
        connect(edit, &QLineEdit::returnPressed, this, [this, zoom] {
            const QString text = zoom->currentText();
            if (zoom->findText(text) >= 0)
                return;
            if (CQuorvexView* view = GetActiveView())
                view->OnZoomBoxCommand(text);
        });
}

const QStringList& CMainFrame::ZoomList()
{
    static const QStringList list = {QStringLiteral("800%"), QStringLiteral("600%"), QStringLiteral("400%"),
                                     QStringLiteral("200%"), QStringLiteral("100%"), QStringLiteral("75%"),
                                     QStringLiteral("50%"),  QStringLiteral("25%"),  QStringLiteral("10%")};
    return list;
}

namespace {

QString ProgressText(int kind)
{
    switch (kind) {
    case qx::docview::kProgressLoading:
        return QStringLiteral("Loading file, press ESC to abort...");
    case qx::docview::kProgressConverting:
        return QStringLiteral("Converting file");
    case qx::docview::kProgressPrinting:
        return QStringLiteral("Printing file...");
    default:
        return QString();
    }
}

// A text pane that reserves the width of its sample text.
QLabel* TextPane(int id, const QString& sample, QWidget* parent)
{
    auto* pane = new QLabel(parent);
    if (id >= 0)
        pane->setObjectName(QString::number(id));
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(sample) + 8);
    return pane;
}

QFrame* Separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QComboBox* Combo(int id, bool editable, const QString& tip, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::number(id));
    combo->setEditable(editable);
    combo->setMinimumWidth(60);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    combo->setToolTip(tip);
    return combo;
}

// A narrow window squeezes the message pane, never a box below the width of its longest entry.
void KeepWholeText(QComboBox* combo)
{
    combo->setMinimumWidth(std::max(60, combo->sizeHint().width()));
}

// A button of a status-bar group showing a command of the frame by its image.
QToolButton* CommandButton(QAction* action, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    return button;
}

// The leading number of a zoom text such as "150%" or "150.00%"; 0 when it has none.
double LeadingNumber(const QString& text)
{
    static const QRegularExpression number(QStringLiteral(R"(^\s*[+-]?(\d+(\.\d*)?|\.\d+))"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

} // namespace

void CMainFrame::ClearStatusBar()
{
    QStatusBar* bar = statusBar();
    // The bar keeps a pane added under a tip hidden after the tip has gone; the tip is of the
    // button whose command is rebuilding the bar, so it goes first.
    bar->clearMessage();
    for (QWidget* w : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The size grip is the bar's own.
        if (qobject_cast<QSizeGrip*>(w))
            continue;
        bar->removeWidget(w);
        delete w;
    }
}

QStatusBar* CMainFrame::ExistingStatusBar() const
{
    return findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
}

void CMainFrame::RepaintStatusBar()
{
    if (QStatusBar* bar = ExistingStatusBar(); bar && bar->isVisible())
        bar->repaint();
}

void CMainFrame::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QString::number(ids::kStatusBar));
    // Left: message and coordinates.
    // The message pane gives way first when the window is narrow.
    QLabel* message = TextPane(ids::kPaneMessage, QString(10, u'X'), bar);
    bar->addWidget(message, 1);
    bar->addWidget(TextPane(ids::kPaneX, QString(12, u'X'), bar));
    bar->addWidget(TextPane(ids::kPaneY, QString(12, u'X'), bar));
    bar->addWidget(Separator(bar));
    // Right: the boxes and the tool buttons.
    bar->addPermanentWidget(Combo(ids::kScaleCombo, false, QStringLiteral("Select Drawing Scale"), bar));
    bar->addPermanentWidget(CommandButton(m_pCommands->Action(33003), bar));
    bar->addPermanentWidget(TextPane(-1, QStringLiteral(" "), bar));
    if (m_bRibbon) {
        QComboBox* zoom = Combo(ids::kZoomCombo, true, QStringLiteral("Zoom"), bar);
        zoom->addItems(ZoomList());
        zoom->setCurrentIndex(static_cast<int>(ZoomList().indexOf(QStringLiteral("100%"))));
        ConnectZoomBox(zoom);
        bar->addPermanentWidget(zoom);
        auto* slider = new QSlider(Qt::Horizontal, bar);
        slider->setObjectName(QString::number(ids::kZoomSlider));
        slider->setRange(0, 800);
        slider->setValue(100);
        slider->setFixedWidth(100);
        slider->setToolTip(QStringLiteral("Zoom Slider"));
        bar->addPermanentWidget(slider);
    } else {
        QComboBox* pages = Combo(ids::kPageCombo, false, QStringLiteral("Select Page"), bar);
        // Entry i is page i; the view ignores a page it doesn't have.
        connect(pages, &QComboBox::activated, this, [this](int index) {
            if (CQuorvexView* view = GetActiveView())
                view->GoToPage(index);
        });
        bar->addPermanentWidget(pages);
        bar->addPermanentWidget(TextPane(-1, QStringLiteral(" "), bar));
    }
    bar->addPermanentWidget(CommandButton(m_pCommands->Action(ids::kToggleSnap), bar));
    bar->addPermanentWidget(CommandButton(m_pCommands->Action(ID_ORTHOGONAL), bar));
    bar->addPermanentWidget(Separator(bar));
    const QString userText = QStringLiteral(" User: ") + theSettings.UserName;
    QLabel* user = TextPane(ids::kPaneUser, userText, bar);
    user->setText(userText);
    bar->addPermanentWidget(user);
    ConnectMarkupStatusElements();
    SetStatusMessage(QString());
    UpdateCommandUI();
    RepaintStatusBar();
}

// ---- progress ---------------------------------------------------------------------------------

void CMainFrame::BeginProgress(int, int kind)
{
    if (isVisible()) {
        QStatusBar* bar = statusBar();
        ClearStatusBar();
        const QString text = ProgressText(kind);
        QLabel* message = TextPane(ids::kPaneMessage, text, bar);
        message->setText(text);
        bar->addWidget(message);
        QFrame* separator = Separator(bar);
        bar->addWidget(separator);
        const int used = message->minimumWidth() + separator->sizeHint().width() +
                         3 * bar->layout()->spacing() + bar->contentsMargins().left() +
                         bar->contentsMargins().right() + 16;
        const int free = bar->width() - used;
        if (free >= kMinProgressWidth) {
            auto* progress = new QProgressBar(bar);
            progress->setObjectName(QString::number(ids::kProgressBar));
            progress->setRange(0, 100);
            progress->setValue(0);
            progress->setFixedSize(std::min(free, kMaxProgressWidth), kProgressHeight);
            bar->addWidget(progress);
        }
        RepaintStatusBar();
        m_bProgressShown = true;
    }
    BeginProgress();
}

BOOL CMainFrame::EndProgress()
{
    m_bProgressShown = false;
    if (!isVisible())
        return FALSE;
    ClearStatusBar();
    CreateStatusBar();
    // The new boxes show the active view's page, zoom and scale again.
    if (CQuorvexView* view = GetActiveView(); view && view->GetDocument()) {
        UpdatePageCombo(view->GetCurrentPage(), view->GetDocument()->GetPageCount());
        view->UpdateLayout(FALSE);
    }
    return TRUE;
}

void CMainFrame::BeginProgress()
{
    // A press from before belongs to something else.
    m_bEscapePending = false;
    m_bAbort = FALSE;
    m_sincePump.start();
}

BOOL CMainFrame::SetProgress(int percent)
{
    if (percent >= 0 && isVisible()) {
        if (auto* progress = StatusElement<QProgressBar>(ids::kProgressBar);
            progress && progress->value() != percent) {
            progress->setValue(std::clamp(percent, 0, 100));
            progress->repaint();
        }
    }
    PollEscape();
    return m_bAbort ? FALSE : TRUE;
}

void CMainFrame::PollEscape()
{
    // A call from inside the pump (a view painting) neither pumps again nor takes the press that
    // belongs to the operation showing the progress.
    if (m_bPumping)
        return;
    if (m_bProgressShown && isVisible() &&
        (!m_sincePump.isValid() || m_sincePump.elapsed() >= kPumpIntervalMs)) {
        m_bPumping = true;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        m_bPumping = false;
        m_sincePump.start();
    }
    if (m_bEscapePending) {
        m_bEscapePending = false;
        m_bAbort = TRUE;
    }
}

void CMainFrame::RequestCancel()
{
    m_bAbort = TRUE;
}

void CMainFrame::ClearCancel()
{
    if (m_bPumping)
        return;
    m_bAbort = FALSE;
    m_bEscapePending = false;
}

// ---- status panes and boxes ---------------------------------------------------------------------

BOOL CMainFrame::SetStatusMessage(const QString& text)
{
    if (auto* pane = StatusElement<QLabel>(ids::kPaneMessage)) {
        pane->setText(text.isEmpty() ? QStringLiteral("Press F1 for Help") : text);
        RepaintStatusBar();
    }
    return TRUE;
}

BOOL CMainFrame::ShowCoordinates(double x, double y)
{
    static const char* const formats[] = {"%2.0f", "%2.1f", "%2.2f", "%2.3f", "%2.4f", "%2.5f"};
    const int precision = theSettings.CoordinatePrecision;
    const char* format = precision >= 0 && precision <= 5 ? formats[precision] : "%2.2f";
    const auto show = [&](int id, const char* label, double value) {
        if (auto* pane = StatusElement<QLabel>(id))
            pane->setText(QString::fromLatin1(label) + qx::CFormatQ(format, value).left(63));
    };
    show(ids::kPaneX, "X: ", x);
    show(ids::kPaneY, "Y: ", y);
    RepaintStatusBar();
    return TRUE;
}

void CMainFrame::UpdatePageCombo(int page, int pageCount)
{
    // The thumbnails follow the page shown, whatever box the look has.
    FollowPageInPagesPane();
    auto* combo = m_bRibbon ? findChild<QComboBox*>(QString::number(ids::kRibbonPageCombo))
                            : StatusElement<QComboBox>(ids::kPageCombo);
    if (!combo)
        return;
    if (combo->count() != pageCount) {
        const QSignalBlocker quiet(combo);
        combo->clear();
        for (int i = 1; i <= pageCount; ++i)
            combo->addItem(QStringLiteral("Page %1").arg(i));
        KeepWholeText(combo);
    }
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(page >= 0 && page < combo->count() ? page : -1);
}

void CMainFrame::UpdateScaleCombo(int first, int second)
{
    auto* combo = StatusElement<QComboBox>(ids::kScaleCombo);
    if (!combo)
        return;
    const QSignalBlocker quiet(combo);
    combo->clear();
    const int count = std::clamp(theSettings.DrawingScaleCount, 0, CSettings::kMaxDrawingScales);
    for (int i = 0; i < count; ++i) {
        const DRAWINGSCALE& scale = theSettings.DrawingScales[static_cast<size_t>(i)];
        combo->addItem(QStringLiteral("%1 : %2").arg(scale.first).arg(scale.second));
    }
    combo->setCurrentIndex(
        combo->findText(QStringLiteral("%1 : %2").arg(first).arg(second), Qt::MatchExactly));
    KeepWholeText(combo);
}

void CMainFrame::SetZoomText(const QString& text)
{
    // The ribbon look shows the zoom in the status bar's box, as a further entry of its list.
    if (auto* combo = m_bRibbon ? StatusElement<QComboBox>(ids::kZoomCombo) : nullptr) {
        const QSignalBlocker quiet(combo);
        combo->clear();
        combo->addItems(ZoomList());
        combo->addItem(text);
        combo->setCurrentIndex(combo->count() - 1);
    }
    // The classic look shows it in the View toolbar's box; its list stays the zoom steps.
    if (auto* combo = m_bRibbon ? nullptr : findChild<QComboBox*>(QString::number(ids::kToolbarZoomCombo))) {
        const QSignalBlocker quiet(combo);
        combo->setCurrentIndex(combo->findText(text));
        combo->setEditText(text);
    }
    const double zoom = LeadingNumber(text);
    if (auto* slider = StatusElement<QSlider>(ids::kZoomSlider); slider && zoom > 0) {
        const QSignalBlocker quiet(slider);
        slider->setValue(static_cast<int>(std::min(zoom, 1e9)));
    }
}

int CMainFrame::GetZoomSliderPos() const
{
    const auto* slider = StatusElement<QSlider>(ids::kZoomSlider);
    return slider ? slider->value() : 0;
}

void CMainFrame::UpdateColorButtons()
{
    const auto show = [this](int id, COLORREF color) {
        if (auto* button = findChild<qx::util::CColorButton*>(QString::number(id)))
            button->SetColor(color);
    };
    show(ids::kColorButton, theMarkupDefaults.Color);
    show(ids::kFillColorButton, theMarkupDefaults.FillColor);
}

void CMainFrame::ReleaseToolboxButton(int type)
{
    if (!m_pToolBoxBar)
        return;
    using Page = CToolBoxBarEx::Page;
    // Markup element type -> button of the "Markup Tools" page. That page is left out with the
    // ribbon, whose own tool buttons release themselves; the stamp page is there in both looks.
    static const std::pair<int, int> toolButtons[] = {{18, 0}, {13, 1}, {14, 2}, {15, 3},
                                                      {16, 4}, {17, 5}, {11, 6}};
    for (const auto& [elementType, button] : toolButtons)
        if (elementType == type)
            if (const int page = m_pToolBoxBar->GetPageIndex(Page::Tools); page >= 0)
                m_pToolBoxBar->ReleaseButton(page, button);
    // Stamps: every button of the "Markup Stamps" page.
    if (type == 12)
        m_pToolBoxBar->ReleaseButton(m_pToolBoxBar->GetPageIndex(Page::Stamps), -1);
}

// ---- panes the documents fill -------------------------------------------------------------------

void CMainFrame::FillMarkupList(CQuorvexView* view, CAnnotate* markup)
{
    if (m_pMarkupList)
        m_pMarkupList->FillList(view, markup);
}

BOOL CMainFrame::GetSelectedMarkupElement(int* element)
{
    return m_pMarkupList ? m_pMarkupList->GetSelectedElementIndex(element) : FALSE;
}

void CMainFrame::ExportMarkupList(QFile& file)
{
    if (m_pMarkupList)
        m_pMarkupList->ExportList(file);
}

void CMainFrame::RebuildMarkupList(CQuorvexView* view, CAnnotate* markup)
{
    if (m_pMarkupList)
        m_pMarkupList->RebuildList(view, markup);
}

void CMainFrame::SelectMarkupListElement(int element)
{
    if (m_pMarkupList)
        m_pMarkupList->SelectElement(element);
}

void CMainFrame::OpenDocumentFile(const QString& path)
{
    if (m_pApp)
        m_pApp->OpenDocumentFile(path);
}

BOOL CMainFrame::ShowReferenceWindow()
{
    m_bReferenceVisible = true;
    if (m_pReference)
        m_pReference->Show();
    return TRUE;
}

void CMainFrame::HideReferenceWindow()
{
    m_bReferenceVisible = false;
    if (m_pReference)
        m_pReference->Hide();
}
