/*
 * Builds the popup of the application button from the ribbon's tables and brings it up to date
 * each time it opens. The constructor lays out the command buttons, their drop-downs and the
 * bottom row once; showEvent then renews the recent files and the enabled states, so nothing has
 * to follow changes while the menu is closed. Commands take one path: the click or action closes
 * this window and then hands its id to the bar's RunCommand. The bar is already asked for texts
 * during construction, so its text lookup must be in place by then.
 */
#include "frame/RibbonApplicationMenu.h"

#include "frame/CommandStrings.h"
#include "frame/IconSet.h"
#include "frame/MainFrame.h"
#include "frame/RibbonBar.h"
#include "frame/RibbonButton.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QWidgetAction>

namespace qx::frame {

namespace {

// In pixels, and fixed, so that a long file name doesn't widen the menu.
constexpr int kRecentFilesWidth = 300;

// The bold heading a drop-down begins with.
QWidgetAction* Heading(const QString& text, QMenu* menu)
{
    // The label gets no parent here, because setDefaultWidget makes the action its owner.
    auto* label = new QLabel(text);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setContentsMargins(8, 4, 8, 4);
    auto* heading = new QWidgetAction(menu);
    // This name is not a number: toUInt gives 0 for it, so the drop-down's aboutToShow handler
    // leaves the heading's state alone.
    heading->setObjectName(QStringLiteral("label"));
    heading->setText(text);
    heading->setDefaultWidget(label);
    return heading;
}

} // namespace

// Walks the flat entry table once. An entry without the item flag starts a button or a line in the
// left column, and the item entries after it fill that button's drop-down, so the order of the
// table is the structure of the menu.
CRibbonApplicationMenu::CRibbonApplicationMenu(CRibbonBar* bar, QWidget* parent)
    : QFrame(parent, Qt::Popup), m_pBar(bar)
{
    using ribbon::Kind;
    setObjectName(QStringLiteral("ApplicationMenu"));
    setFrameShape(QFrame::StyledPanel);
    const ribbon::Category& images = ribbon::kApplicationCategory;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    auto* columns = new QHBoxLayout;
    outer->addLayout(columns);
    auto* left = new QVBoxLayout;
    left->setSpacing(1);
    columns->addLayout(left);

    // Where item entries go. It is null after a separator or a plain button, and item entries that
    // follow one of those are skipped.
    QMenu* dropDown = nullptr;
    for (const ribbon::AppMenuEntry& entry : ribbon::ApplicationMenu()) {
        const QString label = bar->Text(entry.label);
        if (entry.item) {
            if (!dropDown)
                continue;
            if (entry.kind == Kind::Label) {
                dropDown->addAction(Heading(label, dropDown));
            } else if (entry.kind == Kind::Separator) {
                dropDown->addSeparator();
            } else {
                auto* action = new QAction(StripIcon(images.largeStrip, entry.large), label, dropDown);
                // The aboutToShow handler below reads the command id back from this name.
                action->setObjectName(QString::number(entry.id));
                const CommandString strings = GetCommandString(entry.id);
                action->setToolTip(strings.tooltip);
                action->setStatusTip(strings.description);
                const unsigned id = entry.id;
                connect(action, &QAction::triggered, this, [this, id] {
                    // The popup holds the mouse and keyboard while it is open, so it goes before
                    // the command can open a window of its own.
                    close();
                    m_pBar->RunCommand(id);
                });
                dropDown->addAction(action);
            }
            continue;
        }
        dropDown = nullptr;
        if (entry.kind == Kind::Separator) {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            left->addWidget(line);
            continue;
        }
        CRibbonButton* button = AddButton(entry.id, label, StripIcon(images.largeStrip, entry.large), this);
        // The bar's constructor reads both indexes back when it registers the button among its
        // elements.
        button->SetImages(entry.small, entry.large);
        button->setIconSize(QSize(32, 32));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        left->addWidget(button);
        m_buttons.push_back(button);
        if (entry.kind == Kind::Split || entry.kind == Kind::MenuButton) {
            dropDown = new QMenu(button);
            dropDown->setObjectName(QString::number(entry.id));
            dropDown->setToolTipsVisible(true);
            // The drop-down's states are asked for when it opens, not when the menu does.
            // Separators have an empty name, which also gives id 0.
            connect(dropDown, &QMenu::aboutToShow, this, [this, dropDown] {
                for (QAction* action : dropDown->actions())
                    if (const unsigned id = action->objectName().toUInt(); id != 0)
                        action->setEnabled(m_pBar->IsEnabled(id));
            });
            button->setMenu(dropDown);
            // A split button runs its own command and opens the drop-down only from its arrow; a
            // menu button opens it wherever it is clicked.
            button->setPopupMode(entry.kind == Kind::Split ? QToolButton::MenuButtonPopup
                                                           : QToolButton::InstantPopup);
        }
    }
    left->addStretch(1);

    m_pRecentFiles = new QWidget(this);
    m_pRecentFiles->setObjectName(QStringLiteral("RecentFiles"));
    m_pRecentFiles->setFixedWidth(kRecentFilesWidth);
    m_pRecentLayout = new QVBoxLayout(m_pRecentFiles);
    m_pRecentLayout->setContentsMargins(6, 0, 0, 0);
    m_pRecentLayout->setSpacing(0);
    auto* heading = new QLabel(bar->Text(ribbon::kRecentFilesLabel), m_pRecentFiles);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    // The heading has to stay the first item of this layout: FillRecentFiles keeps index 0 and
    // removes the rest, this first stretch included.
    m_pRecentLayout->addWidget(heading);
    m_pRecentLayout->addStretch(1);
    columns->addWidget(m_pRecentFiles);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    for (const ribbon::BottomButton& b : ribbon::ApplicationMenuBottom()) {
        CRibbonButton* button =
            AddButton(b.id, bar->Text(b.label), StripIcon(images.smallStrip, b.small), this);
        button->SetImages(b.small, -1);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bottom->addWidget(button);
        m_bottom.push_back(button);
    }
    outer->addLayout(bottom);
}

// Serves the left column and the bottom row. The tool tip and description are looked up by the
// button's id, so the id has to be set before they are asked for.
CRibbonButton* CRibbonApplicationMenu::AddButton(unsigned id, const QString& label, const QIcon& icon,
                                                 QWidget* parent)
{
    auto* button = new CRibbonButton(id, label, parent);
    button->setIcon(icon);
    m_pBar->SetStringTableTexts(button);
    // The two buttons without a command only open their drop-downs.
    if (id != 0)
        connect(button, &QToolButton::clicked, this, [this, id] {
            close();
            m_pBar->RunCommand(id);
        });
    return button;
}

// Rebuilds the entries from the frame's current actions. After an opening with three files the
// layout holds five items: heading, three entries, stretch. The next call takes out item 1 four
// times before it adds the new ones.
void CRibbonApplicationMenu::FillRecentFiles()
{
    // Everything after the heading goes; the stretch comes back at the end.
    while (m_pRecentLayout->count() > 1) {
        // Index 1 each time, as the later items move up. A layout item doesn't own its widget, so
        // both are deleted; the stretch has no widget, and deleting null does nothing.
        QLayoutItem* item = m_pRecentLayout->takeAt(1);
        delete item->widget();
        delete item;
    }
    if (CMainFrame* frame = m_pBar->GetFrame())
        for (QAction* action : frame->CreateRecentFileActions(m_pRecentFiles)) {
            auto* entry = new QToolButton(m_pRecentFiles);
            entry->setObjectName(action->objectName());
            entry->setDefaultAction(action);
            // Owned by its button, the action is deleted together with it at the next refill.
            action->setParent(entry);
            entry->setAutoRaise(true);
            entry->setToolButtonStyle(Qt::ToolButtonTextOnly);
            entry->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            connect(action, &QAction::triggered, this, &QWidget::close);
            m_pRecentLayout->addWidget(entry);
        }
    m_pRecentLayout->addStretch(1);
}

void CRibbonApplicationMenu::showEvent(QShowEvent* event)
{
    FillRecentFiles();
    // A button with id 0 has only a drop-down to open, so it stays enabled whatever the frame's
    // state.
    for (CRibbonButton* button : m_buttons)
        button->setEnabled(button->GetID() == 0 || m_pBar->IsEnabled(button->GetID()));
    for (CRibbonButton* button : m_bottom)
        button->setEnabled(m_pBar->IsEnabled(button->GetID()));
    QFrame::showEvent(event);
}

// The position is in screen coordinates, as a popup is a window of its own. It is moved before it
// is shown, so it doesn't appear elsewhere first; show then leads to showEvent.
void CRibbonApplicationMenu::Popup(const QPoint& at)
{
    move(at);
    show();
}

} // namespace qx::frame
