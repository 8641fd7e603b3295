#include "frame/FrameCommands.h"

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
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        m_pOwner->addAction(action);
    }
    Row& row = m_rows[id];
    row.action = action;
    row.handler = std::move(handler);
    row.update = std::move(update);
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
    const auto it = m_rows.find(id);
    if (it == m_rows.end() || !it->second.handler)
        return {false, -1};
    return it->second.update ? it->second.update() : CommandState{};
}

bool CFrameCommands::Run(int id)
{
    const auto it = m_rows.find(id);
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
        if (state.checked >= 0)
            row.action->setChecked(state.checked != 0);
    }
}

void CFrameCommands::Fill(QMenu* menu, std::initializer_list<int> ids) const
{
    for (int id : ids) {
        if (id == 0)
            menu->addSeparator();
        else if (QAction* action = Action(id))
            menu->addAction(action);
    }
}

} // namespace qx::frame
