/*
 * Keeps a table from command id to a shared action, a handler and a state function. Add fills a
 * row and connects the action's trigger to Run, so a menu click and a direct call take the same
 * path. State works out whether a command is enabled and checked; Run asks it before calling the
 * handler, and UpdateAll copies its answer onto the actions. Fill hands those same actions to
 * menus, so commands must be added before a menu is filled.
 */
#include "frame/FrameCommands.h"

#include "frame/IconSet.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace qx::frame {

CFrameCommands::CFrameCommands(QWidget* owner) : QObject(owner), m_pOwner(owner) {}

QAction* CFrameCommands::Add(int id, const QString& text, Handler handler, Update update,
                             const QKeySequence& shortcut)
{
    auto* action = new QAction(text, m_pOwner);
    action->setObjectName(QString::number(id));
    action->setData(id);
    action->setIcon(CommandIcon(static_cast<unsigned>(id)));
    // A key named after a tab belongs in menus only, not in a button's text or tip.
    if (const qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0)
        action->setIconText(QString(text.left(tab)).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        m_pOwner->addAction(action);
    }
    Row& row = m_rows[id];
    row.action = action;
    row.handler = std::move(handler);
    row.update = std::move(update);
    // State looks the row up by id, so the row must be complete by now. This already calls the
    // state function once, so what it reads must exist before Add.
    const CommandState state = State(id);
    action->setCheckable(state.checked >= 0);
    connect(action, &QAction::triggered, this, [this, id] { Run(id); });
    return action;
}

QAction* CFrameCommands::Action(int id) const
{
    const auto it = m_rows.find(id);
    return it == m_rows.end() ? nullptr : it->second.action;
}

CommandState CFrameCommands::State(int id) const
{
    // A state function decides alone, even for a row without a handler; without one, having a
    // handler means enabled and unmarked. An unknown id is disabled.
    const auto it = m_rows.find(id);
    if (it == m_rows.end())
        return {false, -1};
    if (it->second.update)
        return it->second.update();
    return it->second.handler ? CommandState{} : CommandState{false, -1};
}

void CFrameCommands::SetUpdate(int id, Update update)
{
    if (const auto it = m_rows.find(id); it != m_rows.end())
        it->second.update = std::move(update);
}

CFrameCommands::Update CFrameCommands::GetUpdate(int id) const
{
    const auto it = m_rows.find(id);
    return it == m_rows.end() ? Update() : it->second.update;
}

bool CFrameCommands::HasHandler(int id) const
{
    const auto it = m_rows.find(id);
    return it != m_rows.end() && it->second.handler;
}

std::vector<int> CFrameCommands::Ids() const
{
    std::vector<int> ids;
    ids.reserve(m_rows.size());
    for (const auto& [id, row] : m_rows)
        ids.push_back(id);
    return ids;
}

bool CFrameCommands::Run(int id)
{
    const auto it = m_rows.find(id);
    // The state is computed afresh here, because the action's enabled flag is only as recent as
    // the last UpdateAll.
    if (it == m_rows.end() || !it->second.handler || !State(id).enabled)
        return false;
    // The handler may close the frame's windows; a copy keeps it alive while it runs.
    const Handler handler = it->second.handler;
    handler();
    return true;
}

void CFrameCommands::UpdateAll()
{
    for (auto& [id, row] : m_rows) {
        const CommandState state = State(id);
        row.action->setEnabled(state.enabled);
        row.action->setCheckable(state.checked >= 0);
        // A menu entry that carries a check mark shows the mark, not its image.
        row.action->setIconVisibleInMenu(state.checked < 0);
        // setChecked does not emit triggered, so this pass never runs a handler. It follows
        // setCheckable because an action that is not checkable ignores it.
        if (state.checked >= 0)
            row.action->setChecked(state.checked != 0);
    }
}

void CFrameCommands::Fill(QMenu* menu, std::initializer_list<int> ids) const
{
    for (int id : ids) {
        // An id that was never registered is skipped and leaves no gap in the menu.
        if (id == 0)
            menu->addSeparator();
        else if (QAction* action = Action(id))
            menu->addAction(action);
    }
}

} // namespace qx::frame
