// The frame's side of the ribbon and of the line-width choices: the commands only they offer, the
// state of commands the frame has no row for, the line-width preview, the recent-file entries and
// the classic Markup toolbar's drop-downs.
#include "frame/MainFrame.h"

#include "app/RecentFileList.h"
#include "frame/Application.h"
#include "docview/QuorvexView.h"
#include "docview/ViewCommands.h"
#include "frame/FrameCommands.h"
#include "frame/LineStyleMenuItem.h"
#include "frame/RibbonBar.h"
#include "frame/RibbonListButton.h"
#include "frame/RibbonTables.h"
#include "markup/MarkupDefaults.h"
#include "util/controls/ColorButton.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace ids = qx::frame::ids;
using qx::frame::CommandState;

namespace {

constexpr int kLineWidthGallery = 32890;
constexpr int kReloadFile = 33035;
constexpr int kPrintPreview = 57609;
constexpr int kInsertPicture = 32919;
constexpr int kInsertPictureMenu = 204;
constexpr unsigned kFirstLineWidth = 33006;
constexpr unsigned kMoreWidths = 33017;

} // namespace

void CMainFrame::CreateRibbonCommands()
{
    auto& c = *m_pCommands;
    const auto markupState = [this](unsigned id) {
        return [this, id] {
            const CQuorvexView* view = GetActiveView();
            return CommandState{view && view->IsMarkupCommandEnabled(id)};
        };
    };
    // Each only where the command table has no row of its own.
    // The width was set while the row was highlighted; choosing it needs nothing more. The view's
    // table may list the gallery without a handler: its state rule stays, the row gains one.
    if (!c.HasHandler(kLineWidthGallery)) {
        qx::frame::CFrameCommands::Update update = c.GetUpdate(kLineWidthGallery);
        c.Add(
            kLineWidthGallery, QStringLiteral("Line Width"), [] {},
            update ? std::move(update) : markupState(kLineWidthGallery));
    }
    const auto doc = [this] { return CommandState{MDIGetActive() != nullptr}; };
    if (!c.Action(kReloadFile))
        c.Add(
            kReloadFile, QStringLiteral("Reload File"),
            [this] {
                if (CQuorvexView* view = GetActiveView())
                    view->OnReloadFile();
            },
            doc);
    if (!c.Action(kPrintPreview))
        c.Add(
            kPrintPreview, QStringLiteral("Print Pre&view"),
            [this] {
                if (CQuorvexView* view = GetActiveView())
                    view->OnFilePrintPreview();
            },
            doc);
    // The ribbon's colour buttons: the colour chosen there becomes the markup colour.
    const std::pair<int, COLORREF MARKUPDEFAULTS::*> colors[] = {
        {ids::kColorButton, &MARKUPDEFAULTS::Color}, {ids::kFillColorButton, &MARKUPDEFAULTS::FillColor}};
    for (const auto& [id, member] : colors) {
        // The view's table lists the buttons for their state; the frame adds what they do.
        if (c.HasHandler(id))
            continue;
        qx::frame::CFrameCommands::Update update = c.GetUpdate(id);
        c.Add(
            id, qx::docview::ViewCommandText(static_cast<unsigned>(id)),
            [this, id, member] {
                if (auto* button = qobject_cast<qx::util::CColorButton*>(
                        GetRibbonBar() ? GetRibbonBar()->FindByCommand(id) : nullptr))
                    theMarkupDefaults.*member = button->GetColor();
            },
            update ? std::move(update) : markupState(static_cast<unsigned>(id)));
    }
}

CommandState CMainFrame::GetCommandState(int id) const
{
    if (m_pCommands->Action(id))
        return m_pCommands->State(id);
    for (int element : ids::kDocumentElements)
        if (element == id)
            return CommandState{MDIGetActive() != nullptr};
    const CQuorvexView* view = GetActiveView();
    return CommandState{view && view->IsCommandEnabled(static_cast<unsigned>(id))};
}

qx::frame::CRibbonBar* CMainFrame::GetRibbonBar() const
{
    return qobject_cast<qx::frame::CRibbonBar*>(menuWidget());
}

void CMainFrame::OnHighlightRibbonListItem(int index, qx::frame::CRibbonListButton* element)
{
    if (!element || element->GetID() != kLineWidthGallery || index < 0 ||
        index + 1 >= int(std::size(LineWidthTable)))
        return;
    // Row k shows the table's width k + 1: the gallery starts at 0.25 mm.
    theMarkupDefaults.LineWidth = qx::markup::PresetLineWidth(index + 1);
    for (QWidget* popup : QApplication::topLevelWidgets())
        if (popup->isVisible() && (popup->windowFlags() & Qt::Popup) == Qt::Popup)
            popup->update();
    if (qx::frame::CRibbonListPopup* open = element->GetPopup())
        open->Refresh();
}

QList<QAction*> CMainFrame::CreateRecentFileActions(QObject* parent)
{
    QList<QAction*> entries;
    CRecentFileList* list = m_pApp ? m_pApp->GetRecentFileList() : nullptr;
    for (int i = 0; list && i < list->GetSize(); ++i) {
        if ((*list)[i].isEmpty())
            continue;
        auto* entry = new QAction(QStringLiteral("&%1 %2").arg(i + 1).arg(list->GetDisplayName(i)), parent);
        entry->setObjectName(QString::number(57616 + i));
        const QString path = (*list)[i];
        connect(entry, &QAction::triggered, this, [this, path] {
            // An entry that no longer opens says why and leaves the list; one whose load was
            // stopped stays.
            CRecentFileList* list = m_pApp->GetRecentFileList();
            if (!m_pApp->OpenFromUrl(path) && !m_pApp->WasOpenCancelled() && list)
                for (int k = 0; k < list->GetSize(); ++k)
                    if ((*list)[k] == path) {
                        list->Remove(k);
                        break;
                    }
        });
        entries << entry;
    }
    return entries;
}

void CMainFrame::SetUpMarkupToolBar(QToolBar* bar)
{
    namespace ribbon = qx::frame::ribbon;
    bar->addSeparator();
    for (const unsigned id : ribbon::MarkupToolbarTools())
        if (QAction* action = m_pCommands->Action(static_cast<int>(id)))
            bar->addAction(action);
    AddMarkupStyleButtons(bar);

    // The line widths: each entry is drawn as a sample, made anew with its check at each opening.
    if (auto* button =
            qobject_cast<QToolButton*>(bar->widgetForAction(m_pCommands->Action(kLineWidthGallery)))) {
        auto* widths = new QMenu(button);
        widths->setObjectName(QString::number(ribbon::kLineWidthMenu));
        connect(widths, &QMenu::aboutToShow, this, [this, widths] {
            widths->clear();
            UpdateCommandUI();
            for (const ribbon::MenuEntry& entry : ribbon::FindMenu(ribbon::kLineWidthMenu)->entries) {
                if (entry.id == 0) {
                    widths->addSeparator();
                    continue;
                }
                const int id = static_cast<int>(entry.id);
                QAction* command = m_pCommands->Action(id);
                auto* item = new qx::frame::CLineStyleMenuItem(
                    static_cast<int>(entry.id - kFirstLineWidth) + 1, entry.id,
                    command ? command->text() : QString::fromLatin1(entry.text),
                    GetCommandState(id).checked == 1, widths);
                item->setEnabled(GetCommandState(id).enabled);
                connect(item, &QAction::triggered, this, [this, id] { RunCommand(id); });
                widths->addAction(item);
            }
        });
        button->setMenu(widths);
        button->setPopupMode(QToolButton::InstantPopup);
    }
    static_assert(kMoreWidths - kFirstLineWidth + 1 == qx::frame::CLineStyleMenuItem::kMoreWidths);

    // Insert Picture drops down where the picture comes from.
    AttachCommandMenu(bar, kInsertPicture, kInsertPictureMenu, QToolButton::MenuButtonPopup);
}
