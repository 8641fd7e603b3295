// The frame's commands as data: one row per command id with its text, shortcut, handler and
// state function. Menus, toolbars and context menus take their entries from here by id, and one
// update pass sets every entry's enabled and checked state, so no widget keeps a second copy.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace qx::frame {

// The state of a command as its update handler computes it.
struct CommandState {
    bool enabled = true;
    // -1 no mark; 0 or 1 the check (or radio) mark.
    int checked = -1;
};

class CFrameCommands : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;
    using Update = std::function<CommandState()>;

    explicit CFrameCommands(QWidget* owner);

    // Registers a command with its icon (qx::frame::CommandIcon). A command without handler
    // cannot run (its feature is not built here); it is disabled unless a state function says
    // otherwise. The shortcut works anywhere in the owner window, also with no menu shown.
    QAction* Add(int id, const QString& text, Handler handler = {}, Update update = {},
                 const QKeySequence& shortcut = {});
    // The action of a command, shared by every menu, toolbar and ribbon control that shows it;
    // null for an id never registered.
    QAction* Action(int id) const;
    QAction* action(unsigned commandId) const { return Action(static_cast<int>(commandId)); }
    // Replaces the state function of a registered command.
    void SetUpdate(int id, Update update);
    // The state function of a row (empty when it has none).
    Update GetUpdate(int id) const;
    bool HasHandler(int id) const;
    // Every registered command id, in increasing order.
    std::vector<int> Ids() const;
    // Runs the command as its menu entry would: only when its update handler enables it. FALSE
    // when the command is unknown, has no handler or is disabled.
    bool Run(int id);
    // The state its update handler gives now.
    CommandState State(int id) const;
    // Sets enabled and checked of every action.
    void UpdateAll();
    // Adds the commands to a menu; 0 adds a separator.
    void Fill(QMenu* menu, std::initializer_list<int> ids) const;

private:
    struct Row {
        QAction* action = nullptr;
        Handler handler;
        Update update;
    };
    QWidget* m_pOwner;
    std::map<int, Row> m_rows;
};

} // namespace qx::frame
