/*
 * Builds the ribbon from the tables of the ribbon namespace and connects it with the main frame in
 * both directions. Buttons, menu entries, colour boxes and galleries pass a command id to
 * RunCommand, whose runner hands it to the frame and then settles the keyboard focus. The other
 * way, UpdateStates copies the frame's command states to the widgets registered in m_elements,
 * while menus ask for theirs as they open. An event filter on the whole application watches for
 * Alt and drives the key tips. BuildRibbonBar puts it all into the frame.
 */
#include "frame/RibbonBar.h"

#include "app/Settings.h"
#include "docview/QuorvexView.h"
#include "util/StandardColors.h"
#include "frame/CommandStrings.h"
#include "frame/FrameCommands.h"
#include "frame/IconSet.h"
#include "frame/MainFrame.h"
#include "frame/RibbonApplicationMenu.h"
#include "frame/RibbonButton.h"
#include "frame/RibbonListButton.h"
#include "frame/RibbonPanel.h"
#include "util/controls/ColorButton.h"

#include <QAction>
#include <cstdlib>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>

namespace qx::frame {

using ribbon::Kind;

namespace {

// The sides of the square application button and of the image in it, in pixels.
constexpr int kApplicationButtonSize = 45;
constexpr int kApplicationImageSize = 26;
constexpr int kPageComboWidth = 54;
constexpr int kColorColumns = 10;
// The colour boxes of the markup colour buttons, in pixels a side.
constexpr int kColorBoxSize = 17;
// The colour the markup colour buttons start with: pure red.
constexpr COLORREF kFirstColor = RGB(255, 0, 0);
// One height for all categories, so that changing the tab doesn't move the document view below.
constexpr int kPanelHeight = 100;

// A large button's caption on two lines, broken at the blank nearest its middle.
QString TwoLines(const QString& label)
{
    // The index of the best blank so far, -1 for none. "Zoom to page" has 12 characters and blanks
    // at 4 and 7; measured from 6, the one at 7 is nearer, which gives "Zoom to" above "page". At
    // equal distance the earlier blank stays, and a label without a blank is returned as it is.
    int best = -1;
    for (int i = 0; i < label.size(); ++i)
        if (label[i] == u' ' &&
            (best < 0 || std::abs(i - label.size() / 2) < std::abs(best - label.size() / 2)))
            best = i;
    if (best < 0)
        return label;
    QString lines = label;
    lines[best] = u'\n';
    return lines;
}

} // namespace

// The order of the steps counts: the stack must exist before BuildCategory adds pages to it, and
// the tabs and pages before they are connected. The quick access buttons are registered first,
// which decides what FindByCommand returns for a command that appears in several places.
CRibbonBar::CRibbonBar(CMainFrame* frame, TextLookup texts, QWidget* parent)
    : QWidget(parent), m_pFrame(frame), m_texts(std::move(texts))
{
    setObjectName(QString::number(qx::frame::ids::kMenuBar));
    m_runner = [this](unsigned id) {
        if (!m_pFrame)
            return;
        // Noted before the command runs, so that a focus the command moved on purpose can be told
        // from one that merely stayed where it was.
        const QWidget* before = QApplication::focusWidget();
        m_pFrame->RunCommand(static_cast<int>(id));
        // A folded panel's popup ends with the command run from it, as a menu does: left open,
        // it would keep every key from the frame.
        if (QWidget* popup = QApplication::activePopupWidget();
            popup && popup->parentWidget() && isAncestorOf(popup->parentWidget()))
            popup->close();
        // The view's arrow and page keys would otherwise stop working until the view is
        // clicked: the keyboard goes to the view, unless the command gave it to something else
        // (a window it opened, a field).
        const QWidget* focus = QApplication::focusWidget();
        if (CQuorvexView* view = m_pFrame->GetActiveView();
            view && (!focus || focus == before || focus == this || isAncestorOf(focus)))
            view->setFocus(Qt::OtherFocusReason);
    };
    // The application button spans the first two rows of column 0. Beside it lie the quick access
    // bar and the tabs, and the pages take the full width of row 2.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(0);

    BuildApplicationButton();
    grid->addWidget(m_pApplicationButton, 0, 0, 2, 1, Qt::AlignTop);

    // The quick access toolbar above the tabs.
    auto* quickAccess = new QWidget(this);
    quickAccess->setObjectName(QStringLiteral("QuickAccess"));
    auto* quickLayout = new QHBoxLayout(quickAccess);
    quickLayout->setContentsMargins(0, 0, 0, 0);
    quickLayout->setSpacing(0);
    const ribbon::Category& appImages = ribbon::kApplicationCategory;
    for (const unsigned id : ribbon::QuickAccessCommands()) {
        // The toolbar shows the application menu's small image of the command.
        int small = -1;
        // The first entry of this id with a small image wins. If there is none, the index stays
        // -1.
        for (const ribbon::AppMenuEntry& entry : ribbon::ApplicationMenu())
            if (entry.id == id && small < 0)
                small = entry.small;
        CRibbonButton* button = MakeButton(id, QString(), appImages, small, -1, false);
        button->setParent(quickAccess);
        quickLayout->addWidget(button);
        m_quickAccess.push_back(button);
        // Registered so that UpdateStates and FindByCommand reach it. The first -1 stands where
        // BuildCategory puts the category's index: this button is on no page.
        m_elements.push_back({id, button, Kind::Button, -1, small, -1, false});
    }
    quickLayout->addStretch(1);
    grid->addWidget(quickAccess, 0, 1);

    auto* tabRow = new QWidget(this);
    BuildTabRow(tabRow);
    grid->addWidget(tabRow, 1, 1);

    m_pStack = new QStackedWidget(this);
    m_pStack->setObjectName(QStringLiteral("Categories"));
    m_pStack->setFixedHeight(kPanelHeight);
    // Ignored lets the window become narrower than the pages would like to be; otherwise the
    // widest category would set the frame's smallest width.
    m_pStack->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    grid->addWidget(m_pStack, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    const auto categories = ribbon::Categories();
    for (size_t i = 0; i < categories.size(); ++i)
        BuildCategory(categories[i], static_cast<int>(i));
    // Tabs and pages are made from the same table in the same order, so a tab's index is also its
    // page's index. Both begin at 0.
    connect(m_pTabs, &QTabBar::currentChanged, m_pStack, &QStackedWidget::setCurrentIndex);

    m_pApplicationMenu = new CRibbonApplicationMenu(this, this);
    // Only the left column is registered. The bottom buttons get their state from the menu itself
    // when it is shown.
    for (CRibbonButton* button : m_pApplicationMenu->GetButtons())
        m_elements.push_back({button->GetID(), button, Kind::Button, -1, button->GetSmallImage(),
                              button->GetLargeImage(), false});
    connect(m_pApplicationButton, &QToolButton::clicked, this, [this] {
        m_pApplicationMenu->Popup(
            m_pApplicationButton->mapToGlobal(QPoint(0, m_pApplicationButton->height())));
    });

    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Key events go to whichever widget has the focus, often the view, so a filter on the bar
    // alone would miss Alt. eventFilter sorts out the events of other windows.
    qApp->installEventFilter(this);
}

// Ends the filtering before the members that eventFilter uses are destroyed.
CRibbonBar::~CRibbonBar()
{
    qApp->removeEventFilter(this);
}

// A negative group means that there is no text. That and a missing lookup both give an empty
// string, so callers can use the result unchecked.
QString CRibbonBar::Text(ribbon::Text text) const
{
    return text.group < 0 || !m_texts ? QString() : m_texts(text.group, text.number);
}

// Made without MakeButton, as id 0 has no command to connect. The click is connected in the
// constructor, once the menu it opens exists.
void CRibbonBar::BuildApplicationButton()
{
    m_pApplicationButton = new CRibbonButton(0, QString(), this);
    m_pApplicationButton->setObjectName(QStringLiteral("ApplicationButton"));
    m_pApplicationButton->setIcon(StripIcon(ribbon::kApplicationImage, 0));
    m_pApplicationButton->setIconSize(QSize(kApplicationImageSize, kApplicationImageSize));
    m_pApplicationButton->setFixedSize(kApplicationButtonSize, kApplicationButtonSize);
    auto* button = static_cast<CRibbonButton*>(m_pApplicationButton);
    button->SetToolTipText(Text({50, 0}));
    // Has to be a capital letter, because PressKeyTip compares the tips with the key in upper
    // case.
    button->SetKeyTip(u'F');
}

void CRibbonBar::BuildTabRow(QWidget* row)
{
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pTabs = new QTabBar(row);
    m_pTabs->setObjectName(QStringLiteral("Tabs"));
    m_pTabs->setDrawBase(false);
    m_pTabs->setExpanding(false);
    m_pTabs->setUsesScrollButtons(true);
    // Together with the scroll buttons this lets a narrow window cut the row of tabs short and
    // scroll it, instead of the tabs holding the window wide.
    m_pTabs->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    for (const ribbon::Category& category : ribbon::Categories())
        m_pTabs->addTab(Text(category.label));
    layout->addWidget(m_pTabs, 1);
    // A stand-alone category that only lends MakeButton the panel strip: with largeShown false, no
    // large image is read.
    const ribbon::Category panelImages{{}, ribbon::kPanelStrip, ribbon::kPanelStripCount, 0, 0, {}, {}};
    for (const ribbon::TabRowButton& b : ribbon::TabRowButtons()) {
        CRibbonButton* button = MakeButton(b.id, QString(), panelImages, b.icon, -1, false);
        button->setParent(row);
        // Upper case for the comparison in PressKeyTip.
        button->SetKeyTip(QChar::fromLatin1(b.keyTip).toUpper());
        // Drops the string table's tool tip that MakeButton has set, so a button with a negative
        // textBase shows none. The others get theirs from SetRibbonButtonTexts.
        button->setToolTip(QString());
        button->SetToolTipText(QString());
        if (b.textBase >= 0)
            SetRibbonButtonTexts(button, 0, b.textBase);
        if (b.menu != 0) {
            button->setMenu(CreateMenu(b.menu, button));
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
        layout->addWidget(button);
        m_tabRow.push_back(button);
        m_elements.push_back({b.id, button, Kind::Button, -1, b.icon, -1, false});
    }
}

// The texts lie at fixed distances from the base: with base 7 the tool tip is number 107 and the
// description number 207. A missing tool tip clears the old one, whereas a missing description
// leaves the one already set.
void CRibbonBar::SetRibbonButtonTexts(CRibbonButton* element, int group, int base) const
{
    if (!element)
        return;
    element->SetToolTipText(m_texts ? m_texts(group, base + 100) : QString());
    if (const QString description = m_texts ? m_texts(group, base + 200) : QString(); !description.isEmpty())
        element->SetDescription(description);
}

// Looks the texts up by the button's own id. The application menu uses it for its buttons too.
void CRibbonBar::SetStringTableTexts(CRibbonButton* button) const
{
    const CommandString entry = GetCommandString(button->GetID());
    button->SetToolTipText(entry.tooltip);
    button->SetDescription(entry.description);
}

// The two indexes point into the category's strips, with -1 for no image. The bar is only the
// first parent: callers or their layouts move the button to its place. Both indexes are recorded,
// whichever size is shown.
CRibbonButton* CRibbonBar::MakeButton(unsigned id, const QString& label, const ribbon::Category& images,
                                      int small, int large, bool largeShown)
{
    auto* button = new CRibbonButton(id, label, this);
    button->SetImages(small, large);
    // A large button has a 32 pixel image above a caption of up to two lines, a small one a 16
    // pixel image with the caption beside it, or the image alone if the label is empty.
    if (largeShown) {
        button->setText(TwoLines(label));
        button->setIcon(StripIcon(images.largeStrip, large));
        button->setIconSize(QSize(32, 32));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setMinimumWidth(40);
    } else {
        button->setIcon(StripIcon(images.smallStrip, small));
        button->setIconSize(QSize(16, 16));
        button->setToolButtonStyle(label.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    }
    SetStringTableTexts(button);
    // Id 0 marks a button that has no command and only opens its menu.
    if (id != 0)
        connect(button, &QToolButton::clicked, this, [this, id] { RunCommand(id); });
    return button;
}

// Turns the flat element table of one category into a page of panels. The index is the page's
// place in the stack and is stored with each element.
void CRibbonBar::BuildCategory(const ribbon::Category& category, int index)
{
    auto* page = new CRibbonCategory(Text(category.label), m_pStack);
    page->setObjectName(QStringLiteral("category%1").arg(index + 1));
    m_pStack->addWidget(page);
    m_categories.push_back(page);
    const QIcon panelIcon = StripIcon(ribbon::kPanelStrip, ribbon::kPanelIcon);
    CRibbonPanel* panel = nullptr;
    int panelNumber = -1;
    for (const ribbon::Element& e : category.elements) {
        // A change of number starts a new panel, so the elements of a panel must stand together:
        // the numbers 1, 1, 2 make two panels, but 1, 2, 1 would make three. Numbers start at 0 or
        // above; the initial -1 then makes the first element open a panel before the switch uses
        // it.
        if (e.panel != panelNumber) {
            panelNumber = e.panel;
            panel = new CRibbonPanel(Text({category.label.group, e.panel}), panelIcon, page);
            panel->setObjectName(QStringLiteral("panel%1").arg(e.panel));
            page->AddPanel(panel);
        }
        const QString label = Text(e.label);
        QWidget* widget = nullptr;
        bool large = false;
        switch (e.kind) {
        case Kind::Separator:
            panel->AddSeparator();
            // Goes on with the next element, past the registration below: a separator has no state
            // to update.
            continue;
        case Kind::Combo: {
            // The signal connected below, activated, comes only from the user's choice, so an
            // entry set from code doesn't send the view to a page. This is the one element that
            // goes to the view directly and not through RunCommand.
            auto* combo = new QComboBox(panel);
            combo->setObjectName(QString::number(e.id));
            combo->setEditable(false);
            combo->setFixedWidth(kPageComboWidth);
            // Entry i is page i; the view ignores a page it doesn't have.
            connect(combo, &QComboBox::activated, this, [this](int page) {
                if (CQuorvexView* view = m_pFrame ? m_pFrame->GetActiveView() : nullptr)
                    view->GoToPage(page);
            });
            widget = combo;
            break;
        }
        case Kind::Color: {
            auto* color = new qx::util::CColorButton(panel);
            color->setObjectName(QString::number(e.id));
            color->SetSwatchSize(QSize(kColorBoxSize, kColorBoxSize));
            color->SetColors(qx::STANDARDCOLORS, kColorColumns);
            color->EnableOtherButton(Text({52, 9}));
            // If the button has no child of this name, only the tool tip is left out.
            if (auto* other = color->findChild<QPushButton*>(QStringLiteral("other")))
                other->setToolTip(Text({52, 10}));
            color->setIconSize(QSize(16, 16));
            color->setAutoRaise(true);
            color->setToolButtonStyle(Qt::ToolButtonIconOnly);
            // Set before ColorChanged is connected, so that the starting colour can't run the
            // command while the ribbon is built.
            color->SetColor(kFirstColor);
            const unsigned id = e.id;
            connect(color, &qx::util::CColorButton::ColorChanged, this, [this, id] { RunCommand(id); });
            widget = color;
            break;
        }
        case Kind::Gallery: {
            QStringList labels;
            for (const char* text : ribbon::LineWidthLabels())
                labels << QString::fromLatin1(text);
            auto* gallery = new CRibbonListButton(e.id, label, e.small, e.large, LineWidthSamples(), 96,
                                                  labels, true, panel);
            gallery->setIcon(StripIcon(category.smallStrip, e.small));
            gallery->setIconSize(QSize(16, 16));
            gallery->setAutoRaise(true);
            gallery->setToolButtonStyle(Qt::ToolButtonIconOnly);
            gallery->setToolTip(label);
            // The command behind the extra entry below the line widths; it serves as the action's
            // name, for its state and for running it.
            const unsigned custom = 33100;
            auto* more = new QAction(StripIcon(category.smallStrip, e.small), Text({52, 8}), gallery);
            more->setObjectName(QString::number(custom));
            connect(more, &QAction::triggered, this, [this, custom] { RunCommand(custom); });
            gallery->AddSubItem(more);
            // The extra entry is not in m_elements, so UpdateStates passes it by and its state is
            // asked for whenever the list opens.
            connect(gallery, &CRibbonListButton::AboutToShow, this,
                    [this, more, custom] { more->setEnabled(IsEnabled(custom)); });
            // Lets the frame follow the row under the pointer before anything is chosen. The
            // choice itself runs the command with the id alone, without the row.
            connect(gallery, &CRibbonListButton::Highlighted, this,
                    [this](int row, CRibbonListButton* element) {
                        if (m_pFrame)
                            m_pFrame->OnHighlightRibbonListItem(row, element);
                    });
            const unsigned id = e.id;
            connect(gallery, &CRibbonListButton::Chosen, this, [this, id] { RunCommand(id); });
            widget = gallery;
            break;
        }
        default: {
            // The table decides the size: an element with a large image is shown large, any other
            // small.
            large = e.large >= 0;
            CRibbonButton* button =
                MakeButton(e.id, e.group != 0 ? QString() : label, category, e.small, e.large, large);
            // As in the application menu, only a split button keeps a click of its own apart from
            // its arrow.
            if (e.menu != 0) {
                button->setMenu(CreateMenu(e.menu, button));
                button->setPopupMode(e.kind == Kind::Split ? QToolButton::MenuButtonPopup
                                                           : QToolButton::InstantPopup);
            }
            widget = button;
            break;
        }
        }
        panel->Add(widget, large ? CRibbonPanel::Size::Large : CRibbonPanel::Size::Small, e.group);
        // Uses the element's real kind, since UpdateStates gives a check mark only to
        // Kind::Button.
        m_elements.push_back({e.id, widget, e.kind, index, e.small, e.large, false});
    }
    // These buttons are never laid out, and UpdateStates skips them because of the last flag, but
    // FindByCommand still finds them by their id.
    for (const ribbon::HiddenElement& h : category.hidden) {
        CRibbonButton* button = MakeButton(h.id, QString(), category, h.small, -1, false);
        button->setParent(page);
        button->hide();
        m_elements.push_back({h.id, button, Kind::Button, index, h.small, -1, true});
    }
}

// Returns the first match in the order of registration: quick access, tab row, categories, then
// the application menu. Null means that no registered element has the id, so callers have to
// check.
QWidget* CRibbonBar::FindByCommand(unsigned id) const
{
    for (const Element& element : m_elements)
        if (element.id == id)
            return element.widget;
    return nullptr;
}

// Without a frame every command counts as disabled.
bool CRibbonBar::IsEnabled(unsigned id) const
{
    return m_pFrame && m_pFrame->GetCommandState(static_cast<int>(id)).enabled;
}

void CRibbonBar::RunCommand(unsigned id) const
{
    if (m_runner)
        m_runner(id);
}

// Brings the registered widgets in line with the frame. Entries of menus are not among them; they
// are refreshed when their menu opens.
void CRibbonBar::UpdateStates()
{
    if (!m_pFrame)
        return;
    for (const Element& element : m_elements) {
        if (element.id == 0 || element.hidden)
            continue;
        const CommandState state = m_pFrame->GetCommandState(static_cast<int>(element.id));
        element.widget->setEnabled(state.enabled);
        auto* button = qobject_cast<QToolButton*>(element.widget);
        // A negative value means that the command has no check mark, 0 is off and 1 is on. A
        // checkable button flips itself when clicked, and setChecked puts it back to what the
        // frame says.
        if (button && state.checked >= 0 && element.kind == Kind::Button) {
            button->setCheckable(true);
            button->setChecked(state.checked == 1);
        }
    }
}

// Always returns a menu; for an id without a table it is empty. An entry with id 0 is a separator.
QMenu* CRibbonBar::CreateMenu(int menuId, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QString::number(menuId));
    if (const ribbon::Menu* table = ribbon::FindMenu(menuId))
        for (const ribbon::MenuEntry& entry : table->entries) {
            if (entry.id == 0) {
                menu->addSeparator();
                continue;
            }
            auto* action = new QAction(QString::fromLatin1(entry.text), menu);
            action->setObjectName(QString::number(entry.id));
            const unsigned id = entry.id;
            connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
            menu->addAction(action);
        }
    // The actions are not in m_elements, so their states are fetched here. Separators have no
    // name, which reads as id 0, and are skipped.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        for (QAction* action : menu->actions()) {
            const unsigned id = action->objectName().toUInt();
            if (id == 0 || !m_pFrame)
                continue;
            const CommandState state = m_pFrame->GetCommandState(static_cast<int>(id));
            action->setEnabled(state.enabled);
            action->setCheckable(state.checked >= 0);
            action->setChecked(state.checked == 1);
        }
    });
    return menu;
}

// ---- key tips -----------------------------------------------------------------------------------

void CRibbonBar::ShowKeyTips(bool show)
{
    // The old labels go first in either case, so showing the tips twice doesn't leave two sets. A
    // QPointer whose label is already gone is null, and deleting that does nothing.
    for (const QPointer<QLabel>& tip : m_keyTips)
        delete tip.data();
    m_keyTips.clear();
    if (!show)
        return;
    std::vector<CRibbonButton*> buttons{static_cast<CRibbonButton*>(m_pApplicationButton)};
    buttons.insert(buttons.end(), m_tabRow.begin(), m_tabRow.end());
    for (CRibbonButton* button : buttons) {
        // A child of the bar and not of its button, so it can reach over the button's edge; its
        // position is therefore in the bar's coordinates.
        auto* tip = new QLabel(QString(button->GetKeyTip()), this);
        tip->setObjectName(QStringLiteral("keytip"));
        tip->setAlignment(Qt::AlignCenter);
        tip->setFrameShape(QFrame::Box);
        tip->setAutoFillBackground(true);
        QPalette palette = tip->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::ToolTipBase));
        palette.setColor(QPalette::WindowText, palette.color(QPalette::ToolTipText));
        tip->setPalette(palette);
        tip->adjustSize();
        tip->resize(std::max(tip->width(), 16), tip->height());
        // The tip's top edge lies three quarters down the button. For the application button of 45
        // by 45 pixels the point is (22, 33), and a tip 16 pixels wide starts at x 14 within it.
        const QPoint centre = button->mapTo(this, QPoint(button->width() / 2, button->height() * 3 / 4));
        tip->move(centre - QPoint(tip->width() / 2, 0));
        // Ties the tip to its button, so that PressKeyTip can find what to click from the letter
        // alone.
        tip->setProperty("target", QVariant::fromValue(static_cast<QObject*>(button)));
        tip->show();
        tip->raise();
        m_keyTips.emplace_back(tip);
    }
}

// True means that the key belonged to a tip and is used up, even if its button is disabled and the
// click does nothing.
bool CRibbonBar::PressKeyTip(QChar key)
{
    for (const QPointer<QLabel>& tip : m_keyTips) {
        if (!tip || tip->text() != QString(key.toUpper()))
            continue;
        // The button has to be read before ShowKeyTips deletes the label and empties the list this
        // loop runs over. For the same reason the loop must not go on afterwards. The tips are
        // gone before the click, which may open a menu.
        auto* button = qobject_cast<QToolButton*>(tip->property("target").value<QObject*>());
        ShowKeyTips(false);
        if (button)
            button->click();
        return true;
    }
    return false;
}

// Sees the events of the whole application and returns true only for keys the tips use up;
// everything else goes on to its widget. Popups and dialogs are windows of their own, so their
// keys are left alone.
bool CRibbonBar::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::MouseButtonPress) ||
        !watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != window())
        return QWidget::eventFilter(watched, event);
    if (type == QEvent::MouseButtonPress) {
        // A click ends the tips but still reaches what was clicked.
        ShowKeyTips(false);
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // A key held down repeats its events; only the first press and the real release count.
    if (key->isAutoRepeat())
        return false;
    if (type == QEvent::KeyPress) {
        if (key->key() == Qt::Key_Alt) {
            m_bAltAlone = true;
            return false;
        }
        // Another key pressed while Alt is down, as in Alt+F4, makes it a shortcut, so letting go
        // of Alt shows no tips.
        m_bAltAlone = false;
        if (!AreKeyTipsShown())
            return false;
        if (key->key() == Qt::Key_Escape) {
            ShowKeyTips(false);
            // Used up, so that Escape only ends the tips and doesn't also act on the focused
            // widget.
            return true;
        }
        // The text is empty for some key combinations. The key code then serves instead, as
        // Qt::Key_A to Qt::Key_Z equal the codes of the capital letters.
        const QChar letter = !key->text().isEmpty()                               ? key->text().front()
                             : key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z ? QChar(key->key())
                                                                                  : QChar();
        if (!letter.isNull() && PressKeyTip(letter))
            return true;
        // A key without a tip ends the tips and still does its usual work.
        ShowKeyTips(false);
        return false;
    }
    // Alt pressed and let go on its own shows the key tips, or hides them again.
    if (key->key() == Qt::Key_Alt && m_bAltAlone) {
        // Cleared before the tips change: a release that no widget accepts goes on to the parent
        // widgets and passes this filter again, which would switch the tips straight back.
        m_bAltAlone = false;
        ShowKeyTips(!AreKeyTipsShown());
    }
    return false;
}

// ---- building -----------------------------------------------------------------------------------

bool BuildRibbonBar(CMainFrame* frame)
{
    // False only for a missing frame, in which case nothing is built.
    if (!frame)
        return false;
    auto* bar = new CRibbonBar(
        frame, [](int group, int number) { return theSettings.GetTranslatedString(group, number); }, frame);
    // The frame takes ownership of the bar and shows it in the place of the menu bar.
    frame->setMenuWidget(bar);
    // The builders set no states, so the first ones are fetched here.
    bar->UpdateStates();
    return true;
}

} // namespace qx::frame
